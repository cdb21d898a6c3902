#include "wordmarkers.h"

#include "tavro/office/wordtemplate.h"
#include "xmlutil.h"

#include <QRegularExpression>

#include <string_view>
#include <vector>

namespace tavro::office {

namespace {

// Stands in the paragraph's text for run content that is no text (a tab, a break, a drawing), so
// that no marker is read across it.
constexpr char kBoundary = '\x01';

struct Span {
    pugi::xml_node t;
    size_t start;
    std::string text;
};

// The text of one paragraph as its runs hold it, piece by piece.
struct ParagraphText {
    std::string text;
    std::vector<Span> spans;

    void collect(pugi::xml_node node)
    {
        for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling()) {
            if (c.type() != pugi::node_element || xml::isNamed(c, "p"))
                continue; // a text box's paragraphs are filled on their own
            if (xml::isNamed(c, "r"))
                collectRun(c);
            else
                collect(c);
        }
    }

    void collectRun(pugi::xml_node run)
    {
        for (pugi::xml_node c = run.first_child(); c; c = c.next_sibling()) {
            if (c.type() != pugi::node_element || xml::isNamed(c, "rPr") || xml::isNamed(c, "lastRenderedPageBreak"))
                continue;
            if (xml::isNamed(c, "t")) {
                spans.push_back({c, text.size(), c.child_value()});
                text += spans.back().text;
            } else {
                text += kBoundary;
            }
        }
    }
};

std::string prefixOf(pugi::xml_node node)
{
    const std::string_view name(node.name());
    const size_t colon = name.find(':');
    return colon == std::string_view::npos ? std::string() : std::string(name.substr(0, colon + 1));
}

void setText(pugi::xml_node t, const std::string &text)
{
    t.text().set(text.c_str());
    if (!t.attribute("xml:space"))
        t.append_attribute("xml:space") = "preserve";
}

// A value as lines of text: control characters cannot stand in XML, and line ends become breaks.
std::vector<std::string> valueLines(const QString &value)
{
    static const QRegularExpression lineEnd(QStringLiteral("\r\n|\r|\n"));
    std::vector<std::string> lines;
    for (QString line : value.split(lineEnd)) {
        line.removeIf([](QChar c) { return c.unicode() < 0x20 && c != QLatin1Char('\t'); });
        lines.push_back(line.toStdString());
    }
    return lines;
}

struct Replacement {
    size_t start;
    size_t end;
    std::vector<std::string> lines;
};

// Puts lines in place of [start, end) of the paragraph: the first line into the text piece that
// holds the first character (so it keeps that run's formatting), further lines after breaks in
// the same run; the marker's other characters leave their pieces. Edits run from the end of the
// paragraph towards its start, so positions left of an edit stay valid.
void replace(ParagraphText &p, const Replacement &r)
{
    for (size_t i = p.spans.size(); i-- > 0;) {
        Span &s = p.spans[i];
        const size_t spanEnd = s.start + s.text.size();
        if (spanEnd <= r.start && !(s.text.empty() && s.start == r.start))
            break;
        if (s.start >= r.end || spanEnd <= r.start)
            continue;
        const size_t from = std::max(r.start, s.start) - s.start;
        const size_t to = std::min(r.end, spanEnd) - s.start;
        if (s.start > r.start) { // a later piece of the marker
            s.text.erase(from, to - from);
            setText(s.t, s.text);
            continue;
        }
        std::string suffix = s.text.substr(to);
        s.text = s.text.substr(0, from) + r.lines.front();
        const std::string prefix = prefixOf(s.t);
        pugi::xml_node run = s.t.parent();
        pugi::xml_node cursor = s.t;
        for (size_t line = 1; line < r.lines.size(); ++line) {
            cursor = run.insert_child_after((prefix + "br").c_str(), cursor);
            cursor = run.insert_child_after((prefix + "t").c_str(), cursor);
            setText(cursor, line + 1 == r.lines.size() ? r.lines[line] + suffix : r.lines[line]);
        }
        if (r.lines.size() == 1)
            s.text += suffix;
        setText(s.t, s.text);
        break;
    }
}

std::vector<Replacement> fieldMarkers(const std::string &text, const WordFields &fields)
{
    std::vector<Replacement> found;
    size_t from = 0;
    while ((from = text.find("<#", from)) != std::string::npos) {
        const size_t close = text.find('>', from + 2);
        if (close == std::string::npos)
            break;
        const std::string_view name(text.data() + from + 2, close - from - 2);
        if (name.find('<') != std::string_view::npos || name.find(kBoundary) != std::string_view::npos) {
            from += 2;
            continue;
        }
        const QString key = QString::fromUtf8(name.data(), qsizetype(name.size()));
        if (key.compare(QLatin1String("PicEnd"), Qt::CaseInsensitive) == 0)
            found.push_back({from, close + 1, {" "}});
        else if (const QString *value = fields.find(key))
            found.push_back({from, close + 1, valueLines(*value)});
        from = close + 1;
    }
    return found;
}

// The kind of a picture paragraph ("<#Pic=签名>" at the start of its trimmed text), else nothing.
std::optional<QString> pictureKind(const ParagraphText &p)
{
    QString plain;
    for (const Span &s : p.spans)
        plain += QString::fromStdString(s.text);
    plain = plain.trimmed();
    if (!plain.startsWith(QLatin1String("<#Pic="), Qt::CaseInsensitive))
        return std::nullopt;
    const qsizetype close = plain.indexOf(QLatin1Char('>'));
    if (close < 0)
        return std::nullopt;
    return plain.mid(6, close - 6);
}

bool placePicture(ParagraphText &p, const std::string &drawing)
{
    for (Span &s : p.spans)
        setText(s.t, std::string());
    pugi::xml_node first = p.spans.front().t;
    if (drawing.empty()) {
        setText(first, " ");
        return true;
    }
    pugi::xml_node run = first.parent();
    if (run.append_buffer(drawing.data(), drawing.size(), pugi::parse_default, pugi::encoding_utf8).status !=
        pugi::status_ok)
        return false;
    run.insert_move_after(run.last_child(), first);
    return true;
}

void paragraphs(pugi::xml_node node, std::vector<pugi::xml_node> &out)
{
    for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling()) {
        if (c.type() != pugi::node_element)
            continue;
        if (xml::isNamed(c, "p"))
            out.push_back(c);
        paragraphs(c, out);
    }
}

} // namespace

MarkerFill fillMarkers(pugi::xml_node root, const WordFields &fields, const PictureXml &picture)
{
    std::vector<pugi::xml_node> all;
    paragraphs(root, all);
    bool changed = false;
    for (pugi::xml_node node : all) {
        ParagraphText p;
        p.collect(node);
        if (p.text.find("<#") == std::string::npos)
            continue;
        if (const std::optional<QString> kind = pictureKind(p)) {
            const std::optional<std::string> drawing = picture(*kind);
            if (!drawing || !placePicture(p, *drawing))
                return MarkerFill::Failed;
            changed = true;
            continue;
        }
        const std::vector<Replacement> found = fieldMarkers(p.text, fields);
        for (auto r = found.rbegin(); r != found.rend(); ++r)
            replace(p, *r);
        changed = changed || !found.empty();
    }
    return changed ? MarkerFill::Changed : MarkerFill::Unchanged;
}

} // namespace tavro::office
