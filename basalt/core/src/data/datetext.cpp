/*
 * Parses yyyy-mm-dd date text, optionally followed by a space or T and a time hh:mm[:ss[.fff]].
 * The year must have exactly four digits, and the separator after it, one of dateSeparators, must
 * repeat between month and day; the other parts take one or two digits. readNumber and expect
 * advance one shared position, and leftover text or an invalid date or time fails the whole parse.
 */
#include "basalt/datetext.h"

namespace tavro {

namespace {

// Up to maxDigits decimal digits from pos; false when there is none.
bool readNumber(QStringView text, qsizetype &pos, int maxDigits, int &value)
{
    value = 0;
    int digits = 0;
    while (pos < text.size() && digits < maxDigits) {
        const char16_t c = text[pos].unicode();
        if (c < u'0' || c > u'9')
            break;
        value = value * 10 + (c - u'0');
        ++digits;
        ++pos;
    }
    return digits > 0;
}

bool expect(QStringView text, qsizetype &pos, QStringView allowed)
{
    if (pos >= text.size() || !allowed.contains(text[pos]))
        return false;
    ++pos;
    return true;
}

} // namespace

bool readDateTimeText(QStringView text, QStringView dateSeparators, DateTimeText &out)
{
    qsizetype pos = 0;
    int year = 0, month = 0, day = 0;
    // pos != 4 rejects years with fewer than four digits.
    if (!readNumber(text, pos, 4, year) || pos != 4 || !expect(text, pos, dateSeparators))
        return false;
    const QChar separator = text[pos - 1];
    if (!readNumber(text, pos, 2, month) || pos >= text.size() || text[pos] != separator)
        return false;
    ++pos;
    if (!readNumber(text, pos, 2, day))
        return false;
    const QDate date(year, month, day);
    if (!date.isValid())
        return false;
    out.date = date;
    // Date-only text gives midnight with hasTime false.
    out.time = QTime(0, 0);
    out.hasTime = false;
    if (pos == text.size())
        return true;
    int hour = 0, minute = 0, second = 0, msec = 0;
    if (!expect(text, pos, u" T") || !readNumber(text, pos, 2, hour) || !expect(text, pos, u":")
        || !readNumber(text, pos, 2, minute))
        return false;
    if (pos < text.size() && text[pos] == u':') {
        ++pos;
        if (!readNumber(text, pos, 2, second))
            return false;
        if (pos < text.size() && text[pos] == u'.') {
            ++pos;
            const qsizetype start = pos;
            if (!readNumber(text, pos, 3, msec))
                return false;
            // Fraction digits are scaled to milliseconds: ".5" gives 500, ".05" gives 50.
            for (qsizetype n = pos - start; n < 3; ++n)
                msec *= 10;
        }
    }
    if (pos != text.size())
        return false;
    const QTime time(hour, minute, second, msec);
    if (!time.isValid())
        return false;
    out.time = time;
    out.hasTime = true;
    return true;
}

} // namespace tavro
