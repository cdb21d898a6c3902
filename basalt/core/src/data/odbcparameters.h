#pragma once

#include "basalt/dialect.h"

#include <QSqlDatabase>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

class QSqlDriver;
class QSqlQuery;

namespace tavro {

// Binds the values of statements run through Qt's ODBC driver with the ODBC API itself. Qt 6.4's driver,
// on a driver that takes wide characters, binds a text with its terminating NUL counted, so every text
// arrives one character longer (an empty one as "\0"). Here each value goes with its own length; the
// Qt driver, handed no values of its own, executes the statement with these bindings and reads the
// result as usual.
class OdbcParameters {
public:
    // For an open connection to a database of the given kind.
    OdbcParameters(const QSqlDatabase &db, Dialect::Kind kind);

    // Whether the connection's Qt driver binds texts through its wide-character path, the faulty one.
    static bool needed(const QSqlDatabase &db);

    // The statement as the Qt driver prepares it, a "?" for each ":name", and the values in that
    // order (a placeholder without a value gets a null, as the driver gives it).
    QString positional(const QString &sql, const QVariantMap &named, QVariantList &values) const;

    // Prepares sql on query as QSqlQuery::prepare() does. The MariaDB driver measures a wide statement
    // text as it measures wide values (see value()): for each code unit it takes for half of a pair it
    // reads a unit past the text's end, and the statement now and then fails on what lies there (the
    // driver calls it an invalid character value). Such a text is handed over with spaces to read there.
    bool prepare(QSqlQuery &query, const QString &sql) const;
    // How many units past its end the driver reads of sql; a statement with any is prepared, not run
    // directly.
    qsizetype misreadUnits(const QString &sql) const;

    // Runs the prepared query with values bound to its "?" in order; false with the query's error set
    // as QSqlQuery::exec() leaves it. Throws DbError when the ODBC driver refuses a value.
    bool exec(QSqlQuery &query, const QVariantList &values);

    // Column (from 0) of the query's current row as the Qt driver gives it, except that texts of a
    // UTF-8 MySQL session are read as UTF-8 bytes: the driver cuts a wide text short by a character
    // for each code unit it takes for a surrogate (Ø, Ù, 四 and many more). Each column is asked for
    // once per row, before anything else reads it. Throws DbError when the driver cannot give a text.
    QVariant value(QSqlQuery &query, int column) const;

private:
    const QSqlDriver *m_driver; // the connection's, which lives as long as it
    bool m_sqlServer;
    int m_timestampSize; // the driver's, for dates with a time
    bool m_utf8Texts; // texts go and come as UTF-8 bytes, not UTF-16 the driver would misread
    bool m_mysql;     // the MariaDB driver, which misreads wide statement texts
};

} // namespace tavro
