#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <memory>
#include <vector>

namespace tavro::office {

// A cell number format ("0.00%", "yyyy/m/d", "#,##0;[Red]-#,##0") that turns a cell value into the text a
// spreadsheet shows for it. Built-in formats follow the Chinese (zh-CN) edition.
class NumberFormat
{
public:
    explicit NumberFormat(const QString &code = QStringLiteral("General"));
    ~NumberFormat();
    NumberFormat(const NumberFormat &other);
    NumberFormat &operator=(const NumberFormat &other);

    // Code of a built-in format id; empty when the id is not built in.
    static QString builtinCode(int id);

    QString code() const { return m_code; }
    bool isDate() const;    // shows a date and/or a time
    bool hasDate() const;   // shows a calendar part (year, month or day)
    bool hasTime() const;   // shows hours, minutes or seconds

    QString format(double value, bool date1904 = false) const;
    QString formatText(const QString &text) const;

    // "General": up to 11 characters, scientific when the number does not fit.
    static QString general(double value);

    static QDateTime toDateTime(double serial, bool date1904 = false);
    static QDate toDate(double serial, bool date1904 = false);
    static QTime toTime(double serial);

    // The typed value of a number cell shown in this format: a date, a time of day, a date and time,
    // or the number itself.
    QVariant typedValue(double value, bool date1904 = false) const;
    static double fromDateTime(const QDateTime &dateTime, bool date1904 = false);

    struct Section;

private:
    const Section *pickSection(double value, bool &negate) const;

    QString m_code;
    std::vector<std::shared_ptr<const Section>> m_sections;
};

} // namespace tavro::office
