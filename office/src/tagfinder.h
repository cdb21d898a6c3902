#pragma once

#include <QtGlobal>
#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

namespace tavro::office {

// Finds a needle in a buffer that grows at its end and drops its start, remembering how far it looked:
// a part may hold hundreds of megabytes between two tags, and looking again from the start after every
// refill would make reading such a part quadratic. Searches must not go back (`from` never decreases).
// The needle is found by its rarest character, `anchor`.
class TagFinder
{
public:
    TagFinder(std::string needle, char anchor)
        : m_needle(std::move(needle))
        , m_anchor(m_needle.find(anchor))
    {
    }

    const std::string &needle() const { return m_needle; }

    size_t find(const std::string &text, size_t from, qint64 &examined)
    {
        if (m_found != std::string::npos && m_found >= from)
            return m_found;
        const size_t start = m_found == std::string::npos ? std::max(from, m_clean) : from;
        m_found = search(text, start);
        const size_t stop = m_found == std::string::npos ? text.size() : m_found;
        examined += qint64(stop > start ? stop - start : 0);
        // A match may still begin in the last bytes once more text arrives.
        if (m_found == std::string::npos)
            m_clean = std::max(start, text.size() >= m_needle.size() ? text.size() - m_needle.size() + 1 : 0);
        return m_found;
    }

    // The first `count` bytes of the buffer went away.
    void dropped(size_t count)
    {
        m_found = m_found == std::string::npos || m_found < count ? std::string::npos : m_found - count;
        m_clean = m_clean > count ? m_clean - count : 0;
    }

private:
    size_t search(const std::string &text, size_t from) const
    {
        if (m_anchor == std::string::npos)
            return text.find(m_needle, from);
        const char *begin = text.data();
        const char *end = begin + text.size();
        for (const char *at = begin + std::min(text.size(), from + m_anchor); at < end;) {
            const char *hit = static_cast<const char *>(std::memchr(at, m_needle[m_anchor], size_t(end - at)));
            if (!hit)
                break;
            const size_t start = size_t(hit - begin) - m_anchor;
            if (start + m_needle.size() <= text.size() && text.compare(start, m_needle.size(), m_needle) == 0)
                return start;
            at = hit + 1;
        }
        return std::string::npos;
    }

    std::string m_needle;
    size_t m_anchor;
    size_t m_found = std::string::npos;
    size_t m_clean = 0; // no match starts before this (unless at m_found)
};

} // namespace tavro::office
