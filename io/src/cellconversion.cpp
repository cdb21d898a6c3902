#include "tavro/io/cellconversion.h"

#include "basalt/dataset.h"

#include <QDateTime>

#include <cmath>

namespace tavro {

namespace {

bool allDigits(const QString &text, int length)
{
    if (text.size() != length)
        return false;
    for (QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

// The workstation's regional format: year-month-day with "-", with or without a time.
QDateTime parseRegional(const QString &text)
{
    static const QString formats[] = {QStringLiteral("yyyy-M-d"), QStringLiteral("yyyy-M-d H:mm:ss"),
                                      QStringLiteral("yyyy-M-d H:mm"), QStringLiteral("yyyy-M-dTH:mm:ss")};
    for (const QString &format : formats) {
        const QDateTime dt = QDateTime::fromString(text, format);
        if (dt.isValid())
            return dt;
    }
    return {};
}

QDateTime cellAsDateTime(const QVariant &cell)
{
    switch (cell.typeId()) {
    case QMetaType::QDate:
        return cell.toDate().startOfDay();
    case QMetaType::QDateTime:
        return cell.toDateTime();
    default:
        return {};
    }
}

void storeDate(Field &field, const QString &text, const QVariant &cell)
{
    const auto store = [&](const QDateTime &dt) {
        if (field.DataType() == FieldType::Date)
            field.SetValue(dt.date());
        else if (field.DataType() == FieldType::Time)
            field.SetValue(dt.time());
        else
            field.SetValue(dt);
    };
    if (allDigits(text, 5)) {
        const QDateTime typed = cellAsDateTime(cell);
        const QDate day = typed.isValid() ? typed.date() : excelDayToDate(cell.isValid() && cell.canConvert<double>()
                                                                              ? cell.toDouble()
                                                                              : text.toDouble());
        if (day.isValid()) {
            store(day.startOfDay());
            return;
        }
    }
    QString rewritten = text;
    rewritten.replace(QLatin1Char('.'), QLatin1Char('-'));
    QDateTime dt = parseRegional(rewritten);
    if (!dt.isValid() && allDigits(rewritten, 8))
        dt = parseRegional(rewritten.left(4) + QLatin1Char('-') + rewritten.mid(4, 2) + QLatin1Char('-') + rewritten.mid(6, 2));
    if (!dt.isValid() && field.DataType() == FieldType::Time) {
        const QTime t = QTime::fromString(text, QStringLiteral("H:mm:ss"));
        if (t.isValid()) {
            field.SetValue(t);
            return;
        }
    }
    // A date cell shown in some other format still holds its date.
    if (!dt.isValid())
        dt = cellAsDateTime(cell);
    if (dt.isValid())
        store(dt);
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

namespace {

// MariaDB reports BOOLEAN columns as small integers; the "b" prefix of the column name tells them apart.
FieldType effectiveType(const Field &field)
{
    const QString &name = field.FieldName();
    if (field.DataType() == FieldType::Integer && name.size() > 1 && name[0] == QLatin1Char('b') && name[1].isUpper())
        return FieldType::Boolean;
    return field.DataType();
}

} // namespace

void storeCell(Field &field, const QString &text, const QVariant &cell)
{
    bool ok = false;
    switch (effectiveType(field)) {
    case FieldType::String:
    case FieldType::Memo:
        field.SetValue(text);
        return;
    case FieldType::Date:
    case FieldType::Time:
    case FieldType::DateTime:
        storeDate(field, text, cell);
        return;
    case FieldType::Float:
    case FieldType::Currency: {
        const double value = text.toDouble(&ok);
        if (ok)
            field.SetValue(value);
        else if (cell.typeId() == QMetaType::Double)
            field.SetValue(cell.toDouble()); // a number shown with grouping or a currency sign
        return;
    }
    case FieldType::Integer: {
        const qint64 value = text.toLongLong(&ok);
        if (ok)
            field.SetValue(value);
        else if (cell.typeId() == QMetaType::Double && cell.toDouble() == std::floor(cell.toDouble()))
            field.SetValue(qint64(cell.toDouble()));
        return;
    }
    case FieldType::Boolean:
        field.SetValue(text == QStringLiteral("是") || text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0
                       || text == QLatin1String("Y") || text == QStringLiteral("√"));
        return;
    default:
        field.SetValue(text);
        return;
    }
}

} // namespace tavro
