/*
 * Fills a Word package (.docx or .dotx) by replacing markers in its main document part and in the
 * header, footer, footnote and endnote parts linked from it. open unpacks the package and finds
 * those parts. fill parses all of them first, runs fillMarkers on each, and collects every changed
 * or new part in one map of part name to content. Picture markers are served by PictureEmbedder:
 * it loads each kind's file once, adds it as a media part, links it from the part that shows it,
 * and declares its extension's content type at the end. save hands the package and the map from
 * the last successful fill to ZipPackage::save.
 */
#include "tavro/office/wordtemplate.h"

#include "tavro/office/libreoffice.h"

#include "pictureinfo.h"
#include "wordmarkers.h"
#include "xmlutil.h"
#include "zippackage.h"

#include <QFile>
#include <QFileInfo>

#include <map>
#include <set>

namespace tavro::office {

namespace {

// Namespace of the root element when a part gets a new relationships file.
const char kRelationshipsNs[] = "http://schemas.openxmlformats.org/package/2006/relationships";
// Type given to each relationship added for a picture.
const char kImageRelType[] = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/image";
// Main-part content types of a template and of a document; fill swaps the first for the second.
const char kTemplateMainType[] = "application/vnd.openxmlformats-officedocument.wordprocessingml.template.main+xml";
const char kDocumentMainType[] = "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml";

// English Metric Units: a twentieth of a point is 635, a pixel at 96 per inch 9525.
constexpr qint64 kEmuPerTwip = 635;
constexpr qint64 kEmuPerPixel = 9525;
// A4 less margins of 3.17 cm, the word processor's default page, for a document that names none.
constexpr qint64 kDefaultTextWidthTwips = 11906 - 2 * 1800;

bool endsWith(std::string_view text, std::string_view tail)
{
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

// Lowers ASCII letters only and leaves all other bytes alone; used to compare file extensions
// without regard to case.
std::string lowerAscii(std::string text)
{
    for (char &c : text)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return text;
}

qint64 twips(pugi::xml_node node, std::string_view attribute)
{
    // A value that does not parse as an integer gives 0.
    return QByteArray(xml::attribute(node, attribute).value()).toLongLong();
}

// One entry per picture kind, cached for the whole fill. info gives the pixel size for the
// drawing, and name becomes the drawing's name.
struct Picture {
    std::string mediaPart; // empty: a kind without a picture
    PictureInfo info;
    QString name;
};

} // namespace

WordFileKind wordFileKind(const QString &path)
{
    // Both families of formats share their containers: a zip package or an OLE compound file.
    switch (spreadsheetKind(path)) {
    case SpreadsheetKind::Xlsx:
        return WordFileKind::Docx;
    case SpreadsheetKind::LegacyXls:
        return WordFileKind::LegacyDoc;
    case SpreadsheetKind::Unknown:
        break;
    }
    return WordFileKind::Unknown;
}

const QString *WordFields::find(const QString &name) const
{
    // The name is lowered before lookup, so it matches only keys stored in lower case. The
    // returned pointer points into the map itself.
    const auto it = m_values.constFind(name.toLower());
    return it == m_values.constEnd() ? nullptr : &*it;
}

// Package and part list from open. filled holds the parts produced by the last successful fill,
// which save writes.
struct WordTemplate::Data {
    ZipPackage package;
    std::string mainPart;
    std::vector<std::string> textParts; // the main part first
    std::map<std::string, std::string> filled;

    std::string read(const std::string &name, QString *error)
    {
        std::string text;
        // On failure the result is empty and the package's message goes to error; callers then
        // fail to parse the empty text.
        if (!package.read(name, text, error))
            return {};
        return text;
    }

    std::string target(const std::string &part, pugi::xml_node rel) const
    {
        // Resolves a relationship's Target against the part that owns it; "" stands for the
        // package root.
        return xml::resolveTarget(part, xml::attribute(rel, "Target").value());
    }

