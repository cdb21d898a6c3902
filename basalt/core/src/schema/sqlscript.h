#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace tavro {

// One statement of a schema script. For CREATE TABLE and CREATE VIEW the object's name is kept,
// so that the installer can skip what exists (SQL Server knows no IF NOT EXISTS there), and for
// tables the column definitions, so that it can add columns that an existing table lacks.
struct SqlStatement {
    QString text;
    QString createdObject;    // table or view name; empty for other statements
    bool createsTable = false;
    QStringList columnDefs;   // "name TYPE ..." of each column line, without the trailing comma
};

// Splits the schema scripts of basalt/src/schema into statements, the way the database's own
// command-line client would: a statement ends with the delimiter at the end of a line
// (";" unless a "DELIMITER x" line changes it) or at a line holding only "GO"; lines starting
// with "--" are comments.
class SqlScript {
public:
    static QList<SqlStatement> parse(const QString &script);
    // A script from the resources (":/tavro/schema/sqlite.sql", ...). Throws DbError when missing.
    static QList<SqlStatement> load(const QString &resourcePath);

    // Name of a column definition line ("vName VARCHAR(50)" gives "vName"); empty for table
    // constraints (PRIMARY KEY (...), UNIQUE (...), ...).
    static QString columnName(const QString &columnDef);
};

} // namespace tavro
