/*
 * Builds the SQL text that differs between SQLite, MySQL and MSSQL: paging wrappers, column types,
 * identity columns, string and name quoting, procedure calls, transactions, null-safe comparison,
 * and CREATE TABLE, CREATE INDEX and ALTER TABLE statements built from table definitions.
 * Dialect::create picks one of three private subclasses by Kind, and LimitDialect holds the
 * LIMIT/OFFSET paging that SQLite and MySQL share. Table, column, index and procedure names go
 * through quoteIdentifier, which validates them and throws DbError before wrapping each part with
 * the subclass's quoteName. The table-building members near the end choose their clauses by kind()
 * rather than through virtual calls.
 */
#include "basalt/dialect.h"

#include "basalt/dberror.h"

namespace tavro {

namespace {

// A part passes only if it is non-empty and each character is a letter, digit or underscore, so
// "x-y", "a b" and the empty part left by "a..b" or a trailing dot all fail; isLetterOrNumber also
// accepts non-Latin letters.
bool isNamePart(const QString &part)
{
    if (part.isEmpty())
        return false;
    for (const QChar c : part)
        if (!(c.isLetterOrNumber() || c == QLatin1Char('_')))
            return false;
    return true;
}

// ":p0, :p1, ..." for a procedure call.
QString procedureArgs(int argCount)
{
    QStringList args;
    // For argCount 3 this gives ":p0, :p1, :p2"; a count of zero or less gives an empty string.
    for (int i = 0; i < argCount; ++i)
        args << QStringLiteral(":p%1").arg(i);
    return args.join(QStringLiteral(", "));
}

// Wraps an arbitrary statement so that conditions and ordering can be put around it.
QString derived(const QString &sql)
{
    // Only semicolons at the very end after trimming are chopped, since one inside the parentheses
    // would break the subquery: "SELECT a FROM t;;" becomes "SELECT * FROM (SELECT a FROM t)
    // tavro_page".
    QString inner = sql.trimmed();
    while (inner.endsWith(QLatin1Char(';')))
        inner.chop(1);
    return QStringLiteral("SELECT * FROM (%1) tavro_page").arg(inner);
}

// SQLite and MySQL share LIMIT/OFFSET paging and "LIMIT 0" structure queries.
class LimitDialect : public Dialect {
public:
    QString emptyStructureQuery(const QString &table) const override
    {
        // LIMIT 0 returns the table's column set with no rows.
        return QStringLiteral("SELECT * FROM %1 LIMIT 0").arg(quoteIdentifier(table));
    }
    QString keysetPageQuery(const QString &sql, const QString &keyField, bool firstPage, int size) const override
    {
        // The key is quoted first, so an empty or malformed keyField throws DbError before any
        // text is built.
        const QString key = quoteIdentifier(keyField);
        // The first page has no condition; later pages keep only keys above :tavro_lastkey, which
        // the caller must bind to the last key of the previous page. For size 100 a later page
        // reads ... tavro_page WHERE "id" > :tavro_lastkey ORDER BY "id" LIMIT 100.
        return derived(sql) + (firstPage ? QString() : QStringLiteral(" WHERE %1 > :tavro_lastkey").arg(key))
             + QStringLiteral(" ORDER BY %1 LIMIT %2").arg(key).arg(size);
    }
    QString offsetPageQuery(const QString &sql, const QString &keyField, qint64 offset, int size) const override
    {
        // Without a key no ORDER BY is added, so which rows fall on which page is left to the
        // server.
        const QString order = keyField.isEmpty() ? QString() : QStringLiteral(" ORDER BY ") + quoteIdentifier(keyField);
        // Offset 200 and size 50 give ... LIMIT 50 OFFSET 200.
        return derived(sql) + order + QStringLiteral(" LIMIT %1 OFFSET %2").arg(size).arg(offset);
    }
};

class SqliteDialect final : public LimitDialect {
public:
    Kind kind() const override { return Kind::SQLite; }
    QString name() const override { return QStringLiteral("SQLite"); }
    QString autoKeyColumn(const QString &column) const override
    {
        // In SQLite an INTEGER PRIMARY KEY column is the table's rowid, and AUTOINCREMENT keeps
        // ids of deleted rows from being handed out again.
        return quoteIdentifier(column) + QStringLiteral(" INTEGER PRIMARY KEY AUTOINCREMENT");
    }
    QString columnType(FieldType type, int size) const override
    {
        switch (type) {
        // A size of zero or less falls back to VARCHAR(255).
        case FieldType::String: return QStringLiteral("VARCHAR(%1)").arg(size > 0 ? size : 255);
        case FieldType::Memo: return QStringLiteral("TEXT");
        case FieldType::Integer: return QStringLiteral("INTEGER");
        case FieldType::Float: return QStringLiteral("REAL");
        case FieldType::Currency: return QStringLiteral("MONEY"); // numeric affinity, read back as Currency
        case FieldType::Date: return QStringLiteral("DATE");
        case FieldType::Time: return QStringLiteral("TIME");
        case FieldType::DateTime: return QStringLiteral("DATETIME");
        case FieldType::Boolean: return QStringLiteral("BOOLEAN");
        case FieldType::Blob: return QStringLiteral("BLOB");
        }
        // Reached only when type matches none of the cases above.
        return QStringLiteral("TEXT");
    }
    QString lastInsertIdQuery() const override { return QStringLiteral("SELECT last_insert_rowid()"); }
    QString blobLength(const QString &expression) const override { return QStringLiteral("length(%1)").arg(expression); }
    QString concat(const QStringList &expressions) const override { return expressions.join(QStringLiteral(" || ")); }
    QString leftPart(const QString &expression, const QString &lengthOf) const override
    {
        return QStringLiteral("SUBSTR(%1, 1, LENGTH(%2))").arg(expression, lengthOf);
    }
    // A DELETE without condition empties the table the same way.
    QString clearTable(const QString &quotedTable) const override { return QStringLiteral("DELETE FROM ") + quotedTable; }
    // Same ISO form as the values we write, so that texts compare in time order.
    QString now() const override { return QStringLiteral("strftime('%Y-%m-%dT%H:%M:%S', 'now', 'localtime')"); }
    QString procedureCall(const QString &procedure, int) const override
    {
        // SQLite has no stored procedures, so every call throws DbError naming the procedure; the
        // argument count is ignored.
        throw DbError(QStringLiteral("存储过程不存在: %1").arg(procedure));
    }
    QString beginTransaction(bool writeLock) const override
    {
        // BEGIN IMMEDIATE takes SQLite's write lock when the transaction starts; plain BEGIN waits
        // for the first write.
        return writeLock ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN");
    }
    bool datesAsText() const override { return true; }
    QString nullSafeEquals(const QString &expression, const QString &placeholder) const override
    {
        // SQLite's IS is true when both sides are NULL, so "x" and ":v" give "x IS :v", which also
        // matches a NULL column against a NULL parameter.
        return expression + QStringLiteral(" IS ") + placeholder;
    }

protected:
    // The part has already passed isNamePart, so it holds no quote that would need doubling.
    QString quoteName(const QString &part) const override { return QLatin1Char('"') + part + QLatin1Char('"'); }
};

class MySqlDialect final : public LimitDialect {
public:
    Kind kind() const override { return Kind::MySQL; }
    QString name() const override { return QStringLiteral("MySQL"); }
    QString quoteString(const QString &value) const override
    {
        // The server reads backslash escapes inside literals unless NO_BACKSLASH_ESCAPES is set.
        QString s = value;
        // a\'b becomes a\\'b here, then a\\''b after the next line, and the result is 'a\\''b'.
        s.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
        s.replace(QLatin1Char('\''), QLatin1String("''"));
        return QLatin1Char('\'') + s + QLatin1Char('\'');
    }
    QString autoKeyColumn(const QString &column) const override
    {
        return quoteIdentifier(column) + QStringLiteral(" INT NOT NULL AUTO_INCREMENT PRIMARY KEY");
    }
    QString columnType(FieldType type, int size) const override
    {
        switch (type) {
        case FieldType::String: return QStringLiteral("VARCHAR(%1)").arg(size > 0 ? size : 255);
        // Tables created through createTable get TEXT instead of this type.
        case FieldType::Memo: return QStringLiteral("LONGTEXT");
        case FieldType::Integer: return QStringLiteral("INT");
        case FieldType::Float: return QStringLiteral("DOUBLE");
        case FieldType::Currency: return QStringLiteral("DECIMAL(19,4)");
        case FieldType::Date: return QStringLiteral("DATE");
        case FieldType::Time: return QStringLiteral("TIME");
        case FieldType::DateTime: return QStringLiteral("DATETIME");
        case FieldType::Boolean: return QStringLiteral("TINYINT(1)");
        case FieldType::Blob: return QStringLiteral("LONGBLOB");
        }
        return QStringLiteral("LONGTEXT");
    }
    QString lastInsertIdQuery() const override { return QStringLiteral("SELECT LAST_INSERT_ID()"); }
    QString blobLength(const QString &expression) const override { return QStringLiteral("LENGTH(%1)").arg(expression); }
    QString concat(const QStringList &expressions) const override
    {
        // CONCAT is used because MySQL reads || as logical OR under its default SQL mode.
        return QStringLiteral("CONCAT(%1)").arg(expressions.join(QStringLiteral(", ")));
    }
    QString now() const override { return QStringLiteral("NOW()"); }
    QString leftPart(const QString &expression, const QString &lengthOf) const override
    {
        // CHAR_LENGTH counts characters like LEFT does; LENGTH would count bytes and cut multibyte
        // text at the wrong place.
        return QStringLiteral("LEFT(%1, CHAR_LENGTH(%2))").arg(expression, lengthOf);
    }
    // The driver's prepared statements lose the result set of a CALL: the values go into
    // session variables by a prepared SET, and the CALL itself runs as plain text.
    QString procedureSetup(int argCount) const override
    {
        // %1 stands twice with the same index, so argCount 2 gives "SET @tavro_p0 = :p0, @tavro_p1
        // = :p1"; with no arguments the text is empty.
        QStringList sets;
        for (int i = 0; i < argCount; ++i)
            sets << QStringLiteral("@tavro_p%1 = :p%1").arg(i);
        return sets.isEmpty() ? QString() : QStringLiteral("SET ") + sets.join(QStringLiteral(", "));
    }
    QString procedureCall(const QString &procedure, int argCount) const override
    {
        QStringList args;
        for (int i = 0; i < argCount; ++i)
            args << QStringLiteral("@tavro_p%1").arg(i);
        // The variable names must match procedureSetup's: two arguments give CALL
        // `proc`(@tavro_p0, @tavro_p1), and a schema-qualified name is quoted part by part.
        return QStringLiteral("CALL %1(%2)").arg(quoteIdentifier(procedure), args.join(QStringLiteral(", ")));
    }
    // The write-lock flag is ignored; rows are locked instead by reads carrying lockingReadSuffix.
    QString beginTransaction(bool) const override { return QStringLiteral("START TRANSACTION"); }
    QString nullSafeEquals(const QString &expression, const QString &placeholder) const override
    {
        // <=> is MySQL's null-safe equality: NULL <=> NULL is true rather than NULL.
        return expression + QStringLiteral(" <=> ") + placeholder;
    }
    // Appended to a SELECT inside a transaction so that the rows it reads stay locked until commit
    // or rollback.
    QString lockingReadSuffix() const override { return QStringLiteral(" FOR UPDATE"); }

protected:
    QString quoteName(const QString &part) const override { return QLatin1Char('`') + part + QLatin1Char('`'); }
};

class MsSqlDialect final : public Dialect {
public:
    Kind kind() const override { return Kind::MSSQL; }
    QString name() const override { return QStringLiteral("MSSQL"); }
    QString emptyStructureQuery(const QString &table) const override
    {
        // T-SQL has no LIMIT; WHERE 1=0 yields the column set and no rows.
        return QStringLiteral("SELECT * FROM %1 WHERE 1=0").arg(quoteIdentifier(table));
    }
    QString keysetPageQuery(const QString &sql, const QString &keyField, bool firstPage, int size) const override
    {
        const QString key = quoteIdentifier(keyField);
        // derived() is not reused because TOP belongs in the outer SELECT head, so the trailing
        // semicolons are trimmed here the same way.
        QString inner = sql.trimmed();
        while (inner.endsWith(QLatin1Char(';')))
            inner.chop(1);
        // Size 50 on a later page gives SELECT TOP 50 * FROM (...) tavro_page WHERE [id] >
        // :tavro_lastkey ORDER BY [id].
        return QStringLiteral("SELECT TOP %1 * FROM (%2) tavro_page").arg(size).arg(inner)
             + (firstPage ? QString() : QStringLiteral(" WHERE %1 > :tavro_lastkey").arg(key))
             + QStringLiteral(" ORDER BY %1").arg(key);
    }
    QString offsetPageQuery(const QString &sql, const QString &keyField, qint64 offset, int size) const override
    {
        // OFFSET ... FETCH requires an ORDER BY; ORDER BY (SELECT NULL) meets that without a key
        // and leaves the order to the server.
        const QString order = keyField.isEmpty() ? QStringLiteral("(SELECT NULL)") : quoteIdentifier(keyField);
        // Offset 200 and size 50 give ORDER BY [id] OFFSET 200 ROWS FETCH NEXT 50 ROWS ONLY.
        return derived(sql) + QStringLiteral(" ORDER BY %1 OFFSET %2 ROWS FETCH NEXT %3 ROWS ONLY").arg(order).arg(offset).arg(size);
    }
    QString autoKeyColumn(const QString &column) const override
    {
        return quoteIdentifier(column) + QStringLiteral(" INT IDENTITY(1,1) PRIMARY KEY");
    }
    QString columnType(FieldType type, int size) const override
    {
        switch (type) {
        // NVARCHAR stores Unicode text; a size of zero or less becomes 255.
        case FieldType::String: return QStringLiteral("NVARCHAR(%1)").arg(size > 0 ? size : 255);
        case FieldType::Memo: return QStringLiteral("NVARCHAR(MAX)");
        case FieldType::Integer: return QStringLiteral("INT");
        case FieldType::Float: return QStringLiteral("FLOAT");
        case FieldType::Currency: return QStringLiteral("MONEY");
        case FieldType::Date: return QStringLiteral("DATE");
        case FieldType::Time: return QStringLiteral("TIME");
        case FieldType::DateTime: return QStringLiteral("DATETIME");
        case FieldType::Boolean: return QStringLiteral("BIT");
        case FieldType::Blob: return QStringLiteral("VARBINARY(MAX)");
        }
        return QStringLiteral("NVARCHAR(MAX)");
    }
    // The insert ran as a batch of its own, so SCOPE_IDENTITY() would already be out of scope here.
    QString lastInsertIdQuery() const override { return QStringLiteral("SELECT @@IDENTITY"); }
    // DATALENGTH counts bytes, which also works for VARBINARY values.
    QString blobLength(const QString &expression) const override { return QStringLiteral("DATALENGTH(%1)").arg(expression); }
    QString concat(const QStringList &expressions) const override { return expressions.join(QStringLiteral(" + ")); }
    QString leftPart(const QString &expression, const QString &lengthOf) const override
    {
        return QStringLiteral("LEFT(%1, LEN(%2))").arg(expression, lengthOf);
    }
    QString now() const override { return QStringLiteral("GETDATE()"); }
    QString procedureCall(const QString &procedure, int argCount) const override
    {
        const QString args = procedureArgs(argCount);
        // Without arguments the trailing space is trimmed, leaving "EXEC [proc]"; with two it
        // reads "EXEC [proc] :p0, :p1".
        return QStringLiteral("EXEC %1 %2").arg(quoteIdentifier(procedure), args).trimmed();
    }
    QString beginTransaction(bool) const override { return QStringLiteral("BEGIN TRANSACTION"); }
    // The savepoint name is put in unquoted.
    QString savepoint(const QString &name) const override { return QStringLiteral("SAVE TRANSACTION ") + name; }
    QString rollbackToSavepoint(const QString &name) const override { return QStringLiteral("ROLLBACK TRANSACTION ") + name; }
    // T-SQL has no statement that releases a savepoint, so the text is empty.
    QString releaseSavepoint(const QString &) const override { return {}; }
    // Older servers lack IS NOT DISTINCT FROM; set operations treat two nulls as equal, and the
    // placeholder stands once (not every driver takes one placeholder twice).
    QString nullSafeEquals(const QString &expression, const QString &placeholder) const override
    {
        // "x" and ":v" give EXISTS (SELECT x INTERSECT SELECT :v), true when both are NULL or both
        // hold the same value.
        return QStringLiteral("EXISTS (SELECT %1 INTERSECT SELECT %2)").arg(expression, placeholder);
    }

protected:
    // Square brackets are T-SQL's name quotes; a validated part holds no ']' to escape.
    QString quoteName(const QString &part) const override { return QLatin1Char('[') + part + QLatin1Char(']'); }
};

} // namespace

Dialect::~Dialect() = default;

// Each Kind gets its own subclass; a value outside the three falls back to SQLite.
std::unique_ptr<Dialect> Dialect::create(Kind kind)
{
    switch (kind) {
    case Kind::SQLite: return std::make_unique<SqliteDialect>();
    case Kind::MySQL: return std::make_unique<MySqlDialect>();
    case Kind::MSSQL: return std::make_unique<MsSqlDialect>();
    }
    return std::make_unique<SqliteDialect>();
}

// At most two parts are allowed: "t1" and "dbo.orders" pass, while "a.b.c", "" and "dbo." fail.
bool Dialect::isValidIdentifier(const QString &name)
{
    const QStringList parts = name.split(QLatin1Char('.'));
    if (parts.size() > 2)
        return false;
    for (const QString &p : parts)
        if (!isNamePart(p))
            return false;
    return true;
}

void Dialect::checkIdentifier(const QString &name)
{
    if (!isValidIdentifier(name))
        throw DbError(QStringLiteral("非法的标识符: %1").arg(name));
}

// On MSSQL "dbo.orders" becomes "[dbo].[orders]"; an invalid name throws before anything is
// quoted.
QString Dialect::quoteIdentifier(const QString &name) const
{
    checkIdentifier(name);
    QStringList parts = name.split(QLatin1Char('.'));
    for (QString &p : parts)
        p = quoteName(p);
    return parts.join(QLatin1Char('.'));
}

QString Dialect::orderedQuery(const QString &sql, const QString &keyField) const
{
    // The key is required here; an empty keyField throws from quoteIdentifier.
    return derived(sql) + QStringLiteral(" ORDER BY ") + quoteIdentifier(keyField);
}

// Doubling single quotes is the base form; MySQL overrides it to escape backslashes as well.
// O'Brien becomes 'O''Brien'.
QString Dialect::quoteString(const QString &value) const
{
    QString s = value;
    s.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + s + QLatin1Char('\'');
}

// ---------------------------------------------------------------- import and export of workbooks

QVariant Dialect::newRowKey() const
{
    // MySQL gets 0 for the key of a new row (inserting 0 into an AUTO_INCREMENT column generates a
    // value unless NO_AUTO_VALUE_ON_ZERO is set); the others get a null QVariant.
    return kind() == Kind::MySQL ? QVariant(0) : QVariant();
}

bool Dialect::numbersImportBatches() const
{
    // Answers true for every kind except MySQL.
    return kind() != Kind::MySQL;
}

QString Dialect::beginsWith(const QString &expression, const QString &lengthParam, const QString &textParam) const
{
    // On MySQL, with "name", ":len" and ":txt", this gives LEFT(name, CHAR_LENGTH(:len)) = :txt,
    // so the column's prefix is cut to the length of the value bound to lengthParam.
    return leftPart(expression, lengthParam) + QStringLiteral(" = ") + textParam;
}

} // namespace tavro

