#pragma once

#include "tavro/office/numberformat.h"
#include "tavro/office/sheet.h"
#include "zippackage.h"

#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <pugixml.hpp>
#include <string>
#include <vector>

namespace tavro::office {

struct Relationship
{
    std::string id;
    std::string type;
    std::string target; // resolved part name
    bool external = false;
};

// The relationships of a part ("" for the package), from its .rels part; empty when it has none.
std::vector<Relationship> readRelationships(ZipPackage &package, const std::string &part, QString *error);

// A part that hangs off a sheet and names its cells (drawing anchors, notes), read when cells first move.
struct AttachedPart
{
    enum Kind { Drawing, Comments, Table, Chart };
    Kind kind;
    std::string path;
    pugi::xml_document doc;
    bool dirty = false;
};

// State shared by a workbook and its sheets: the package, the workbook part, styles and shared strings.
class WorkbookData
{
public:
    struct SheetEntry
    {
        std::string name; // UTF-8
        std::string path; // part name inside the package
        std::unique_ptr<Sheet> sheet;
    };

    ZipPackage package;
    std::string workbookPath;
    pugi::xml_document workbookDoc;
    bool workbookDirty = false;
    bool cellsMoved = false; // the calculation chain no longer matches the sheets
    std::vector<SheetEntry> sheets;
    std::vector<std::string> sharedStrings;
    bool date1904 = false;
    QString error;
    bool sheetLoadFailed = false;

    std::string stylesPath;
    pugi::xml_document stylesDoc;
    bool stylesDirty = false;
    std::vector<int> xfNumFmt;             // cellXfs index -> numFmtId
    std::map<int, QString> customFormats;  // numFmtId -> code
    std::map<std::string, int> derivedStyles; // "base|change" -> cellXfs index
    std::map<std::string, int> fillsByColor;  // "FFRRGGBB" -> fills index

    bool load(const QString &path, const UnpackLimits &limits, ZipPackage::Use use = ZipPackage::Use::Editing);
    bool loadSheet(size_t index);
    const NumberFormat &formatForStyle(int style) const;
    bool styleIsDate(int style) const { return formatForStyle(style).isDate(); }
    int dateStyle(int baseStyle, bool withTime);
    // A new cell format: a copy of `baseStyle` changed by `change`, made once per key; -1 without styles.
    int deriveStyle(int baseStyle, const std::string &key, const std::function<void(pugi::xml_node)> &change);
    int fillStyle(int baseStyle, quint32 rgb);
    int sheetIndexOf(const Sheet *sheet) const;
    // Defined names (print areas, print titles) follow cells moved on `sheetName`.
    void shiftDefinedNames(const std::string &sheetName, const struct RowShift &shift);
    // The series and captions of every chart follow cells moved on `sheetName`.
    void shiftChartReferences(const std::string &sheetName, const struct RowShift &shift);
    bool save(const QString &path);

private:
    // A chart names its cells with the sheet wherever it is drawn, so every chart of the package is
    // read on the first move.
    void loadCharts();
    bool loadSharedStrings(const std::string &path, const UnpackLimits &limits);
    bool loadStyles(const std::string &path);
    mutable std::map<int, NumberFormat> m_formatCache;
    bool m_chartsLoaded = false;
    std::vector<std::unique_ptr<AttachedPart>> m_charts;
};

} // namespace tavro::office