    bool findParts(QString *error)
    {
        pugi::xml_document rels;
        if (!xml::parse(rels, read("_rels/.rels", error)))
            return false;
        // If several relationships point to an office document, the last one wins.
        for (pugi::xml_node rel : rels.document_element().children())
            if (endsWith(xml::attribute(rel, "Type").value(), "/officeDocument"))
                mainPart = target("", rel);
        if (mainPart.empty() || !package.contains(mainPart))
            return false;
        textParts = {mainPart};
        const std::string mainRels = xml::relsPathFor(mainPart);
        // A main part without relationships has no headers or footers, so only the main part gets
        // filled.
        if (!package.contains(mainRels))
            return true;
        pugi::xml_document docRels;
        if (!xml::parse(docRels, read(mainRels, error)))
            return false;
        for (pugi::xml_node rel : docRels.document_element().children()) {
            const std::string_view type = xml::attribute(rel, "Type").value();
            // External targets are not parts of the package.
            if (std::string_view(xml::attribute(rel, "TargetMode").value()) == "External")
                continue;
            // A part enters the list only when the relationship type ends in one of these kinds
            // and the package holds that part.
            for (const char *kind : {"/header", "/footer", "/footnotes", "/endnotes"}) {
                const std::string part = target(mainPart, rel);
                if (endsWith(type, kind) && package.contains(part))
                    textParts.push_back(part);
            }
        }
        return true;
    }

    qint64 textWidthEmu(const pugi::xml_document &main) const
    {
        // Reads the body's sectPr, which holds the last section's page setup.
        pugi::xml_node body = xml::child(main.document_element(), "body");
        pugi::xml_node section = xml::child(body, "sectPr");
        // Width in twips is the page width less the left and right margins. With w 11906 and
        // margins of 1800 each this gives 8306 twips, or 5,274,310 EMU. A missing section gives 0
        // and so falls back to the default width.
        const qint64 width = twips(xml::child(section, "pgSz"), "w") - twips(xml::child(section, "pgMar"), "left") -
                             twips(xml::child(section, "pgMar"), "right");
        return (width > 0 ? width : kDefaultTextWidthTwips) * kEmuPerTwip;
    }
};

namespace {

// Everything one fill adds to the package: media parts, relationships of the parts that show
// them, the content types of their extensions.
class PictureEmbedder {
public:
    // Keeps references to the package, the output map and the source, so it must not outlive them;
    // fill uses it only as a local.
    PictureEmbedder(ZipPackage &package, std::map<std::string, std::string> &out, const WordTemplate::PictureSource &source,
                    qint64 maxWidthEmu)
        : m_package(package), m_out(out), m_source(source), m_maxWidth(maxWidthEmu)
    {
    }

    // Set by load, relationship and readPart; fill reports it when a picture fails.
    QString error;

    // The drawing for a kind shown in part; nothing when its picture cannot be read.
    std::optional<std::string> drawing(const std::string &part, const QString &kind)
    {
        const Picture *picture = load(kind);
        if (!picture)
            return std::nullopt;
        // A kind with no file yields an empty drawing, which the marker code turns into a blank.
        if (picture->mediaPart.empty())
            return std::string();
        const std::string id = relationship(part, picture->mediaPart);
        if (id.empty())
            return std::nullopt;
        qint64 cx = qint64(picture->info.width) * kEmuPerPixel;
        qint64 cy = qint64(picture->info.height) * kEmuPerPixel;
        // Only the width is limited, and the aspect ratio is kept. 1200 x 600 px gives 11,430,000
        // x 5,715,000 EMU. With a limit of 5,274,310 the height becomes 5,715,000 * 5,274,310 /
        // 11,430,000 = 2,637,155, rounded down.
        if (cx > m_maxWidth) {
            cy = cy * m_maxWidth / cx;
            cx = m_maxWidth;
        }
        const int docPrId = 0x7A000 + ++m_drawings; // far from the ids the word processor hands out
        std::string name;
        // The file name is escaped for use inside the name attributes.
        xml::appendEscaped(name, picture->name.toStdString(), true);
        const std::string extent = "cx=\"" + std::to_string(cx) + "\" cy=\"" + std::to_string(cy) + "\"";
        // An inline drawing that declares its own namespaces, so the run can parse it as a
        // fragment of its own. The same extent goes to the frame and to the picture, and the
        // relationship id links it to the media part.
        return "<w:drawing xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\""
               " xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\""
               " xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\""
               " xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\""
               " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
               "<wp:inline distT=\"0\" distB=\"0\" distL=\"0\" distR=\"0\"><wp:extent " +
               extent + "/><wp:docPr id=\"" + std::to_string(docPrId) + "\" name=\"" + name +
               "\"/><wp:cNvGraphicFramePr><a:graphicFrameLocks noChangeAspect=\"1\"/></wp:cNvGraphicFramePr>"
               "<a:graphic><a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\">"
               "<pic:pic><pic:nvPicPr><pic:cNvPr id=\"0\" name=\"" + name + "\"/><pic:cNvPicPr/></pic:nvPicPr>"
               "<pic:blipFill><a:blip r:embed=\"" + id + "\"/><a:stretch><a:fillRect/></a:stretch></pic:blipFill>"
               "<pic:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext " + extent + "/></a:xfrm>"
               "<a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></pic:spPr></pic:pic></a:graphicData></a:graphic>"
               "</wp:inline></w:drawing>";
    }

