#include "tavro/io/cellconversion.h"

#include "basalt/dataset.h"
#include "basalt/datetext.h"

#include <QDateTime>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <type_traits>

namespace tavro {

namespace {

QVariant refused(const QString &reason)
{
    return QVariant::fromValue(RefusedCell{reason});
}

// A day the databases hold in a date column.
bool storableDay(const QDate &day)
{
    return day.isValid() && day.year() >= 1 && day.year() <= 9999;
}

QDate dayOf(const QVariant &value)
{
    if (value.typeId() == QMetaType::QDate)
        return value.toDate();
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime().date();
    return {};
}

// A whole number written out, with an optional sign: when such a text does not read as a 64-bit
// integer it is too large for one.
bool integerText(const QString &text)
{
    const qsizetype start = text.startsWith(QLatin1Char('-')) || text.startsWith(QLatin1Char('+')) ? 1 : 0;
    if (text.size() <= start)
        return false;
    for (qsizetype i = start; i < text.size(); ++i)
        if (text[i] < QLatin1Char('0') || text[i] > QLatin1Char('9'))
            return false;
    return true;
}

bool allDigits(const QString &text, int length)
{
    if (text.size() != length)
        return false;
    for (QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

// A day and a time of day as a value of the type; a local date and time is only made for a type that
// holds one (it costs a time-zone lookup).
QVariant dayAndTime(FieldType type, const QDate &day, const QTime &time)
{
    if (type == FieldType::Date)
        return day;
    if (type == FieldType::Time)
        return time;
    return QDateTime(day, time);
}

// The workstation's regional format: year-month-day with "-", with or without a time.
QVariant regional(FieldType type, QStringView text)
{
    DateTimeText read;
    if (!readDateTimeText(text, u"-", read))
        return {};
    return dayAndTime(type, read.date, read.time);
}

QVariant dateValue(FieldType type, const QString &text, const QVariant &cell)
{
    // A day number far beyond the calendar comes from the reader as a day no database keeps.
    if (const bool dateCell = cell.typeId() == QMetaType::QDate || cell.typeId() == QMetaType::QDateTime;
        dateCell && type != FieldType::Time && !storableDay(dayOf(cell)))
        return refused(QStringLiteral("日期超出范围 ") + text);
    if (allDigits(text, 5)) {
        QDate day;
        if (cell.typeId() == QMetaType::QDate)
            day = cell.toDate();
        else if (cell.typeId() == QMetaType::QDateTime)
            day = cell.toDateTime().date();
        else
            day = excelDayToDate(cell.isValid() && cell.canConvert<double>() ? cell.toDouble() : text.toDouble());
        if (day.isValid())
            return dayAndTime(type, day, QTime(0, 0));
    }
    QString rewritten = text;
    rewritten.replace(QLatin1Char('.'), QLatin1Char('-'));
    if (QVariant v = regional(type, rewritten); v.isValid())
        return v;
    if (allDigits(rewritten, 8)) {
        const QString dashed = rewritten.left(4) + QLatin1Char('-') + rewritten.mid(4, 2) + QLatin1Char('-')
            + rewritten.mid(6, 2);
        if (QVariant v = regional(type, dashed); v.isValid())
            return v;
    }
    if (type == FieldType::Time) {
        if (const QTime t = QTime::fromString(text, QStringLiteral("H:mm:ss")); t.isValid())
            return t;
    }
    // A date cell shown in some other format still holds its date.
    if (cell.typeId() == QMetaType::QDate)
        return dayAndTime(type, cell.toDate(), QTime(0, 0));
    if (cell.typeId() == QMetaType::QDateTime)
        return dayAndTime(type, cell.toDateTime().date(), cell.toDateTime().time());
    return {};
}

// Number texts of digits, ".", "-" and exponents are read with from_chars; anything else (a "+" sign,
// full-width digits, words such as "Infinity" that from_chars would take) goes to Qt's reader. Both
// read the C locale's form, so the result is the same, only sooner.
template <typename Number>
bool readNumberText(const QString &text, Number &value)
{
    char ascii[64];
    const qsizetype n = text.size();
    if (n > 0 && n < qsizetype(sizeof ascii)) {
        bool plain = true;
        for (qsizetype i = 0; i < n && plain; ++i) {
            const char16_t c = text[i].unicode();
            plain = (c >= u'0' && c <= u'9') || c == u'.' || c == u'-' || c == u'e' || c == u'E';
            ascii[i] = char(c);
        }
        if (plain) {
            const auto [end, error] = std::from_chars(ascii, ascii + n, value);
            if (error == std::errc() && end == ascii + n)
                return true;
        }
    }
    bool ok = false;
    if constexpr (std::is_floating_point_v<Number>)
        value = text.toDouble(&ok);
    else
        value = text.toLongLong(&ok);
    return ok;
}

// A number as the workbook holds it in full, which "General" cuts to what fits its cell: fifteen
// significant digits, written the way "General" writes them (an exponent as "E+20"), zero unsigned.
struct FullNumber {
    char digits[32];
    int size = 0;
    double value = 0;

    explicit FullNumber(double number)
    {
        const auto written = std::to_chars(digits, digits + sizeof digits, number == 0 ? 0.0 : number,
                                           std::chars_format::general, 15);
        size = int(written.ptr - digits);
        std::replace(digits, written.ptr, 'e', 'E');
        std::from_chars(digits, written.ptr, value);
    }
    QLatin1String text() const { return QLatin1String(digits, size); }
};

// A whole number as a 64-bit integer, refused beyond them; invalid for a fraction.
QVariant integerOf(double number, const QString &text)
{
    if (number != std::floor(number))
        return {};
    // 2^63 is the first double beyond the 64-bit integers; infinities fall outside too.
    if (!(number >= -9223372036854775808.0 && number < 9223372036854775808.0))
        return refused(QStringLiteral("整数超出范围 ") + text);
    return qint64(number);
}

} // namespace

QDate excelDayToDate(double day)
{
    if (!(day >= 1) || day > 2958465)
        return {};
    // Day 60 is the spreadsheet's non-existent 29 February 1900; later days count from 30 December 1899.
    const qint64 whole = qint64(std::floor(day));
    return whole < 60 ? QDate(1899, 12, 31).addDays(whole) : QDate(1899, 12, 30).addDays(whole);
}

// MariaDB reports BOOLEAN columns as small integers; the "b" prefix of the column name tells them apart.
FieldType importType(const Field &field)
{
    const QString &name = field.FieldName();
    if (field.DataType() == FieldType::Integer && name.size() > 1 && name[0] == QLatin1Char('b') && name[1].isUpper())
        return FieldType::Boolean;
    return field.DataType();
}

QVariant importedValue(FieldType type, const QString &text, const QVariant &cell, bool generalNumber)
{
    // An error value ("#N/A", "#REF!") comes as its code without a value.
    if (!cell.isValid() && text.startsWith(QLatin1Char('#')))
        return refused(QStringLiteral("错误值 ") + text);
    // The workbook keeps every digit typed: "General" cut only the text, to fit the cell.
    const bool fullDigits = generalNumber && cell.typeId() == QMetaType::Double && std::isfinite(cell.toDouble());
    switch (type) {
    case FieldType::Date:
    case FieldType::Time:
    case FieldType::DateTime: {
        const QVariant value = dateValue(type, text, cell);
        if (const QDate day = dayOf(value); day.isValid() && !storableDay(day))
            return refused(QStringLiteral("日期超出范围 ") + text);
        return value;
    }
    case FieldType::Float:
    case FieldType::Currency: {
        if (fullDigits)
            return FullNumber(cell.toDouble()).value;
        double value = 0;
        if (readNumberText(text, value))
            return value;
        if (cell.typeId() == QMetaType::Double)
            return cell.toDouble(); // a number shown with grouping or a currency sign
        return {};
    }
    case FieldType::Integer: {
        if (fullDigits)
            return integerOf(FullNumber(cell.toDouble()).value, text);
        qint64 value = 0;
        if (readNumberText(text, value))
            return value;
        if (integerText(text))
            return refused(QStringLiteral("整数超出范围 ") + text);
        if (cell.typeId() == QMetaType::Double)
            return integerOf(cell.toDouble(), text);
        return {};
    }
    case FieldType::Boolean:
        return text == QStringLiteral("是") || text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0
            || text == QLatin1String("Y") || text == QStringLiteral("√");
    default:
        if (fullDigits) {
            // A customer number of twelve digits is kept as those digits, not as "1.23457E+11".
            const FullNumber full(cell.toDouble());
            return text == full.text() ? text : QString(full.text());
        }
        return text;
    }
}

QString refusalReason(const QVariant &value)
{
    if (value.metaType() == QMetaType::fromType<RefusedCell>())
        return value.value<RefusedCell>().reason;
    return {};
}

void storeCell(Field &field, const QString &text, const QVariant &cell, bool generalNumber)
{
    if (const QVariant value = importedValue(importType(field), text, cell, generalNumber);
        value.isValid() && refusalReason(value).isNull())
        field.SetValue(value);
}

} // namespace tavro