// ---- Tables written once in C++ ---------------------------------------------------------------
// The declared types and clauses are those older installations were created with, so that a
// table made here and one made by an older version read the same in the database's catalog.

namespace tavro {

namespace {

// Only the Memo type on MySQL differs from columnType here; every other type is taken from the
// dialect unchanged.
QString tableColumnType(const Dialect &dialect, const ColumnDef &column)
{
    // Company tables keep TEXT (64 KB) on MariaDB, as every existing installation has them.
    if (dialect.kind() == Dialect::Kind::MySQL && column.type == FieldType::Memo)
        return QStringLiteral("TEXT");
    return dialect.columnType(column.type, column.size);
}

QString autoKeyClause(Dialect::Kind kind)
{
    // These clauses are written out here instead of taken from autoKeyColumn; the MSSQL one adds
    // NOT NULL. A kind outside the three gives an empty clause.
    switch (kind) {
    case Dialect::Kind::SQLite: return QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT");
    case Dialect::Kind::MySQL: return QStringLiteral("INT NOT NULL AUTO_INCREMENT PRIMARY KEY");
    case Dialect::Kind::MSSQL: return QStringLiteral("INT IDENTITY(1,1) NOT NULL PRIMARY KEY");
    }
    return {};
}

QString defaultClause(const Dialect &dialect, const ColumnDef &column)
{
    // defaultNow wins over defaultValue. SQLite needs an expression default in parentheses, MySQL
    // takes CURRENT_TIMESTAMP, and MSSQL gets now(), which is GETDATE().
    if (column.defaultNow) {
        switch (dialect.kind()) {
        case Dialect::Kind::SQLite: return QStringLiteral(" DEFAULT (%1)").arg(dialect.now());
        case Dialect::Kind::MySQL: return QStringLiteral(" DEFAULT CURRENT_TIMESTAMP");
        case Dialect::Kind::MSSQL: return QStringLiteral(" DEFAULT ") + dialect.now();
        }
    }
    const QVariant &value = column.defaultValue;
    // A null defaultValue means no DEFAULT clause at all.
    if (value.isNull())
        return {};
    // Booleans become 1 or 0, strings are quoted by the dialect's quoteString, and anything else
    // goes in as its toString text, so 3.5 gives " DEFAULT 3.5".
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? QStringLiteral(" DEFAULT 1") : QStringLiteral(" DEFAULT 0");
    if (value.typeId() == QMetaType::QString)
        return QStringLiteral(" DEFAULT ") + dialect.quoteString(value.toString());
    return QStringLiteral(" DEFAULT ") + value.toString();
}

} // namespace

QString Dialect::columnDefinition(const ColumnDef &column, bool inComposite) const
{
    const QString name = quoteIdentifier(column.name);
    // An auto-increment column gets only its key clause, so notNull, unique and any default set on
    // it are dropped.
    if (column.key == ColumnKey::AutoIncrement)
        return name + QLatin1Char(' ') + autoKeyClause(kind());
    QString text = name + QLatin1Char(' ') + tableColumnType(*this, column);
    // Any key column is NOT NULL even when notNull is false.
    if (column.notNull || column.key != ColumnKey::None)
        text += QStringLiteral(" NOT NULL");
    // A single-column key is declared inline; in a composite key createTable adds a table-level
    // PRIMARY KEY line instead. A String column "code" of size 20 with a Primary key on SQLite
    // gives "code" VARCHAR(20) NOT NULL PRIMARY KEY.
    if (column.key == ColumnKey::Primary && !inComposite)
        text += QStringLiteral(" PRIMARY KEY");
    if (column.unique)
        text += QStringLiteral(" UNIQUE");
    return text + defaultClause(*this, column);
}

QString Dialect::createTable(const TableDef &table) const
{
    const QStringList keys = table.primaryKeyColumns();
    // More than one primary-key column makes the key composite, which changes both every column's
    // definition and the closing line.
    const bool composite = keys.size() > 1;
    QStringList lines;
    for (const ColumnDef &column : table.columns())
        lines << QStringLiteral("  ") + columnDefinition(column, composite);
    if (composite) {
        QStringList quoted;
        for (const QString &key : keys)
            quoted << quoteIdentifier(key);
        lines << QStringLiteral("  PRIMARY KEY (%1)").arg(quoted.join(QStringLiteral(", ")));
    }
    // T-SQL has no IF NOT EXISTS form of CREATE TABLE, so MSSQL gets the plain statement.
    const QString head = kind() == Kind::MSSQL ? QStringLiteral("CREATE TABLE ") : QStringLiteral("CREATE TABLE IF NOT EXISTS ");
    // MySQL tables are created as InnoDB with utf8mb4 as their default character set.
    const QString options = kind() == Kind::MySQL ? QStringLiteral(" ENGINE=InnoDB DEFAULT CHARSET=utf8mb4") : QString();
    return head + quoteIdentifier(table.name()) + QStringLiteral(" (\n") + lines.join(QStringLiteral(",\n"))
         + QStringLiteral("\n)") + options;
}

QStringList Dialect::createIndexes(const TableDef &table) const
{
    QStringList statements;
    for (const IndexDef &index : table.indexes()) {
        QStringList columns;
        for (const QString &column : index.columns)
            columns << quoteIdentifier(column);
        const QString create = QStringLiteral("CREATE INDEX %1 ON %2 (%3)")
                                   .arg(quoteIdentifier(index.name), quoteIdentifier(table.name()),
                                        columns.join(QStringLiteral(", ")));
        if (kind() == Kind::MSSQL)
            statements << QStringLiteral("IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N%1)\n  %2")
                              .arg(quoteString(index.name), create);
        else
            statements << QString(create).insert(int(qstrlen("CREATE INDEX ")), QStringLiteral("IF NOT EXISTS "));
    }
    return statements;
}

QString Dialect::addColumn(const QString &table, const ColumnDef &column) const
{
    // Key and unique columns give an empty string, meaning no ALTER statement is produced for
    // them.
    if (column.key != ColumnKey::None || column.unique)
        return {};
    ColumnDef added = column;
    if (kind() == Kind::SQLite) {
        // SQLite adds columns only with constant defaults, and NOT NULL only with a default.
        added.defaultNow = false;
        // Dropping NOT NULL when there is no default lets the column be added to a table that
        // already holds rows.
        if (added.defaultValue.isNull())
            added.notNull = false;
    }
    // T-SQL writes ADD without the COLUMN keyword.
    const QString add = kind() == Kind::MSSQL ? QStringLiteral(" ADD ") : QStringLiteral(" ADD COLUMN ");
    return QStringLiteral("ALTER TABLE ") + quoteIdentifier(table) + add + columnDefinition(added);
}

} // namespace tavro