    // Writes the relationships and content types touched; false when one cannot be read.
    bool finish()
    {
        // Every relationships document opened during this fill is written back, including ones
        // that only gained a reused id.
        for (auto &[relsPart, doc] : m_rels)
            m_out[relsPart] = xml::serialize(*doc);
        // With no new media, the content types stay untouched.
        if (m_extensions.empty())
            return true;
        pugi::xml_document types;
        // readPart prefers a version already produced in this fill over the one in the package.
        if (!xml::parse(types, readPart("[Content_Types].xml")))
            return false;
        pugi::xml_node root = types.document_element();
        std::set<std::string> declared;
        for (pugi::xml_node d : root.children())
            if (xml::isNamed(d, "Default"))
                declared.insert(lowerAscii(xml::attribute(d, "Extension").value()));
        // An extension that is already declared, whatever its case in the file, is skipped.
        for (const auto &[extension, type] : m_extensions) {
            if (declared.count(extension))
                continue;
            // New Default entries go at the start of the root.
            pugi::xml_node d = root.prepend_child("Default");
            d.append_attribute("Extension") = extension.c_str();
            d.append_attribute("ContentType") = type.c_str();
        }
        m_out["[Content_Types].xml"] = xml::serialize(types);
        return true;
    }

private:
    // Edits within one fill build on each other because output already produced wins over the
    // package. On a read failure the text is empty and error holds the reason.
    std::string readPart(const std::string &name)
    {
        const auto done = m_out.find(name);
        if (done != m_out.end())
            return done->second;
        std::string text;
        m_package.read(name, text, &error);
        return text;
    }

    const Picture *load(const QString &kind)
    {
        // Both loaded pictures and kinds without a file are cached. A kind whose file failed is
        // not cached, so each later request fails again.
        const auto known = m_pictures.find(kind);
        if (known != m_pictures.end())
            return &known->second;
        Picture picture;
        // A source that names no file leaves mediaPart empty, which makes the picture blank.
        if (const std::optional<QString> path = m_source(kind)) {
            QFile file(*path);
            QByteArray bytes;
            // A file that cannot be opened yields no bytes, and pictureInfo then rejects them.
            if (file.open(QIODevice::ReadOnly))
                bytes = file.readAll();
            const std::optional<PictureInfo> info = pictureInfo(bytes);
            if (!info) {
                error = QStringLiteral("无法读取图片文件：%1").arg(*path);
                return nullptr;
            }
            picture.info = *info;
            picture.name = QFileInfo(*path).fileName();
            std::string media;
            // Numbers continue across the fill, and names already present in the package are
            // skipped.
            do
                media = "word/media/tavro_picture" + std::to_string(++m_media) + "." + info->extension;
            while (m_package.contains(media));
            m_out[media] = bytes.toStdString();
            m_extensions[info->extension] = info->contentType;
            picture.mediaPart = media;
        }
        return &m_pictures.emplace(kind, picture).first->second;
    }

    std::string relationship(const std::string &part, const std::string &media)
    {
        const std::string relsPart = xml::relsPathFor(part);
        // One relationships document per part, read at most once per fill.
        auto &doc = m_rels[relsPart];
        if (!doc) {
            doc = std::make_unique<pugi::xml_document>();
            const std::string text = m_package.contains(relsPart) ? readPart(relsPart) : std::string();
            // A missing or empty relationships part starts as a bare Relationships root.
            if (text.empty()) {
                doc->append_child("Relationships").append_attribute("xmlns") = kRelationshipsNs;
            } else if (!xml::parse(*doc, text)) {
                error = QStringLiteral("文档结构异常：%1").arg(QString::fromStdString(relsPart));
                return {};
            }
        }
        pugi::xml_node root = doc->document_element();
        std::set<std::string> ids;
        const size_t slash = part.rfind('/');
        // The target is relative to the showing part's folder: the media path is cut at the length
        // of that part's folder. For part "word/header1.xml" and "word/media/tavro_picture1.png"
        // it becomes "media/tavro_picture1.png".
        const std::string target = media.substr(slash == std::string::npos ? 0 : slash + 1);
        // A picture already linked from this part reuses its id, so repeats of one kind in a part
        // share one relationship.
        for (pugi::xml_node rel : root.children()) {
            if (std::string_view(xml::attribute(rel, "Target").value()) == target)
                return xml::attribute(rel, "Id").value();
            ids.insert(xml::attribute(rel, "Id").value());
        }
        std::string id;
        int n = 0;
        // Takes the first rIdTavroN that no relationship of this part uses yet.
        do
            id = "rIdTavro" + std::to_string(++n);
        while (ids.count(id));
        pugi::xml_node rel = root.append_child("Relationship");
        rel.append_attribute("Id") = id.c_str();
        rel.append_attribute("Type") = kImageRelType;
        rel.append_attribute("Target") = target.c_str();
        return id;
    }

