#pragma once

#include <string>
#include <string_view>

namespace tavro::office {

// A pull scanner over well-formed XML text, for the cell data of large sheets: building a DOM of a
// 100,000-row sheet costs several times the memory of the text itself, and the cells need none of it.
class XmlScanner
{
public:
    struct Tag
    {
        std::string_view name; // qualified, as written
        std::string_view attrs;
        bool closing = false;
        bool selfClosing = false;

        std::string_view local() const;
    };

    explicit XmlScanner(std::string_view text)
        : m_text(text)
    {
    }

    // The next start, end or empty-element tag; comments and processing instructions are skipped.
    bool next(Tag &tag);
    // The character data up to the next tag, with entities and CDATA sections resolved.
    void readText(std::string &out);
    // Passes over literal when the text goes on with it exactly; false, and nothing passed, otherwise.
    bool skip(std::string_view literal)
    {
        if (m_text.substr(m_pos, literal.size()) != literal)
            return false;
        m_pos += literal.size();
        return true;
    }
    bool failed() const { return m_failed; }

    // Calls f(localName, decodedValue) for each attribute of a tag.
    template<typename F>
    static void forEachAttribute(std::string_view attrs, F &&f)
    {
        size_t i = 0;
        std::string value;
        while (i < attrs.size()) {
            while (i < attrs.size() && isSpace(attrs[i]))
                ++i;
            const size_t nameStart = i;
            while (i < attrs.size() && attrs[i] != '=' && !isSpace(attrs[i]))
                ++i;
            const std::string_view name = attrs.substr(nameStart, i - nameStart);
            while (i < attrs.size() && (isSpace(attrs[i]) || attrs[i] == '='))
                ++i;
            if (i >= attrs.size() || (attrs[i] != '"' && attrs[i] != '\''))
                return;
            const char quote = attrs[i++];
            const size_t valueStart = i;
            while (i < attrs.size() && attrs[i] != quote)
                ++i;
            const std::string_view raw = attrs.substr(valueStart, i - valueStart);
            ++i;
            if (name.empty())
                continue;
            // Most values hold no entity and are passed as they stand.
            if (raw.find('&') == std::string_view::npos) {
                f(name, raw);
                continue;
            }
            value.clear();
            decode(raw, value);
            f(name, std::string_view(value));
        }
    }

    static void decode(std::string_view raw, std::string &out);
    static void appendUtf8(std::string &out, unsigned long codePoint);
    static bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

private:
    std::string_view m_text;
    size_t m_pos = 0;
    bool m_failed = false;
};

} // namespace tavro::office
