/*
 * Converts values between loosely typed QVariants and the FieldType a field declares: it parses
 * text into dates, times, numbers and booleans, formats values as text, and compares values.
 * coerceRow and coerce handle incoming values, and both first ask hasOwnType so that values
 * already in their field's storage type pass through unchanged. Values coerce cannot convert throw
 * DbError naming the field, while toInteger, toFloat, toDateTime and toBool fall back to zero,
 * false or an invalid value instead. compare puts nulls first, then compares numbers, dates, byte
 * arrays, and anything else as text.
 */
#include "fieldvalue.h"

#include "basalt/connection.h"

#include "basalt/datetext.h"
#include "basalt/dberror.h"

#include <QDate>
#include <QTime>

namespace tavro::fieldvalue {

namespace {

bool isNumeric(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}

// Marked noreturn so that callers need no return after it.
[[noreturn]] void invalid(const QString &fieldName, const QVariant &value)
{
    throw DbError(QStringLiteral("字段 %1 的值无效: %2").arg(fieldName, value.toString()));
}

} // namespace

QDateTime parseDateTime(const QString &input)
{
    const QString text = input.trimmed();
    // Empty or whitespace-only text gives an invalid QDateTime.
    if (text.isEmpty())
        return {};
    // readDateTimeText is tried first; when it accepts the text, its date and time build a
    // QDateTime without the QDateTime parsers below.
    if (DateTimeText read; readDateTimeText(text, u"-/", read))
        return QDateTime(read.date, read.time);
    QDateTime dt = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (dt.isValid())
        return dt;
    // The formats are tried in order and the first valid result wins; those with seconds come
    // before those without.
    static const char *const formats[] = {"yyyy-MM-dd HH:mm:ss.zzz", "yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd HH:mm",
                                          "yyyy/M/d H:mm:ss", "yyyy/M/d H:mm", "yyyy-M-d H:mm:ss"};
    for (const char *f : formats) {
        dt = QDateTime::fromString(text, QString::fromLatin1(f));
        if (dt.isValid())
            return dt;
    }
    // Text holding only a date comes back as the start of that day.
    static const char *const dateFormats[] = {"yyyy-MM-dd", "yyyy/M/d", "yyyy-M-d", "yyyyMMdd", "yyyy.M.d"};
    for (const char *f : dateFormats) {
        const QDate d = QDate::fromString(text, QString::fromLatin1(f));
        if (d.isValid())
            return d.startOfDay();
    }
    return {};
}

// Only these exact storage types count: an Int or a QDateTime in an Integer or Date field goes
// through coerce, an invalid QDate fails the check, and Time, DateTime and Blob fields never
// match.
bool hasOwnType(FieldType type, const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::QString:
        return type == FieldType::String || type == FieldType::Memo;
    case QMetaType::LongLong:
        return type == FieldType::Integer;
    case QMetaType::Double:
        return type == FieldType::Float || type == FieldType::Currency;
    case QMetaType::QDate:
        return type == FieldType::Date && static_cast<const QDate *>(value.constData())->isValid();
    case QMetaType::Bool:
        return type == FieldType::Boolean;
    default:
        return false;
    }
}

void coerceRow(const QList<FieldDef> &fields, QVariantList &row, bool keepUtf8)
{
    // Resizing pads a short row with null values or drops extra ones, so the row always has one
    // value per field.
    row.resize(fields.size());
    for (qsizetype f = 0; f < fields.size(); ++f) {
        QVariant &value = row[f];
        const FieldType type = fields[f].type;
        // Utf8Text values in text fields are kept as bytes when keepUtf8 is set and decoded
        // otherwise; in other fields they go on to the null and type checks.
        if (Utf8Text::isIn(value) && (type == FieldType::String || type == FieldType::Memo)) {
            if (!keepUtf8)
                value = QString::fromUtf8(Utf8Text::bytesOf(value));
        } else if (value.isNull()) {
            // A typed null becomes a plain null QVariant, losing its type.
            value = QVariant();
        } else if (!hasOwnType(type, value)) {
            // coerce can throw partway through, leaving the columns before this one already
            // converted.
            value = coerce(type, value, fields[f].name);
        }
    }
}