    ZipPackage &m_package;
    std::map<std::string, std::string> &m_out;
    const WordTemplate::PictureSource &m_source;
    qint64 m_maxWidth;
    std::map<QString, Picture> m_pictures;
    // Keyed by relationships part name; finish serializes each of them.
    std::map<std::string, std::unique_ptr<pugi::xml_document>> m_rels;
    // Extension to content type of every media part added, declared by finish.
    std::map<std::string, std::string> m_extensions;
    int m_media = 0;
    int m_drawings = 0;
};

} // namespace

WordTemplate::WordTemplate() : d(std::make_unique<Data>()) {}

WordTemplate::~WordTemplate() = default;

bool WordTemplate::open(const QString &path, QString *error, const UnpackLimits &limits)
{
    // A new open discards the previous package and any filled parts.
    d = std::make_unique<Data>();
    QString detail;
    if (wordFileKind(path) != WordFileKind::Docx || !d->package.open(path, limits, &detail) || !d->findParts(&detail)) {
        *error = QStringLiteral("不是可读取的 Word 文档：%1").arg(path) +
                 (detail.isEmpty() ? QString() : QStringLiteral("（%1）").arg(detail));
        // After a failure mainPart is empty, so fill and save refuse to run.
        d = std::make_unique<Data>();
        return false;
    }
    return true;
}

bool WordTemplate::fill(const WordFields &fields, const PictureSource &pictures, QString *error)
{
    if (d->mainPart.empty()) {
        *error = QStringLiteral("没有打开 Word 文档");
        return false;
    }
    // Output goes to a local map, so a failed fill leaves the previous result in d->filled
    // untouched.
    std::map<std::string, std::string> filled;
    std::vector<std::pair<std::string, std::unique_ptr<pugi::xml_document>>> parts;
    // Every part is parsed before any of them changes, so a broken part stops the fill before any
    // work is done. textParts lists the main part first, and the width below relies on that.
    for (const std::string &name : d->textParts) {
        auto doc = std::make_unique<pugi::xml_document>();
        QString detail;
        if (!xml::parse(*doc, d->read(name, &detail))) {
            *error = QStringLiteral("文档结构异常：%1 %2").arg(QString::fromStdString(name), detail);
            return false;
        }
        parts.emplace_back(name, std::move(doc));
    }
    PictureEmbedder embedder(d->package, filled, pictures, d->textWidthEmu(*parts.front().second));
    for (auto &[name, doc] : parts) {
        const std::string &part = name;
        // The callback carries the part's name, so a picture's relationship lands in the
        // relationships of the part that shows it.
        const MarkerFill result = fillMarkers(doc->document_element(), fields, [&](const QString &kind) {
            return embedder.drawing(part, kind);
        });
        // Any media already added to the local map is dropped together with it.
        if (result == MarkerFill::Failed) {
            *error = embedder.error.isEmpty() ? QStringLiteral("无法插入图片") : embedder.error;
            return false;
        }
        // Unchanged parts are not serialized again.
        if (result == MarkerFill::Changed)
            filled[name] = xml::serialize(*doc);
    }
    if (!embedder.finish()) {
        *error = embedder.error;
        return false;
    }
    // A template (.dotx) saved under a document's name would not open as a document.
    const std::string typesPart = "[Content_Types].xml";
    // Takes the content types from this fill if finish rewrote them, and from the package
    // otherwise.
    std::string types = filled.count(typesPart) ? filled[typesPart] : d->read(typesPart, error);
    const size_t at = types.find(kTemplateMainType);
    if (at != std::string::npos) {
        // sizeof counts the terminating null, so 1 is subtracted. Only the first occurrence is
        // replaced.
        types.replace(at, sizeof kTemplateMainType - 1, kDocumentMainType);
        filled[typesPart] = types;
    }
    d->filled = std::move(filled);
    return true;
}

bool WordTemplate::save(const QString &path, QString *error) const
{
    if (d->mainPart.empty()) {
        *error = QStringLiteral("没有打开 Word 文档");
        return false;
    }
    // Passes the parts from the last successful fill to ZipPackage::save. Without one, the map is
    // empty.
    return d->package.save(path, d->filled, {}, error);
}

} // namespace tavro::office
