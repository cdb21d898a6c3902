#pragma once

#include "basalt/dataset.h"

#include <QByteArray>
#include <QList>
#include <QSqlDatabase>
#include <QSqlError>
#include <QVariantList>

#include <memory>
#include <optional>
#include <vector>

struct st_mysql_stmt;

namespace tavro {

// Rows for one table sent to a MariaDB server in bulk: one single-row INSERT, prepared once, runs for a
// whole array of rows in one round trip, the values bound column by column. The server takes the array
// as one statement, so a row that fails undoes the rows before it in the same run. A MySQL server has no
// such execution; the rows then go as multi-row statements (SqlConnection's own way).
class MariaDbBulkInsert {
public:
    // A "?" of the statement: which value of a row it takes, held as the field's type holds it.
    struct Column {
        qsizetype value = 0;
        FieldType type = FieldType::String;
    };

    // Null unless db reaches, through the MariaDB client library, a server that runs statements in bulk.
    // sql is an INSERT with one "?" for each of columns, in their order. db must outlive the object.
    static std::unique_ptr<MariaDbBulkInsert> open(const QSqlDatabase &db, const QString &sql,
                                                   std::vector<Column> columns);
    ~MariaDbBulkInsert();
    MariaDbBulkInsert(const MariaDbBulkInsert &) = delete;
    MariaDbBulkInsert &operator=(const MariaDbBulkInsert &) = delete;

    // Whether the rows go to the server in one run (each run stays well inside the server's packet size).
    bool fitsOneRun(const QList<QVariantList> &rows) const;
    // Inserts the rows, a null value leaving its column to the column's default. On failure returns the
    // server's error, worded as the Qt driver words a failed statement; the runs sent before the failing
    // one stay (the caller's savepoint undoes them).
    std::optional<QSqlError> insert(const QList<QVariantList> &rows);
    // Starts inserting rows that fit one run, as insert() does, and returns while the server is still at
    // them, so that the next rows can be made ready meanwhile; finish() waits for the server's answer.
    // Until then nothing else may use the connection. Returns a failure found before the rows left.
    std::optional<QSqlError> start(const QList<QVariantList> &rows);
    // The answer to the rows start() sent: nothing when they are in, else the server's error.
    std::optional<QSqlError> finish();

private:
    struct Buffers;
    MariaDbBulkInsert(const QSqlDatabase &db, const QString &sql, std::vector<Column> columns);
    std::optional<QSqlError> prepare();
    // Rows from first on that one run takes.
    qsizetype runEnd(const QList<QVariantList> &rows, qsizetype first) const;
    std::optional<QSqlError> run(const QList<QVariantList> &rows, qsizetype first, qsizetype end);
    // The run's values into the bound arrays.
    std::optional<QSqlError> bind(const QList<QVariantList> &rows, qsizetype first, qsizetype end);
    QSqlError statementError(const char *what) const;

    const QSqlDatabase &m_db;
    const QByteArray m_sql;
    const std::vector<Column> m_columns;
    st_mysql_stmt *m_stmt = nullptr;
    std::unique_ptr<Buffers> m_buffers;
    class Sender;
    std::unique_ptr<Sender> m_sender; // made with the first start()
    bool m_sending = false;           // from start() to finish()
};

} // namespace tavro
