/*
 * Pulls tags and character data out of one text view with a single cursor, `m_pos`, which `next`,
 * `readText` and `skip` all move forward, so callers mix them in document order. `next` jumps from
 * one '<' to the next, passing over comments, CDATA, declarations and processing instructions, and
 * hands back the tag name and raw attribute text as views into the scanned text. Those views stay
 * valid only while that text lives. `readText` resolves entities and CDATA up to the next tag. A
 * tag that never ends sets the failed flag and moves the cursor to the end.
 */
#include "xmlscanner.h"

#include <charconv>

namespace tavro::office {

// Encodes one code point as 1 to 4 UTF-8 bytes, e.g. 0xE9 gives 0xC0|(0xE9>>6)=0xC3 then
// 0x80|0x29=0xA9. Values from 0x110000 up append nothing.
void XmlScanner::appendUtf8(std::string &out, unsigned long cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x110000) {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// "x:c" gives "c"; a name without a colon comes back whole.
std::string_view XmlScanner::Tag::local() const
{
    const size_t colon = name.find(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// Appends to `out` without clearing it. An unknown named entity such as "&nbsp;" is copied as
// written, and an '&' with no later ';' copies the rest unchanged. Numeric example: "&#x41;" gives
// hex digits "41", so cp is 65 and 'A' is appended.
void XmlScanner::decode(std::string_view raw, std::string &out)
{
    size_t i = 0;
    while (i < raw.size()) {
        const size_t amp = raw.find('&', i);
        if (amp == std::string_view::npos) {
            out.append(raw.substr(i));
            return;
        }
        out.append(raw.substr(i, amp - i));
        const size_t semi = raw.find(';', amp);
        if (semi == std::string_view::npos) {
            out.append(raw.substr(amp));
            return;
        }
        const std::string_view ent = raw.substr(amp + 1, semi - amp - 1);
        if (ent == "amp")
            out += '&';
        else if (ent == "lt")
            out += '<';
        else if (ent == "gt")
            out += '>';
        else if (ent == "quot")
            out += '"';
        else if (ent == "apos")
            out += '\'';
        else if (!ent.empty() && ent[0] == '#') {
            unsigned long cp = 0;
            const bool hex = ent.size() > 1 && (ent[1] == 'x' || ent[1] == 'X');
            const std::string_view digits = ent.substr(hex ? 2 : 1);
            std::from_chars(digits.data(), digits.data() + digits.size(), cp, hex ? 16 : 10);
            appendUtf8(out, cp);
        } else {
            out.append(raw.substr(amp, semi - amp + 1));
        }
        i = semi + 1;
    }
}

bool XmlScanner::next(Tag &tag)
{
    for (;;) {
        const size_t lt = m_text.find('<', m_pos);
        if (lt == std::string_view::npos) {
            m_pos = m_text.size();
            return false;
        }
        m_pos = lt;
        const std::string_view rest = m_text.substr(lt);
        // Comments and CDATA are checked before the generic "<!" case, because their contents may
        // hold '>' and would otherwise end the skip too early. CDATA met here is dropped; only
        // `readText` keeps it.
        if (rest.substr(0, 4) == "<!--") {
            const size_t end = m_text.find("-->", lt + 4);
            m_pos = end == std::string_view::npos ? m_text.size() : end + 3;
            continue;
        }
        if (rest.substr(0, 9) == "<![CDATA[") {
            const size_t end = m_text.find("]]>", lt + 9);
            m_pos = end == std::string_view::npos ? m_text.size() : end + 3;
            continue;
        }
        if (rest.size() > 1 && (rest[1] == '?' || rest[1] == '!')) {
            const size_t end = m_text.find('>', lt);
            m_pos = end == std::string_view::npos ? m_text.size() : end + 1;
            continue;
        }
        // Attribute values may hold '>', so look for the end of the tag outside quotes.
        size_t i = lt + 1;
        char quote = 0;
        while (i < m_text.size()) {
            const char c = m_text[i];
            if (quote) {
                if (c == quote)
                    quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '>') {
                break;
            }
            ++i;
        }
        // An unterminated tag ends the scan like the end of text, so callers must ask `failed()`
        // to tell the two apart.
        if (i >= m_text.size()) {
            m_failed = true;
            m_pos = m_text.size();
            return false;
        }
        std::string_view body = m_text.substr(lt + 1, i - lt - 1);
        m_pos = i + 1;
        tag = Tag{};
        // "<c r=\"A1\"/>" gives name "c", attrs " r=\"A1\"" (leading blank kept) and selfClosing.
        if (!body.empty() && body.front() == '/') {
            tag.closing = true;
            body.remove_prefix(1);
        }
        if (!body.empty() && body.back() == '/') {
            tag.selfClosing = true;
            body.remove_suffix(1);
        }
        size_t nameEnd = 0;
        while (nameEnd < body.size() && !isSpace(body[nameEnd]))
            ++nameEnd;
        tag.name = body.substr(0, nameEnd);
        tag.attrs = body.substr(nameEnd);
        return true;
    }
}

// Stops at a '<' that starts a tag and leaves the cursor on it for `next`. A CDATA section is
// copied raw and scanning goes on, so "a<![CDATA[<b>]]>c" yields "a<b>c". An unterminated CDATA
// takes the rest of the text.
void XmlScanner::readText(std::string &out)
{
    for (;;) {
        const size_t lt = m_text.find('<', m_pos);
        const size_t end = lt == std::string_view::npos ? m_text.size() : lt;
        decode(m_text.substr(m_pos, end - m_pos), out);
        m_pos = end;
        if (m_text.substr(m_pos, 9) != "<![CDATA[")
            return;
        const size_t close = m_text.find("]]>", m_pos + 9);
        const size_t stop = close == std::string_view::npos ? m_text.size() : close;
        out.append(m_text.substr(m_pos + 9, stop - m_pos - 9));
        m_pos = close == std::string_view::npos ? m_text.size() : close + 3;
    }
}

} // namespace tavro::office