QVariant coerce(FieldType type, const QVariant &value, const QString &fieldName)
{
    // Null and invalid values give a null result for every type.
    if (value.isNull() || !value.isValid())
        return {};
    if (hasOwnType(type, value))
        return value;
    // Whitespace-only text counts as null for every type but String, Memo and Blob.
    const bool emptyText = value.typeId() == QMetaType::QString && value.toString().trimmed().isEmpty();
    switch (type) {
    case FieldType::String:
    case FieldType::Memo:
        return toText(value);
    case FieldType::Integer: {
        if (emptyText)
            return {};
        bool ok = false;
        qint64 n = value.toLongLong(&ok);
        // Text such as "12.6" fails toLongLong, is read as a double and rounded to 13; text that
        // is no number at all throws.
        if (!ok) {
            const double d = value.toString().trimmed().toDouble(&ok);
            if (!ok)
                invalid(fieldName, value);
            n = qRound64(d);
        }
        return n;
    }
    case FieldType::Float:
    case FieldType::Currency: {
        if (emptyText)
            return {};
        bool ok = false;
        // Text is trimmed before parsing, so " 3.5 " gives 3.5.
        const double d = value.typeId() == QMetaType::QString ? value.toString().trimmed().toDouble(&ok)
                                                               : value.toDouble(&ok);
        if (!ok)
            invalid(fieldName, value);
        return d;
    }
    case FieldType::Date: {
        if (emptyText)
            return {};
        // Stored dates are read without passing through a local date and time (a time-zone lookup).
        if (DateTimeText read; value.typeId() == QMetaType::QString
                               && readDateTimeText(QStringView(value.toString()).trimmed(), u"-/", read))
            return read.date;
        const QDateTime dt = toDateTime(value);
        if (!dt.isValid())
            invalid(fieldName, value);
        return dt.date();
    }
    case FieldType::DateTime: {
        if (emptyText)
            return {};
        const QDateTime dt = toDateTime(value);
        if (!dt.isValid())
            invalid(fieldName, value);
        return dt;
    }
    case FieldType::Time: {
        if (emptyText)
            return {};
        if (value.typeId() == QMetaType::QTime)
            return value;
        if (value.typeId() == QMetaType::QDateTime)
            return value.toDateTime().time();
        QTime t = QTime::fromString(value.toString().trimmed(), Qt::ISODateWithMs);
        if (!t.isValid())
            t = QTime::fromString(value.toString().trimmed(), QStringLiteral("H:mm"));
        if (!t.isValid())
            invalid(fieldName, value);
        return t;
    }
    case FieldType::Boolean:
        if (emptyText)
            return {};
        // toBool never throws, so text it does not recognise becomes false.
        return toBool(value);
    case FieldType::Blob:
        return value.toByteArray();
    }
    return value;
}

QString toText(const QVariant &value)
{
    if (value.isNull())
        return {};
    switch (value.typeId()) {
    case QMetaType::QDate:
        return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QDateTime:
        return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    case QMetaType::QTime:
        return value.toTime().toString(QStringLiteral("HH:mm:ss"));
    case QMetaType::Double:
    case QMetaType::Float:
        return QString::number(value.toDouble(), 'g', 15);
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::QByteArray:
        return QString::fromUtf8(value.toByteArray());
    default:
        return value.toString();
    }
}

// Same steps as coerce's Integer case, but a value it cannot read becomes 0 instead of throwing.
qint64 toInteger(const QVariant &value)
{
    if (value.isNull())
        return 0;
    bool ok = false;
    const qint64 n = value.toLongLong(&ok);
    if (ok)
        return n;
    const double d = value.toString().trimmed().toDouble(&ok);
    return ok ? qRound64(d) : 0;
}

