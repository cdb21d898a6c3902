/*
 * Holds an interface identity as four fields and builds one from its braced registry text while
 * compiling. guidFromString reads fixed character positions through hexAt, which reads each
 * character through hexDigit; operator== compares every field, including all eight trailing bytes.
 */
#pragma once

#include <cstdint>
#include <cstring>

namespace tavro {

// Interface identity in the registry form {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}.
struct TGuid {
    uint32_t d1 = 0;
    uint16_t d2 = 0;
    uint16_t d3 = 0;
    uint8_t d4[8] = {};

    friend constexpr bool operator==(const TGuid &a, const TGuid &b)
    {
        if (a.d1 != b.d1 || a.d2 != b.d2 || a.d3 != b.d3)
            return false;
        for (int i = 0; i < 8; ++i)
            if (a.d4[i] != b.d4[i])
                return false;
        return true;
    }
};

namespace detail {
// A non-hex character reaches the throw, which cannot run in constant evaluation, so a bad GUID
// literal fails to compile.
constexpr uint32_t hexDigit(char c)
{
    return (c >= '0' && c <= '9') ? uint32_t(c - '0')
         : (c >= 'a' && c <= 'f') ? uint32_t(c - 'a' + 10)
         : (c >= 'A' && c <= 'F') ? uint32_t(c - 'A' + 10)
                                  : throw "bad hex digit in GUID";
}
constexpr uint32_t hexAt(const char *s, int pos, int digits)
{
    uint32_t v = 0;
    // Digits are read most significant first, so "0A1817F7" gives 0x0A1817F7.
    for (int i = 0; i < digits; ++i)
        v = (v << 4) | hexDigit(s[pos + i]);
    return v;
}
} // namespace detail

// Parses "{0A1817F7-CCF7-46C0-BCDA-61C6CED82D6F}" at compile time.
constexpr TGuid guidFromString(const char (&s)[39])
{
    TGuid g;
    // Position 0 is "{", and dashes sit at 9, 14, 19 and 24. The array size of 39 is the 38
    // characters plus the terminating zero.
    g.d1 = detail::hexAt(s, 1, 8);
    g.d2 = uint16_t(detail::hexAt(s, 10, 4));
    g.d3 = uint16_t(detail::hexAt(s, 15, 4));
    g.d4[0] = uint8_t(detail::hexAt(s, 20, 2));
    g.d4[1] = uint8_t(detail::hexAt(s, 22, 2));
    for (int i = 0; i < 6; ++i)
        g.d4[2 + i] = uint8_t(detail::hexAt(s, 25 + 2 * i, 2));
    return g;
}

} // namespace tavro
