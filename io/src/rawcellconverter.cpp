#include "rawcellconverter.h"

#include "basalt/connection.h"
#include "tavro/io/cellconversion.h"
#include "tavro/office/numberformat.h"

#include <charconv>
#include <cmath>
#include <string_view>

namespace tavro {

namespace {

using RawCell = office::SheetRowReader::RawCell;

// The code point starting at text[at] and its length in bytes; 0 bytes for what is no well-formed
// character of at most three bytes (no space character needs four).
char32_t codePointAt(std::string_view text, size_t at, size_t &length)
{
    length = 0;
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80) {
        length = 1;
        return lead;
    }
    const auto continuation = [&](size_t i) { return i < text.size() && (byte(i) & 0xC0) == 0x80; };
    if (lead >= 0xC2 && lead <= 0xDF && continuation(at + 1)) {
        length = 2;
        return char32_t(lead & 0x1F) << 6 | (byte(at + 1) & 0x3F);
    }
    if (lead >= 0xE0 && lead <= 0xEF && continuation(at + 1) && continuation(at + 2)) {
        const char32_t cp = char32_t(lead & 0x0F) << 12 | char32_t(byte(at + 1) & 0x3F) << 6 | (byte(at + 2) & 0x3F);
        if (cp >= 0x800) // shorter forms of a character are malformed, not the character
            length = 3;
        return cp;
    }
    return 0;
}

bool spaceAt(std::string_view text, size_t at, size_t &length)
{
    const char32_t cp = codePointAt(text, at, length);
    return length > 0 && QChar::isSpace(cp);
}

// The text without the characters QString::trimmed() takes off its ends, on its UTF-8 bytes.
std::string_view trimmedUtf8(std::string_view text)
{
    size_t length = 0;
    while (!text.empty() && spaceAt(text, 0, length))
        text.remove_prefix(length);
    while (!text.empty()) {
        // The last character starts at the last byte that is no continuation byte.
        size_t start = text.size() - 1;
        while (start > 0 && text.size() - start < 3 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80)
            --start;
        if (!spaceAt(text, start, length) || start + length != text.size())
            break;
        text.remove_suffix(length);
    }
    return text;
}

// UTF-8 as the standard defines it: no shorter form of a character, no surrogate, nothing past U+10FFFF.
bool wellFormedUtf8(std::string_view text)
{
    const auto *at = reinterpret_cast<const unsigned char *>(text.data());
    const auto *end = at + text.size();
    while (at < end) {
        const unsigned char lead = *at;
        if (lead < 0x80) {
            ++at;
            continue;
        }
        int length = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            low = lead == 0xE0 ? 0xA0 : 0x80;
            high = lead == 0xED ? 0x9F : 0xBF;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            low = lead == 0xF0 ? 0x90 : 0x80;
            high = lead == 0xF4 ? 0x8F : 0xBF;
        } else {
            return false;
        }
        if (end - at < length || at[1] < low || at[1] > high)
            return false;
        for (int i = 2; i < length; ++i)
            if ((at[i] & 0xC0) != 0x80)
                return false;
        at += length;
    }
    return true;
}

bool startsWithByteOrderMark(std::string_view text)
{
    return text.starts_with("\xEF\xBB\xBF");
}

QString qString(std::string_view bytes)
{
    return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
}

// A text the import reads a number from the way readNumberText() does first: from_chars on digits,
// ".", "-" and exponents. Other texts take the long way.
template <typename Number>
bool plainNumber(std::string_view text, Number &value)
{
    if (text.empty() || text.size() >= 64)
        return false;
    for (const char c : text)
        if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == 'e' || c == 'E'))
            return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

// A stored number of at most eleven characters besides its sign, written without an exponent: the
// "General" format shows it as a text that reads back as the same number (whole numbers as they are,
// others in their shortest exact form), so the number itself stands for its text.
bool shortDecimal(std::string_view stored)
{
    if (!stored.empty() && stored.front() == '-')
        stored.remove_prefix(1);
    if (stored.empty() || stored.size() > 11)
        return false;
    bool digit = false;
    bool point = false;
    for (const char c : stored) {
        if (c >= '0' && c <= '9') {
            digit = true;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            return false;
        }
    }
    return digit;
}

