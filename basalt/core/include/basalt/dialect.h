#pragma once

#include "basalt/dataset.h"
#include "basalt/export.h"
#include "basalt/tabledef.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace tavro {

// Everything that differs between the databases we speak. No other code writes
// database-specific SQL: ask the dialect.
class BASALT_CORE_EXPORT Dialect {
public:
    enum class Kind { SQLite, MySQL, MSSQL };
    virtual ~Dialect();

    static std::unique_ptr<Dialect> create(Kind kind);

    virtual Kind kind() const = 0;
    // "SQLite", "MySQL" (also for MariaDB) or "MSSQL"; the framework variable "DBType" holds it.
    virtual QString name() const = 0;

    // Letters, digits and "_", optionally one "schema." prefix (letters include CJK characters).
    static bool isValidIdentifier(const QString &name);
    // Throws DbError "非法的标识符: X" for anything else.
    static void checkIdentifier(const QString &name);
    // Checked and quoted ("a"."b", `a`.`b`, [a].[b]).
    QString quoteIdentifier(const QString &name) const;
    // A text literal with inner quotes doubled (and, on MySQL, backslashes doubled).
    virtual QString quoteString(const QString &value) const;

    // ---- Tables written once in C++ (basalt/tabledef.h), rendered for this database ----------
    // CREATE TABLE with the columns, the keys and the table options of this database; SQLite and
    // MariaDB skip an existing table themselves, SQL Server needs the caller to check first.
    QString createTable(const TableDef &table) const;
    // One CREATE INDEX per index of the table, each skipping an index that exists.
    QStringList createIndexes(const TableDef &table) const;
    // The column as it stands in CREATE TABLE; inComposite leaves PRIMARY KEY to the table's
    // key constraint.
    QString columnDefinition(const ColumnDef &column, bool inComposite = false) const;
    // ALTER TABLE adding the column to a table of an older installation; empty for keys and
    // unique columns, which a filled table cannot take.
    QString addColumn(const QString &table, const ColumnDef &column) const;
    // ------------------------------------------------------------------------------------------

    // A query that returns no rows but the table's columns.
    virtual QString emptyStructureQuery(const QString &table) const = 0;
    // Up to size rows of sql taken in key order after the bound value :tavro_lastkey
    // (or from the start when firstPage).
    virtual QString keysetPageQuery(const QString &sql, const QString &keyField, bool firstPage, int size) const = 0;
    // Rows offset..offset+size-1 of sql in key order (any order when keyField is empty).
    virtual QString offsetPageQuery(const QString &sql, const QString &keyField, qint64 offset, int size) const = 0;
    // All rows of sql in key order.
    QString orderedQuery(const QString &sql, const QString &keyField) const;
    // Column definition of an integer key filled by the database.
    virtual QString autoKeyColumn(const QString &column) const = 0;
    // Column type for a field type in CREATE TABLE.
    virtual QString columnType(FieldType type, int size = 0) const = 0;
    // Query returning the key made by the last insert on this connection.
    virtual QString lastInsertIdQuery() const = 0;
    // Byte length of a blob column expression.
    virtual QString blobLength(const QString &expression) const = 0;
    // Concatenation of SQL text expressions.
    virtual QString concat(const QStringList &expressions) const = 0;
    // Current date and time as an SQL expression.
    virtual QString now() const = 0;
    // The first characters of a text expression, as many as the text of lengthOf has; with it a prefix
    // match compares equal texts, so "%" and "_" in the prefix stay ordinary characters.
    virtual QString leftPart(const QString &expression, const QString &lengthOf) const = 0;
    // Statement emptying a table (quoted by the caller); SQLite has no TRUNCATE.
    virtual QString clearTable(const QString &quotedTable) const { return QStringLiteral("TRUNCATE TABLE ") + quotedTable; }
    // Statement calling a stored procedure with argCount bound placeholders :p0, :p1, ...
    // When procedureSetup gives a statement, that one takes the bound values and runs first.
    virtual QString procedureCall(const QString &procedure, int argCount) const = 0;
    virtual QString procedureSetup(int argCount) const { return {}; }
    // Statement starting a transaction; writeLock asks for the write lock at once (SQLite).
    virtual QString beginTransaction(bool writeLock = false) const = 0;
    // Statements setting a point inside the open transaction, going back to it (what followed is undone,
    // the transaction goes on) and forgetting it; an empty statement needs no running.
    virtual QString savepoint(const QString &name) const { return QStringLiteral("SAVEPOINT ") + name; }
    virtual QString rollbackToSavepoint(const QString &name) const { return QStringLiteral("ROLLBACK TO SAVEPOINT ") + name; }
    virtual QString releaseSavepoint(const QString &name) const { return QStringLiteral("RELEASE SAVEPOINT ") + name; }
    // Whether dates travel as ISO text (SQLite) and must be converted by us.
    virtual bool datesAsText() const { return false; }
    // Condition: the expression equals the bound placeholder, two nulls counting as equal.
    virtual QString nullSafeEquals(const QString &expression, const QString &placeholder) const = 0;
    // What follows a SELECT so that the rows it reads stay locked until the transaction ends and are read
    // as last committed, not as the transaction's first read saw them; empty where a write already holds them.
    virtual QString lockingReadSuffix() const { return {}; }

    // What the import and export of workbooks ask of the database.
    // The key a new row carries so that saving gives it a fresh one: 0 on MySQL, whose auto-increment
    // takes 0 for "none"; invalid (the key left as it is) elsewhere.
    QVariant newRowKey() const;
    // Whether an import run takes a batch number from the receipt numbering. MySQL databases never
    // numbered their runs, and the scripts written for them expect an empty batch number.
    bool numbersImportBatches() const;
    // Condition: the text expression begins with a bound text, "%" and "_" in it ordinary characters.
    // lengthParam and textParam are two placeholders bound to that same text (not every driver takes
    // one placeholder twice).
    QString beginsWith(const QString &expression, const QString &lengthParam, const QString &textParam) const;

protected:
    virtual QString quoteName(const QString &part) const = 0;
};

} // namespace tavro
