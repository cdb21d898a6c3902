#pragma once

#include <QString>

namespace tavro {

// The update log ("WUPDATE.LOG"): one line per event, stamped with the date and time formats of
// the component ("yyyy-mm-dd" and "hh:nn"). Opened for each line so that a
// crash leaves everything written so far.
class UpdateLog {
public:
    void setFile(const QString &path) { m_path = path; }
    void setFormats(const QString &dateFormat, const QString &dateSeparator, const QString &timeFormat,
                    const QString &timeSeparator);
    void write(const QString &text) const;

    // A stored date/time format ("yyyy/mm/dd", "hh:nn:ss") as Qt reads it ("mm" is the month in a date, "nn" the minutes).
    static QString toQtFormat(const QString &pattern, const QString &separator, bool time);

private:
    QString m_path;
    QString m_stampFormat = QStringLiteral("yyyy-MM-dd hh:mm");
};

} // namespace tavro
