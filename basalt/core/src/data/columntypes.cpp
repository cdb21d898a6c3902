/*
 * Turns the columns of a query result into FieldDef values (name, type, size, auto value). Outside
 * SQLite, the Qt field's meta type and reported length decide the type. On SQLite, the declared
 * column type is read from the underlying statement and parsed by fieldTypeFromDeclaration, and
 * the driver's typing is used only where no type is declared. Statements stepped on the SQLite
 * library directly are typed by the declared type, else by the stored type of the first row, else
 * as long text. MySQL text widths reported in bytes are divided into characters.
 */
#include "columntypes.h"

#include "basalt/dialect.h"
#include "sqlitestatement.h"

#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlResult>

#include <sqlite3.h>

namespace tavro {

namespace {

FieldType fieldTypeFromMeta(const QSqlField &field)
{
    switch (field.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return FieldType::Integer;
    case QMetaType::Double:
    case QMetaType::Float:
        return FieldType::Float;
    case QMetaType::QDate:
        return FieldType::Date;
    case QMetaType::QTime:
        return FieldType::Time;
    case QMetaType::QDateTime:
        return FieldType::DateTime;
    case QMetaType::Bool:
        return FieldType::Boolean;
    case QMetaType::QByteArray:
        return FieldType::Blob;
    default:
        // Long text columns (TEXT, LONGTEXT, NVARCHAR(MAX)) report lengths far beyond a field.
        return field.length() > 8000 || field.length() < 0 ? FieldType::Memo : FieldType::String;
    }
}

// Reaches the statement only when the driver's handle is typed "sqlite3_stmt*". Any other handle,
// or no result or statement, gives an empty string, and the caller then falls back to the driver's
// field.
QString sqliteDeclaredType(const QSqlQuery &query, int column)
{
    const QSqlResult *result = query.result();
    if (!result)
        return {};
    const QVariant handle = result->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3_stmt*") != 0)
        return {};
    // The handle's data is the statement pointer itself, so it is dereferenced once.
    sqlite3_stmt *stmt = *static_cast<sqlite3_stmt *const *>(handle.constData());
    if (!stmt)
        return {};
    const char *declared = sqlite3_column_decltype(stmt, column);
    return declared ? QString::fromUtf8(declared) : QString();
}

FieldDef driverField(const QSqlField &field, const Dialect &dialect, bool reportsCharacters)
{
    FieldDef def;
    def.name = field.name();
    def.autoValue = field.isAutoValue();
    def.type = fieldTypeFromMeta(field);
    // Only String columns get a size, and negative lengths become 0. On MySQL's own driver a
    // VARCHAR(50) reported as 200 bytes becomes 50.
    def.size = def.type == FieldType::String ? qMax(0, field.length()) : 0;
    // MySQL's own driver reports text widths in bytes of the result character set, which
    // we set to utf8mb4 (four bytes a character); ODBC drivers report characters.
    if (dialect.kind() == Dialect::Kind::MySQL && !reportsCharacters)
        def.size /= 4;
    return def;
}

} // namespace

FieldType fieldTypeFromDeclaration(const QString &declared, int *size)
{
    // Matching is done on upper case. The size is the first number after "(": "varchar(50)" gives
    // 50, "DECIMAL(10,2)" gives 10, and no parentheses give 0.
    const QString t = declared.trimmed().toUpper();
    static const QRegularExpression sizeRe(QStringLiteral("\\(\\s*(\\d+)"));
    if (size) {
        const auto m = sizeRe.match(t);
        *size = m.hasMatch() ? m.captured(1).toInt() : 0;
    }
    if (t.isEmpty())
        return FieldType::String;
    // The order of these tests matters. DATETIME and TIMESTAMP are tested before the DATE and TIME
    // prefixes; otherwise "DATETIME" would become Date.
    if (t.contains(QLatin1String("DATETIME")) || t.contains(QLatin1String("TIMESTAMP")))
        return FieldType::DateTime;
    if (t.startsWith(QLatin1String("DATE")))
        return FieldType::Date;
    if (t.startsWith(QLatin1String("TIME")))
        return FieldType::Time;
    if (t.startsWith(QLatin1String("BOOL")) || t == QLatin1String("BIT"))
        return FieldType::Boolean;
    // CHAR without MAX is sized text (VARCHAR(50), NCHAR(10)). "NVARCHAR(MAX)" fails this test and
    // is caught as Memo by the next one, along with TEXT, CLOB and MEMO.
    if (t.contains(QLatin1String("CHAR")) && !t.contains(QLatin1String("MAX")))
        return FieldType::String;
    if (t.contains(QLatin1String("TEXT")) || t.contains(QLatin1String("CLOB")) || t.contains(QLatin1String("MEMO"))
        || t.contains(QLatin1String("CHAR")))
        return FieldType::Memo;
    if (t.contains(QLatin1String("BLOB")) || t.contains(QLatin1String("BINARY")) || t.contains(QLatin1String("IMAGE")))
        return FieldType::Blob;
    if (t.contains(QLatin1String("MONEY")) || t.contains(QLatin1String("CURRENCY")))
        return FieldType::Currency;
    if (t.contains(QLatin1String("INT")))
        return FieldType::Integer;
    // The partial words FLOA and DOUB match FLOAT and DOUBLE PRECISION alike. INT was already
    // tested above, so "INTEGER" never reaches this check.
    if (t.contains(QLatin1String("REAL")) || t.contains(QLatin1String("FLOA")) || t.contains(QLatin1String("DOUB"))
        || t.contains(QLatin1String("NUMERIC")) || t.contains(QLatin1String("DECIMAL")))
        return FieldType::Float;
    return FieldType::String;
}

QList<FieldDef> resultFields(const QSqlQuery &query, const Dialect &dialect)
{
    const QSqlRecord record = query.record();
    if (dialect.kind() != Dialect::Kind::SQLite) {
        // Only Qt's ODBC driver, recognised by its class name, is taken to report text widths in
        // characters; every other driver is assumed to report bytes.
        const bool reportsCharacters = query.driver() && qstrcmp(query.driver()->metaObject()->className(), "QODBCDriver") == 0;
        return resultFields(record, dialect, reportsCharacters);
    }
    QList<FieldDef> defs;
    defs.reserve(record.count());
    for (int i = 0; i < record.count(); ++i) {
        const QString declared = sqliteDeclaredType(query, i);
        // Expression columns and similar have no declared type, so the driver's own typing of the
        // field is used.
        if (declared.isEmpty()) {
            defs.append(driverField(record.field(i), dialect, false));
            continue;
        }
        FieldDef def;
        def.name = record.field(i).name();
        def.autoValue = record.field(i).isAutoValue();
        def.type = fieldTypeFromDeclaration(declared, &def.size);
        defs.append(def);
    }
    return defs;
}

QList<FieldDef> resultFields(const QSqlRecord &record, const Dialect &dialect, bool reportsCharacters)
{
    QList<FieldDef> defs;
    defs.reserve(record.count());
    for (int i = 0; i < record.count(); ++i)
        defs.append(driverField(record.field(i), dialect, reportsCharacters));
    return defs;
}

QList<FieldDef> resultFields(const SqliteStatement &statement, bool onRow)
{
    QList<FieldDef> defs;
    const int n = statement.columnCount();
    defs.reserve(n);
    for (int i = 0; i < n; ++i) {
        FieldDef def;
        def.name = statement.columnName(i);
        const QString declared = statement.declaredType(i);
        if (!declared.isEmpty()) {
            def.type = fieldTypeFromDeclaration(declared, &def.size);
        } else {
            // Without a row (onRow false) every undeclared column is treated as SQLITE_NULL and so
            // becomes Memo.
            switch (onRow ? statement.columnType(i) : SQLITE_NULL) {
            case SQLITE_INTEGER:
                def.type = FieldType::Integer;
                break;
            case SQLITE_FLOAT:
                def.type = FieldType::Float;
                break;
            case SQLITE_BLOB:
                def.type = FieldType::Blob;
                break;
            default:
                def.type = FieldType::Memo; // a text of unknown length
                break;
            }
        }
        defs.append(def);
    }
    return defs;
}

} // namespace tavro
