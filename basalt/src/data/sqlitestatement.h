#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QVariantList>

struct sqlite3;
struct sqlite3_stmt;

namespace tavro {

// A statement run on the SQLite handle of a Qt connection directly, for the row-by-row inserts of
// large saves: Qt's positional binding makes up a placeholder name for every value, which costs more
// than SQLite's own insert. It shares the connection's transaction and busy time-out.
class SqliteStatement {
public:
    // The SQLite handle of an open connection; null for other drivers.
    static sqlite3 *handleOf(const QSqlDatabase &db);

    SqliteStatement(sqlite3 *db, const QString &sql); // throws DbError
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement &) = delete;
    SqliteStatement &operator=(const SqliteStatement &) = delete;

    // Binds the values in order (null, whole numbers, floating numbers, bytes as a blob, anything else as
    // its text) and runs the statement to its end. Throws DbError with SQLite's message.
    void exec(const QVariantList &values);
    qint64 lastInsertId() const;

private:
    [[noreturn]] void fail() const;

    sqlite3 *m_db;
    sqlite3_stmt *m_stmt = nullptr;
};

} // namespace tavro
