#pragma once

#include <QByteArrayView>
#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QVariantList>

#include <vector>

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

    enum class Kind {
        Any,
        // One statement that only reads: SQLite's own judgement of the prepared statement, and nothing
        // after it but blanks and comments; anything else is refused with readOnlyRefusal().
        ReadOnly
    };

    SqliteStatement(sqlite3 *db, const QString &sql, Kind kind = Kind::Any); // throws DbError
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement &) = delete;
    SqliteStatement &operator=(const SqliteStatement &) = delete;

    // Binds the values in order (null, whole numbers, floating numbers, bytes as a blob, anything else as
    // its text) and runs the statement to its end. Throws DbError with SQLite's message.
    void exec(const QVariantList &values);
    // A value as a statement binds it (null, whole numbers, floating numbers, bytes as a blob, anything
    // else as its UTF-8 text): made once where values wait for their statement, so that running it
    // converts nothing.
    struct Bound {
        enum class Kind : quint8 { Null, Integer, Real, Text, Blob };
        Kind kind = Kind::Null;
        qint64 integer = 0;
        double real = 0;
        QByteArray bytes; // of a text or a blob
    };
    static Bound bound(const QVariant &value);
    // Binds the values in order and runs the statement; they must stay until the next run.
    void exec(const Bound *values, qsizetype count);
    qint64 lastInsertId() const;

    // Reading a result: named parameters (":name") are bound, then rows are stepped through one by one.
    // Parameters not bound make next() fail, as a statement cannot mean NULL by leaving one out.
    bool bindNamed(const QString &placeholder, const QVariant &value); // false when the statement has none
    bool next(); // true on a row, false at the end and from then on; throws DbError
    int columnCount() const;
    QString columnName(int column) const;
    QString declaredType(int column) const; // empty for expressions
    int columnType(int column) const;       // SQLITE_INTEGER, ... of the current row
    QVariant columnValue(int column) const; // qint64, double, QString, QByteArray or null
    // A column of the current row as stored, in one look for readers of many rows: its type
    // (SQLITE_INTEGER, ...) and, by that type, its number or its text's bytes (valid until next()).
    struct Stored {
        int type = 0;
        qint64 integer = 0;
        double real = 0;
        QByteArrayView text;
    };
    void stored(int column, Stored &value) const;
    // The day of a text value written as numbers ("2024-03-15", "2024/3/15 08:30"); false for anything
    // else. Dates of large results are read this way without making a string of each first.
    bool columnDay(int column, QDate &day) const;
    // The same of a stored text.
    static bool textDay(QByteArrayView text, QDate &day);

private:
    [[noreturn]] void fail() const;
    [[noreturn]] void refuse(const QString &message);
    void bindAt(int slot, const QVariant &value);
    void bindAt(int slot, const Bound &value);
    template <typename Value>
    void run(const Value *values, qsizetype count);

    sqlite3 *m_db;
    sqlite3_stmt *m_stmt = nullptr;
    std::vector<Bound> m_bound; // values bound to the statement, alive while it may read them
    int m_boundNamed = 0;
    bool m_stepped = false;
    bool m_done = false; // next() reached the end
};

} // namespace tavro
