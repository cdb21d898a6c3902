/*
 * Converts between report-template XML and the PrintForm model of pages, bands and objects, and
 * writes the model back out while keeping the original text wherever it still holds. Reading
 * parses with pugixml, keeps every attribute in an ordered Attributes list, and then fills typed
 * fields from that list. Elements it does not understand are kept as raw XML. Writing starts from
 * those stored attributes and changes one only when the model's value now differs. It adds an
 * attribute only when the value is not at its default. As a result, an unedited form keeps its
 * attribute order and spelling, and its unknown parts go back in unchanged.
 */
#include "tavro/report/printform.h"

#include "tavro/frame/gbk.h"

#include <QFile>
#include <QHash>

#include <pugixml.hpp>

#include <cmath>
#include <functional>
#include <sstream>

namespace tavro::printform {

// Lookup is a linear scan by exact, case-sensitive name, so the first item with the name decides.
bool Attributes::contains(const QString &name) const
{
    for (const auto &item : m_items)
        if (item.first == name)
            return true;
    return false;
}

QString Attributes::value(const QString &name, const QString &fallback) const
{
    for (const auto &item : m_items)
        if (item.first == name)
            return item.second;
    return fallback;
}

// Replaces the value in place when the name is present, so the attribute keeps its position.
// Otherwise it appends, which keeps the order the attributes were read in.
void Attributes::set(const QString &name, const QString &value)
{
    for (auto &item : m_items)
        if (item.first == name) {
            item.second = value;
            return;
        }
    m_items.append({name, value});
}

void Attributes::remove(const QString &name)
{
    m_items.removeIf([&](const auto &item) { return item.first == name; });
}

// Stores the height as negative pixels at 96 dpi. For example, 12 points gives -lround(16.0),
// which is -16.
void Font::setPointSize(double points)
{
    height = -int(std::lround(points * 96.0 / 72.0));
}

// A new form gets one default Page whose Name attribute is set from the page's own default name.
// This gives writePage an existing Name entry to compare against.
PrintForm PrintForm::blank()
{
    PrintForm form;
    form.attributes.set(QStringLiteral("Version"), QStringLiteral("4.0"));
    Page page;
    page.attributes.set(QStringLiteral("Name"), page.name);
    form.pages << page;
    return form;
}

namespace {

// Older forms were written by a program that put the code page's bytes into a file declared UTF-8.
QString text(const char *bytes)
{
    return gbk::decodeText(QByteArray(bytes));
}

// format_raw prints the node with no added indentation or newlines, so the stored text can be
// reparsed by appendRaw without growing extra whitespace.
QString rawXml(pugi::xml_node node)
{
    std::ostringstream out;
    node.print(out, "", pugi::format_raw);
    return QString::fromStdString(out.str());
}

// ---- attribute values and their text --------------------------------------------------------

double toNumber(const QString &t) { return t.trimmed().toDouble(); }
// Twelve significant digits with 'g' gives short text for round numbers, such as "10" rather than
// "10.000000".
QString fromNumber(double v) { return QString::number(v, 'g', 12); }

// Any text other than a case-insensitive "True" reads as false, including empty or missing text.
bool toBool(const QString &t) { return t.compare(QStringLiteral("True"), Qt::CaseInsensitive) == 0; }
QString fromBool(bool v) { return v ? QStringLiteral("True") : QStringLiteral("False"); }

// Colours are stored as the numbers of the old platform: 0x00BBGGRR, with a "none" value and
// negative numbers for the desktop's system colours.
constexpr qint64 ColorNone = 0x1FFFFFFF;
constexpr qint64 ColorDefault = 0x20000000;

// Text that does not parse, the none value and the default value all give an invalid QColor, which
// the model uses as "no colour". For example, 4227327 (0x408080FF) gives red 0xFF, green 0x80 and
// blue 0x40; the top byte is ignored.
QColor toColor(const QString &t)
{
    bool ok = false;
    const qint64 v = t.trimmed().toLongLong(&ok);
    if (!ok || v == ColorNone || v == ColorDefault)
        return {};
    // For negative numbers the low byte selects a system colour, and each one is mapped to a fixed
    // approximation. Any index not listed gets light grey.
    if (v < 0) {
        switch (v & 0xFF) {
        case 5: return Qt::white;                 // window
        case 8: case 7: case 18: return Qt::black; // window, menu and button texts
        case 15: return QColor(0xF0, 0xF0, 0xF0);  // button face
        default: return QColor(0xC0, 0xC0, 0xC0);
        }
    }
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

// An invalid colour is written as ColorNone, so reading it back with toColor returns an invalid
// colour again.
QString fromColor(const QColor &c)
{
    if (!c.isValid())
        return QString::number(ColorNone);
    return QString::number(c.red() | (c.green() << 8) | (c.blue() << 16));
}

// Text objects keep line breaks as CR LF; the model uses LF.
QString toText(const QString &t)
{
    QString s = t;
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return s;
}
// CR LF is first folded to LF so that text already holding CR LF does not become CR CR LF. Every
// LF then becomes CR LF.
QString fromText(const QString &t)
{
    QString s = t;
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    s.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return s;
}

// Maps enum values to their stored names both ways. Both directions return the first match in list
// order.
template <typename E>
struct EnumNames {
    QList<QPair<E, QString>> names;
    // Comparison trims the text and ignores case. Unknown or empty text gives the caller's
    // fallback.
    E toValue(const QString &t, E fallback) const
    {
        for (const auto &n : names)
            if (n.second.compare(t.trimmed(), Qt::CaseInsensitive) == 0)
                return n.first;
        return fallback;
    }
    // A value missing from the list gives an empty string.
    QString toText(E v) const
    {
        for (const auto &n : names)
            if (n.first == v)
                return n.second;
        return {};
    }
};

const EnumNames<HAlign> hAlignNames{{{HAlign::Left, QStringLiteral("haLeft")},
                                     {HAlign::Right, QStringLiteral("haRight")},
                                     {HAlign::Center, QStringLiteral("haCenter")},
                                     {HAlign::Block, QStringLiteral("haBlock")}}};
const EnumNames<VAlign> vAlignNames{{{VAlign::Top, QStringLiteral("vaTop")},
                                     {VAlign::Bottom, QStringLiteral("vaBottom")},
                                     {VAlign::Center, QStringLiteral("vaCenter")}}};
const EnumNames<Stretch> stretchNames{{{Stretch::None, QStringLiteral("smDontStretch")},
                                       {Stretch::ActualHeight, QStringLiteral("smActualHeight")},
                                       {Stretch::MaxHeight, QStringLiteral("smMaxHeight")}}};
const EnumNames<DisplayFormat::Kind> formatKindNames{{{DisplayFormat::Kind::Text, QStringLiteral("fkText")},
                                                      {DisplayFormat::Kind::Numeric, QStringLiteral("fkNumeric")},
                                                      {DisplayFormat::Kind::DateTime, QStringLiteral("fkDateTime")},
                                                      {DisplayFormat::Kind::Boolean, QStringLiteral("fkBoolean")}}};

const EnumNames<Band::Kind> bandNames{{{Band::Kind::ReportTitle, QStringLiteral("TfrxReportTitle")},
                                       {Band::Kind::PageHeader, QStringLiteral("TfrxPageHeader")},
                                       {Band::Kind::Header, QStringLiteral("TfrxHeader")},
                                       {Band::Kind::MasterData, QStringLiteral("TfrxMasterData")},
                                       {Band::Kind::DetailData, QStringLiteral("TfrxDetailData")},
                                       {Band::Kind::GroupHeader, QStringLiteral("TfrxGroupHeader")},
                                       {Band::Kind::GroupFooter, QStringLiteral("TfrxGroupFooter")},
                                       {Band::Kind::Footer, QStringLiteral("TfrxFooter")},
                                       {Band::Kind::PageFooter, QStringLiteral("TfrxPageFooter")},
                                       {Band::Kind::ReportSummary, QStringLiteral("TfrxReportSummary")}}};

// Gives the element name written for an object whose stored type was cleared on reading. Unknown
// has no default name.
QString defaultObjectType(ReportObject::Kind kind)
{
    switch (kind) {
    case ReportObject::Kind::Memo: return QStringLiteral("TfrxMemoView");
    case ReportObject::Kind::Line: return QStringLiteral("TfrxLineView");
    case ReportObject::Kind::Rectangle: return QStringLiteral("TfrxShapeView");
    case ReportObject::Kind::Picture: return QStringLiteral("TfrxPictureView");
    case ReportObject::Kind::Unknown: break;
    }
    return {};
}

// Two element names map to Memo. Only TfrxMemoView is Memo's default name, so a TfrxSysMemoView
// keeps its type through a round trip.
ReportObject::Kind objectKind(const QString &type)
{
    static const QHash<QString, ReportObject::Kind> kinds{{QStringLiteral("TfrxMemoView"), ReportObject::Kind::Memo},
                                                          {QStringLiteral("TfrxSysMemoView"), ReportObject::Kind::Memo},
                                                          {QStringLiteral("TfrxLineView"), ReportObject::Kind::Line},
                                                          {QStringLiteral("TfrxShapeView"), ReportObject::Kind::Rectangle},
                                                          {QStringLiteral("TfrxPictureView"), ReportObject::Kind::Picture}};
    return kinds.value(type, ReportObject::Kind::Unknown);
}

// ---- pictures -----------------------------------------------------------------------------
// A picture is stored as hex of the old platform's graphic class name and the image; the image
// is found by its file signature, so any class that holds a plain image file loads.

QByteArray imageFromPropData(const QString &hex)
{
    // Non-hex characters are skipped by fromHex.
    const QByteArray bytes = QByteArray::fromHex(hex.toLatin1());
    static const QList<QByteArray> signatures{QByteArray("\x89PNG", 4), QByteArray("\xFF\xD8\xFF", 3),
                                              QByteArray("GIF8"), QByteArray("BM")};
    // The earliest offset of any signature wins, so the leading class-name bytes are dropped. If
    // no signature is found, the result is empty and the object has no picture.
    qsizetype best = -1;
    for (const QByteArray &signature : signatures) {
        const qsizetype at = bytes.indexOf(signature);
        if (at >= 0 && (best < 0 || at < best))
            best = at;
    }
    return best < 0 ? QByteArray() : bytes.mid(best);
}

QString propDataFromImage(const QByteArray &image)
{
    if (image.isEmpty())
        return {};
    QByteArray out;
    // JPEG and bitmap records are a length byte, the class name, and the image size as four
    // little-endian bytes. For example, a 1000-byte image gets E8 03 00 00.
    auto withSize = [&](const QByteArray &className) {
        out += char(className.size());
        out += className;
        const quint32 size = quint32(image.size());
        for (int i = 0; i < 4; ++i)
            out += char((size >> (8 * i)) & 0xFF);
    };
    // PNG records carry only the length byte (10) and the class name, with no size field.
    if (image.startsWith("\x89PNG")) {
        out += char(10);
        out += "TPngObject";
    } else if (image.startsWith("\xFF\xD8")) {
        withSize("TJPEGImage");
    } else {
        withSize("TBitmap");
    }
    out += image;
    // Upper-case hex matches the stored form. An image starting with neither PNG nor JPEG bytes is
    // labelled as a bitmap.
    return QString::fromLatin1(out.toHex().toUpper());
}

// ---- reading ------------------------------------------------------------------------------

Attributes readAttributes(pugi::xml_node node)
{
    Attributes attributes;
    // Attribute values go through text() for the code-page fix, while names are taken as UTF-8.
    for (pugi::xml_attribute a : node.attributes())
        attributes.set(QString::fromUtf8(a.name()), text(a.value()));
    return attributes;
}

double number(const Attributes &a, const char *name, double fallback)
{
    const QString name16 = QString::fromLatin1(name);
    return a.contains(name16) ? toNumber(a.value(name16)) : fallback;
}

bool flag(const Attributes &a, const char *name, bool fallback)
{
    const QString name16 = QString::fromLatin1(name);
    return a.contains(name16) ? toBool(a.value(name16)) : fallback;
}

// Memo text may live under several attribute names, and the first one present in this order is
// used. writeObject calls this again on the same attributes, so edited text goes back under the
// name it was read from.
QString textAttributeName(const Attributes &a)
{
    for (const char *candidate : {"Text", "Memo.UTF8W", "Memo.UTF8", "Memo.Text"})
        if (a.contains(QString::fromLatin1(candidate)))
            return QString::fromLatin1(candidate);
    return QStringLiteral("Text");
}

// A fill stored as Fill.BackColor stays there; otherwise the fill is kept under Color.
QString fillAttributeName(const Attributes &a)
{
    return a.contains(QStringLiteral("Fill.BackColor")) ? QStringLiteral("Fill.BackColor") : QStringLiteral("Color");
}

ReportObject readObject(pugi::xml_node node)
{
    ReportObject o;
    o.type = QString::fromUtf8(node.name());
    o.kind = objectKind(o.type);
    // Clearing the type marks "use the default element name for this kind". A non-default name
    // such as TfrxSysMemoView stays set and is written back as it was.
    if (o.type == defaultObjectType(o.kind))
        o.type.clear();
    o.attributes = readAttributes(node);
    // An unrecognised object is kept whole as raw XML and written back untouched. Only its name is
    // exposed to the model.
    if (o.kind == ReportObject::Kind::Unknown) {
        o.rawXml = rawXml(node);
        o.name = o.attributes.value(QStringLiteral("Name"));
        return o;
    }
    // Child elements of a known object are not modelled. They are concatenated as raw XML and
    // appended again after the attributes on writing.
    for (pugi::xml_node child : node.children())
        if (child.type() == pugi::node_element)
            o.rawXml += rawXml(child);
    const Attributes &a = o.attributes;
    o.name = a.value(QStringLiteral("Name"));
    o.left = number(a, "Left", 0);
    o.top = number(a, "Top", 0);
    o.width = number(a, "Width", 0);
    o.height = number(a, "Height", 0);
    o.text = toText(a.value(textAttributeName(a)));
    // Font fields fall back to the defaults already in o.font, so writeObject can compare them
    // against a default-constructed ReportObject.
    o.font.name = a.value(QStringLiteral("Font.Name"), o.font.name);
    o.font.height = int(number(a, "Font.Height", o.font.height));
    o.font.style = int(number(a, "Font.Style", 0));
    o.font.charset = int(number(a, "Font.Charset", o.font.charset));
    if (a.contains(QStringLiteral("Font.Color")))
        o.font.color = toColor(a.value(QStringLiteral("Font.Color")));
    o.hAlign = hAlignNames.toValue(a.value(QStringLiteral("HAlign")), HAlign::Left);
    o.vAlign = vAlignNames.toValue(a.value(QStringLiteral("VAlign")), VAlign::Top);
    o.wordWrap = flag(a, "WordWrap", true);
    o.stretch = stretchNames.toValue(a.value(QStringLiteral("StretchMode")), Stretch::None);
    o.displayFormat.kind = formatKindNames.toValue(a.value(QStringLiteral("DisplayFormat.Kind")), DisplayFormat::Kind::Text);
    o.displayFormat.format = a.value(QStringLiteral("DisplayFormat.FormatStr"));
    o.displayFormat.decimalSeparator = a.value(QStringLiteral("DisplayFormat.DecimalSeparator"));
    o.frameSides = int(number(a, "Frame.Typ", 0));
    o.frameWidth = number(a, "Frame.Width", 1);
    if (a.contains(QStringLiteral("Frame.Color")))
        o.frameColor = toColor(a.value(QStringLiteral("Frame.Color")));
    if (a.contains(fillAttributeName(a)))
        o.fill = toColor(a.value(fillAttributeName(a)));
    o.diagonal = flag(a, "Diagonal", false);
    // An absent attribute yields no bytes, so o.picture is empty.
    o.picture = imageFromPropData(a.value(QStringLiteral("Picture.PropData")));
    o.keepAspectRatio = flag(a, "KeepAspectRatio", true);
    return o;
}

Band readBand(pugi::xml_node node)
{
    Band b;
    // The element name decides the band kind. An unknown band keeps its element name in type and
    // its whole XML in rawXml, and none of its objects are read.
    b.kind = bandNames.toValue(QString::fromUtf8(node.name()), Band::Kind::Unknown);
    if (b.kind == Band::Kind::Unknown)
        b.type = QString::fromUtf8(node.name());
    b.attributes = readAttributes(node);
    const Attributes &a = b.attributes;
    b.name = a.value(QStringLiteral("Name"));
    if (b.kind == Band::Kind::Unknown) {
        b.rawXml = rawXml(node);
        return b;
    }
    b.left = number(a, "Left", 0);
    b.top = number(a, "Top", 0);
    b.width = number(a, "Width", 0);
    b.height = number(a, "Height", 0);
    b.stretched = flag(a, "Stretched", false);
    b.keepTogether = flag(a, "KeepTogether", false);
    b.startNewPage = flag(a, "StartNewPage", false);
    b.dataSetName = a.value(QStringLiteral("DataSetName"));
    b.condition = a.value(QStringLiteral("Condition"));
    for (pugi::xml_node child : node.children())
        if (child.type() == pugi::node_element)
            b.objects << readObject(child);
    return b;
}

Page readPage(pugi::xml_node node)
{
    Page p;
    p.attributes = readAttributes(node);
    const Attributes &a = p.attributes;
    p.name = a.value(QStringLiteral("Name"), p.name);
    p.paperWidth = number(a, "PaperWidth", p.paperWidth);
    p.paperHeight = number(a, "PaperHeight", p.paperHeight);
    p.paperSize = int(number(a, "PaperSize", p.paperSize));
    // Landscape only when Orientation equals poLandscape, ignoring case. A missing or other value
    // means portrait.
    p.landscape = a.value(QStringLiteral("Orientation")).compare(QStringLiteral("poLandscape"), Qt::CaseInsensitive) == 0;
    p.leftMargin = number(a, "LeftMargin", p.leftMargin);
    p.rightMargin = number(a, "RightMargin", p.rightMargin);
    p.topMargin = number(a, "TopMargin", p.topMargin);
    p.bottomMargin = number(a, "BottomMargin", p.bottomMargin);
    for (pugi::xml_node child : node.children())
        if (child.type() == pugi::node_element)
            p.bands << readBand(child);
    return p;
}

// ---- writing ------------------------------------------------------------------------------

// A known field goes back under its attribute: the old text stays when it still means the value,
// and no attribute is added for a value at its default.
template <typename T>
void put(Attributes &a, const QString &name, const T &value, const T &fallback,
         const std::function<T(const QString &)> &parse, const std::function<QString(const T &)> &format)
{
    // An existing attribute is rewritten only when its parsed text no longer equals the value. For
    // example, Left="10.00" with value 10 parses to 10 and keeps "10.00".
    if (a.contains(name)) {
        if (!(parse(a.value(name)) == value))
            a.set(name, format(value));
    } else if (!(value == fallback)) {
        a.set(name, format(value));
    }
}

void putNumber(Attributes &a, const char *name, double value, double fallback)
{
    put<double>(a, QString::fromLatin1(name), value, fallback, toNumber, fromNumber);
}
void putInt(Attributes &a, const char *name, int value, int fallback)
{
    put<int>(a, QString::fromLatin1(name), value, fallback, [](const QString &t) { return int(toNumber(t)); },
             [](const int &v) { return QString::number(v); });
}
void putBool(Attributes &a, const char *name, bool value, bool fallback)
{
    put<bool>(a, QString::fromLatin1(name), value, fallback, toBool, fromBool);
}
void putText(Attributes &a, const QString &name, const QString &value)
{
    put<QString>(a, name, value, QString(), [](const QString &t) { return t; }, [](const QString &v) { return v; });
}
void putColor(Attributes &a, const QString &name, const QColor &value, const QColor &fallback)
{
    put<QColor>(a, name, value, fallback, toColor, fromColor);
}
template <typename E>
void putEnum(Attributes &a, const char *name, E value, E fallback, const EnumNames<E> &names)
{
    // Stored text that is not a known name parses as the fallback. If the value is also the
    // fallback, the unknown text is kept.
    put<E>(a, QString::fromLatin1(name), value, fallback, [&](const QString &t) { return names.toValue(t, fallback); },
           [&](const E &v) { return names.toText(v); });
}

void writeAttributes(pugi::xml_node node, const Attributes &attributes)
{
    for (const auto &item : attributes.items())
        node.append_attribute(item.first.toUtf8().constData()).set_value(item.second.toUtf8().constData());
}

// XML that does not parse is dropped without any error. A fragment may hold several top-level
// nodes, and all are copied in order.
void appendRaw(pugi::xml_node parent, const QString &xml)
{
    pugi::xml_document fragment;
    const QByteArray bytes = xml.toUtf8();
    if (!fragment.load_buffer(bytes.constData(), size_t(bytes.size()), pugi::parse_default, pugi::encoding_utf8))
        return;
    for (pugi::xml_node child : fragment.children())
        parent.append_copy(child);
}

// Name and box of a band or an object.
void putPlace(Attributes &a, const QString &name, double left, double top, double width, double height)
{
    putText(a, QStringLiteral("Name"), name);
    putNumber(a, "Left", left, 0);
    putNumber(a, "Top", top, 0);
    putNumber(a, "Width", width, 0);
    putNumber(a, "Height", height, 0);
}

void writeObject(pugi::xml_node parent, const ReportObject &o)
{
    // Unknown objects are written straight from their stored XML. Edits to their typed fields have
    // no effect.
    if (o.kind == ReportObject::Kind::Unknown)
        return appendRaw(parent, o.rawXml);
    // Works on a copy so the model's stored attributes stay as read.
    Attributes a = o.attributes;
    putPlace(a, o.name, o.left, o.top, o.width, o.height);
    // A default-constructed object supplies the defaults that readObject fell back to, so a value
    // read as absent is not added back.
    const ReportObject defaults;
    if (o.kind == ReportObject::Kind::Memo) {
        put<QString>(a, textAttributeName(a), o.text, QString(), toText, fromText);
        put<QString>(a, QStringLiteral("Font.Name"), o.font.name, defaults.font.name, [](const QString &t) { return t; },
                     [](const QString &v) { return v; });
        putInt(a, "Font.Height", o.font.height, defaults.font.height);
        putInt(a, "Font.Style", o.font.style, 0);
        putInt(a, "Font.Charset", o.font.charset, defaults.font.charset);
        putColor(a, QStringLiteral("Font.Color"), o.font.color, defaults.font.color);
        putEnum(a, "HAlign", o.hAlign, HAlign::Left, hAlignNames);
        putEnum(a, "VAlign", o.vAlign, VAlign::Top, vAlignNames);
        putBool(a, "WordWrap", o.wordWrap, true);
        putEnum(a, "StretchMode", o.stretch, Stretch::None, stretchNames);
        putEnum(a, "DisplayFormat.Kind", o.displayFormat.kind, DisplayFormat::Kind::Text, formatKindNames);
        putText(a, QStringLiteral("DisplayFormat.FormatStr"), o.displayFormat.format);
        putText(a, QStringLiteral("DisplayFormat.DecimalSeparator"), o.displayFormat.decimalSeparator);
    }
    if (o.kind == ReportObject::Kind::Line)
        putBool(a, "Diagonal", o.diagonal, false);
    if (o.kind == ReportObject::Kind::Picture) {
        // Compares the image extracted from the old PropData with o.picture. An unchanged image
        // keeps its original hex, including the class name, and propDataFromImage is used only for
        // a new image.
        put<QByteArray>(a, QStringLiteral("Picture.PropData"), o.picture, QByteArray(), imageFromPropData, propDataFromImage);
        putBool(a, "KeepAspectRatio", o.keepAspectRatio, true);
    }
    // Frame and fill are written for every known kind, while the memo, line and picture fields are
    // written only for their own kind.
    putInt(a, "Frame.Typ", o.frameSides, 0);
    putNumber(a, "Frame.Width", o.frameWidth, 1);
    putColor(a, QStringLiteral("Frame.Color"), o.frameColor, defaults.frameColor);
    putColor(a, fillAttributeName(a), o.fill, QColor());

    // Attributes are collected first and the element is created last, because writeAttributes
    // appends them in list order.
    const QString type = o.type.isEmpty() ? defaultObjectType(o.kind) : o.type;
    pugi::xml_node node = parent.append_child(type.toUtf8().constData());
    writeAttributes(node, a);
    // Child elements kept by readObject go after the attributes, so they are appended once the
    // element exists.
    appendRaw(node, o.rawXml);
}

void writeBand(pugi::xml_node parent, const Band &b)
{
    if (b.kind == Band::Kind::Unknown)
        return appendRaw(parent, b.rawXml);
    Attributes a = b.attributes;
    putPlace(a, b.name, b.left, b.top, b.width, b.height);
    putBool(a, "Stretched", b.stretched, false);
    putBool(a, "KeepTogether", b.keepTogether, false);
    putBool(a, "StartNewPage", b.startNewPage, false);
    putText(a, QStringLiteral("DataSetName"), b.dataSetName);
    putText(a, QStringLiteral("Condition"), b.condition);
    // Unknown bands returned earlier, so toText here always finds a name.
    pugi::xml_node node = parent.append_child(bandNames.toText(b.kind).toUtf8().constData());
    writeAttributes(node, a);
    for (const ReportObject &o : b.objects)
        writeObject(node, o);
}

void writePage(pugi::xml_node parent, const Page &p)
{
    const Page defaults;
    Attributes a = p.attributes;
    putText(a, QStringLiteral("Name"), p.name);
    putNumber(a, "PaperWidth", p.paperWidth, defaults.paperWidth);
    putNumber(a, "PaperHeight", p.paperHeight, defaults.paperHeight);
    putInt(a, "PaperSize", p.paperSize, defaults.paperSize);
    // Orientation is a bool in the model but stored as a name. An existing poPortrait stays as it
    // is while the page remains portrait.
    put<bool>(a, QStringLiteral("Orientation"), p.landscape, false,
              [](const QString &t) { return t.compare(QStringLiteral("poLandscape"), Qt::CaseInsensitive) == 0; },
              [](const bool &v) { return v ? QStringLiteral("poLandscape") : QStringLiteral("poPortrait"); });
    putNumber(a, "LeftMargin", p.leftMargin, defaults.leftMargin);
    putNumber(a, "RightMargin", p.rightMargin, defaults.rightMargin);
    putNumber(a, "TopMargin", p.topMargin, defaults.topMargin);
    putNumber(a, "BottomMargin", p.bottomMargin, defaults.bottomMargin);
    pugi::xml_node node = parent.append_child("TfrxReportPage");
    writeAttributes(node, a);
    for (const Band &b : p.bands)
        writeBand(node, b);
}

// Collects pugixml's output in memory so the caller gets bytes rather than a file.
struct ByteWriter : pugi::xml_writer {
    QByteArray out;
    void write(const void *data, size_t size) override { out.append(static_cast<const char *>(data), qsizetype(size)); }
};

} // namespace

bool readPrintForm(const QByteArray &xml, PrintForm &form, QString *error)
{
    pugi::xml_document doc;
    // The buffer is read as UTF-8 whatever the declaration says.
    const pugi::xml_parse_result parsed = doc.load_buffer(xml.constData(), size_t(xml.size()), pugi::parse_default,
                                                          pugi::encoding_utf8);
    // On failure the caller's form is left untouched, because result is assigned to it only at the
    // end. The message gives pugixml's description and the byte offset.
    if (!parsed) {
        if (error)
            *error = QStringLiteral("打印模板文件已损坏：%1（第%2字节）").arg(QString::fromUtf8(parsed.description())).arg(parsed.offset);
        return false;
    }
    const pugi::xml_node root = doc.document_element();
    if (QString::fromUtf8(root.name()) != QStringLiteral("TfrxReport")) {
        if (error)
            *error = QStringLiteral("打印模板文件不是报表格式：根元素为“%1”").arg(QString::fromUtf8(root.name()));
        return false;
    }
    PrintForm result;
    result.rootName = QString::fromUtf8(root.name());
    result.attributes = readAttributes(root);
    // Non-page children of the root are kept as raw XML. On writing they all go before the pages,
    // whatever their original position.
    for (pugi::xml_node child : root.children()) {
        if (child.type() != pugi::node_element)
            continue;
        if (QString::fromUtf8(child.name()) == QStringLiteral("TfrxReportPage"))
            result.pages << readPage(child);
        else
            result.extraXml << rawXml(child);
    }
    form = std::move(result);
    return true;
}

bool readPrintFormFile(const QString &path, PrintForm &form, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("无法打开打印模板文件“%1”：%2").arg(path, file.errorString());
        return false;
    }
    return readPrintForm(file.readAll(), form, error);
}

QByteArray writePrintForm(const PrintForm &form)
{
    pugi::xml_document doc;
    // The declaration is built by hand and format_no_declaration is passed when saving, so only
    // this one declaration appears.
    pugi::xml_node declaration = doc.append_child(pugi::node_declaration);
    declaration.append_attribute("version") = "1.0";
    declaration.append_attribute("encoding") = "utf-8";
    declaration.append_attribute("standalone") = "no";
    // rootName comes from reading, where it is checked to be TfrxReport.
    pugi::xml_node root = doc.append_child(form.rootName.toUtf8().constData());
    writeAttributes(root, form.attributes);
    for (const QString &xml : form.extraXml)
        appendRaw(root, xml);
    for (const Page &page : form.pages)
        writePage(root, page);
    ByteWriter writer;
    doc.save(writer, "  ", pugi::format_default | pugi::format_no_declaration, pugi::encoding_utf8);
    return writer.out;
}

bool writePrintFormFile(const QString &path, const PrintForm &form, QString *error)
{
    QFile file(path);
    // Truncate replaces any earlier content. A negative write result counts as failure, but a
    // short write does not.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(writePrintForm(form)) < 0) {
        if (error)
            *error = QStringLiteral("无法写入打印模板文件“%1”：%2").arg(path, file.errorString());
        return false;
    }
    return true;
}

} // namespace tavro::printform
