#include "mysqlstreamcursor.h"

#include "columntypes.h"

#include <QDateTime>
#include <QSqlField>
#include <QSqlRecord>

#include <mysql.h>

#include <algorithm>

namespace tavro {

namespace {

// The type Qt's MySQL driver gives a field, so that fields and values are the ones it would give.
QMetaType driverType(enum_field_types type, unsigned flags)
{
    const bool isUnsigned = flags & UNSIGNED_FLAG;
    switch (type) {
    case MYSQL_TYPE_TINY:
        return QMetaType(isUnsigned ? QMetaType::UChar : QMetaType::Char);
    case MYSQL_TYPE_SHORT:
        return QMetaType(isUnsigned ? QMetaType::UShort : QMetaType::Short);
    case MYSQL_TYPE_LONG:
    case MYSQL_TYPE_INT24:
        return QMetaType(isUnsigned ? QMetaType::UInt : QMetaType::Int);
    case MYSQL_TYPE_YEAR:
        return QMetaType(QMetaType::Int);
    case MYSQL_TYPE_LONGLONG:
        return QMetaType(isUnsigned ? QMetaType::ULongLong : QMetaType::LongLong);
    case MYSQL_TYPE_FLOAT:
    case MYSQL_TYPE_DOUBLE:
    case MYSQL_TYPE_DECIMAL:
    case MYSQL_TYPE_NEWDECIMAL:
        return QMetaType(QMetaType::Double);
    case MYSQL_TYPE_DATE:
        return QMetaType(QMetaType::QDate);
    case MYSQL_TYPE_DATETIME:
    case MYSQL_TYPE_TIMESTAMP:
        return QMetaType(QMetaType::QDateTime);
    case MYSQL_TYPE_STRING:
    case MYSQL_TYPE_VAR_STRING:
    case MYSQL_TYPE_BLOB:
    case MYSQL_TYPE_TINY_BLOB:
    case MYSQL_TYPE_MEDIUM_BLOB:
    case MYSQL_TYPE_LONG_BLOB:
    case MYSQL_TYPE_GEOMETRY:
    case MYSQL_TYPE_JSON:
        return QMetaType((flags & BINARY_FLAG) ? QMetaType::QByteArray : QMetaType::QString);
    default: // TIME (its hours go beyond a day's), BIT (its bytes as a text), ENUM, SET
        return QMetaType(QMetaType::QString);
    }
}

// The numbers of a date or time as the server writes it ("2024-03-15 08:30:05.123456"): year, month,
// day, hour, minute, second and microseconds.
struct TimeParts {
    int part[7] = {};
};

TimeParts timeParts(const char *text, qsizetype size)
{
    TimeParts parts;
    int at = 0;
    int fractionDigits = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9') {
            at = std::min(at + 1, 6);
        } else if (at < 6) {
            parts.part[at] = parts.part[at] * 10 + (c - '0');
        } else if (fractionDigits < 6) {
            parts.part[6] = parts.part[6] * 10 + (c - '0');
            ++fractionDigits;
        }
    }
    for (; fractionDigits < 6; ++fractionDigits)
        parts.part[6] *= 10;
    return parts;
}

} // namespace

MySqlStreamCursor::MySqlStreamCursor(std::unique_ptr<IConnection> connection, MYSQL *mysql, const QString &sql,
                                     const Dialect &dialect, Failure failure)
    : m_connection(std::move(connection)), m_mysql(mysql), m_failure(std::move(failure))
{
    // The server waits while the reader writes the rows before; a reader that is busy is no broken one.
    run("SET SESSION net_write_timeout = 600", "Unable to execute query");
    // Whatever the statement calls, nothing it does outlives it: the transaction refuses writes, also
    // those of stored functions. It ends as the connection closes.
    run("START TRANSACTION READ ONLY", "Unable to begin transaction");
    run(sql.toUtf8(), "Unable to execute query");
    m_result = mysql_use_result(m_mysql);
    if (!m_result) {
        if (mysql_field_count(m_mysql) > 0)
            throw this->failure("Unable to store result");
        m_atEnd = true; // a statement without rows
        return;
    }
    const unsigned count = mysql_num_fields(m_result);
    const MYSQL_FIELD *described = mysql_fetch_fields(m_result);
    QSqlRecord record;
    m_columns.reserve(count);
    for (unsigned i = 0; i < count; ++i) {
        const MYSQL_FIELD &f = described[i];
        const QMetaType type = driverType(f.type, f.flags);
        QSqlField field(QString::fromUtf8(f.name), type, QString::fromUtf8(f.table));
        field.setLength(int(f.length));
        field.setPrecision(int(f.decimals));
        field.setAutoValue(f.flags & AUTO_INCREMENT_FLAG);
        record.append(field);
        const bool timeOrDate = f.type == MYSQL_TYPE_DATE || f.type == MYSQL_TYPE_DATETIME || f.type == MYSQL_TYPE_TIMESTAMP;
        m_columns.push_back({type, timeOrDate});
    }
    m_fields = resultFields(record, dialect, false);
}

