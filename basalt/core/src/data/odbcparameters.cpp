#include "odbcparameters.h"

#include "basalt/dberror.h"
#include "fieldvalue.h"
#include "odbcinfo.h"

#include <QDateTime>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QSqlResult>

#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <memory>
#include <string>

namespace tavro {

namespace {

static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "wide texts are bound as UTF-16");

// Qt's own reading of named placeholders, without running anything: the same text and order the
// driver's query then sees, so that positions found here are the ones it binds.
class PlaceholderOrder final : public QSqlResult {
public:
    explicit PlaceholderOrder(const QSqlDriver *driver)
        : QSqlResult(driver)
    {
    }

    QString positional(const QString &sql, const QVariantMap &named, QVariantList &values)
    {
        savePrepare(sql);
        for (auto it = named.cbegin(); it != named.cend(); ++it)
            bindValue(it.key(), it.value(), QSql::In);
        values = boundValues();
        return executedQuery();
    }

protected:
    bool prepare(const QString &) override { return true; }
    QVariant data(int) override { return {}; }
    bool isNull(int) override { return true; }
    bool reset(const QString &) override { return false; }
    bool fetch(int) override { return false; }
    bool fetchFirst() override { return false; }
    bool fetchLast() override { return false; }
    int size() override { return -1; }
    int numRowsAffected() override { return -1; }
};

// One value as the ODBC driver reads it at execution.
struct Bound {
    QByteArray bytes; // texts (UTF-16, or UTF-8 where the session takes it) and byte arrays
    union {
        SQLINTEGER integer;
        SQLBIGINT bigInteger;
        SQLUBIGINT unsignedInteger;
        SQLDOUBLE real;
        SQLCHAR bit;
        SQL_DATE_STRUCT date;
        SQL_TIME_STRUCT time;
        SQL_TIMESTAMP_STRUCT timestamp;
    } scalar = {};
    SQLLEN indicator = 0;
};

// Above this length SQL Server's nvarchar(n) ends. Longer texts go to SQL Server with a size of 0, which it
// takes as nvarchar(max) (compared like any text, while ntext, what a long-text type would give, cannot be).
// Other drivers get the length.
constexpr qsizetype longestSizedText = 4000;

// What the values are bound for, fixed when the connection opens.
struct Target {
    int timestampSize; // the driver's, for dates with a time
    bool sqlServer;
    bool utf8Texts; // texts go as the session's own UTF-8 bytes
};

QString diagnostics(SQLHANDLE statement)
{
    SQLCHAR state[SQL_SQLSTATE_SIZE + 1] = {};
    SQLCHAR message[SQL_MAX_MESSAGE_LENGTH] = {};
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    if (!SQL_SUCCEEDED(SQLGetDiagRec(SQL_HANDLE_STMT, statement, 1, state, &native, message, SQLSMALLINT(sizeof message), &length)))
        return QString();
    return QString::fromUtf8(reinterpret_cast<const char *>(message)).trimmed();
}

// Binds value to the placeholder at position (from 1); b holds what the driver reads when the statement
// runs.
SQLRETURN bindOne(SQLHANDLE statement, SQLUSMALLINT position, const QVariant &value, Bound &b, const Target &target)
{
    const bool null = fieldvalue::isNullForDatabase(value);
    SQLSMALLINT cType = SQL_C_BINARY;
    SQLSMALLINT sqlType = SQL_VARBINARY;
    SQLULEN size = 1;
    SQLSMALLINT digits = 0;
    SQLPOINTER data = &b.scalar;
    SQLLEN capacity = 0;
    switch (value.typeId()) {
    case QMetaType::Bool:
        cType = SQL_C_BIT, sqlType = SQL_BIT, size = 0;
        b.scalar.bit = value.toBool() ? 1 : 0;
        break;
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        cType = SQL_C_SLONG, sqlType = SQL_INTEGER, size = 0;
        b.scalar.integer = value.toInt();
        break;
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
        cType = SQL_C_SBIGINT, sqlType = SQL_BIGINT, size = 0;
        b.scalar.bigInteger = value.toLongLong();
        break;
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        cType = SQL_C_UBIGINT, sqlType = SQL_BIGINT, size = 0;
        b.scalar.unsignedInteger = value.toULongLong();
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        cType = SQL_C_DOUBLE, sqlType = SQL_DOUBLE, size = 0;
        b.scalar.real = value.toDouble();
        break;
    case QMetaType::QDate: {
        cType = SQL_C_TYPE_DATE, sqlType = SQL_TYPE_DATE, size = 10;
        const QDate d = value.toDate();
        b.scalar.date = {SQLSMALLINT(d.year()), SQLUSMALLINT(d.month()), SQLUSMALLINT(d.day())};
        break;
    }
    case QMetaType::QTime: {
        cType = SQL_C_TYPE_TIME, sqlType = SQL_TYPE_TIME, size = 8;
        const QTime t = value.toTime();
        b.scalar.time = {SQLUSMALLINT(t.hour()), SQLUSMALLINT(t.minute()), SQLUSMALLINT(t.second())};
        break;
    }
    case QMetaType::QDateTime: {
        // Fractions of a second only as far as the database's timestamps keep them, as the Qt driver does.
        const int fractionDigits = qBound(0, target.timestampSize - 20, 9);
        cType = SQL_C_TYPE_TIMESTAMP, sqlType = SQL_TYPE_TIMESTAMP, size = SQLULEN(target.timestampSize);
        digits = SQLSMALLINT(fractionDigits);
        const QDateTime dt = value.toDateTime();
        SQLUINTEGER fraction = 0;
        if (fractionDigits > 0) {
            SQLUINTEGER keep = 1;
            for (int k = fractionDigits; k < 9; ++k)
                keep *= 10;
            fraction = SQLUINTEGER(dt.time().msec()) * 1000000u / keep * keep;
        }
        b.scalar.timestamp = {SQLSMALLINT(dt.date().year()), SQLUSMALLINT(dt.date().month()),
                              SQLUSMALLINT(dt.date().day()),  SQLUSMALLINT(dt.time().hour()),
                              SQLUSMALLINT(dt.time().minute()), SQLUSMALLINT(dt.time().second()), fraction};
        break;
    }
    case QMetaType::QByteArray:
        b.bytes = value.toByteArray();
        cType = SQL_C_BINARY, sqlType = SQL_LONGVARBINARY, size = SQLULEN(b.bytes.size());
        data = b.bytes.data(), capacity = SQLLEN(b.bytes.size());
        break;
    case QMetaType::UnknownType:
    case QMetaType::Nullptr:
        break; // a NULL without a type, as the Qt driver sends it
    default: {
        // Texts, and whatever else reads as one, with their exact length.
        const QString text = value.toString();
        if (target.utf8Texts) {
            // The MariaDB driver measures a UTF-16 text taking any code unit whose low byte is 0xD8-0xDB
            // (U+56DB "四", U+00D8 "Ø", ...) for the first half of a pair: it reads one unit past the
            // end for each, storing a stray character after the text or, when that unit is no
            // character, failing the statement with "Memory allocation error". Bytes in the session's
            // own character set reach the server untouched.
            b.bytes = text.toUtf8();
            cType = SQL_C_CHAR, sqlType = SQL_VARCHAR;
            size = SQLULEN(qMax<qsizetype>(b.bytes.size(), 1));
        } else {
            b.bytes = QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * qsizetype(sizeof(char16_t)));
            cType = SQL_C_WCHAR, sqlType = SQL_WVARCHAR;
            size = target.sqlServer && text.size() > longestSizedText ? 0 : SQLULEN(qMax<qsizetype>(text.size(), 1));
        }
        data = b.bytes.data(), capacity = SQLLEN(b.bytes.size());
        break;
    }
    }
    // Values of a fixed size need no length; texts and bytes go with theirs, without any terminator.
    b.indicator = null ? SQL_NULL_DATA : capacity;
    const bool sized = cType == SQL_C_WCHAR || cType == SQL_C_CHAR || cType == SQL_C_BINARY;
    return SQLBindParameter(statement, position, SQL_PARAM_INPUT, cType, sqlType, size, digits, data, capacity,
                            null || sized ? &b.indicator : nullptr);
}

