/*
 * Converts between plain UTF-8 and the "_xHHHH_" escapes by which SpreadsheetML text carries
 * UTF-16 code units that XML cannot hold. `decodeXstring` rewrites a string in place, joining
 * surrogate pairs. `encodeXstring` escapes an underscore that would otherwise read as an escape.
 * With `controls` set, it also escapes control characters and U+FFFE/U+FFFF. Both sides share
 * `escapeAt`, so what one writes the other reads back.
 */
#include "xstring.h"

#include "xmlscanner.h"

#include <array>

namespace tavro::office {

namespace {

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The code unit of an escape at `at`, or -1 when none starts there.
long escapeAt(std::string_view text, size_t at)
{
    // Needs exactly seven bytes, "_x", four hex digits and "_", e.g. "_x000D_" gives 13.
    if (at + 7 > text.size() || text[at] != '_' || (text[at + 1] != 'x' && text[at + 1] != 'X') || text[at + 6] != '_')
        return -1;
    long unit = 0;
    for (size_t i = at + 2; i < at + 6; ++i) {
        const int d = hexDigit(text[i]);
        if (d < 0)
            return -1;
        unit = unit * 16 + d;
    }
    return unit;
}

// Always four uppercase hex digits, so 13 becomes "_x000D_"; only the low 16 bits of `unit` are
// used.
void appendEscape(std::string &out, unsigned unit)
{
    static const char digits[] = "0123456789ABCDEF";
    out += "_x";
    for (int shift = 12; shift >= 0; shift -= 4)
        out += digits[(unit >> shift) & 0xF];
    out += '_';
}

// The bytes at which encodeXstring may have to write something else, with and without controls.
struct MayChange {
    std::array<bool, 256> underscoreOnly{};
    std::array<bool, 256> withControls{};
    constexpr MayChange()
    {
        underscoreOnly['_'] = withControls['_'] = true;
        for (int c = 0; c < 0x20; ++c)
            withControls[size_t(c)] = c != '\t' && c != '\n';
        // 0xEF is the UTF-8 lead byte of U+FFFE and U+FFFF (EF BF BE / EF BF BF).
        withControls[0xEF] = true;
    }
};
constexpr MayChange kMayChange;

} // namespace

void decodeXstring(std::string &text)
{
    // Most texts have no escape and return here without allocating.
    size_t at = text.find("_x");
    if (at == std::string::npos && text.find("_X") == std::string::npos)
        return;
    std::string out;
    out.reserve(text.size());
    size_t plain = 0;
    for (at = text.find('_'); at != std::string::npos; at = text.find('_', at)) {
        long unit = escapeAt(text, at);
        if (unit < 0) {
            ++at;
            continue;
        }
        out.append(text, plain, at - plain);
        at += 7;
        unsigned long cp = static_cast<unsigned long>(unit);
        // A high unit followed by a low one forms a pair: _xD83D__xDE00_ gives 0x10000 +
        // (0x3D<<10) + 0x200 = 0x1F600. An unpaired surrogate becomes U+FFFD, and an escape after
        // a lone high unit is left for the next round.
        if (cp >= 0xD800 && cp < 0xDC00) {
            const long low = escapeAt(text, at);
            if (low >= 0xDC00 && low < 0xE000) {
                cp = 0x10000 + ((cp - 0xD800) << 10) + static_cast<unsigned long>(low - 0xDC00);
                at += 7;
            } else {
                cp = 0xFFFD;
            }
        } else if (cp >= 0xDC00 && cp < 0xE000) {
            cp = 0xFFFD;
        }
        XmlScanner::appendUtf8(out, cp);
        plain = at;
    }
    out.append(text, plain, std::string::npos);
    text = std::move(out);
}

std::string encodeXstring(std::string_view text, bool controls)
{
    std::string out;
    encodeXstring(text, controls, out);
    return out;
}

void encodeXstring(std::string_view text, bool controls, std::string &out)
{
    // `out` is cleared but keeps its capacity, so one buffer can be reused across many cells.
    out.clear();
    out.reserve(text.size());
    // Runs of bytes that stay as they are go over whole: most texts hold none of the others.
    const bool *mayChange = controls ? kMayChange.withControls.data() : kMayChange.underscoreOnly.data();
    size_t plain = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (!mayChange[c])
            continue;
        // "a_b" stays as it is. "_x0041_" becomes "_x005F_x0041_", which decodes back to
        // "_x0041_".
        if (c == '_' && escapeAt(text, i) >= 0) {
            out.append(text, plain, i - plain);
            out += "_x005F_"; // stands for the "_" itself
            plain = i + 1;
            continue;
        }
        // Tab and newline stay literal; '\r' and the other controls are escaped, e.g. 0x0D gives
        // "_x000D_".
        if (controls && c < 0x20 && c != '\t' && c != '\n') {
            out.append(text, plain, i - plain);
            appendEscape(out, c);
            plain = i + 1;
            continue;
        }
        if (controls && c == 0xEF && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0xBF
            && (static_cast<unsigned char>(text[i + 2]) == 0xBE || static_cast<unsigned char>(text[i + 2]) == 0xBF)) {
            // U+FFFE and U+FFFF are no XML characters either.
            out.append(text, plain, i - plain);
            // Third byte 0xBE gives U+FFFE and 0xBF gives U+FFFF; the two continuation bytes are
            // consumed with the lead byte.
            appendEscape(out, 0xFFFEu + (static_cast<unsigned char>(text[i + 2]) - 0xBEu));
            i += 2;
            plain = i + 1;
        }
    }
    out.append(text, plain, text.size() - plain);
}

} // namespace tavro::office
