/*
 * Opens an .xlsx package, reads the workbook part, shared strings and styles up front, and lists
 * the worksheets, parsing each sheet only when it is first needed. Loading follows the package
 * relationships to the workbook part, then the workbook's own relationships to shared strings,
 * styles and worksheets. Style helpers append cell formats to the styles tree and cache them by
 * base style and a key. Saving gathers the changed sheets, attached parts, charts, workbook and
 * styles as replacements. When cells changed, it also forces a full recalculation on open and
 * drops the calculation chain. Workbook is the public facade; it owns one WorkbookData and
 * replaces it on each open.
 */
#include "tavro/office/workbook.h"

#include "sheetdata.h"
#include "tavro/office/libreoffice.h"
#include "workbookdata.h"
#include "xmlscanner.h"
#include "xmlutil.h"
#include "xstring.h"

#include <algorithm>
#include <cstdio>

namespace tavro::office {

namespace {

const char kRelOfficeDocument[] = "/officeDocument";
const char kRelWorksheet[] = "/worksheet";
const char kRelSharedStrings[] = "/sharedStrings";
const char kRelStyles[] = "/styles";
const char kRelCalcChain[] = "/calcChain";

// Returns the node's namespace prefix including the colon: "x:sheets" gives "x:", and "sheets"
// gives an empty string. New elements are created with their parent's prefix this way.
std::string prefixOf(const pugi::xml_node &node)
{
    const std::string qualified = node.name();
    const size_t colon = qualified.find(':');
    return colon == std::string::npos ? std::string() : qualified.substr(0, colon + 1);
}

bool endsWith(std::string_view text, std::string_view tail)
{
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

// A sheet name the spreadsheet accepts: 1..31 characters, none of []:*?/\, not starting or ending with '.
bool validSheetName(const QString &name)
{
    // size() counts UTF-16 units, so a character outside the BMP counts twice toward the 31 limit.
    if (name.isEmpty() || name.size() > 31 || name.startsWith(QLatin1Char('\'')) || name.endsWith(QLatin1Char('\'')))
        return false;
    for (QChar c : name) {
        if (QStringLiteral("[]:*?/\\").contains(c))
            return false;
    }
    return true;
}

// Shifts the formula an element holds as its text (references to other sheets stay); true when it changed.
bool shiftFormulaText(pugi::xml_node node, const std::string &sheetName, const RowShift &shift)
{
    bool changed = false;
    const std::string moved = shiftFormula(node.child_value(), shift, sheetName, false, &changed);
    if (changed)
        node.text().set(moved.c_str());
    return changed;
}

} // namespace

// Reads the .rels part belonging to `part`; load passes an empty part for the package's own
// relationships. Internal targets are resolved relative to `part`, and external ones are kept
// verbatim. A missing rels part gives an empty list and no error. A failed read reports through
// *error and returns empty. Unparsable XML returns empty without setting *error.
std::vector<Relationship> readRelationships(ZipPackage &package, const std::string &part, QString *error)
{
    std::vector<Relationship> out;
    const std::string relsPath = xml::relsPathFor(part);
    if (!package.contains(relsPath))
        return out;
    std::string text;
    if (!package.read(relsPath, text, error))
        return out;
    pugi::xml_document doc;
    if (!xml::parse(doc, text))
        return out;
    for (pugi::xml_node r = doc.document_element().first_child(); r; r = r.next_sibling()) {
        if (!xml::isNamed(r, "Relationship"))
            continue;
        Relationship rel;
        rel.id = r.attribute("Id").value();
        rel.type = r.attribute("Type").value();
        // Only the exact value "External" marks a target as external; any other or missing
        // TargetMode is resolved as a package path.
        rel.external = std::string_view(r.attribute("TargetMode").value()) == "External";
        rel.target = rel.external ? std::string(r.attribute("Target").value())
                                  : xml::resolveTarget(part, r.attribute("Target").value());
        out.push_back(std::move(rel));
    }
    return out;
}

// ---- WorkbookData -------------------------------------------------------------------------------------

bool WorkbookData::load(const QString &path, const UnpackLimits &limits, ZipPackage::Use use)
{
    // Detected before opening, so a legacy binary file gets a specific message instead of a zip
    // failure.
    if (spreadsheetKind(path) == SpreadsheetKind::LegacyXls) {
        error = QStringLiteral("这是旧版 Excel 文件（.xls），须先转换为 .xlsx 才能编辑：%1").arg(path);
        return false;
    }
    if (!package.open(path, limits, &error, use))
        return false;
    QString relError;
    // If several officeDocument relationships exist, the last one's target wins.
    for (const Relationship &rel : readRelationships(package, "", &relError)) {
        if (endsWith(rel.type, kRelOfficeDocument))
            workbookPath = rel.target;
    }
    // A separate error string is used because readRelationships reports only read failures; a
    // missing or unparsable root rels still ends in the "missing workbook part" error below.
    if (!relError.isEmpty()) {
        error = relError;
        return false;
    }
    if (workbookPath.empty() || !package.contains(workbookPath)) {
        error = QStringLiteral("不是有效的 .xlsx 工作簿：缺少工作簿部件");
        return false;
    }
    std::string text;
    if (!package.read(workbookPath, text, &error))
        return false;
    if (!xml::parse(workbookDoc, text)) {
        error = QStringLiteral("工作簿部件无法解析");
        return false;
    }
    const pugi::xml_node root = workbookDoc.document_element();
    const pugi::xml_node pr = xml::child(root, "workbookPr");
    // Both "1" and "true" are accepted; a missing workbookPr or attribute reads as empty and
    // leaves date1904 false.
    const std::string_view d1904 = pr.attribute("date1904").value();
    date1904 = d1904 == "1" || d1904 == "true";

    // error has stayed empty on every path that reaches here, so any text in it now comes from
    // this read.
    const std::vector<Relationship> rels = readRelationships(package, workbookPath, &error);
    if (!error.isEmpty())
        return false;
    for (const Relationship &rel : rels) {
        // A shared-strings or styles relationship whose target is absent from the package is
        // skipped rather than treated as an error.
        if (endsWith(rel.type, kRelSharedStrings) && package.contains(rel.target) && !loadSharedStrings(rel.target, limits))
            return false;
        if (endsWith(rel.type, kRelStyles) && package.contains(rel.target) && !loadStyles(rel.target))
            return false;
    }
    for (pugi::xml_node s = xml::child(root, "sheets").first_child(); s; s = s.next_sibling()) {
        if (!xml::isNamed(s, "sheet"))
            continue;
        // The sheet's relationship id links it to its part. Sheets without a matching relationship
        // are left out, so sheet indexes here can differ from positions in <sheets>.
        const std::string rid = xml::attribute(s, "id").value();
        const auto rel = std::find_if(rels.begin(), rels.end(), [&](const Relationship &r) { return r.id == rid; });
        // Only worksheets are listed, as the spreadsheet's Worksheets collection does (no chart sheets).
        if (rel == rels.end() || !endsWith(rel->type, kRelWorksheet) || !package.contains(rel->target))
            continue;
        SheetEntry entry;
        entry.name = s.attribute("name").value();
        entry.path = rel->target;
        sheets.push_back(std::move(entry));
    }
    return true;
}

// Fills sharedStrings in document order, so the position of each <si> is its shared-string index;
// empty items count too. An item's text is the concatenation of its direct <t> elements and those
// of its runs, decoded by decodeXstring. held charges each string's length plus
// sizeof(std::string): where that size is 32, a 10-byte string adds 42. Past maxSharedStringBytes
// the scan stops and the whole table is discarded.
bool WorkbookData::loadSharedStrings(const std::string &path, const UnpackLimits &limits)
{
    std::string text;
    if (!package.read(path, text, &error))
        return false;
    // Scanned rather than parsed into a tree: the tree of a table of many short strings takes many times
    // the memory of its text.
    XmlScanner scan(text);
    XmlScanner::Tag tag;
    std::vector<std::string_view> open; // elements open inside the current <si>
    // True between an opening <si> and its matching close; tags outside items are ignored.
    bool inItem = false;
    std::string value;
    qint64 held = 0;
    auto add = [&] {
        decodeXstring(value);
        held += qint64(value.size() + sizeof(std::string));
        if (held > limits.maxSharedStringBytes)
            return false;
        sharedStrings.push_back(std::move(value));
        value.clear();
        return true;
    };
    while (scan.next(tag)) {
        const std::string_view local = tag.local();
        if (!inItem) {
            if (local == "si" && !tag.closing) {
                // A self-closing <si/> adds an empty string immediately, so later indexes stay
                // aligned.
                inItem = !tag.selfClosing;
                if (tag.selfClosing && !add())
                    break;
            }
            continue;
        }
        // Nesting is tracked by depth, not by name. A closing tag with nothing open ends the <si>
        // itself; any other closing tag pops the innermost open element.
        if (tag.closing) {
            if (open.empty()) {
                inItem = false;
                if (!add())
                    break;
            } else {
                open.pop_back();
            }
            continue;
        }
        // A self-closing element opens nothing, so it is not pushed and needs no pop.
        if (tag.selfClosing)
            continue;
        // The text is in <t> of the item or of its runs; <t> in phonetic runs (<rPh>) are reading aids.
        if (local == "t" && (open.empty() || (open.size() == 1 && open.front() == "r")))
            scan.readText(value);
        // Pushed after the <t> check, so a <t> directly in <si> sees an empty stack and one inside
        // <r> sees just "r".
        open.push_back(local);
    }
    // Tested before scan.failed(), because the limit break can leave the scan unfinished. The
    // message shows the limit in MiB: 67108864 >> 20 gives 64.
    if (held > limits.maxSharedStringBytes) {
        sharedStrings.clear();
        // Releases the capacity as well, so a rejected table frees its memory.
        sharedStrings.shrink_to_fit();
        error = QStringLiteral("工作簿文件异常：共享字符串超过上限（%1 MiB），已拒绝读取").arg(limits.maxSharedStringBytes >> 20);
        return false;
    }
    if (scan.failed()) {
        error = QStringLiteral("共享字符串部件无法解析");
        return false;
    }
    return true;
}

// Keeps the whole styles tree in stylesDoc for later derived styles. customFormats maps numFmtId
// to its code, and xfNumFmt holds each cellXfs xf's numFmtId in order, so a cell's style index
// picks its entry. A missing numFmtId reads as 0.
bool WorkbookData::loadStyles(const std::string &path)
{
    std::string text;
    if (!package.read(path, text, &error))
        return false;
    if (!xml::parse(stylesDoc, text)) {
        error = QStringLiteral("样式部件无法解析");
        return false;
    }
    // Set only after a successful parse; save writes the styles back only when this path is set.
    stylesPath = path;
    const pugi::xml_node root = stylesDoc.document_element();
    for (pugi::xml_node f = xml::child(root, "numFmts").first_child(); f; f = f.next_sibling()) {
        if (xml::isNamed(f, "numFmt"))
            customFormats[f.attribute("numFmtId").as_int()] = QString::fromUtf8(f.attribute("formatCode").value());
    }
    for (pugi::xml_node xf = xml::child(root, "cellXfs").first_child(); xf; xf = xf.next_sibling()) {
        if (xml::isNamed(xf, "xf"))
            xfNumFmt.push_back(xf.attribute("numFmtId").as_int());
    }
    return true;
}

// Maps a cell style index to its number format. A negative or out-of-range style falls back to id
// 0, and a custom code overrides a built-in one with the same id. Each id's NumberFormat is built
// once and kept in m_formatCache, so repeated lookups reuse the same object.
const NumberFormat &WorkbookData::formatForStyle(int style) const
{
    const int id = style >= 0 && static_cast<size_t>(style) < xfNumFmt.size() ? xfNumFmt[static_cast<size_t>(style)] : 0;
    auto it = m_formatCache.find(id);
    if (it != m_formatCache.end())
        return it->second;
    const auto custom = customFormats.find(id);
    QString code = custom != customFormats.end() ? custom->second : NumberFormat::builtinCode(id);
    return m_formatCache.emplace(id, NumberFormat(code)).first->second;
}

// Returns the index of a new cellXfs entry copied from baseStyle and altered by `change`, created
// once per (baseStyle, key). For example, base 3 with key "date" is cached under "3|date", and a
// second call returns the same index without touching the tree. The key must therefore capture
// everything `change` does. Returns -1 when there is no cellXfs, which includes having no styles
// part.
int WorkbookData::deriveStyle(int baseStyle, const std::string &key, const std::function<void(pugi::xml_node)> &change)
{
    const std::string cacheKey = std::to_string(baseStyle) + "|" + key;
    if (const auto it = derivedStyles.find(cacheKey); it != derivedStyles.end())
        return it->second;
    pugi::xml_node xfs = xml::child(stylesDoc.document_element(), "cellXfs");
    if (!xfs)
        return -1; // no styles part to extend
    pugi::xml_node base;
    int i = 0;
    for (pugi::xml_node xf = xfs.first_child(); xf; xf = xf.next_sibling()) {
        // i counts only xf elements, matching xfNumFmt's indexing. A baseStyle beyond the list
        // leaves base null.
        if (xml::isNamed(xf, "xf") && i++ == baseStyle) {
            base = xf;
            break;
        }
    }
    // Without a base, an empty xf with the parent's prefix is appended and `change` fills it in.
    pugi::xml_node copy = base ? xfs.append_copy(base) : xfs.append_child(prefixOf(xfs).append("xf").c_str());
    change(copy);
    // The new index equals the number of xf entries recorded so far, which is the position the
    // appended copy takes.
    const int index = static_cast<int>(xfNumFmt.size());
    xfNumFmt.push_back(copy.attribute("numFmtId").as_int());
    // The count attribute is updated only if the file already has one.
    if (pugi::xml_attribute count = xfs.attribute("count"))
        count.set_value(index + 1);
    stylesDirty = true;
    derivedStyles[cacheKey] = index;
    return index;
}

namespace {

// Creates the attribute if missing, then sets it, so existing values are overwritten rather than
// duplicated.
void setAttribute(pugi::xml_node node, const char *name, const char *value)
{
    if (!node.attribute(name))
        node.append_attribute(name);
    node.attribute(name).set_value(value);
}

} // namespace

int WorkbookData::dateStyle(int baseStyle, bool withTime)
{
    // Uses numFmtId 22 when withTime is set and 14 otherwise, and marks the number format as
    // applied.
    const int style = deriveStyle(baseStyle, withTime ? "datetime" : "date", [&](pugi::xml_node xf) {
        setAttribute(xf, "numFmtId", withTime ? "22" : "14");
        setAttribute(xf, "applyNumberFormat", "1");
    });
    return style < 0 ? baseStyle : style; // without styles the number stays a plain serial
}

// Only the low 24 bits of rgb are used, with alpha FF: 0x12FF8000 masks to FF8000 and becomes
// "FFFF8000". Unlike dateStyle, this returns -1 when the styles lack fills or cellXfs.
int WorkbookData::fillStyle(int baseStyle, quint32 rgb)
{
    char color[16];
    std::snprintf(color, sizeof color, "FF%06X", rgb & 0xFFFFFFu);
    pugi::xml_node fills = xml::child(stylesDoc.document_element(), "fills");
    if (!fills)
        return -1;
    // One fill per colour, however many formats use it.
    auto fillId = [&]() {
        if (const auto it = fillsByColor.find(color); it != fillsByColor.end())
            return it->second;
        const std::string p = prefixOf(fills);
        pugi::xml_node fill = fills.append_child((p + "fill").c_str());
        pugi::xml_node pattern = fill.append_child((p + "patternFill").c_str());
        pattern.append_attribute("patternType").set_value("solid");
        pattern.append_child((p + "fgColor").c_str()).append_attribute("rgb").set_value(color);
        pattern.append_child((p + "bgColor").c_str()).append_attribute("indexed").set_value(64);
        int count = 0;
        for (pugi::xml_node f = fills.first_child(); f; f = f.next_sibling())
            count += xml::isNamed(f, "fill");
        if (pugi::xml_attribute c = fills.attribute("count"))
            c.set_value(count);
        return fillsByColor[color] = count - 1;
    };
    return deriveStyle(baseStyle, std::string("fill") + color, [&](pugi::xml_node xf) {
        setAttribute(xf, "fillId", std::to_string(fillId()).c_str());
        setAttribute(xf, "applyFill", "1");
    });
}

// Returns -1 for a pointer that is not one of the loaded sheets.
int WorkbookData::sheetIndexOf(const Sheet *sheet) const
{
    for (size_t i = 0; i < sheets.size(); ++i) {
        if (sheets[i].sheet.get() == sheet)
            return static_cast<int>(i);
    }
    return -1;
}

// The Sheet object is created before reading and kept even on failure, so a failed sheet stays as
// an empty sheet and later calls return true without retrying. sheetLoadFailed then makes save
// refuse. index must be within sheets.
bool WorkbookData::loadSheet(size_t index)
{
    SheetEntry &entry = sheets[index];
    if (entry.sheet)
        return true;
    entry.sheet.reset(new Sheet());
    entry.sheet->d->book = this;
    entry.sheet->d->index = index;
    std::string text;
    QString err;
    if (!package.read(entry.path, text, &err) || !entry.sheet->d->parse(text, &err)) {
        error = err;
        sheetLoadFailed = true;
        entry.sheet->d->rows.clear();
        entry.sheet->d->formulas.clear();
        return false;
    }
    return true;
}

// The workbook is marked dirty only when some defined name actually changed.
void WorkbookData::shiftDefinedNames(const std::string &sheetName, const RowShift &shift)
{
    pugi::xml_node names = xml::child(workbookDoc.document_element(), "definedNames");
    for (pugi::xml_node n = names.first_child(); n; n = n.next_sibling()) {
        if (xml::isNamed(n, "definedName") && shiftFormulaText(n, sheetName, shift))
            workbookDirty = true;
    }
}

// Finds chart parts through the content-type overrides (both chart and chartex types), not through
// relationships. m_chartsLoaded is set first, so a failed read of the content types is not retried
// and leaves no charts. The leading '/' is stripped to match package paths. Charts that fail to
// read or parse are left out.
void WorkbookData::loadCharts()
{
    m_chartsLoaded = true;
    QString err;
    std::string types;
    pugi::xml_document ct;
    if (!package.read("[Content_Types].xml", types, &err) || !xml::parse(ct, types))
        return;
    for (pugi::xml_node o = ct.document_element().first_child(); o; o = o.next_sibling()) {
        const std::string_view type = o.attribute("ContentType").value();
        const std::string_view partName = o.attribute("PartName").value();
        if (!xml::isNamed(o, "Override") || partName.empty() || partName[0] != '/'
            || (!endsWith(type, "drawingml.chart+xml") && !endsWith(type, "drawingml.chartex+xml")))
            continue;
        auto chart = std::make_unique<AttachedPart>();
        chart->kind = AttachedPart::Chart;
        chart->path = std::string(partName.substr(1));
        std::string text;
        if (package.contains(chart->path) && package.read(chart->path, text, &err) && xml::parse(chart->doc, text))
            m_charts.push_back(std::move(chart));
    }
}

// Loads the charts on the first shift, then walks every element of each chart with an explicit
// stack, shifting the text of each "f".
void WorkbookData::shiftChartReferences(const std::string &sheetName, const RowShift &shift)
{
    if (!m_chartsLoaded)
        loadCharts();
    for (auto &chart : m_charts) {
        // Every reference of a chart (values, categories, series names) is an "f" element holding a formula.
        std::vector<pugi::xml_node> pending{chart->doc.document_element()};
        while (!pending.empty()) {
            const pugi::xml_node node = pending.back();
            pending.pop_back();
            for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling()) {
                if (c.type() == pugi::node_element)
                    pending.push_back(c);
            }
            if (xml::isNamed(node, "f") && shiftFormulaText(node, sheetName, shift))
                chart->dirty = true;
        }
    }
}

// Refuses to save while any sheet failed to load, so that a sheet left empty never overwrites real
// content. Otherwise it collects the serialized text of changed parts into `replaced` and the
// parts to drop into `removed`.
bool WorkbookData::save(const QString &path)
{
    if (sheetLoadFailed) {
        error = QStringLiteral("工作簿有工作表未能读取，为免丢失内容，不予保存：") + error;
        return false;
    }
    std::map<std::string, std::string> replaced;
    std::set<std::string> removed;
    // Starts from cellsMoved, so moved cells force a recalculation even when no sheet is marked
    // dirty.
    bool anyCellChange = cellsMoved;
    for (const SheetEntry &entry : sheets) {
        if (entry.sheet && entry.sheet->d->dirty) {
            replaced[entry.path] = entry.sheet->d->serialize();
            anyCellChange = true;
        }
        if (entry.sheet) {
            for (const auto &part : entry.sheet->d->attached) {
                if (part->dirty)
                    replaced[part->path] = xml::serialize(part->doc);
            }
        }
    }
    if (anyCellChange) {
        // Cached results may be stale and the calculation chain names cells that moved: let the
        // spreadsheet rebuild both when it opens the file.
        pugi::xml_node root = workbookDoc.document_element();
        pugi::xml_node calc = xml::child(root, "calcPr");
        if (!calc) {
            const std::string name = prefixOf(root) + "calcPr";
            // calcPr follows definedNames in the schema order; insert after the last of the elements before it.
            pugi::xml_node after;
            for (pugi::xml_node c = root.first_child(); c; c = c.next_sibling()) {
                const std::string_view local = xml::localName(c.name());
                if (local == "fileVersion" || local == "fileSharing" || local == "workbookPr" || local == "workbookProtection"
                    || local == "bookViews" || local == "sheets" || local == "functionGroups" || local == "externalReferences"
                    || local == "definedNames")
                    after = c;
            }
            // If none of those elements exist, calcPr becomes the first child.
            calc = after ? root.insert_child_after(name.c_str(), after) : root.prepend_child(name.c_str());
        }
        // Overwrites any existing value with "1".
        if (!calc.attribute("fullCalcOnLoad"))
            calc.append_attribute("fullCalcOnLoad");
        calc.attribute("fullCalcOnLoad").set_value("1");
        workbookDirty = true;

        const std::string relsPath = xml::relsPathFor(workbookPath);
        QString err;
        // Each calcChain target is removed from the package, its relationship is deleted from the
        // workbook rels, and its content-type override is deleted too.
        for (const Relationship &rel : readRelationships(package, workbookPath, &err)) {
            if (!endsWith(rel.type, kRelCalcChain))
                continue;
            removed.insert(rel.target);
            std::string text;
            pugi::xml_document rels;
            if (package.read(relsPath, text, &error) && xml::parse(rels, text)) {
                for (pugi::xml_node r = rels.document_element().first_child(); r; r = r.next_sibling()) {
                    if (rel.id == r.attribute("Id").value()) {
                        rels.document_element().remove_child(r);
                        break;
                    }
                }
                replaced[relsPath] = xml::serialize(rels);
            }
            std::string types;
            pugi::xml_document ct;
            if (package.read("[Content_Types].xml", types, &error) && xml::parse(ct, types)) {
                // Override part names carry a leading '/', unlike package paths.
                const std::string partName = "/" + rel.target;
                for (pugi::xml_node o = ct.document_element().first_child(); o; o = o.next_sibling()) {
                    if (partName == o.attribute("PartName").value()) {
                        ct.document_element().remove_child(o);
                        break;
                    }
                }
                replaced["[Content_Types].xml"] = xml::serialize(ct);
            }
        }
    }
    // m_charts is filled only after a shift has loaded the charts, so otherwise nothing is added
    // here.
    for (const auto &chart : m_charts) {
        if (chart->dirty)
            replaced[chart->path] = xml::serialize(chart->doc);
    }
    if (workbookDirty)
        replaced[workbookPath] = xml::serialize(workbookDoc);
    if (stylesDirty && !stylesPath.empty())
        replaced[stylesPath] = xml::serialize(stylesDoc);
    // Only replaced and removed parts are passed to ZipPackage.
    return package.save(path, replaced, removed, &error);
}

// ---- Workbook -----------------------------------------------------------------------------------------

Workbook::Workbook()
    : d(std::make_unique<WorkbookData>())
{
}

Workbook::~Workbook() = default;

// d is replaced first, so a failed open leaves a fresh WorkbookData holding just the error. A
// workbook whose list of worksheets is empty also counts as a failure.
bool Workbook::open(const QString &path, const UnpackLimits &limits)
{
    d = std::make_unique<WorkbookData>();
    if (!d->load(path, limits))
        return false;
    if (d->sheets.empty()) {
        d->error = QStringLiteral("工作簿中没有工作表");
        return false;
    }
    return true;
}

QString Workbook::errorString() const
{
    return d->error;
}

int Workbook::sheetCount() const
{
    return static_cast<int>(d->sheets.size());
}

// Out-of-range indexes give an empty string.
QString Workbook::sheetName(int index) const
{
    if (index < 0 || index >= sheetCount())
        return {};
    return QString::fromStdString(d->sheets[static_cast<size_t>(index)].name);
}

// Rejects a bad index, an invalid name, or a name already used by another sheet, compared
// case-insensitively. A failure loading any sheet aborts before anything is renamed. The rename
// then reaches the <sheets> entry, the defined names, the cached entry and the formulas of every
// sheet.
bool Workbook::renameSheet(int index, const QString &name)
{
    if (index < 0 || index >= sheetCount()) {
        d->error = QStringLiteral("工作表序号无效");
        return false;
    }
    if (!validSheetName(name)) {
        d->error = QStringLiteral("工作表名称无效：%1").arg(name);
        return false;
    }
    for (int i = 0; i < sheetCount(); ++i) {
        if (i != index && sheetName(i).compare(name, Qt::CaseInsensitive) == 0) {
            d->error = QStringLiteral("工作表名称重复：%1").arg(name);
            return false;
        }
    }
    const std::string oldName = d->sheets[static_cast<size_t>(index)].name;
    const std::string newName = name.toStdString();
    // Only an exact match is a no-op; a change of case alone passes the duplicate check, because
    // it skips the sheet itself.
    if (oldName == newName)
        return true;
    // Formulas anywhere may name the sheet; read every sheet so that they follow the new name.
    for (size_t i = 0; i < d->sheets.size(); ++i) {
        if (!d->loadSheet(i))
            return false;
    }
    pugi::xml_node root = d->workbookDoc.document_element();
    for (pugi::xml_node s = xml::child(root, "sheets").first_child(); s; s = s.next_sibling()) {
        if (xml::isNamed(s, "sheet") && oldName == s.attribute("name").value()) {
            s.attribute("name").set_value(newName.c_str());
            break;
        }
    }
    for (pugi::xml_node n = xml::child(root, "definedNames").first_child(); n; n = n.next_sibling()) {
        if (!xml::isNamed(n, "definedName"))
            continue;
        bool changed = false;
        const std::string text = renameSheetInFormula(n.child_value(), oldName, newName, &changed);
        if (changed)
            n.text().set(text.c_str());
    }
    d->sheets[static_cast<size_t>(index)].name = newName;
    // Every sheet was loaded above, so entry.sheet is set for each.
    for (auto &entry : d->sheets)
        entry.sheet->d->renameInFormulas(oldName, newName);
    d->workbookDirty = true;
    return true;
}

Sheet &Workbook::sheet(int index)
{
    if (d->sheets.empty()) {
        // Not opened: hand out an empty sheet rather than crash; save() refuses anyway.
        d->sheets.push_back(WorkbookData::SheetEntry{"Sheet1", "", std::unique_ptr<Sheet>(new Sheet())});
        d->sheets.back().sheet->d->book = d.get();
        d->sheetLoadFailed = true;
        return *d->sheets.back().sheet;
    }
    // Out-of-range indexes are clamped: -1 gives sheet 0, and 99 with three sheets gives sheet 2.
    index = std::clamp(index, 0, std::max(0, sheetCount() - 1));
    const size_t i = static_cast<size_t>(index);
    // Load failures here are not returned; they set sheetLoadFailed and leave an empty sheet,
    // which stops a later save.
    if (!d->sheets[i].sheet) {
        d->loadSheet(i);
        // Structural edits here must reach formulas on the other sheets, so those are read as well.
        for (size_t k = 0; k < d->sheets.size(); ++k) {
            if (k != i)
                d->loadSheet(k);
        }
    }
    return *d->sheets[i].sheet;
}

bool Workbook::date1904() const
{
    return d->date1904;
}

bool Workbook::save(const QString &path)
{
    return d->save(path);
}

} // namespace tavro::office