// Whether a MySQL session reads and writes narrow texts as UTF-8: the server takes and gives their
// bytes in the session's character sets, which the DSN chooses.
bool sessionTakesUtf8(const QSqlDatabase &db)
{
    QSqlQuery query(db);
    const auto utf8 = [&](int column) { return query.value(column).toString().startsWith(QLatin1String("utf8"), Qt::CaseInsensitive); };
    return query.exec(QStringLiteral("SELECT @@character_set_client, @@character_set_results")) && query.next() && utf8(0)
        && utf8(1);
}

// The ODBC statement behind a query of Qt's ODBC driver, null when it has none.
SQLHANDLE statementOf(const QSqlQuery &query)
{
    const QVariant handle = query.result() ? query.result()->handle() : QVariant();
    if (!handle.isValid() || handle.metaType() != QMetaType::fromType<SQLHANDLE>())
        return nullptr;
    return *static_cast<const SQLHANDLE *>(handle.constData());
}

bool isTextColumn(SQLHANDLE statement, int column)
{
    SQLLEN type = 0;
    if (!SQL_SUCCEEDED(SQLColAttribute(statement, SQLUSMALLINT(column + 1), SQL_DESC_CONCISE_TYPE, nullptr, 0, nullptr, &type)))
        return false;
    switch (type) {
    case SQL_CHAR:
    case SQL_VARCHAR:
    case SQL_LONGVARCHAR:
    case SQL_WCHAR:
    case SQL_WVARCHAR:
    case SQL_WLONGVARCHAR:
        return true;
    default:
        return false;
    }
}

} // namespace

