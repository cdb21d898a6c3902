#pragma once

// The print-form document: a plain, editable value model of the banded XML forms kept in
// sys_FrReports ("<type><no>.fr3" files), and its reading and writing.
//
// Shape: PrintForm → pages → bands → objects, each a struct with public fields that an editor
// changes directly; lists are QList and keep the file's order.
//
// Units are the file's own, so a value read and written back keeps its text:
//   - page sizes and margins: millimetres (Page::paperWidth, leftMargin, ...);
//   - band and object positions and sizes: pixels at 96 per inch (3.7795 per millimetre);
//     an object's left/top are relative to its band, a band's top is its place in the design view;
//   - font height: pixels at 96 per inch, negative as stored (-13 is 9.75 point); use
//     Font::pointSize()/setPointSize();
//   - frame width: pixels.
// mmToPixels()/pixelsToMm() convert; a renderer scales pixels by its device's resolution / 96.
//
// Round trip: every element keeps all attributes it was read with (`attributes`, in order). On
// writing, a known field whose value still equals what its attribute says keeps the attribute's
// text; a changed field replaces it; a field at its default that had no attribute writes none.
// Unknown attributes are written back untouched. Unknown elements are kept verbatim: unknown
// objects as ReportObject::Kind::Unknown in their band, unknown bands as Band::Kind::Unknown in
// their page, other elements of the report (dataset lists, variables, styles, data pages) in
// PrintForm::extraXml, and child elements of known objects in ReportObject::childXml. Printing
// skips unknown objects and bands.

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace tavro::printform {

constexpr double PixelsPerMm = 96.0 / 25.4;

constexpr double mmToPixels(double mm) { return mm * PixelsPerMm; }
constexpr double pixelsToMm(double pixels) { return pixels / PixelsPerMm; }

// The attributes of an element as read, in file order.
class Attributes {
public:
    bool contains(const QString &name) const;
    QString value(const QString &name, const QString &fallback = {}) const;
    // Replaces the value in place, or appends the attribute.
    void set(const QString &name, const QString &value);
    void remove(const QString &name);
    const QList<QPair<QString, QString>> &items() const { return m_items; }

    bool operator==(const Attributes &) const = default;

private:
    QList<QPair<QString, QString>> m_items;
};

enum class HAlign { Left, Right, Center, Block };
enum class VAlign { Top, Bottom, Center };

// How a text object grows with its text: not at all, to the height its text needs, or (in a
// stretching band) to the tallest object of the band.
enum class Stretch { None, ActualHeight, MaxHeight };

enum FrameSide { FrameLeft = 1, FrameRight = 2, FrameTop = 4, FrameBottom = 8, FrameAll = 15 };

enum FontStyle { FontBold = 1, FontItalic = 2, FontUnderline = 4, FontStrikeOut = 8 };

struct Font {
    QString name = QStringLiteral("Arial");
    int height = -13;       // pixels at 96 per inch, negative: the character height
    int style = 0;          // FontStyle bits
    QColor color = Qt::black;
    int charset = 1;

    double pointSize() const { return -height * 72.0 / 96.0; }
    void setPointSize(double points);

    bool operator==(const Font &) const = default;
};

// Number and date formats of a text object. Numeric formats are the printf-like "%2.2n" (digits
// grouped), "%2.2f", "%g", "%d"; date formats are "yyyy-mm-dd hh:nn:ss"-style patterns.
struct DisplayFormat {
    enum class Kind { Text, Numeric, DateTime, Boolean };
    Kind kind = Kind::Text;
    QString format;
    QString decimalSeparator;   // empty: "."

    bool operator==(const DisplayFormat &) const = default;
};

struct ReportObject {
    enum class Kind { Memo, Line, Rectangle, Picture, Unknown };

    Kind kind = Kind::Memo;
    // The element name where the kind does not say it: a system text ("TfrxSysMemoView") or an
    // unknown object; empty for the kind's usual element.
    QString type;
    QString name;
    double left = 0;
    double top = 0;
    double width = 0;
    double height = 0;

    // Text objects. `text` holds literal text and [expressions]; lines are separated by "\n".
    QString text;
    Font font;
    HAlign hAlign = HAlign::Left;
    VAlign vAlign = VAlign::Top;
    bool wordWrap = true;
    Stretch stretch = Stretch::None;
    DisplayFormat displayFormat;

    // Text objects and rectangles draw the frame; a line draws itself with its width and colour.
    int frameSides = 0;     // FrameSide bits
    double frameWidth = 1;
    QColor frameColor = Qt::black;
    QColor fill;            // invalid: no fill

    bool diagonal = false;  // lines: from top-left to bottom-right instead of along one side

    // Pictures: the image file's bytes (PNG, JPEG or BMP), scaled to the object's box.
    QByteArray picture;
    bool keepAspectRatio = true;

    Attributes attributes;
    // Kind::Unknown: the whole element; else its child elements, as read.
    QString rawXml;

    bool isText() const { return kind == Kind::Memo; }
    bool operator==(const ReportObject &) const = default;
};

struct Band {
    enum class Kind {
        ReportTitle,
        PageHeader,
        Header,         // before the rows of a data band
        MasterData,
        DetailData,
        GroupHeader,
        GroupFooter,
        Footer,         // after the rows of a data band
        PageFooter,
        ReportSummary,
        Unknown
    };

    Kind kind = Kind::MasterData;
    QString type;                // Kind::Unknown: the element name
    QString name;
    double left = 0;
    double top = 0;
    double width = 0;
    double height = 0;
    bool stretched = false;      // grows with its stretching text objects
    bool keepTogether = false;   // data bands: a row and the rows that belong to it start on one page
    bool startNewPage = false;
    QString dataSetName;         // data bands: "frxdbm" or "frxdbd"
    QString condition;           // group headers: the expression whose change starts a group
    QList<ReportObject> objects;

    Attributes attributes;
    QString rawXml;              // Kind::Unknown: the whole element

    bool isData() const { return kind == Kind::MasterData || kind == Kind::DetailData; }
    bool operator==(const Band &) const = default;
};

struct Page {
    QString name = QStringLiteral("Page1");
    double paperWidth = 210;     // millimetres, as for portrait
    double paperHeight = 297;
    int paperSize = 9;           // the paper number of the file (9: A4), kept for the round trip
    bool landscape = false;      // then the sheet is paperHeight wide; sizes stay as written
    double leftMargin = 10;
    double rightMargin = 10;
    double topMargin = 10;
    double bottomMargin = 10;
    QList<Band> bands;

    Attributes attributes;

    // The sheet as it lies, in millimetres.
    double sheetWidth() const { return landscape ? paperHeight : paperWidth; }
    double sheetHeight() const { return landscape ? paperWidth : paperHeight; }
    // The area inside the margins, in pixels (the bands' width).
    double printableWidthPixels() const { return mmToPixels(sheetWidth() - leftMargin - rightMargin); }
    double printableHeightPixels() const { return mmToPixels(sheetHeight() - topMargin - bottomMargin); }

    bool operator==(const Page &) const = default;
};

struct PrintForm {
    QString rootName = QStringLiteral("TfrxReport");
    QList<Page> pages;
    QStringList extraXml;        // other elements of the report, verbatim, written before the pages
    Attributes attributes;

    // One A4 page without bands: what a new print form starts from.
    static PrintForm blank();

    bool operator==(const PrintForm &) const = default;
};

// Reads a print form. On damaged XML or a file that is no print form, returns false and sets
// *error to a text for the user (Chinese, with the parser's position).
bool readPrintForm(const QByteArray &xml, PrintForm &form, QString *error);
bool readPrintFormFile(const QString &path, PrintForm &form, QString *error);

// UTF-8 XML with a declaration.
QByteArray writePrintForm(const PrintForm &form);
bool writePrintFormFile(const QString &path, const PrintForm &form, QString *error);

} // namespace tavro::printform