MySqlStreamCursor::~MySqlStreamCursor()
{
    if (!m_result)
        return;
    // Freeing a result read only in part makes the library read the rest of it first: the connection,
    // which ends with the cursor anyway, is cut instead.
    if (!m_atEnd)
        mariadb_cancel(m_mysql);
    mysql_free_result(m_result);
}

void MySqlStreamCursor::run(const QByteArray &sql, const char *what)
{
    if (mysql_real_query(m_mysql, sql.constData(), static_cast<unsigned long>(sql.size())) != 0)
        throw failure(what);
}

DbError MySqlStreamCursor::failure(const char *what) const
{
    return m_failure(QSqlError(QStringLiteral("QMYSQL: ") + QLatin1String(what), QString::fromUtf8(mysql_error(m_mysql)),
                               QSqlError::StatementError, QString::number(mysql_errno(m_mysql))));
}

bool MySqlStreamCursor::next()
{
    if (m_atEnd)
        return false;
    m_row = mysql_fetch_row(m_result);
    if (!m_row) {
        m_atEnd = true;
        // The server's error ends the rows as their end does: only the library's error tells them apart.
        if (mysql_errno(m_mysql) != 0)
            throw failure("Unable to fetch data");
        return false;
    }
    m_lengths = mysql_fetch_lengths(m_result);
    return true;
}

QVariant MySqlStreamCursor::value(int column) const
{
    const char *data = m_row[column];
    if (!data)
        return {};
    const auto size = qsizetype(m_lengths[column]);
    const Column &c = m_columns[size_t(column)];
    if (c.timeOrDate) {
        // As the driver's prepared statements make them, zero dates included (an invalid date).
        const TimeParts t = timeParts(data, size);
        const QDate day(t.part[0], t.part[1], t.part[2]);
        if (c.type.id() == QMetaType::QDate)
            return day;
        return QDateTime(day, QTime(t.part[3], t.part[4], t.part[5], t.part[6] / 1000));
    }
    const QByteArray text = QByteArray::fromRawData(data, size);
    switch (c.type.id()) {
    case QMetaType::Char:
    case QMetaType::Int:
        return text.toInt();
    case QMetaType::UChar:
    case QMetaType::UInt:
        return text.toUInt();
    case QMetaType::Short:
        return QVariant::fromValue(text.toShort());
    case QMetaType::UShort:
        return QVariant::fromValue(text.toUShort());
    case QMetaType::LongLong:
        return text.toLongLong();
    case QMetaType::ULongLong:
        return text.toULongLong();
    case QMetaType::Double: {
        // Exact decimals too: our queries read them as doubles. The server writes the stored number in
        // full, where the driver's prepared statements cut a double's digits to the column's width.
        bool ok = false;
        const double number = text.toDouble(&ok);
        return ok ? QVariant(number) : QVariant();
    }
    case QMetaType::QByteArray:
        return QByteArray(data, size);
    default:
        return QString::fromUtf8(data, size);
    }
}

// What value() makes of the server's text, without making it.
void MySqlStreamCursor::cell(int column, Cell &cell) const
{
    using Kind = Cell::Kind;
    cell.kind = Kind::Other;
    const char *data = m_row[column];
    if (!data) {
        cell.kind = Kind::Null;
        return;
    }
    const QByteArrayView text(data, qsizetype(m_lengths[column]));
    switch (m_columns[size_t(column)].type.id()) {
    case QMetaType::Char:
    case QMetaType::Short:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UChar:
    case QMetaType::UShort:
    case QMetaType::UInt: {
        // All of them within a signed 64-bit number; BIGINT UNSIGNED may go beyond.
        bool ok = false;
        cell.integer = QByteArray::fromRawData(text.data(), text.size()).toLongLong(&ok);
        if (ok)
            cell.kind = Kind::Integer;
        break;
    }
    case QMetaType::Double: {
        bool ok = false;
        cell.real = QByteArray::fromRawData(text.data(), text.size()).toDouble(&ok);
        cell.kind = ok ? Kind::Real : Kind::Null;
        break;
    }
    case QMetaType::QString:
        // Bytes that are no UTF-8 reach a value with replacement characters, and a leading byte order
        // mark is dropped from it: value() makes those.
        if (text.isValidUtf8() && !text.startsWith("\xEF\xBB\xBF")) {
            cell.kind = Kind::Text;
            cell.text = text;
        }
        break;
    default:
        break;
    }
}

} // namespace tavro