OdbcParameters::OdbcParameters(const QSqlDatabase &db, Dialect::Kind kind)
    : m_driver(db.driver())
    , m_sqlServer(kind == Dialect::Kind::MSSQL)
    // Asked while nothing else runs on the connection, as the Qt driver asks it when it connects.
    , m_timestampSize(odbcinfo::timestampSize(m_driver))
    , m_utf8Texts(kind == Dialect::Kind::MySQL && sessionTakesUtf8(db))
    , m_mysql(kind == Dialect::Kind::MySQL)
{
}


bool OdbcParameters::needed(const QSqlDatabase &db)
{
    return db.driver() && qstrcmp(db.driver()->metaObject()->className(), "QODBCDriver") == 0
        && db.driver()->hasFeature(QSqlDriver::Unicode);
}

QString OdbcParameters::positional(const QString &sql, const QVariantMap &named, QVariantList &values) const
{
    return PlaceholderOrder(m_driver).positional(sql, named, values);
}

qsizetype OdbcParameters::misreadUnits(const QString &sql) const
{
    if (!m_mysql)
        return 0;
    return std::count_if(sql.cbegin(), sql.cend(), [](QChar c) {
        const unsigned low = c.unicode() & 0xFFu;
        return low >= 0xD8u && low <= 0xDBu;
    });
}

bool OdbcParameters::prepare(QSqlQuery &query, const QString &sql) const
{
    const qsizetype misread = misreadUnits(sql);
    if (misread == 0)
        return query.prepare(sql);
    // The Qt driver makes the statement; its text is then handed over with as many spaces after its
    // end as the driver may read past it. The Qt driver runs and reads the statement as any other.
    if (query.prepare(QStringLiteral("SELECT 1"))) {
        if (SQLHANDLE statement = statementOf(query)) {
            std::u16string text(reinterpret_cast<const char16_t *>(sql.utf16()), size_t(sql.size()));
            text.append(size_t(misread), u' ');
            if (SQL_SUCCEEDED(SQLPrepareW(statement, reinterpret_cast<SQLWCHAR *>(text.data()), SQLINTEGER(sql.size()))))
                return true;
        }
    }
    return query.prepare(sql);
}

bool OdbcParameters::exec(QSqlQuery &query, const QVariantList &values)
{
    SQLHANDLE statement = statementOf(query);
    if (!statement)
        throw DbError(QStringLiteral("数据库错误: 语句未准备好"));
    // The driver reads the values when the statement runs: they stay in place until then.
    const auto bound = std::make_unique<Bound[]>(size_t(values.size()));
    for (qsizetype i = 0; i < values.size(); ++i) {
        const QVariant &value = values[i];
        Bound &b = bound[size_t(i)];
        const SQLRETURN r = bindOne(statement, SQLUSMALLINT(i + 1), value, b, {m_timestampSize, m_sqlServer, m_utf8Texts});
        if (!SQL_SUCCEEDED(r)) {
            const QString why = diagnostics(statement);
            SQLFreeStmt(statement, SQL_RESET_PARAMS);
            throw DbError(QStringLiteral("数据库错误: 无法传递第 %1 个参数: %2").arg(i + 1).arg(why));
        }
    }
    const bool ran = query.exec();
    // Nothing outlives this run: a later run of the query binds its own values again.
    SQLFreeStmt(statement, SQL_RESET_PARAMS);
    return ran;
}

QVariant OdbcParameters::value(QSqlQuery &query, int column) const
{
    SQLHANDLE statement = m_utf8Texts ? statementOf(query) : nullptr;
    if (!statement || !isTextColumn(statement, column))
        return query.value(column);
    // Read before the Qt driver reads the column: a column read to its end gives nothing more until
    // another one has been read. Long texts come in pieces, each but the last filling the buffer but
    // for its terminator; a character may be split between two.
    QByteArray bytes;
    QByteArray piece(4096, Qt::Uninitialized);
    for (;;) {
        SQLLEN length = 0;
        const SQLRETURN r = SQLGetData(statement, SQLUSMALLINT(column + 1), SQL_C_CHAR, piece.data(), SQLLEN(piece.size()), &length);
        if (r == SQL_NO_DATA)
            break;
        if (!SQL_SUCCEEDED(r))
            throw DbError(QStringLiteral("数据库错误: 无法读取第 %1 列: %2").arg(column + 1).arg(diagnostics(statement)));
        if (length == SQL_NULL_DATA)
            return QVariant(QMetaType::fromType<QString>());
        const bool whole = r == SQL_SUCCESS || (length != SQL_NO_TOTAL && length < SQLLEN(piece.size()));
        const qsizetype got = whole ? qsizetype(length) : piece.size() - 1;
        bytes.append(piece.constData(), got);
        if (whole)
            break;
    }
    return QString::fromUtf8(bytes);
}

} // namespace tavro
