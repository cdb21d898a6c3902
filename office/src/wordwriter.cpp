/*
 * Builds a minimal WordprocessingML package in memory and writes it as a zip. writeWordDocument
 * collects each part's XML into a map keyed by package path. As the optional header, footer and
 * footnotes parts are added, it grows three things together: the content-types list, the document
 * relationships and the section properties. Each added part is therefore declared and related, and
 * a header or footer is also referenced from the section. The body and the closed section are then
 * wrapped in the document root, and the fixed package relationship to word/document.xml is added.
 * The map is handed to ZipPackage with nothing to remove.
 */
#include "tavro/office/wordwriter.h"

#include "zippackage.h"


#include <map>

namespace tavro::office {

namespace {

// Declared on every root element that root() writes, so the supplied fragments may use any of
// these prefixes in any part without declaring them.
const char kNamespaces[] =
    " xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\""
    " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\""
    " xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\""
    " xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\""
    " xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\""
    " xmlns:wps=\"http://schemas.microsoft.com/office/word/2010/wordprocessingShape\""
    " xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\""
    " xmlns:v=\"urn:schemas-microsoft-com:vml\"";
const char kDeclaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
const char kRelTypes[] = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
const char kMainTypes[] = "application/vnd.openxmlformats-officedocument.wordprocessingml.";

// Prepends the XML declaration and wraps content in a w:-prefixed root carrying every namespace
// above. The content is inserted verbatim, so callers pass well-formed, already escaped XML.
std::string root(const char *name, const std::string &content)
{
    return std::string(kDeclaration) + "<w:" + name + kNamespaces + ">" + content + "</w:" + name + ">";
}

} // namespace

bool writeWordDocument(const QString &path, const WordDocumentParts &parts, QString *error)
{
    // Package path to part text; std::map keeps the entries ordered by path.
    std::map<std::string, std::string> files;
    std::string types = std::string(kDeclaration) +
                        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                        "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                        "<Override PartName=\"/word/document.xml\" ContentType=\"" +
                        kMainTypes + "document.main+xml\"/>";
    std::string rels = std::string(kDeclaration) +
                       "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    // Header and footer references are appended here as parts are added; the page settings are
    // appended after them and close the element.
    std::string section = "<w:sectPr>";
    // Registers one part: its id is "rId" followed by the name, and it is written to
    // word/<name>.xml with an override and a relationship whose type tails are both `type`. For
    // example, name "header1" with type "header" gives id "rIdheader1", file word/header1.xml, and
    // a section entry <w:headerReference w:type="default" r:id="rIdheader1"/>.
    auto addPart = [&](const char *name, const char *rootName, const char *type, const std::string &content) {
        const std::string id = std::string("rId") + name;
        files[std::string("word/") + name + ".xml"] = root(rootName, content);
        types += std::string("<Override PartName=\"/word/") + name + ".xml\" ContentType=\"" + kMainTypes + type + "+xml\"/>";
        rels += "<Relationship Id=\"" + id + "\" Type=\"" + kRelTypes + type + "\" Target=\"" + name + ".xml\"/>";
        if (std::string(type) != "footnotes")
            section += std::string("<w:") + type + "Reference w:type=\"default\" r:id=\"" + id + "\"/>";
    };
    // Empty strings add no part, so no relationship or section reference is written for them
    // either.
    if (!parts.header.empty())
        addPart("header1", "hdr", "header", parts.header);
    if (!parts.footer.empty())
        addPart("footer1", "ftr", "footer", parts.footer);
    // The separator (id -1) and continuation separator (id 0) entries are prepended to the
    // caller's notes. Footnotes are related to the document but, per the check in addPart, not
    // referenced from the section.
    if (!parts.footnotes.empty())
        addPart("footnotes", "footnotes", "footnotes",
                "<w:footnote w:type=\"separator\" w:id=\"-1\"><w:p><w:r><w:separator/></w:r></w:p></w:footnote>"
                "<w:footnote w:type=\"continuationSeparator\" w:id=\"0\"><w:p><w:r><w:continuationSeparator/></w:r></w:p></w:footnote>" +
                    parts.footnotes);
    // Page size and margins are the same fixed values for every document written here.
    section += "<w:pgSz w:w=\"11906\" w:h=\"16838\"/><w:pgMar w:top=\"1440\" w:right=\"1800\" w:bottom=\"1440\" "
               "w:left=\"1800\" w:header=\"851\" w:footer=\"992\" w:gutter=\"0\"/></w:sectPr>";
    // parts.body is placed before the section properties, so the section ends the body.
    files["word/document.xml"] = root("document", "<w:body>" + parts.body + section + "</w:body>");
    files["word/_rels/document.xml.rels"] = rels + "</Relationships>";
    files["[Content_Types].xml"] = types + "</Types>";
    // The package-level relationship that points readers at the main document part.
    files["_rels/.rels"] = std::string(kDeclaration) +
                           "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                           "<Relationship Id=\"rId1\" Type=\"" + kRelTypes + "officeDocument\" Target=\"word/document.xml\"/>"
                           "</Relationships>";

    // A package of nothing but new parts; "[Content_Types].xml" sorts first, as readers that stream
    // the package expect.
    return ZipPackage().save(path, files, {}, error);
}

} // namespace tavro::office
