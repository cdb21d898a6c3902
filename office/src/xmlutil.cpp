/*
 * Provides the pugixml helpers used on package parts: lookups that compare only local names,
 * parsing and serializing, escaping text for hand-written XML, and path arithmetic for
 * relationship targets. `resolveTarget` and `relsPathFor` work on part names without a leading
 * slash, the form the relationship readers store.
 */
#include "xmlutil.h"

#include <cstring>
#include <vector>

namespace tavro::office::xml {

// The view points into the given C string, so it lives only as long as that name; "r:id" gives
// "id".
std::string_view localName(const char *qualified)
{
    const char *colon = std::strchr(qualified, ':');
    return colon ? std::string_view(colon + 1) : std::string_view(qualified);
}

bool isNamed(const pugi::xml_node &node, std::string_view local)
{
    return node.type() == pugi::node_element && localName(node.name()) == local;
}

// The first matching element in document order; the empty node returned on no match tests false.
pugi::xml_node child(const pugi::xml_node &node, std::string_view local)
{
    for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling()) {
        if (isNamed(c, local))
            return c;
    }
    return {};
}

// "r:id" and "id" both match "id"; the first in attribute order wins.
pugi::xml_attribute attribute(const pugi::xml_node &node, std::string_view local)
{
    for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
        if (localName(a.name()) == local)
            return a;
    }
    return {};
}

bool parse(pugi::xml_document &doc, const std::string &text)
{
    // parse_ws_pcdata_single keeps a whitespace-only text when it is an element's only child,
    // which a lone blank inside <t> needs.
    const unsigned flags = pugi::parse_default | pugi::parse_declaration | pugi::parse_ws_pcdata_single;
    return doc.load_buffer(text.data(), text.size(), flags, pugi::encoding_utf8);
}

std::string serialize(const pugi::xml_document &doc)
{
    struct Writer : pugi::xml_writer
    {
        std::string out;
        void write(const void *data, size_t size) override { out.append(static_cast<const char *>(data), size); }
    } writer;
    // format_raw adds no indentation, so whitespace in the document is written unchanged.
    // format_no_declaration only stops pugixml adding a declaration of its own; one kept by
    // `parse` is still written as a node.
    doc.save(writer, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    return std::move(writer.out);
}

namespace {

// Characters that appendEscaped() cannot copy as they are.
bool needsEscape(char c, bool attribute)
{
    switch (c) {
    case '&':
    case '<':
    case '>':
    case '\r':
        return true;
    // Quote, newline and tab matter only in attribute values: XML parsers turn a literal newline
    // or tab there into a space. '\r' is always escaped because line-end handling would turn it
    // into '\n'.
    case '"':
    case '\n':
    case '\t':
        return attribute;
    default:
        // Bytes from 0x80 up, the UTF-8 multibyte sequences, pass through unchanged.
        return static_cast<unsigned char>(c) < 0x20;
    }
}

} // namespace

// The apostrophe is never escaped, so attribute values written with this must be enclosed in
// double quotes.
void appendEscaped(std::string &out, std::string_view text, bool attribute)
{
    // Cell texts are long runs of plain characters: those go over in one piece, a character at a time
    // being the largest cost of saving a big sheet.
    size_t plain = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (!needsEscape(c, attribute))
            continue;
        // Flush the plain run before this character, then restart the run after it.
        out.append(text.data() + plain, i - plain);
        plain = i + 1;
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\n':
            out += "&#10;";
            break;
        case '\r':
            out += "&#13;";
            break;
        case '\t':
            out += "&#9;";
            break;
        default:
            // Control characters are not allowed in XML 1.0; drop them rather than write a broken part.
            break;
        }
    }
    out.append(text.data() + plain, text.size() - plain);
}

// A target starting with '/' is taken from the package root, any other relative to the source's
// directory. Example: source "xl/worksheets/sheet1.xml" with "../drawings/drawing1.xml" gives
// segments xl, worksheets, .., drawings, drawing1.xml; ".." pops "worksheets", giving
// "xl/drawings/drawing1.xml". A ".." above the root and empty segments are dropped.
std::string resolveTarget(const std::string &sourcePart, const std::string &target)
{
    std::string path;
    if (!target.empty() && target.front() == '/') {
        path = target.substr(1);
    } else {
        const size_t slash = sourcePart.rfind('/');
        path = (slash == std::string::npos ? std::string() : sourcePart.substr(0, slash + 1)) + target;
    }
    // Fold "." and ".." segments.
    std::vector<std::string> parts;
    size_t pos = 0;
    // `<=` makes the segment after the last slash count; pos then passes size and the loop ends.
    while (pos <= path.size()) {
        size_t end = path.find('/', pos);
        if (end == std::string::npos)
            end = path.size();
        const std::string seg = path.substr(pos, end - pos);
        if (seg == "..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (!seg.empty() && seg != ".") {
            parts.push_back(seg);
        }
        pos = end + 1;
    }
    std::string out;
    for (const std::string &p : parts) {
        if (!out.empty())
            out += '/';
        out += p;
    }
    return out;
}

// The package itself, "", maps to "_rels/.rels".
std::string relsPathFor(const std::string &part)
{
    const size_t slash = part.rfind('/');
    const std::string dir = slash == std::string::npos ? std::string() : part.substr(0, slash + 1);
    const std::string file = slash == std::string::npos ? part : part.substr(slash + 1);
    return dir + "_rels/" + file + ".rels";
}

} // namespace tavro::office::xml