// Like coerce's Float case, but unreadable values become 0.
double toFloat(const QVariant &value)
{
    if (value.isNull())
        return 0;
    bool ok = false;
    const double d = value.typeId() == QMetaType::QString ? value.toString().trimmed().toDouble(&ok)
                                                           : value.toDouble(&ok);
    return ok ? d : 0;
}

QDateTime toDateTime(const QVariant &value)
{
    // Only QDateTime, QDate and QString convert; any other type gives an invalid QDateTime.
    switch (value.typeId()) {
    case QMetaType::QDateTime:
        return value.toDateTime();
    case QMetaType::QDate:
        return value.toDate().startOfDay();
    case QMetaType::QString:
        return parseDateTime(value.toString());
    default:
        return {};
    }
}

bool toBool(const QVariant &value)
{
    if (value.isNull())
        return false;
    if (value.typeId() == QMetaType::QString) {
        // Text is trimmed and lowercased, so "TRUE", " yes " and "-1" are true while "0", "no" and
        // "" are false.
        const QString s = value.toString().trimmed().toLower();
        return s == QLatin1String("1") || s == QLatin1String("true") || s == QLatin1String("yes")
            || s == QStringLiteral("是") || s == QLatin1String("t") || s == QLatin1String("y")
            || s == QLatin1String("-1");
    }
    if (isNumeric(value))
        return value.toDouble() != 0;
    return value.toBool();
}

int compare(const QVariant &a, const QVariant &b, bool caseInsensitive)
{
    const bool an = a.isNull(), bn = b.isNull();
    // Two nulls are equal, and a null sorts below any other value.
    if (an || bn)
        return an == bn ? 0 : (an ? -1 : 1);
    if (isNumeric(a) && isNumeric(b)) {
        // Integers compare as qint64 unless either side is a Double or Float; 2 against 2.5
        // compares as doubles and gives -1.
        if (a.typeId() != QMetaType::Double && b.typeId() != QMetaType::Double
            && a.typeId() != QMetaType::Float && b.typeId() != QMetaType::Float) {
            const qint64 x = a.toLongLong(), y = b.toLongLong();
            return x < y ? -1 : (x > y ? 1 : 0);
        }
        const double x = a.toDouble(), y = b.toDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    const auto dateLike = [](const QVariant &v) {
        return v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime;
    };
    if (a.typeId() == QMetaType::QDate && b.typeId() == QMetaType::QDate) {
        const QDate x = a.toDate(), y = b.toDate();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    // A QDate mixed with a QDateTime is taken as the start of its day.
    if (dateLike(a) && dateLike(b)) {
        const QDateTime x = toDateTime(a), y = toDateTime(b);
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (a.typeId() == QMetaType::QByteArray && b.typeId() == QMetaType::QByteArray)
        return a.toByteArray().compare(b.toByteArray());
    // Everything else compares as text, so 10 against "9" compares "10" with "9" and comes out
    // less; caseInsensitive affects only this step.
    return toText(a).compare(toText(b), caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive);
}

bool same(const QVariant &a, const QVariant &b)
{
    return a.isNull() == b.isNull() && compare(a, b) == 0;
}

bool isNullForDatabase(const QVariant &value)
{
    // Besides a null QVariant, a null QString or QByteArray and an invalid date, time or date-time
    // count as NULL; an empty but non-null string does not.
    if (value.isNull())
        return true;
    switch (value.typeId()) {
    case QMetaType::QString:
        return static_cast<const QString *>(value.constData())->isNull();
    case QMetaType::QByteArray:
        return static_cast<const QByteArray *>(value.constData())->isNull();
    case QMetaType::QDate:
        return !value.toDate().isValid();
    case QMetaType::QTime:
        return !value.toTime().isValid();
    case QMetaType::QDateTime:
        return !value.toDateTime().isValid();
    default:
        return false;
    }
}

} // namespace tavro::fieldvalue
