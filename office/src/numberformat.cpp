/*
 * Renders spreadsheet cell values through number-format codes. A code is split on unquoted,
 * unbracketed semicolons into sections, and parseSection() turns each into tokens and flags. It
 * resolves 'm' to month or minute and turns date-section digits into literals or second fractions.
 * format() has pickSection() choose a section by sign, zero or bracketed condition, then renders
 * it as a date (formatDate), a number (formatNumber, with roundFixed doing the decimal rounding)
 * or literals with General; formatText() uses the text section. Static helpers convert serial
 * numbers to and from QDate, QTime and QDateTime, covering both epochs and the 1900 calendar's
 * phantom leap day.
 */
#include "tavro/office/numberformat.h"

#include <QDate>
#include <QTime>
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace tavro::office {

namespace {

// isDateTok() treats every kind from Year2 through AmbiguousM as date or time. New date or time
// kinds must stay inside that range, and other kinds must come before Year2.
enum class Tok {
    Literal,
    Digit,     // text holds '0', '#' or '?'
    Point,
    Comma,
    Percent,
    Exponent,  // text holds "+" or "-"
    TextAt,
    General,
    Year2,
    Year4,
    Month,
    Month2,
    MonthAbbr,
    MonthName,
    MonthLetter,
    Day,
    Day2,
    DayAbbr,
    DayName,
    WeekdayCn,     // aaa
    WeekdayCnLong, // aaaa
    Hour,
    Hour2,
    Minute,
    Minute2,
    Second,
    Second2,
    ElapsedHours,
    ElapsedMinutes,
    ElapsedSeconds,
    SecondFraction, // text holds the digits count
    AmPm,           // text holds the style: "AM/PM", "A/P" or the Chinese pair
    AmbiguousM,     // resolved to Month* or Minute* after parsing
};

// count carries a run length: the letters of an 'm' run, the width of an elapsed [h]/[m]/[s]
// field, or the '0' digits of a second fraction.
struct Token
{
    Token(Tok k, const QString &t = QString(), int c = 0)
        : kind(k), text(t), count(c)
    {
    }
    Tok kind;
    QString text;
    int count = 0;
};

bool isDateTok(Tok t)
{
    return t >= Tok::Year2 && t <= Tok::AmbiguousM;
}

// Indexed by month - 1. kDayAbbr, kDayName and kWeekdayCn are indexed by QDate::dayOfWeek() - 1,
// which is Monday-first like these lists.
const char *const kMonthAbbr[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                  "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char *const kMonthName[] = {"January", "February", "March",     "April",   "May",      "June",
                                  "July",    "August",   "September", "October", "November", "December"};
const char *const kDayAbbr[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
const char *const kDayName[] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
const char16_t kWeekdayCn[] = u"一二三四五六日";

// Decimal digits of |value| rounded half-up to `decimals` places, after rounding to the 15 significant digits
// a spreadsheet keeps, so 2.675 shows as 2.68 the way the user typed it.
void roundFixed(double value, int decimals, QString &intPart, QString &fracPart)
{
    // The sign is dropped; formatNumber adds it. Zero, infinities and NaN give "0" with `decimals`
    // zeros.
    value = std::fabs(value);
    intPart.clear();
    fracPart.clear();
    if (value == 0 || !std::isfinite(value)) {
        intPart = QStringLiteral("0");
        fracPart = QString(decimals, QLatin1Char('0'));
        return;
    }
    // The same digits as printf's "%.14e", several times faster (cells are formatted by the hundred thousand).
    char buf[64];
    // Scientific with 14 fraction digits gives 15 significant digits. Example: 2.675 prints as
    // 2.67500000000000e+00, so digits = "267500000000000" and exp10 = 0, even though its binary
    // value lies just below 2.675.
    const auto written = std::to_chars(buf, buf + sizeof buf - 1, value, std::chars_format::scientific, 14);
    *written.ptr = '\0';
    std::string digits;
    const char *p = buf;
    for (; *p && *p != 'e'; ++p) {
        if (*p >= '0' && *p <= '9')
            digits += *p;
    }
    const int exp10 = std::atoi(p + 1);
    // digits d0 d1 ... d14 mean d0.d1d2... x 10^exp10; the decimal point sits after (exp10 + 1) digits.
    int pointPos = exp10 + 1;
    const int keep = pointPos + decimals; // digits to keep counted from d0
    // Nothing kept reaches the rounding position: 0.0004 to 2 places has pointPos -3 and keep -1,
    // and shows 0.00.
    if (keep < 0) {
        intPart = QStringLiteral("0");
        fracPart = QString(decimals, QLatin1Char('0'));
        return;
    }
    if (keep < static_cast<int>(digits.size())) {
        // Rounds half-up on the first dropped digit. For 2.675 to 2 places, keep = 1 + 2 = 3 and
        // digits[3] = '5', so "267" becomes "268", that is 2.68. keep == 0 works too: 0.006 to 2
        // places rounds an empty string up to "1" with pointPos -1.
        const bool up = digits[keep] >= '5';
        digits.resize(keep);
        if (up) {
            int i = keep - 1;
            // A carry through nines may pass the first digit. 9.996 to 2 places turns "999" into
            // "000"; then a '1' is prepended and pointPos grows from 1 to 2, giving 10.00.
            while (i >= 0 && digits[i] == '9') {
                digits[i] = '0';
                --i;
            }
            if (i >= 0) {
                ++digits[i];
            } else {
                digits.insert(digits.begin(), '1');
                ++pointPos;
            }
        }
    }
    // Pad so that the point position and the fraction are covered.
    while (static_cast<int>(digits.size()) < pointPos + decimals)
        digits += '0';
    // The value is below 1, so zeros fill the empty positions before the digits. For 0.006 above,
    // frac = "0" + "1" = "01", giving 0.01.
    if (pointPos <= 0) {
        intPart = QStringLiteral("0");
        QString frac = QString(-pointPos, QLatin1Char('0')) + QString::fromLatin1(digits.c_str());
        fracPart = frac.left(decimals);
        while (fracPart.size() < decimals)
            fracPart += QLatin1Char('0');
    } else {
        intPart = QString::fromLatin1(digits.c_str(), pointPos);
        fracPart = QString::fromLatin1(digits.c_str() + pointPos, decimals);
    }
    while (intPart.size() > 1 && intPart.front() == QLatin1Char('0'))
        intPart.remove(0, 1);
}

// Appends v in decimal, with leading zeros up to width digits. Dates are formatted by the hundred thousand
// in imports; this makes no temporary strings.
void appendNumber(QString &out, qint64 v, int width)
{
    char16_t digits[24];
    int n = 0;
    // Negating v + 1 and adding 1 as unsigned gives |v| even for the smallest qint64, whose direct
    // negation overflows.
    quint64 u = v < 0 ? quint64(-(v + 1)) + 1 : quint64(v);
    do {
        digits[n++] = char16_t(u'0' + u % 10);
        u /= 10;
    } while (u && n < 20);
    // Zero padding goes between the sign and the digits: appendNumber(out, -7, 2) appends "-07".
    // The buffer caps widths at 20.
    while (n < width && n < 20)
        digits[n++] = u'0';
    if (v < 0)
        out += QLatin1Char('-');
    std::reverse(digits, digits + n);
    out.append(QStringView(digits, n));
}

QString trimZeros(QString s)
{
    // Only a fraction loses zeros: "1.2300" gives "1.23" and "5.000" gives "5", while "100" stays
    // as it is.
    if (!s.contains(QLatin1Char('.')))
        return s;
    while (s.endsWith(QLatin1Char('0')))
        s.chop(1);
    if (s.endsWith(QLatin1Char('.')))
        s.chop(1);
    return s;
}

QString fixed(double a, int decimals)
{
    QString i;
    QString f;
    roundFixed(a, decimals, i, f);
    // fixed(3.14159, 2) gives "3.14"; with 0 decimals there is no point. The sign is dropped, as
    // in roundFixed.
    return decimals > 0 ? i + QLatin1Char('.') + f : i;
}

QString scientific(double a)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.5E", a);
    QString s = QString::fromLatin1(buf);
    const int e = s.indexOf(QLatin1Char('E'));
    // Gives six significant digits with trailing mantissa zeros removed: 123456 gives 1.23456E+05
    // and 1e20 gives 1E+20. The exponent keeps printf's form.
    return trimZeros(s.left(e)) + s.mid(e);
}

// The calendar day of a whole serial number. Serial 60 is the 1900 calendar's 29 February that never was;
// before it the epoch is one day later.
QDate serialDate(double days, bool date1904)
{
    // From the 1899-12-31 base, serial 1 is 1900-01-01. From 61 on the base moves back a day, so
    // 61 is 1900-03-01. Serial 60 also lands on 1900-03-01 here, and formatDate shows it as 29
    // February itself. The fraction is truncated toward zero.
    const QDate base = date1904 ? QDate(1904, 1, 1) : (days < 61 ? QDate(1899, 12, 31) : QDate(1899, 12, 30));
    return base.addDays(static_cast<qint64>(days));
}

} // namespace

// Holds one parsed section: its tokens plus the flags set by parseSection(). date means any date
// or time token; hasDatePart and hasTimePart split that into calendar and clock tokens.
// fracSecondDigits is the widest second fraction.
struct NumberFormat::Section
{
    std::vector<Token> tokens;
    bool date = false;
    bool hasDatePart = false;
    bool hasTimePart = false;
    bool ampm = false;
    bool text = false;     // holds '@'
    bool numeric = false;  // holds digit placeholders
    bool fraction = false; // "# ?/?": shown as a plain number
    bool hasCondition = false;
    QString condOp;
    double condValue = 0;
    int fracSecondDigits = 0;

    // An empty condOp (no condition) or any operator other than these six matches every value.
    bool matches(double v) const
    {
        if (condOp == QLatin1String("<"))
            return v < condValue;
        if (condOp == QLatin1String("<="))
            return v <= condValue;
        if (condOp == QLatin1String(">"))
            return v > condValue;
        if (condOp == QLatin1String(">="))
            return v >= condValue;
        if (condOp == QLatin1String("=") )
            return v == condValue;
        if (condOp == QLatin1String("<>"))
            return v != condValue;
        return true;
    }

    QString formatNumber(double value) const;
    QString formatDate(double serial, bool date1904) const;
};

namespace {

std::shared_ptr<NumberFormat::Section> parseSection(const QString &s)
{
    auto sec = std::make_shared<NumberFormat::Section>();
    auto &toks = sec->tokens;
    // Consecutive literal text joins into one token, so formatting appends one string instead of
    // many.
    auto literal = [&](const QString &t) {
        if (!toks.empty() && toks.back().kind == Tok::Literal)
            toks.back().text += t;
        else
            toks.push_back({Tok::Literal, t});
    };
    const int n = s.size();
    int i = 0;
    while (i < n) {
        const QChar c = s[i];
        const QChar lc = c.toLower();
        if (c == QLatin1Char('"')) {
            // An unterminated quote takes the rest of the section as literal text.
            const int end = s.indexOf(QLatin1Char('"'), i + 1);
            const int stop = end < 0 ? n : end;
            literal(s.mid(i + 1, stop - i - 1));
            i = stop + 1;
        } else if (c == QLatin1Char('\\')) {
            // A backslash makes the next character literal; a trailing backslash is dropped.
            if (i + 1 < n)
                literal(s.mid(i + 1, 1));
            i += 2;
        } else if (c == QLatin1Char('_')) {
            // '_' reserves the width of the next character: one space stands for it, and that
            // character is skipped.
            literal(QStringLiteral(" "));
            i += 2;
        } else if (c == QLatin1Char('*')) {
            i += 2; // fill character: nothing to fill in plain text
        } else if (c == QLatin1Char('[')) {
            const int end = s.indexOf(QLatin1Char(']'), i);
            const int stop = end < 0 ? n : end;
            const QString inner = s.mid(i + 1, stop - i - 1);
            const QString lower = inner.toLower();
            // "[$¥-804]" yields the text "¥", and "[$USD]" with no dash yields "USD"; the part
            // from the dash on is dropped.
            if (inner.startsWith(QLatin1Char('$'))) {
                const int dash = inner.indexOf(QLatin1Char('-'));
                literal(inner.mid(1, dash < 0 ? -1 : dash - 1));
            } else if (!lower.isEmpty() && lower.count(lower[0]) == lower.size()
                       && (lower[0] == QLatin1Char('h') || lower[0] == QLatin1Char('m') || lower[0] == QLatin1Char('s'))) {
                // A bracket holding one letter repeated, such as [h] or [mm], is an elapsed count,
                // and its length becomes the zero-padding width.
                const Tok t = lower[0] == QLatin1Char('h') ? Tok::ElapsedHours
                              : lower[0] == QLatin1Char('m') ? Tok::ElapsedMinutes
                                                             : Tok::ElapsedSeconds;
                toks.push_back({t, QString(), static_cast<int>(lower.size())});
            } else if (!inner.isEmpty() && QStringLiteral("<>=").contains(inner[0])) {
                // A leading run of <, > and = is the operator and the rest is the number:
                // "[<=100]" gives "<=" and 100. Unparsable text gives 0.
                int k = 0;
                while (k < inner.size() && QStringLiteral("<>=").contains(inner[k]))
                    ++k;
                sec->hasCondition = true;
                sec->condOp = inner.left(k);
                sec->condValue = inner.mid(k).toDouble();
            }
            // Colours and other switches change nothing in the text.
            i = stop + 1;
        } else if (s.mid(i, 7).compare(QLatin1String("General"), Qt::CaseInsensitive) == 0) {
            toks.push_back({Tok::General});
            i += 7;
        } else if (s.mid(i, 5).compare(QLatin1String("AM/PM"), Qt::CaseInsensitive) == 0) {
            toks.push_back({Tok::AmPm, QStringLiteral("AM/PM")});
            i += 5;
        } else if (s.mid(i, 3).compare(QLatin1String("A/P"), Qt::CaseInsensitive) == 0) {
            // The matched text keeps its case so formatDate can repeat it; "a/p" prints "p" for
            // afternoon.
            toks.push_back({Tok::AmPm, s.mid(i, 3)});
            i += 3;
        } else if (s.mid(i, 5) == QStringLiteral("上午/下午")) {
            toks.push_back({Tok::AmPm, QStringLiteral("上午/下午")});
            i += 5;
        } else if (c == QLatin1Char('0') || c == QLatin1Char('#') || c == QLatin1Char('?')) {
            toks.push_back({Tok::Digit, QString(c)});
            i += 1;
        } else if (c == QLatin1Char('.')) {
            toks.push_back({Tok::Point});
            i += 1;
        } else if (c == QLatin1Char(',')) {
            toks.push_back({Tok::Comma});
            i += 1;
        } else if (c == QLatin1Char('%')) {
            toks.push_back({Tok::Percent});
            // The Percent token makes formatNumber multiply by 100, and the literal prints the
            // sign in place.
            literal(QStringLiteral("%"));
            i += 1;
        } else if (lc == QLatin1Char('e') && i + 1 < n && (s[i + 1] == QLatin1Char('+') || s[i + 1] == QLatin1Char('-'))) {
            toks.push_back({Tok::Exponent, s.mid(i + 1, 1)});
            i += 2;
        } else if (c == QLatin1Char('@')) {
            toks.push_back({Tok::TextAt});
            i += 1;
        } else if (lc == QLatin1Char('y') || lc == QLatin1Char('e') || lc == QLatin1Char('m') || lc == QLatin1Char('d')
                   || lc == QLatin1Char('h') || lc == QLatin1Char('s') || lc == QLatin1Char('a')) {
            // Runs are measured case-insensitively, so both "yyyy" and "YYyy" have length 4.
            int k = i;
            while (k < n && s[k].toLower() == lc)
                ++k;
            const int len = k - i;
            i = k;
            switch (lc.toLatin1()) {
            case 'y':
                toks.push_back({len <= 2 ? Tok::Year2 : Tok::Year4});
                break;
            case 'e':
                toks.push_back({Tok::Year4});
                break;
            case 'm':
                toks.push_back({Tok::AmbiguousM, QString(), len});
                break;
            case 'd':
                toks.push_back({len == 1 ? Tok::Day : len == 2 ? Tok::Day2 : len == 3 ? Tok::DayAbbr : Tok::DayName});
                break;
            case 'h':
                toks.push_back({len == 1 ? Tok::Hour : Tok::Hour2});
                break;
            case 's':
                toks.push_back({len == 1 ? Tok::Second : Tok::Second2});
                break;
            case 'a':
                // Three or more 'a' name the weekday; one or two are printed as written.
                if (len >= 3)
                    toks.push_back({len == 3 ? Tok::WeekdayCn : Tok::WeekdayCnLong});
                else
                    literal(s.mid(k - len, len));
                break;
            }
        } else {
            literal(QString(c));
            i += 1;
        }
    }

    for (const Token &t : toks) {
        if (isDateTok(t.kind))
            sec->date = true;
        if (t.kind == Tok::Digit)
            sec->numeric = true;
        if (t.kind == Tok::TextAt)
            sec->text = true;
        if (t.kind == Tok::AmPm)
            sec->ampm = true;
    }
    if (sec->date) {
        // "m" means minutes right after hours or right before seconds; fraction digits after seconds.
        std::vector<Token> resolved;
        for (size_t k = 0; k < toks.size(); ++k) {
            Token t = toks[k];
            if (t.kind == Tok::AmbiguousM) {
                // The nearest date token before decides first, so "h:mm" gives minutes. Failing
                // that, the nearest one after decides: "mm:ss" gives minutes, while "yyyy/m/d"
                // gives a month. Runs of five or more letters become MonthLetter.
                bool minute = false;
                for (size_t b = k; b-- > 0;) {
                    if (isDateTok(toks[b].kind)) {
                        minute = toks[b].kind == Tok::Hour || toks[b].kind == Tok::Hour2 || toks[b].kind == Tok::ElapsedHours;
                        break;
                    }
                }
                for (size_t f = k + 1; !minute && f < toks.size(); ++f) {
                    if (isDateTok(toks[f].kind)) {
                        minute = toks[f].kind == Tok::Second || toks[f].kind == Tok::Second2 || toks[f].kind == Tok::ElapsedSeconds;
                        break;
                    }
                }
                if (minute)
                    t.kind = t.count == 1 ? Tok::Minute : Tok::Minute2;
                else
                    t.kind = t.count == 1 ? Tok::Month : t.count == 2 ? Tok::Month2 : t.count == 3 ? Tok::MonthAbbr
                             : t.count == 4 ? Tok::MonthName : Tok::MonthLetter;
            } else if (t.kind == Tok::Point) {
                // Any point followed by '0' placeholders becomes a second fraction wherever it
                // stands, so "mm:ss.00" gives SecondFraction with count 2. A point without them is
                // plain text.
                int digits = 0;
                while (k + 1 < toks.size() && toks[k + 1].kind == Tok::Digit && toks[k + 1].text == QLatin1String("0")) {
                    ++digits;
                    ++k;
                }
                if (digits > 0) {
                    t = {Tok::SecondFraction, QString(), digits};
                    sec->fracSecondDigits = std::max(sec->fracSecondDigits, digits);
                } else {
                    t = {Tok::Literal, QStringLiteral(".")};
                }
            } else if (t.kind == Tok::Digit) {
                // Other placeholders in a date section print as the character itself.
                t = {Tok::Literal, t.text};
            }
            resolved.push_back(t);
        }
        toks = resolved;
        for (const Token &t : toks) {
            switch (t.kind) {
            case Tok::Year2: case Tok::Year4: case Tok::Month: case Tok::Month2: case Tok::MonthAbbr:
            case Tok::MonthName: case Tok::MonthLetter: case Tok::Day: case Tok::Day2: case Tok::DayAbbr:
            case Tok::DayName: case Tok::WeekdayCn: case Tok::WeekdayCnLong:
                // AmPm, literals and Percent set neither flag, so a section holding only "AM/PM"
                // is a date with neither part.
                sec->hasDatePart = true;
                break;
            case Tok::Hour: case Tok::Hour2: case Tok::Minute: case Tok::Minute2: case Tok::Second:
            case Tok::Second2: case Tok::ElapsedHours: case Tok::ElapsedMinutes: case Tok::ElapsedSeconds:
            case Tok::SecondFraction:
                sec->hasTimePart = true;
                break;
            default:
                break;
            }
        }
    } else if (sec->numeric) {
        // "# ?/?": fractions are rare in templates; show such cells as plain numbers.
        for (size_t k = 1; k + 1 < toks.size(); ++k) {
            // A '/' counts only in a literal with tokens on both sides; in "# ?/?" the "/" literal
            // sits between two '?' placeholders.
            if (toks[k].kind == Tok::Literal && toks[k].text.contains(QLatin1Char('/')))
                sec->fraction = true;
        }
    }
    return sec;
}

QStringList splitSections(const QString &code)
{
    QStringList parts;
    QString cur;
    bool quoted = false;
    bool bracket = false;
    for (int i = 0; i < code.size(); ++i) {
        const QChar c = code[i];
        // An escaped character is copied with its backslash, so an escaped ';' or '"' neither
        // splits nor toggles quoting, and parseSection still sees the escape.
        if (c == QLatin1Char('\\') && !quoted && i + 1 < code.size()) {
            cur += c;
            cur += code[++i];
            continue;
        }
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        else if (!quoted && c == QLatin1Char('['))
            bracket = true;
        else if (!quoted && c == QLatin1Char(']'))
            bracket = false;
        // Only a ';' outside quotes and brackets splits. So 0;-0;"zero";@ gives four sections, and
        // a trailing ';' gives an empty last section, which format() renders as General.
        if (c == QLatin1Char(';') && !quoted && !bracket) {
            parts << cur;
            cur.clear();
            continue;
        }
        cur += c;
    }
    parts << cur;
    return parts;
}

} // namespace

QString NumberFormat::Section::formatNumber(double value) const
{
    // value is already made non-negative by the caller when the section has its own sign
    const bool negative = value < 0;
    double a = std::fabs(value);
    // Fraction codes fall back to General on the magnitude, with the sign in front.
    if (fraction)
        return (negative ? QStringLiteral("-") : QString()) + general(a);

    // Layout of the placeholders.
    int intDigits = 0;
    int fracDigits = 0;
    int expDigits = 0;
    bool seenPoint = false;
    bool seenExp = false;
    bool grouping = false;
    int percents = 0;
    int scaleCommas = 0;
    QString expSign;
    int lastDigitIdx = -1;
    // The first pass counts placeholders on each side of the point and exponent and records the
    // last placeholder's index for the comma rules below.
    for (size_t k = 0; k < tokens.size(); ++k) {
        const Token &t = tokens[k];
        if (t.kind == Tok::Digit) {
            if (seenExp)
                ++expDigits;
            else if (seenPoint)
                ++fracDigits;
            else
                ++intDigits;
            lastDigitIdx = static_cast<int>(k);
        } else if (t.kind == Tok::Point && !seenExp) {
            seenPoint = true;
        } else if (t.kind == Tok::Exponent) {
            seenExp = true;
            expSign = t.text;
        } else if (t.kind == Tok::Percent) {
            ++percents;
        }
    }
    for (size_t k = 0; k < tokens.size(); ++k) {
        if (tokens[k].kind != Tok::Comma)
            continue;
        // digitBefore looks only at the token right before the comma; digitAfter skips further
        // commas.
        const bool digitBefore = k > 0 && tokens[k - 1].kind == Tok::Digit;
        bool digitAfter = false;
        for (size_t f = k + 1; f < tokens.size(); ++f) {
            if (tokens[f].kind == Tok::Digit) {
                digitAfter = true;
                break;
            }
            if (tokens[f].kind != Tok::Comma)
                break;
        }
        // Between placeholders a comma groups thousands; after the last one it divides by a thousand.
        if (digitBefore && digitAfter)
            grouping = true;
        else if (static_cast<int>(k) > lastDigitIdx || (k + 1 < tokens.size() && tokens[k + 1].kind == Tok::Point))
            ++scaleCommas;
    }
    // "0.00%" applied to 0.125 renders 12.50 followed by the literal %.
    for (int k = 0; k < percents; ++k)
        a *= 100;
    for (int k = 0; k < scaleCommas; ++k)
        a /= 1000;

    int exponent = 0;
    if (seenExp && a != 0) {
        // "##0.0E+0" has three integer placeholders, so 12345 (log10 floor 4) gets exponent 3 and
        // mantissa 12.345, shown as 12.3E+3. With one placeholder, as in "0.00E+00", 0.0012 gets
        // exponent -3 and mantissa 1.2.
        const int step = std::max(1, intDigits);
        exponent = static_cast<int>(std::floor(std::log10(a)));
        // Engineering formats (##0.0E+0) keep the exponent a multiple of the integer placeholders.
        if (step > 1)
            exponent = static_cast<int>(std::floor(static_cast<double>(exponent) / step)) * step;
        else
            exponent -= std::max(0, intDigits - 1);
        a /= std::pow(10.0, exponent);
    }

    QString intPart;
    QString fracPart;
    roundFixed(a, fracDigits, intPart, fracPart);
    // Example: 9.996 under "0.00E+00" rounds to "10.00", so it becomes 0.9996 times 10^1, rounds
    // again to 1.00, and shows as 1.00E+01.
    if (seenExp && intPart.size() > std::max(1, intDigits) && a != 0) {
        // Rounding carried into a new digit (9.99 -> 10.0): renormalise.
        a /= 10;
        ++exponent;
        roundFixed(a, fracDigits, intPart, fracPart);
    }
    // A lone zero integer part is dropped so that '#' places print nothing: 0.5 under "#.00" gives
    // .50. A '0' place puts the zero back below, so "0.00" gives 0.50.
    if (intPart == QLatin1String("0"))
        intPart.clear();
    // A value that rounds to all zeros prints without a minus: -0.001 under "0.00" gives 0.00.
    const bool isZero = intPart.isEmpty()
                        && std::all_of(fracPart.begin(), fracPart.end(), [](QChar ch) { return ch == QLatin1Char('0'); });

    // Integer placeholders are filled from the right; the leftmost one takes any extra digits.
    QString digits = intPart;
    if (grouping && !digits.isEmpty()) {
        // 1234567 becomes 1,234,567.
        for (int pos = digits.size() - 3; pos > 0; pos -= 3)
            digits.insert(pos, QLatin1Char(','));
    }
    std::vector<QString> intSlots(intDigits);
    {
        int dpos = digits.size();
        // Walk the integer placeholders from right to left.
        std::vector<int> idx;
        bool point = false;
        bool exp = false;
        for (size_t k = 0; k < tokens.size(); ++k) {
            if (tokens[k].kind == Tok::Point)
                point = true;
            if (tokens[k].kind == Tok::Exponent)
                exp = true;
            if (tokens[k].kind == Tok::Digit && !point && !exp)
                idx.push_back(static_cast<int>(k));
        }
        // For 1234567 under "#,##0", the rightmost place takes 7, the next 6, the next ",5" with
        // its separator, and the leftmost all of "1,234", so the output reads 1,234,567. For 5,
        // the empty '#' places stay empty, and a '?' place would get a space.
        for (int slot = intDigits - 1; slot >= 0; --slot) {
            const QString ph = tokens[idx[slot]].text;
            QString fill;
            if (slot == 0) {
                fill = digits.left(dpos);
                dpos = 0;
            } else if (dpos > 0) {
                // keep group separators attached to the digit they follow
                int take = 1;
                if (dpos >= 2 && digits[dpos - 2] == QLatin1Char(','))
                    take = 2;
                fill = digits.mid(dpos - take, take);
                dpos -= take;
            }
            if (fill.isEmpty()) {
                if (ph == QLatin1String("0"))
                    fill = QStringLiteral("0");
                else if (ph == QLatin1String("?"))
                    fill = QStringLiteral(" ");
            }
            intSlots[slot] = fill;
        }
    }
    // Fraction placeholders: trailing zeros vanish under "#", turn into blanks under "?".
    std::vector<QString> fracSlots(fracDigits);
    {
        std::vector<QString> ph;
        bool point = false;
        bool exp = false;
        for (const Token &t : tokens) {
            if (t.kind == Tok::Point)
                point = true;
            else if (t.kind == Tok::Exponent)
                exp = true;
            else if (t.kind == Tok::Digit && point && !exp)
                ph.push_back(t.text);
        }
        bool trailing = true;
        // Walking from the right, zeros under '#' or '?' are dropped or blanked until the first
        // kept digit, while '0' places always print. So 1.5 gives 1.5 under "0.0#" and 1.50 under
        // "0.00". The indexing relies on roundFixed giving fracPart exactly fracDigits characters.
        for (int k = fracDigits - 1; k >= 0; --k) {
            const QChar d = fracPart[k];
            if (trailing && d == QLatin1Char('0') && ph[k] != QLatin1String("0"))
                fracSlots[k] = ph[k] == QLatin1String("?") ? QStringLiteral(" ") : QString();
            else {
                trailing = false;
                fracSlots[k] = QString(d);
            }
        }
    }
    QString expText;
    if (seenExp) {
        QString e = QString::number(std::abs(exponent));
        while (e.size() < expDigits)
            e.prepend(QLatin1Char('0'));
        // The exponent is padded to the placeholder count. '-' appears only for negative
        // exponents, and '+' only when the code wrote E+: exponent 3 gives E+03 under "0.00E+00"
        // and E3 under an E- code.
        expText = QStringLiteral("E") + (exponent < 0 ? QStringLiteral("-") : expSign == QLatin1String("+") ? QStringLiteral("+") : QString()) + e;
    }

    QString out;
    int intSlot = 0;
    int fracSlot = 0;
    bool point = false;
    bool exp = false;
    for (const Token &t : tokens) {
        switch (t.kind) {
        case Tok::Literal:
            out += t.text;
            break;
        case Tok::Digit:
            // Placeholders after the exponent are already in expText.
            if (exp)
                break;
            if (point)
                out += fracSlots[fracSlot++];
            else
                out += intSlots[intSlot++];
            break;
        case Tok::Point:
            point = true;
            out += QLatin1Char('.');
            break;
        case Tok::Exponent:
            exp = true;
            out += expText;
            break;
        case Tok::General:
            // Comma, Percent, '@' and date tokens print nothing here; General prints the value as
            // scaled above.
            out += general(a);
            break;
        default:
            break;
        }
    }
    // The sign goes before everything, literals included: -5 under the single section "¥#,##0"
    // gives -¥5.
    if (negative && !isZero)
        out.prepend(QLatin1Char('-'));
    return out;
}

QString NumberFormat::Section::formatDate(double serial, bool date1904) const
{
    // Round to what the format shows, so 0.99999999 reads 24:00 -> next day, as the spreadsheet does.
    const double unit = std::pow(10.0, fracSecondDigits);
    // With no second fraction, unit is 1 and the time rounds to whole seconds; "ss.00" rounds to
    // hundredths instead. Example: 0.99999999 days is 86399.999 s, which rounds to 86400, so days
    // becomes 1 and the time 00:00:00.
    const double totalUnits = std::round(serial * 86400.0 * unit);
    const qint64 ms = static_cast<qint64>(totalUnits * (1000.0 / unit));
    const qint64 days = ms / 86400000;
    const qint64 dayMs = ms - days * 86400000;
    // Plain date and time of day: a local QDateTime would consult the time zone for every cell.
    const QDate d = serialDate(static_cast<double>(days), date1904);
    const QTime t = QTime::fromMSecsSinceStartOfDay(static_cast<int>(dayMs));
    const bool fake29 = !date1904 && days == 60; // the 1900 calendar's leap-year day that never was
    // Year, month and day each ask the calendar again: once for the lot.
    int year = 0;
    int month = 0;
    int day = 0;
    d.getDate(&year, &month, &day);

    QString out;
    out.reserve(24);
    // two() pads to two digits; one() prints at least one.
    const auto two = [&out](int v) { appendNumber(out, v, 2); };
    const auto one = [&out](qint64 v) { appendNumber(out, v, 1); };
    for (const Token &tok : tokens) {
        switch (tok.kind) {
        case Tok::Literal:
            out += tok.text;
            break;
        case Tok::Year2:
            two(fake29 ? 0 : year % 100);
            break;
        case Tok::Year4:
            one(fake29 ? 1900 : year);
            break;
        case Tok::Month:
            one(fake29 ? 2 : month);
            break;
        case Tok::Month2:
            two(fake29 ? 2 : month);
            break;
        case Tok::MonthAbbr:
            out += QLatin1String(kMonthAbbr[(fake29 ? 2 : month) - 1]);
            break;
        case Tok::MonthName:
            out += QLatin1String(kMonthName[(fake29 ? 2 : month) - 1]);
            break;
        case Tok::MonthLetter:
            out += QLatin1Char(kMonthName[(fake29 ? 2 : month) - 1][0]);
            break;
        case Tok::Day:
            one(fake29 ? 29 : day);
            break;
        case Tok::Day2:
            two(fake29 ? 29 : day);
            break;
        case Tok::DayAbbr:
            out += QLatin1String(kDayAbbr[d.dayOfWeek() - 1]);
            break;
        case Tok::DayName:
            out += QLatin1String(kDayName[d.dayOfWeek() - 1]);
            break;
        case Tok::WeekdayCn:
            out += QChar(kWeekdayCn[d.dayOfWeek() - 1]);
            break;
        case Tok::WeekdayCnLong:
            out += QStringLiteral("星期") + QChar(kWeekdayCn[d.dayOfWeek() - 1]);
            break;
        case Tok::Hour:
        case Tok::Hour2: {
            int h = t.hour();
            if (ampm) {
                // With AM/PM the 24-hour clock folds to 1-12: hour 0 shows 12 and hour 13 shows 1.
                h %= 12;
                if (h == 0)
                    h = 12;
            }
            tok.kind == Tok::Hour ? one(h) : two(h);
            break;
        }
        case Tok::Minute:
            one(t.minute());
            break;
        case Tok::Minute2:
            two(t.minute());
            break;
        case Tok::Second:
            one(t.second());
            break;
        case Tok::Second2:
            two(t.second());
            break;
        case Tok::ElapsedHours:
            // Elapsed counts include the whole days: serial 1.5 gives 36 under [h], and [hh] pads
            // to two digits.
            appendNumber(out, ms / 3600000, tok.count);
            break;
        case Tok::ElapsedMinutes:
            appendNumber(out, ms / 60000, tok.count);
            break;
        case Tok::ElapsedSeconds:
            appendNumber(out, ms / 1000, tok.count);
            break;
        case Tok::SecondFraction: {
            // The milliseconds are cut to tok.count digits, which is exact because the rounding
            // above used the same unit: 450 ms gives .4 with one digit and .45 with two.
            const qint64 frac = (ms % 1000) * static_cast<qint64>(std::pow(10, tok.count)) / 1000;
            out += QLatin1Char('.') + QString::number(frac).rightJustified(tok.count, QLatin1Char('0'));
            break;
        }
        case Tok::AmPm: {
            const bool pm = t.hour() >= 12;
            if (tok.text == QStringLiteral("上午/下午"))
                out += pm ? QStringLiteral("下午") : QStringLiteral("上午");
            else if (tok.text.size() == 3) // A/P keeps the letter case written in the format
                out += pm ? tok.text[2] : tok.text[0];
            else
                out += pm ? QStringLiteral("PM") : QStringLiteral("AM");
            break;
        }
        default:
            break;
        }
    }
    return out;
}

// An empty code behaves as General. Each section is parsed once here, so format() does no parsing
// per cell.
NumberFormat::NumberFormat(const QString &code)
    : m_code(code.isEmpty() ? QStringLiteral("General") : code)
{
    for (const QString &part : splitSections(m_code))
        m_sections.push_back(parseSection(part));
}

NumberFormat::~NumberFormat() = default;
NumberFormat::NumberFormat(const NumberFormat &other) = default;
NumberFormat &NumberFormat::operator=(const NumberFormat &other) = default;

QString NumberFormat::builtinCode(int id)
{
    switch (id) {
    case 0: return QStringLiteral("General");
    case 1: return QStringLiteral("0");
    case 2: return QStringLiteral("0.00");
    case 3: return QStringLiteral("#,##0");
    case 4: return QStringLiteral("#,##0.00");
    case 5: return QStringLiteral("¥#,##0;¥-#,##0");
    case 6: return QStringLiteral("¥#,##0;[Red]¥-#,##0");
    case 7: return QStringLiteral("¥#,##0.00;¥-#,##0.00");
    case 8: return QStringLiteral("¥#,##0.00;[Red]¥-#,##0.00");
    case 9: return QStringLiteral("0%");
    case 10: return QStringLiteral("0.00%");
    case 11: return QStringLiteral("0.00E+00");
    case 12: return QStringLiteral("# ?/?");
    case 13: return QStringLiteral("# ?\?/?\?");
    case 14: return QStringLiteral("yyyy/m/d");
    case 15: return QStringLiteral("d-mmm-yy");
    case 16: return QStringLiteral("d-mmm");
    case 17: return QStringLiteral("mmm-yy");
    case 18: return QStringLiteral("h:mm AM/PM");
    case 19: return QStringLiteral("h:mm:ss AM/PM");
    case 20: return QStringLiteral("h:mm");
    case 21: return QStringLiteral("h:mm:ss");
    case 22: return QStringLiteral("yyyy/m/d h:mm");
    case 27: case 36: case 50: case 52: case 57:
        return QStringLiteral("yyyy\"年\"m\"月\"");
    case 28: case 29: case 51: case 53: case 54: case 58:
        return QStringLiteral("m\"月\"d\"日\"");
    case 30: return QStringLiteral("m-d-yy");
    case 31: return QStringLiteral("yyyy\"年\"m\"月\"d\"日\"");
    case 32: return QStringLiteral("h\"时\"mm\"分\"");
    case 33: return QStringLiteral("h\"时\"mm\"分\"ss\"秒\"");
    case 34: case 55: return QStringLiteral("上午/下午h\"时\"mm\"分\"");
    case 35: case 56: return QStringLiteral("上午/下午h\"时\"mm\"分\"ss\"秒\"");
    case 37: return QStringLiteral("#,##0 ;(#,##0)");
    case 38: return QStringLiteral("#,##0 ;[Red](#,##0)");
    case 39: return QStringLiteral("#,##0.00;(#,##0.00)");
    case 40: return QStringLiteral("#,##0.00;[Red](#,##0.00)");
    case 41: return QStringLiteral("_(* #,##0_);_(* \\(#,##0\\);_(* \"-\"_);_(@_)");
    case 42: return QStringLiteral("_(¥* #,##0_);_(¥* \\(#,##0\\);_(¥* \"-\"_);_(@_)");
    case 43: return QStringLiteral("_(* #,##0.00_);_(* \\(#,##0.00\\);_(* \"-\"??_);_(@_)");
    case 44: return QStringLiteral("_(¥* #,##0.00_);_(¥* \\(#,##0.00\\);_(¥* \"-\"??_);_(@_)");
    case 45: return QStringLiteral("mm:ss");
    case 46: return QStringLiteral("[h]:mm:ss");
    case 47: return QStringLiteral("mm:ss.0");
    case 48: return QStringLiteral("##0.0E+0");
    case 49: return QStringLiteral("@");
    default: return {};
    }
}

bool NumberFormat::isDate() const
{
    // isDate, hasDate and hasTime all read the first section only.
    return !m_sections.empty() && m_sections.front()->date;
}

bool NumberFormat::hasDate() const
{
    return !m_sections.empty() && m_sections.front()->hasDatePart;
}

bool NumberFormat::hasTime() const
{
    return !m_sections.empty() && m_sections.front()->hasTimePart;
}

const NumberFormat::Section *NumberFormat::pickSection(double value, bool &negate) const
{
    negate = false;
    // At most three sections take numbers; every cell of a sheet comes here, so no list is allocated.
    std::array<const Section *, 3> numeric{};
    size_t count = 0;
    for (const auto &s : m_sections) {
        // A text-only fourth section of a four-section code never takes numbers, and no more than
        // three sections are kept.
        if (count < 3 && !(s->text && !s->numeric && !s->date && count >= 1 && &s == &m_sections.back()
                           && m_sections.size() == 4))
            numeric[count++] = s.get();
    }
    if (count == 0)
        return nullptr;
    const bool conditional = std::any_of(numeric.begin(), numeric.begin() + count, [](const Section *s) { return s->hasCondition; });
    if (conditional) {
        // With conditions, the first section whose condition holds, or that has none, wins; if
        // none does, the last numeric section is used. Example: "[>100]0.0;[<=100]0" shows 150 as
        // 150.0 and 50 as 50.
        for (size_t k = 0; k < count; ++k) {
            if (numeric[k]->hasCondition ? numeric[k]->matches(value) : true) {
                // A section reached by its own condition shows the sign only in the first section's way.
                negate = k > 0 && value < 0 && !numeric[k]->hasCondition;
                // Example: "[>100]0;0" with -5 reaches the second section, which has no condition,
                // so the value is negated and shows as 5.
                return numeric[k];
            }
        }
        return numeric[count - 1];
    }
    // Without conditions, a negative value takes the second section with its sign removed, so
    // "#,##0;(#,##0)" shows -5 as (5). Zero takes the third section only if there is one,
    // otherwise the first.
    if (value < 0 && count >= 2) {
        negate = true;
        return numeric[1];
    }
    if (value == 0 && count >= 3)
        return numeric[2];
    return numeric[0];
}

QString NumberFormat::format(double value, bool date1904) const
{
    // Infinities and NaN give an empty string.
    if (!std::isfinite(value))
        return QString();
    bool negate = false;
    const Section *sec = pickSection(value, negate);
    if (!sec)
        return general(value);
    const double v = negate ? -value : value;
    if (sec->date) {
        if (value < 0)
            return general(value); // the spreadsheet shows "####": no date before its epoch
        return sec->formatDate(value, date1904);
    }
    if (!sec->numeric) {
        // Only literals and perhaps "General": e.g. "General" itself or ""-"" for zero.
        bool hasGeneral = false;
        QString out;
        // Example: the third section of code 41, _(* "-"_), renders as " - ": each '_' gives a
        // space, and '*' skips its fill character.
        for (const Token &t : sec->tokens) {
            if (t.kind == Tok::Literal)
                out += t.text;
            else if (t.kind == Tok::General) {
                out += general(v);
                hasGeneral = true;
            }
        }
        // An empty section, as in "0;;", shows General of v. For the second section v is the
        // negated value, so -5 shows as 5.
        if (!hasGeneral && sec->tokens.empty())
            return general(v);
        return out;
    }
    return sec->formatNumber(v);
}

QString NumberFormat::formatText(const QString &text) const
{
    const Section *sec = nullptr;
    // With four sections the fourth handles text even without '@'. Otherwise the last section
    // containing '@' is used; with none, the text is returned unchanged.
    if (m_sections.size() == 4)
        sec = m_sections[3].get();
    else {
        for (const auto &s : m_sections) {
            if (s->text)
                sec = s.get();
        }
    }
    if (!sec)
        return text;
    QString out;
    // Only literals and '@' print: a section @" kg" turns abc into abc kg, and a section without
    // '@' drops the text and prints only its literals.
    for (const Token &t : sec->tokens) {
        if (t.kind == Tok::Literal)
            out += t.text;
        else if (t.kind == Tok::TextAt)
            out += text;
    }
    return out;
}

QString NumberFormat::general(double value)
{
    // Zero, infinities and NaN give "0".
    if (value == 0 || !std::isfinite(value))
        return QStringLiteral("0");
    const bool negative = value < 0;
    const double a = std::fabs(value);
    // Whole numbers of up to eleven digits show as they are.
    if (a < 1e11 && a == std::floor(a))
        return QString::number(static_cast<qint64>(value));
    // So does a number whose shortest exact form fits in eleven characters without an exponent: rounding
    // its fifteen significant digits to what fits gives back that form.
    if (a >= 1e-4 && a < 1e10) {
        char buf[32];
        const auto written = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
        // The limit is 11 characters, plus one for the minus. 0.1 gives "0.1" here, while 1/3
        // gives 18 characters and goes on below.
        if (written.ec == std::errc() && written.ptr - buf <= (negative ? 12 : 11))
            return QString::fromLatin1(buf, written.ptr - buf);
    }
    const int mag = static_cast<int>(std::floor(std::log10(a)));
    QString s;
    // Example: 1/3 has magnitude -1 and becomes 0.333333333, eleven characters.
    if (mag >= -4 && mag <= -1) {
        s = trimZeros(fixed(a, 9));
    } else if (mag >= -9 && mag <= 9) {
        s = trimZeros(fixed(a, 12));
        if (s.size() > 11)
            s = mag >= 0 ? trimZeros(fixed(a, 9 - mag)) : scientific(a);
        if (s.size() > 11)
            s = scientific(a);
    } else if (mag == 10) {
        // A value of magnitude 10 that is not whole rounds to an integer: 12345678901.5 gives
        // 12345678902, eleven digits.
        s = fixed(a, 0);
    } else {
        s = scientific(a);
    }
    return negative ? QLatin1Char('-') + s : s;
}

namespace {

// A serial split into whole days and milliseconds into the day, rounded to the millisecond.
std::pair<qint64, int> splitSerial(double serial)
{
    const qint64 ms = static_cast<qint64>(std::llround(serial * 86400000.0));
    // Division rounds toward minus infinity so the time part stays within 0..86399999. Serial
    // -0.25 is -21600000 ms, which gives day -1 and 64800000 ms, 18:00 of the previous day.
    const qint64 days = ms >= 0 ? ms / 86400000 : -((-ms + 86399999) / 86400000);
    return {days, static_cast<int>(ms - days * 86400000)};
}

} // namespace

QDateTime NumberFormat::toDateTime(double serial, bool date1904)
{
    // Date and time come from the same rounding split, so a value that rounds up to midnight moves
    // to the next day in both.
    return QDateTime(toDate(serial, date1904), toTime(serial));
}

QDate NumberFormat::toDate(double serial, bool date1904)
{
    // Day 60 of the 1900 system has no QDate and comes out as 1900-03-01, like day 61.
    return serialDate(static_cast<double>(splitSerial(serial).first), date1904);
}

QTime NumberFormat::toTime(double serial)
{
    return QTime::fromMSecsSinceStartOfDay(splitSerial(serial).second);
}

QVariant NumberFormat::typedValue(double value, bool date1904) const
{
    // The type follows the first section's flags: a code without time gives a QDate, and one
    // without date gives a QTime.
    if (!isDate())
        return value;
    // Only a value with both parts becomes a QDateTime: a local one consults the time zone.
    if (!hasTime())
        return toDate(value, date1904);
    if (!hasDate())
        return toTime(value);
    return toDateTime(value, date1904);
}

double NumberFormat::fromDateTime(const QDateTime &dateTime, bool date1904)
{
    const QDate base = date1904 ? QDate(1904, 1, 1) : QDate(1899, 12, 30);
    double days = static_cast<double>(base.daysTo(dateTime.date()));
    // This inverts serialDate: dates before 1900-03-01 lose a day. So 1900-01-01 (2 days after the
    // base) gives 1 and 1900-02-28 gives 59, while 1900-03-01 stays 61; serial 60 is never
    // produced.
    if (!date1904 && days < 61)
        days -= 1;
    // The time becomes a fraction of a day: 12:00 adds 0.5.
    return days + dateTime.time().msecsSinceStartOfDay() / 86400000.0;
}

} // namespace tavro::office
