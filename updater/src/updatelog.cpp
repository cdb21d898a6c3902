/*
 * Appends timestamped lines to a log file. Stored date and time patterns are converted to one Qt
 * format string in setFormats, so write only formats the current time with it.
 */
#include "updatelog.h"

#include <QDateTime>
#include <QFile>
#include <QTextStream>

namespace tavro {

QString UpdateLog::toQtFormat(const QString &pattern, const QString &separator, bool time)
{
    QString out;
    for (QChar c : pattern) {
        // Separators become quoted literals and are printed as given. m is the month in a date and
        // the minutes in a time, and n is always minutes: "yyyy/mm/dd" with "-" gives
        // yyyy'-'MM'-'dd, and "hh:nn" with ":" gives hh':'mm. Other letters are quoted so that Qt
        // prints them instead of reading them as fields.
        if (c == QLatin1Char('/') || c == QLatin1Char(':'))
            out += QLatin1Char('\'') + separator + QLatin1Char('\'');
        else if (c.toLower() == QLatin1Char('m'))
            out += time ? QLatin1Char('m') : QLatin1Char('M');
        else if (c.toLower() == QLatin1Char('n'))
            out += QLatin1Char('m');
        else if (QStringLiteral("ydhsz").contains(c.toLower()))
            out += c.toLower();
        else if (c.isLetter())
            out += QLatin1Char('\'') + c + QLatin1Char('\'');
        else
            out += c;
    }
    return out;
}

void UpdateLog::setFormats(const QString &dateFormat, const QString &dateSeparator, const QString &timeFormat,
                           const QString &timeSeparator)
{
    m_stampFormat = toQtFormat(dateFormat, dateSeparator, false) + QLatin1Char(' ')
        + toQtFormat(timeFormat, timeSeparator, true);
}

void UpdateLog::write(const QString &text) const
{
    // With no file set, write does nothing.
    if (m_path.isEmpty())
        return;
    QFile file(m_path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
        return; // nowhere to report it; the run goes on regardless
    QTextStream out(&file);
    out.setEncoding(QStringConverter::Utf8);
    out << QDateTime::currentDateTime().toString(m_stampFormat) << QLatin1Char(' ') << text << '\n';
}

} // namespace tavro
