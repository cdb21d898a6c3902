#include "basalt/dialect.h"

#include "basalt/dberror.h"

namespace tavro {

namespace {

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
    for (int i = 0; i < argCount; ++i)
        args << QStringLiteral(":p%1").arg(i);
    return args.join(QStringLiteral(", "));
}

// Wraps an arbitrary statement so that conditions and ordering can be put around it.
QString derived(const QString &sql)
{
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
        return QStringLiteral("SELECT * FROM %1 LIMIT 0").arg(quoteIdentifier(table));
    }
    QString keysetPageQuery(const QString &sql, const QString &keyField, bool firstPage, int size) const override
    {
        const QString key = quoteIdentifier(keyField);
        return derived(sql) + (firstPage ? QString() : QStringLiteral(" WHERE %1 > :tavro_lastkey").arg(key))
             + QStringLiteral(" ORDER BY %1 LIMIT %2").arg(key).arg(size);
    }
    QString offsetPageQuery(const QString &sql, const QString &keyField, qint64 offset, int size) const override
    {
        const QString order = keyField.isEmpty() ? QString() : QStringLiteral(" ORDER BY ") + quoteIdentifier(keyField);
        return derived(sql) + order + QStringLiteral(" LIMIT %1 OFFSET %2").arg(size).arg(offset);
    }
};

class SqliteDialect final : public LimitDialect {
public:
    Kind kind() const override { return Kind::SQLite; }
    QString name() const override { return QStringLiteral("SQLite"); }
    QString autoKeyColumn(const QString &column) const override
    {
        return quoteIdentifier(column) + QStringLiteral(" INTEGER PRIMARY KEY AUTOINCREMENT");
    }
    QString columnType(FieldType type, int size) const override
    {
        switch (type) {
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
        throw DbError(QStringLiteral("存储过程不存在: %1").arg(procedure));
    }
    QString beginTransaction(bool writeLock) const override
    {
        return writeLock ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN");
    }
    bool datesAsText() const override { return true; }

protected:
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
        return QStringLiteral("CONCAT(%1)").arg(expressions.join(QStringLiteral(", ")));
    }
    QString now() const override { return QStringLiteral("NOW()"); }
    QString leftPart(const QString &expression, const QString &lengthOf) const override
    {
        return QStringLiteral("LEFT(%1, CHAR_LENGTH(%2))").arg(expression, lengthOf);
    }
    // The driver's prepared statements lose the result set of a CALL: the values go into
    // session variables by a prepared SET, and the CALL itself runs as plain text.
    QString procedureSetup(int argCount) const override
    {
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
        return QStringLiteral("CALL %1(%2)").arg(quoteIdentifier(procedure), args.join(QStringLiteral(", ")));
    }
    QString beginTransaction(bool) const override { return QStringLiteral("START TRANSACTION"); }

protected:
    QString quoteName(const QString &part) const override { return QLatin1Char('`') + part + QLatin1Char('`'); }
};

class MsSqlDialect final : public Dialect {
public:
    Kind kind() const override { return Kind::MSSQL; }
    QString name() const override { return QStringLiteral("MSSQL"); }
    QString emptyStructureQuery(const QString &table) const override
    {
        return QStringLiteral("SELECT * FROM %1 WHERE 1=0").arg(quoteIdentifier(table));
    }
    QString keysetPageQuery(const QString &sql, const QString &keyField, bool firstPage, int size) const override
    {
        const QString key = quoteIdentifier(keyField);
        QString inner = sql.trimmed();
        while (inner.endsWith(QLatin1Char(';')))
            inner.chop(1);
        return QStringLiteral("SELECT TOP %1 * FROM (%2) tavro_page").arg(size).arg(inner)
             + (firstPage ? QString() : QStringLiteral(" WHERE %1 > :tavro_lastkey").arg(key))
             + QStringLiteral(" ORDER BY %1").arg(key);
    }
    QString offsetPageQuery(const QString &sql, const QString &keyField, qint64 offset, int size) const override
    {
        const QString order = keyField.isEmpty() ? QStringLiteral("(SELECT NULL)") : quoteIdentifier(keyField);
        return derived(sql) + QStringLiteral(" ORDER BY %1 OFFSET %2 ROWS FETCH NEXT %3 ROWS ONLY").arg(order).arg(offset).arg(size);
    }
    QString autoKeyColumn(const QString &column) const override
    {
        return quoteIdentifier(column) + QStringLiteral(" INT IDENTITY(1,1) PRIMARY KEY");
    }
    QString columnType(FieldType type, int size) const override
    {
        switch (type) {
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
        return QStringLiteral("EXEC %1 %2").arg(quoteIdentifier(procedure), args).trimmed();
    }
    QString beginTransaction(bool) const override { return QStringLiteral("BEGIN TRANSACTION"); }

protected:
    QString quoteName(const QString &part) const override { return QLatin1Char('[') + part + QLatin1Char(']'); }
};

} // namespace

Dialect::~Dialect() = default;

std::unique_ptr<Dialect> Dialect::create(Kind kind)
{
    switch (kind) {
    case Kind::SQLite: return std::make_unique<SqliteDialect>();
    case Kind::MySQL: return std::make_unique<MySqlDialect>();
    case Kind::MSSQL: return std::make_unique<MsSqlDialect>();
    }
    return std::make_unique<SqliteDialect>();
}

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

QString Dialect::quoteIdentifier(const QString &name) const
{
    checkIdentifier(name);
    QStringList parts = name.split(QLatin1Char('.'));
    for (QString &p : parts)
        p = quoteName(p);
    return parts.join(QLatin1Char('.'));
}

QString Dialect::quoteString(const QString &value) const
{
    QString s = value;
    s.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + s + QLatin1Char('\'');
}

// ---------------------------------------------------------------- import and export of workbooks

QVariant Dialect::newRowKey() const
{
    return kind() == Kind::MySQL ? QVariant(0) : QVariant();
}

bool Dialect::numbersImportBatches() const
{
    return kind() != Kind::MySQL;
}

QString Dialect::beginsWith(const QString &expression, const QString &lengthParam, const QString &textParam) const
{
    return leftPart(expression, lengthParam) + QStringLiteral(" = ") + textParam;
}

QString Dialect::clearTableNamed(const QString &table) const
{
    return clearTable(quoteIdentifier(table));
}

} // namespace tavro