// The day a whole day number shows as "yyyy-mm-dd", which a date column reads back as that day: days
// after the 1900 calendar's 29 February that never was, within the years a database keeps. Invalid
// for any other number.
QDate isoDay(double number, bool date1904)
{
    if (number != std::floor(number) || number < 61 || number > 2958465)
        return {};
    const QDate day = office::NumberFormat::toDate(number, date1904);
    return day.isValid() && day.year() <= 9999 ? day : QDate();
}

} // namespace

QVariant importedCell(FieldType type, QString &text, const QVariant &cell, const QString &error, bool generalNumber)
{
    if (!text.isEmpty() && (text.front().isSpace() || text.back().isSpace()))
        text = text.trimmed();
    // An error value is shown by its code, which no conversion takes for a value.
    if (!error.isEmpty())
        text = error;
    return text.isEmpty() ? QVariant() : importedValue(type, text, cell, generalNumber);
}

ImportedCell RawCellConverter::convert(FieldType type, const office::SheetRowReader::RawRow &row, int col) const
{
    const RawCell &cell = row.cell(col);
    switch (cell.kind) {
    case RawCell::Kind::Empty:
        return {};
    case RawCell::Kind::Unreadable:
        return {QVariant(), true, true};
    case RawCell::Kind::Text: {
        if (!m_source.look(cell.style).plainTexts)
            break;
        const std::string_view text = trimmedUtf8(row.text(col));
        // QString::fromUtf8() drops a byte-order mark that begins the bytes: such texts go the long way.
        if (startsWithByteOrderMark(row.text(col)) || startsWithByteOrderMark(text))
            break;
        if (text.empty())
            return {};
        switch (type) {
        case FieldType::Float:
        case FieldType::Currency:
            if (double number = 0; plainNumber(text, number))
                return {number, false};
            break;
        case FieldType::Integer:
            if (qint64 number = 0; plainNumber(text, number))
                return {number, false};
            break;
        case FieldType::String:
        case FieldType::Memo:
            // Bytes that a QString would not give back as they are go as that QString does.
            if (m_utf8Texts && wellFormedUtf8(text))
                return {QVariant::fromValue(Utf8Text{QByteArray(text.data(), qsizetype(text.size()))}), false};
            return {qString(text), false};
        case FieldType::Blob:
            return {qString(text), false};
        default:
            break;
        }
        // Texts the typed conversion does not read at once: as the displayed text would be read.
        return {importedValue(type, qString(text), qString(row.text(col)), false), false};
    }
    case RawCell::Kind::Number: {
        const office::SheetRowReader::Look &look = m_source.look(cell.style);
        if (look.isoDays && type == FieldType::Date) {
            if (const QDate day = isoDay(cell.number, m_source.date1904()); day.isValid())
                return {day, false};
            break;
        }
        if (!look.generalNumbers || !shortDecimal(row.text(col)))
            break;
        // "General" shows zero as "0", whatever its sign.
        const double number = cell.number == 0 ? 0.0 : cell.number;
        switch (type) {
        case FieldType::Float:
        case FieldType::Currency:
            return {number, false};
        case FieldType::Integer:
            // A fraction reads as no integer; a short whole number fits in one.
            return {number == std::floor(number) ? QVariant(qint64(number)) : QVariant(), false};
        case FieldType::Boolean:
            return {false, false}; // digits are no yes
        default:
            break;
        }
        break;
    }
    case RawCell::Kind::Bool:
        if (type == FieldType::Boolean)
            return {cell.number != 0, false};
        break;
    default:
        break;
    }
    return shown(type, row, col);
}

ImportedCell RawCellConverter::shown(FieldType type, const office::SheetRowReader::RawRow &row, int col) const
{
    QVariant value;
    QString text;
    m_source.display(row, col, value, text);
    const RawCell &cell = row.cell(col);
    const QString error = cell.kind == RawCell::Kind::Error ? qString(row.text(col)) : QString();
    const bool generalNumber = cell.kind == RawCell::Kind::Number && m_source.look(cell.style).generalNumbers;
    ImportedCell imported;
    imported.value = importedCell(type, text, value, error, generalNumber);
    imported.empty = text.isEmpty();
    return imported;
}

} // namespace tavro
