#pragma once

#include "basalt/connection.h"
#include "sqlitestatement.h"

#include <QByteArray>
#include <QVariantList>

#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

struct sqlite3;

namespace tavro {

// RowInserter on SQLite: the rows of a send go to the library as few multi-row INSERTs as their
// columns allow, each statement prepared once for the run. A statement per row costs SQLite more
// than the row itself (starting and halting the program, an auto key's bookkeeping); a savepoint
// keeps the send all or nothing whatever conflict clause the table declares.
class SqliteRowInserter final : public RowInserter {
public:
    struct Target {
        sqlite3 *db = nullptr;
        QList<FieldDef> fields;
        // The columns one database row writes ('1' per value written, '0' per value left to the
        // column) and the values written, as the database takes them; both stay until the next call.
        std::function<void(const QVariantList &row, const QByteArray *&signature, const QVariantList *&values)> describe;
        // The INSERT of rows rows that write the columns of signature.
        std::function<QString(const QByteArray &signature, int rows)> insertStatement;
        QString savepoint;
        QString releaseSavepoint;
        QString rollbackToSavepoint;
        // Called when SQLite has undone the caller's transaction itself (a full disk, say).
        std::function<void()> transactionLost;
    };

    explicit SqliteRowInserter(Target target);
    ~SqliteRowInserter() override;

    bool takesUtf8Text() const override { return true; }
    void add(const QVariantList &values) override;
    void add(QVariantList &&values) override;
    void send() override;

private:
    void run(std::unique_ptr<SqliteStatement> &cached, const QString &sql);
    SqliteStatement &insert(const QByteArray &signature, int rows);
    void insertRows();
    void undo() noexcept;

    Target m_target;
    std::vector<QByteArray> m_signatures; // of the rows added since the last send
    std::vector<qsizetype> m_boundEnd;    // where each row's values end in m_bound
    std::vector<SqliteStatement::Bound> m_bound;
    std::map<std::pair<QByteArray, int>, std::unique_ptr<SqliteStatement>> m_inserts;
    std::unique_ptr<SqliteStatement> m_savepoint;
    std::unique_ptr<SqliteStatement> m_release;
    std::unique_ptr<SqliteStatement> m_rollbackTo;
    int m_maxBound = 0; // values one statement may bind
};

} // namespace tavro
