#pragma once

#include "basalt/export.h"

#include <QDate>
#include <QStringView>
#include <QTime>

namespace tavro {

// A date written as numbers: "2024-3-15", "2024-03-15 08:30", "2024-03-15T08:30:00.250".
struct DateTimeText {
    QDate date;
    QTime time; // midnight when the text has no time
    bool hasTime = false;
};

// Reads year-month-day separated by one of dateSeparators, optionally followed by " " or "T" and
// H:mm, H:mm:ss or H:mm:ss.zzz. Returns false for anything else (time zones, words, impossible
// days), so that callers can fall back to slower, more lenient readers. Reading does not touch the
// time zone: dates are the most common stored values and a local QDateTime costs a zone lookup.
BASALT_CORE_EXPORT bool readDateTimeText(QStringView text, QStringView dateSeparators, DateTimeText &out);

} // namespace tavro
