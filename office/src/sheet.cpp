/*
 * Loads a worksheet part and lets its cells be read, edited and written back. Parsing puts
 * everything except the content of <sheetData> into a pugi DOM, where that content is replaced by
 * a marker text. The cells themselves are scanned into sorted `rows` of cells, with formulas held
 * in a separate vector that the cells index. serialize writes the DOM and splices freshly
 * generated row XML in at the marker. Sheet's setters reach cells through rowAt/cellIn, which keep
 * rows sorted by number and cells by column. Inserting or deleting cells moves them in `rows`,
 * then applyShift adjusts formulas, references in the DOM, attached parts, defined names, charts
 * and other sheets, and marks the sheet dirty.
 */
#include "sheetdata.h"
#include "varianttype.h"
#include "workbookdata.h"
#include "xmlscanner.h"
#include "xmlutil.h"
#include "xstring.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <map>
#include <utility>

namespace tavro::office {

namespace {

// Placed as the sole child of the emptied <sheetData> when parsing; serialize finds it and
// replaces it with the rows written from `rows`.
const char kSheetDataMarker[] = "@@TAVRO-SHEETDATA@@";

void appendInt(std::string &out, long long v)
{
    // A long long needs at most 20 characters including its sign, so 24 bytes always suffice and
    // the result is not checked.
    char buf[24];
    const auto res = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, res.ptr);
}

// The "B5" of a cell, written straight into the output instead of through a temporary string per cell.
void appendCellName(std::string &out, int col, int row)
{
    // Bijective base 26 filled from the right: col 28 gives (27 % 26) → 'B', then col = 27 / 26 =
    // 1 gives 'A', so "AB". Col 0 writes no letters.
    char letters[4];
    char *p = letters + sizeof letters;
    for (; col > 0; col = (col - 1) / 26)
        *--p = static_cast<char>('A' + (col - 1) % 26);
    out.append(p, letters + sizeof letters);
    appendInt(out, row);
}

std::string numberText(double v)
{
    char buf[64];
    // With no precision, to_chars writes the shortest text that reads back to the same double,
    // e.g. 0.1 gives "0.1".
    const auto res = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, res.ptr);
}

// Writes ` name="value"` with a leading space and attribute escaping; kept attributes are stored
// in this form and appended as-is in serialize.
void appendAttr(std::string &out, std::string_view name, std::string_view value)
{
    out += ' ';
    out += name;
    out += "=\"";
    xml::appendEscaped(out, value, true);
    out += '"';
}

// An inline text that starts or ends with a space, tab, CR or LF needs xml:space="preserve" to
// keep it; empty text needs nothing.
bool needsPreserve(std::string_view text)
{
    if (text.empty())
        return false;
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    return blank(text.front()) || blank(text.back());
}

// Elements that are deleted outright once every range in their ref/sqref has shifted away.
bool isRemovableRefElement(std::string_view local)
{
    return local == "mergeCell" || local == "hyperlink" || local == "dataValidation"
           || local == "conditionalFormatting" || local == "protectedRange" || local == "ignoredError";
}

// Parents that are deleted by finish when left without element children; otherwise their count is
// rewritten.
bool isRefContainer(std::string_view local)
{
    return local == "mergeCells" || local == "dataValidations" || local == "hyperlinks"
           || local == "conditionalFormattings" || local == "protectedRanges" || local == "ignoredErrors"
           || local == "rowBreaks";
}

bool isFormulaElement(std::string_view local)
{
    // Elements whose text is a formula: `f` plus the formula children of validations and
    // conditional formats.
    return local == "formula" || local == "formula1" || local == "formula2" || local == "f";
}

// Walks the parts of a sheet outside its cells and lets `shiftRefs` / `shiftFormula` adjust them.
struct RefWalker
{
    // When null, visit leaves ref, sqref, activeCell and row breaks alone and only runs the
    // formula callback.
    const RowShift *shift = nullptr; // null: formulas only
    // Gets the formula text and sets the flag when it changed the text; the returned text is
    // written back only then.
    std::function<std::string(const std::string &, bool &)> formula;
    // Nodes are queued here rather than removed during the walk, so sibling iteration in walk
    // stays on live nodes; finish removes them.
    std::vector<pugi::xml_node> removals;

    void walk(pugi::xml_node node)
    {
        for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling()) {
            if (c.type() != pugi::node_element)
                continue;
            const std::string_view local = xml::localName(c.name());
            // <sheetData> holds only the marker, and <cols> is skipped along with its subtree.
            if (local == "sheetData" || local == "cols")
                continue;
            visit(c, local);
            walk(c);
        }
    }

    void visit(pugi::xml_node c, std::string_view local)
    {
        if (shift) {
            for (pugi::xml_attribute a = c.first_attribute(); a; a = a.next_attribute()) {
                const std::string_view an = xml::localName(a.name());
                // <dimension> is skipped because serialize recomputes it from the cells.
                if ((an == "ref" || an == "sqref") && local != "dimension") {
                    bool changed = false;
                    const std::string moved = shiftSqref(a.value(), *shift, &changed);
                    if (!changed)
                        continue;
                    // An element whose ranges all vanished is removed only if its kind allows it;
                    // others keep their old value.
                    if (!moved.empty())
                        a.set_value(moved.c_str());
                    else if (isRemovableRefElement(local))
                        removals.push_back(c);
                } else if (an == "activeCell") {
                    RangeRef r;
                    // activeCell names a single cell, parsed as a range; its moved first corner is
                    // written back.
                    if (parseRangeRef(a.value(), r) && shiftRange(r, *shift) == ShiftResult::Moved)
                        a.set_value(formatCellRef(r.first).c_str());
                }
            }
            // Only whole-row shifts move breaks. E.g. id 5 sits above row 6; inserting 2 rows at 3
            // moves row 6 to 8, so id becomes 7.
            if (local == "brk" && shift->wholeRows() && xml::isNamed(c.parent(), "rowBreaks")) {
                pugi::xml_attribute id = c.attribute("id");
                int row = id.as_int() + 1; // a break sits after row `id`
                int last = row;
                const ShiftResult res = shiftRows(row, last, 1, kMaxCols, *shift);
                if (res == ShiftResult::Removed)
                    removals.push_back(c);
                else if (res == ShiftResult::Moved)
                    id.set_value(row - 1);
            }
            // A range list held as element text; when it shifts to nothing, the enclosing element
            // is removed.
            if (local == "sqref") {
                bool changed = false;
                const std::string moved = shiftSqref(c.child_value(), *shift, &changed);
                if (changed) {
                    if (moved.empty())
                        removals.push_back(c.parent());
                    else
                        c.text().set(moved.c_str());
                }
            }
        }
        // Formulas are passed to the callback whether or not `shift` is set.
        if (isFormulaElement(local) && formula) {
            bool changed = false;
            const std::string text = c.child_value();
            const std::string moved = formula(text, changed);
            if (changed)
                c.text().set(moved.c_str());
        }
    }

    // Removes the queued nodes, then fixes their parents. A ref container left with no element
    // children is dropped. Otherwise `count` or `manualBreakCount` is set to the number left, e.g.
    // 3 mergeCells with 1 removed gives count="2".
    void finish()
    {
        std::vector<pugi::xml_node> parents;
        for (pugi::xml_node n : removals) {
            pugi::xml_node parent = n.parent();
            if (parent && parent.remove_child(n))
                parents.push_back(parent);
        }
        for (pugi::xml_node p : parents) {
            if (!p || !p.parent())
                continue;
            size_t count = 0;
            for (pugi::xml_node c = p.first_child(); c; c = c.next_sibling())
                count += c.type() == pugi::node_element;
            if (count == 0 && isRefContainer(xml::localName(p.name()))) {
                p.parent().remove_child(p);
                continue;
            }
            if (pugi::xml_attribute a = p.attribute("count"))
                a.set_value(static_cast<unsigned>(count));
            if (pugi::xml_attribute a = p.attribute("manualBreakCount"))
                a.set_value(static_cast<unsigned>(count));
        }
    }
};

} // namespace

// ---- Data ---------------------------------------------------------------------------------------------

const std::string &Sheet::Data::name() const
{
    // The name lives in the workbook's sheet list, at this sheet's index.
    return book->sheets[index].name;
}

namespace {

// The cell data of a sheet part: [begin, end) of the content of <sheetData>, and its qualified name.
struct SheetDataSpan
{
    // Both stay npos when the sheet has no cell content to scan.
    size_t begin = std::string::npos;
    size_t end = std::string::npos;
};

// Finds <sheetData> by plain text search instead of parsing, so the cells need not go into a DOM.
// For "<x:sheetData>", `lt` backs up to 'x', so a '<' must precede the qualified name and ':' must
// precede the local name. "</sheetData>" fails because '/' comes before it, and "<sheetDataX"
// fails on the following character.
SheetDataSpan findSheetData(const std::string &text)
{
    SheetDataSpan span;
    size_t pos = 0;
    while ((pos = text.find("sheetData", pos)) != std::string::npos) {
        size_t lt = pos;
        while (lt > 0 && text[lt - 1] != '<' && text[lt - 1] != '>' && text[lt - 1] != '/' && !XmlScanner::isSpace(text[lt - 1]))
            --lt;
        const size_t after = pos + 9;
        const bool startTag = lt > 0 && text[lt - 1] == '<' && (lt == pos || text[pos - 1] == ':') && after < text.size()
                              && (text[after] == '>' || text[after] == '/' || XmlScanner::isSpace(text[after]));
        if (!startTag) {
            pos = after;
            continue;
        }
        const size_t close = text.find('>', after);
        // A self-closing tag, or one with no '>', leaves the span empty.
        if (close == std::string::npos || text[close - 1] == '/')
            return span; // <sheetData/>: no cells
        const std::string qualified = text.substr(lt, after - lt);
        // The end tag is looked up with the same prefix as the start tag.
        const size_t endTag = text.find("</" + qualified + ">", close + 1);
        if (endTag == std::string::npos)
            return span;
        span.begin = close + 1;
        span.end = endTag;
        return span;
    }
    return span;
}

} // namespace

bool Sheet::Data::parse(const std::string &text, QString *errorOut)
{
    const QString broken = QStringLiteral("工作表 %1 的内容无法解析").arg(QString::fromStdString(name()));
    // The cells are scanned straight from the text; only the rest of the part goes into a DOM.
    const SheetDataSpan span = findSheetData(text);
    const bool hasCells = span.begin != std::string::npos;
    // Cuts out only the content, so the DOM still gets an empty <sheetData> element with its own
    // tags and attributes.
    const bool parsed = hasCells ? xml::parse(doc, text.substr(0, span.begin) + text.substr(span.end)) : xml::parse(doc, text);
    if (!parsed) {
        *errorOut = broken;
        return false;
    }
    const pugi::xml_node root = doc.document_element();
    sheetData = xml::child(root, "sheetData");
    if (!sheetData)
        return true; // a sheet without cells: kept as it is
    const std::string qualified = sheetData.name();
    const size_t colon = qualified.find(':');
    // Kept with its colon, e.g. "x:", so the generated row and cell tags carry the same prefix as
    // the part.
    prefix = colon == std::string::npos ? std::string() : qualified.substr(0, colon + 1);
    sheetData.remove_children();
    sheetData.append_child(pugi::node_pcdata).set_value(kSheetDataMarker);
    if (!hasCells)
        return true;

    // The text of a shared formula's master, and the cell it sits in, used to translate that
    // group's followers.
    struct Master
    {
        std::string text;
        int row;
        int col;
    };
    std::map<std::string, Master> masters;
    XmlScanner scan(std::string_view(text).substr(span.begin, span.end - span.begin));
    XmlScanner::Tag tag;
    int lastRow = 0;
    SheetRow *row = nullptr;
    while (scan.next(tag)) {
        if (tag.closing)
            continue;
        const std::string_view local = tag.local();
        if (local == "row") {
            SheetRow fresh;
            // A row without an `r` follows the previous one. If `r` does not parse, from_chars
            // leaves this default. `spans` is not kept.
            fresh.r = lastRow + 1;
            XmlScanner::forEachAttribute(tag.attrs, [&](std::string_view an, std::string_view value) {
                if (an == "r")
                    std::from_chars(value.data(), value.data() + value.size(), fresh.r);
                else if (an != "spans")
                    appendAttr(fresh.attrs, an, value);
            });
            // Row numbers must strictly ascend and stay within kMaxRows; findRow's binary search
            // depends on this order.
            if (fresh.r <= lastRow || fresh.r > kMaxRows) {
                *errorOut = QStringLiteral("工作表 %1 的行号无效").arg(QString::fromStdString(name()));
                return false;
            }
            lastRow = fresh.r;
            // Rows of a sheet tend to be alike: start with room for as many cells as the previous one.
            if (row)
                fresh.cells.reserve(row->cells.size());
            rows.push_back(std::move(fresh));
            // Re-taken after each push_back, which may reallocate `rows`.
            row = &rows.back();
            continue;
        }
        if (local != "c" || !row)
            continue;
        SheetCell cell;
        // A cell without a usable `r` follows the previous cell, or is column 1 when it is first
        // in its row.
        cell.col = row->cells.empty() ? 1 : row->cells.back().col + 1;
        char kind = kNumber;
        XmlScanner::forEachAttribute(tag.attrs, [&](std::string_view an, std::string_view value) {
            if (an == "r") {
                CellRef ref;
                if (parseCellRef(value, ref))
                    cell.col = ref.col;
            } else if (an == "s") {
                std::from_chars(value.data(), value.data() + value.size(), cell.style);
            } else if (an == "t") {
                kind = cellKind(value);
            } else {
                appendAttr(cell.extra, an, value);
            }
        });
        // Columns must strictly ascend within a row, which findCell's binary search needs.
        if ((!row->cells.empty() && cell.col <= row->cells.back().col) || cell.col > kMaxCols) {
            *errorOut = QStringLiteral("工作表 %1 的列号无效").arg(QString::fromStdString(name()));
            return false;
        }
        bool hasValue = false;
        if (!tag.selfClosing) {
            // Counts open <rPh> elements so that their <t> runs are not read as the cell's text.
            int phonetic = 0; // <rPh> runs inside inline strings are reading aids, not text
            XmlScanner::Tag inner;
            while (scan.next(inner)) {
                const std::string_view il = inner.local();
                if (inner.closing) {
                    if (il == "c")
                        break;
                    if (il == "rPh")
                        --phonetic;
                    continue;
                }
                // Empty elements other than <f> carry nothing; a self-closing <f> can be a
                // shared-formula follower with only `si`.
                if (inner.selfClosing && il != "f")
                    continue;
                if (il == "v") {
                    scan.readText(cell.value);
                    hasValue = true;
                } else if (il == "rPh") {
                    ++phonetic;
                } else if (il == "t" && phonetic == 0) {
                    scan.readText(cell.value);
                    hasValue = true;
                } else if (il == "is") {
                    // An <is> with no text still counts as a value, so the cell is not made blank.
                    hasValue = true;
                } else if (il == "f") {
                    SheetFormula f;
                    std::string type;
                    std::string si;
                    XmlScanner::forEachAttribute(inner.attrs, [&](std::string_view an, std::string_view value) {
                        if (an == "t")
                            type = value;
                        else if (an == "si")
                            si = value;
                        else if (an == "ref")
                            f.ref = value;
                        else
                            appendAttr(f.attrs, an, value);
                    });
                    if (!inner.selfClosing)
                        scan.readText(f.text);
                    // Worked case: a master at B2 with "A1*2" and a follower at B4 in the same
                    // group get translateFormula("A1*2", 2, 0). A follower whose master was not
                    // seen gets no formula.
                    if (type == "shared") {
                        // Each cell gets its own formula so that cells can move apart safely.
                        f.ref.clear();
                        if (!f.text.empty()) {
                            masters[si] = {f.text, row->r, cell.col};
                        } else {
                            const auto m = masters.find(si);
                            if (m == masters.end())
                                continue;
                            f.text = translateFormula(m->second.text, row->r - m->second.row, cell.col - m->second.col);
                        }
                    } else if (!type.empty() && type != "normal") {
                        // Other types, such as array formulas, keep their `t` at the front of the
                        // attributes; together with `ref`, they are written back.
                        f.attrs.insert(0, " t=\"" + type + "\"");
                    }
                    // The cell refers to its formula by index into `formulas`, which only ever
                    // grows.
                    cell.formula = static_cast<int>(formulas.size());
                    formulas.push_back(std::move(f));
                }
            }
        }
        // Inline text is stored decoded; serialize encodes it again with encodeXstring when it
        // contains '_'.
        if (kind == kInline)
            decodeXstring(cell.value);
        // A cell with neither a value nor a formula becomes blank, so it is written back as an
        // empty <c/>.
        cell.kind = hasValue || cell.formula >= 0 ? kind : static_cast<char>(kBlank);
        if (kind == kInline && !hasValue && cell.formula < 0)
            cell.kind = kBlank;
        row->cells.push_back(std::move(cell));
    }
    // A scanner error anywhere in the cell data fails the whole parse.
    if (scan.failed()) {
        *errorOut = broken;
        return false;
    }
    return true;
}

std::string Sheet::Data::serialize() const
{
    // A sheet without <sheetData> is written from the DOM alone.
    if (!sheetData)
        return xml::serialize(doc);

    // The used range, written into <dimension>.
    int minRow = 0, maxRowN = 0, minCol = 0, maxColN = 0;
    // Rows are sorted and cells within a row are sorted, so the first row with cells gives the top
    // row, and a row's first and last cells give its column bounds.
    for (const SheetRow &row : rows) {
        if (row.cells.empty())
            continue;
        if (!minRow)
            minRow = row.r;
        maxRowN = row.r;
        const int c1 = row.cells.front().col;
        const int c2 = row.cells.back().col;
        minCol = minCol ? std::min(minCol, c1) : c1;
        maxColN = std::max(maxColN, c2);
    }
    pugi::xml_node dim = xml::child(doc.document_element(), "dimension");
    if (dim) {
        std::string ref = "A1";
        if (minRow) {
            // Rows 2–10 and columns 1–3 give "A2:C10"; a single cell gives just "B3"; a sheet with
            // no cells gives "A1".
            ref = cellName(minRow, minCol);
            if (maxRowN != minRow || maxColN != minCol)
                ref += ":" + cellName(maxRowN, maxColN);
        }
        // serialize is const, but the dimension must be written into the member DOM before that
        // DOM is serialized.
        const_cast<pugi::xml_node &>(dim).attribute("ref").set_value(ref.c_str());
    }

    const std::string outer = xml::serialize(doc);
    // The marker is looked up together with the closing tag, so text elsewhere cannot be mistaken for it.
    const std::string closing = std::string(kSheetDataMarker) + "</" + prefix + "sheetData>";
    // When the marker is not found right before the end tag, a search for the marker alone is the
    // fallback.
    size_t mark = outer.find(closing);
    if (mark == std::string::npos)
        mark = outer.find(kSheetDataMarker);
    if (mark == std::string::npos)
        return outer; // cannot happen: the marker was put there when the sheet was read
    // Room for the whole part up front: growing a string of many megabytes copies it again each time.
    size_t estimate = outer.size();
    for (const SheetRow &row : rows) {
        estimate += 32 + row.attrs.size();
        for (const SheetCell &cell : row.cells)
            estimate += 64 + cell.value.size() + cell.extra.size();
    }
    std::string out;
    out.reserve(estimate);
    // Everything before the marker, including the <sheetData> start tag.
    out.append(outer, 0, mark);

    const std::string rowTag = prefix + "row";
    const std::string cTag = prefix + "c";
    const std::string fTag = prefix + "f";
    const std::string vTag = prefix + "v";
    const std::string isTag = prefix + "is";
    const std::string tTag = prefix + "t";
    std::string colName;
    for (const SheetRow &row : rows) {
        // Rows with neither cells nor attributes are dropped; rows with attributes only are
        // written as empty elements.
        if (row.cells.empty() && row.attrs.empty())
            continue;
        out += '<';
        out += rowTag;
        out += " r=\"";
        appendInt(out, row.r);
        out += '"';
        out += row.attrs;
        if (row.cells.empty()) {
            out += "/>";
            continue;
        }
        out += '>';
        for (const SheetCell &cell : row.cells) {
            out += '<';
            out += cTag;
            out += " r=\"";
            appendCellName(out, cell.col, row.r);
            out += '"';
            if (cell.style) {
                out += " s=\"";
                appendInt(out, cell.style);
                out += '"';
            }
            const SheetFormula *f = cell.formula >= 0 ? &formulas[static_cast<size_t>(cell.formula)] : nullptr;
            // Cached results of formulas may be stale once cells changed; the workbook asks for a full
            // recalculation on load, so they are left out rather than shown wrong.
            const bool writeValue = !f && cell.kind != kBlank;
            if (writeValue) {
                switch (cell.kind) {
                // Numbers need no `t`, so the default writes nothing.
                case kShared: out += " t=\"s\""; break;
                case kInline: out += " t=\"inlineStr\""; break;
                case kBool: out += " t=\"b\""; break;
                case kError: out += " t=\"e\""; break;
                case kFormulaText: out += " t=\"str\""; break;
                case kIsoDate: out += " t=\"d\""; break;
                default: break;
                }
            }
            // Unrecognised attributes kept at parse time follow `r`, `s` and `t`.
            out += cell.extra;
            if (!f && !writeValue) {
                out += "/>";
                continue;
            }
            out += '>';
            if (f) {
                out += '<';
                out += fTag;
                out += f->attrs;
                // Shared formulas had their ref cleared while parsing, so only array-type formulas
                // write one.
                if (!f->ref.empty()) {
                    out += " ref=\"";
                    xml::appendEscaped(out, f->ref, true);
                    out += '"';
                }
                out += '>';
                xml::appendEscaped(out, f->text, false);
                out += "</";
                out += fTag;
                out += '>';
            } else if (cell.kind == kInline) {
                out += '<';
                out += isTag;
                out += "><";
                out += tTag;
                if (needsPreserve(cell.value))
                    out += " xml:space=\"preserve\"";
                out += '>';
                // encodeXstring is applied only when the text contains an underscore.
                if (cell.value.find('_') == std::string::npos)
                    xml::appendEscaped(out, cell.value, false);
                else
                    xml::appendEscaped(out, encodeXstring(cell.value, false), false);
                out += "</";
                out += tTag;
                out += "></";
                out += isTag;
                out += '>';
            } else {
                out += '<';
                out += vTag;
                out += '>';
                xml::appendEscaped(out, cell.value, false);
                out += "</";
                out += vTag;
                out += '>';
            }
            out += "</";
            out += cTag;
            out += '>';
        }
        out += "</";
        out += rowTag;
        out += '>';
    }
    // Skips the marker and copies the rest, starting with the </sheetData> end tag.
    out.append(outer, mark + std::strlen(kSheetDataMarker), std::string::npos);
    return out;
}

SheetRow *Sheet::Data::findRow(int r)
{
    // Shares the lookup and cache of the const overload.
    return const_cast<SheetRow *>(std::as_const(*this).findRow(r));
}

const SheetRow *Sheet::Data::findRow(int r) const
{
    // `lastRow` caches the index of the last row found, so repeated access to one row skips the
    // binary search.
    if (lastRow < rows.size() && rows[lastRow].r == r)
        return &rows[lastRow];
    auto it = std::lower_bound(rows.begin(), rows.end(), r, [](const SheetRow &row, int v) { return row.r < v; });
    if (it == rows.end() || it->r != r)
        return nullptr;
    lastRow = static_cast<size_t>(it - rows.begin());
    return &*it;
}

// Returns the row numbered `r`, creating it in sorted position if missing. The reference is
// invalidated by any later insertion into `rows`.
SheetRow &Sheet::Data::rowAt(int r)
{
    if (lastRow < rows.size() && rows[lastRow].r == r)
        return rows[lastRow];
    // Filling appends rows at the end or just above a few trailing rows: check the end first.
    if (rows.empty() || rows.back().r < r) {
        // A row numbered above the last is appended, which is the common case while filling.
        rows.push_back(SheetRow{r, {}, {}});
        lastRow = rows.size() - 1;
        return rows.back();
    }
    auto it = std::lower_bound(rows.begin(), rows.end(), r, [](const SheetRow &row, int v) { return row.r < v; });
    if (it == rows.end() || it->r != r)
        it = rows.insert(it, SheetRow{r, {}, {}});
    lastRow = static_cast<size_t>(it - rows.begin());
    return *it;
}

// Binary search over the row's sorted cells; nullptr when the column is absent.
SheetCell *Sheet::Data::findCell(SheetRow &row, int col)
{
    auto it = std::lower_bound(row.cells.begin(), row.cells.end(), col,
                               [](const SheetCell &c, int v) { return c.col < v; });
    return it != row.cells.end() && it->col == col ? &*it : nullptr;
}

const SheetCell *Sheet::Data::findCell(const SheetRow &row, int col)
{
    return findCell(const_cast<SheetRow &>(row), col);
}

// Returns the cell at column `c`, creating it in sorted position if missing. Appending is the fast
// path, and a later insertion into the row invalidates the reference.
SheetCell &Sheet::Data::cellIn(SheetRow &row, int c)
{
    if (row.cells.empty() || row.cells.back().col < c) {
        row.cells.push_back(SheetCell{});
        row.cells.back().col = c;
        return row.cells.back();
    }
    auto it = std::lower_bound(row.cells.begin(), row.cells.end(), c,
                               [](const SheetCell &cell, int v) { return cell.col < v; });
    if (it != row.cells.end() && it->col == c)
        return *it;
    SheetCell fresh;
    fresh.col = c;
    return *row.cells.insert(it, std::move(fresh));
}

SheetCell &Sheet::Data::cellAt(int r, int c)
{
    return cellIn(rowAt(r), c);
}

const SheetCell *Sheet::Data::cell(int r, int c) const
{
    const SheetRow *row = findRow(r);
    return row ? findCell(*row, c) : nullptr;
}

// `formulas` never shrinks, so the indices held by other cells stay valid. A dropped entry is
// marked dead, and its text is cleared so the shift and rename passes skip it.
void Sheet::Data::dropFormula(SheetCell &cell)
{
    if (cell.formula >= 0) {
        formulas[static_cast<size_t>(cell.formula)].alive = false;
        formulas[static_cast<size_t>(cell.formula)].text.clear();
        cell.formula = -1;
    }
}

// Applies a row shift everywhere it matters, in this order: this sheet's formulas and formula
// ranges, references in the sheet's DOM, drawings, comments and tables, the workbook's defined
// names and charts, then references to this sheet from the other sheets.
void Sheet::Data::applyShift(const RowShift &shift)
{
    const std::string &own = name();
    for (SheetFormula &f : formulas) {
        if (!f.alive)
            continue;
        f.text = shiftFormula(f.text, shift, own, true);
        if (!f.ref.empty()) {
            // A formula range that would vanish keeps its old value.
            const std::string moved = shiftSqref(f.ref, shift);
            if (!moved.empty())
                f.ref = moved;
        }
    }
    RefWalker walker;
    walker.shift = &shift;
    walker.formula = [&](const std::string &text, bool &changed) {
        return shiftFormula(text, shift, own, true, &changed);
    };
    walker.walk(doc.document_element());
    walker.finish();
    shiftAttached(shift);
    book->shiftDefinedNames(own, shift);
    book->shiftChartReferences(own, shift);
    for (size_t i = 0; i < book->sheets.size(); ++i) {
        if (i != index && book->sheets[i].sheet)
            book->sheets[i].sheet->d->shiftForeignReferences(own, shift);
    }
    // Tells the workbook that cells moved, alongside this sheet's own dirty flag.
    book->cellsMoved = true;
    dirty = true;
}

void Sheet::Data::shiftAttached(const RowShift &shift)
{
    // The attached parts are read once, at the first shift, and kept so later shifts and saves
    // reuse them. Only relationships whose type ends in "/drawing", "/comments" or "/table" and
    // whose target is inside the package are taken; a part that fails to read or parse is left
    // out.
    if (!attachedLoaded) {
        attachedLoaded = true;
        QString err;
        const std::string &part = book->sheets[index].path;
        for (const Relationship &rel : readRelationships(book->package, part, &err)) {
            const bool drawing = rel.type.size() >= 8 && rel.type.compare(rel.type.size() - 8, 8, "/drawing") == 0;
            const bool comments = rel.type.size() >= 9 && rel.type.compare(rel.type.size() - 9, 9, "/comments") == 0;
            const bool table = rel.type.size() >= 6 && rel.type.compare(rel.type.size() - 6, 6, "/table") == 0;
            if (rel.external || (!drawing && !comments && !table) || !book->package.contains(rel.target))
                continue;
            auto attachedPart = std::make_unique<AttachedPart>();
            attachedPart->kind = drawing ? AttachedPart::Drawing : comments ? AttachedPart::Comments : AttachedPart::Table;
            attachedPart->path = rel.target;
            std::string text;
            if (book->package.read(rel.target, text, &err) && xml::parse(attachedPart->doc, text))
                attached.push_back(std::move(attachedPart));
        }
    }
    for (auto &part : attached) {
        const pugi::xml_node root = part->doc.document_element();
        if (part->kind == AttachedPart::Table) {
            // A table's range and its filter range grow with rows inserted inside them.
            for (pugi::xml_node n : {root, xml::child(root, "autoFilter")}) {
                pugi::xml_attribute ref = n.attribute("ref");
                bool changed = false;
                const std::string moved = ref ? shiftSqref(ref.value(), shift, &changed) : std::string();
                if (changed && !moved.empty()) {
                    ref.set_value(moved.c_str());
                    part->dirty = true;
                }
            }
            continue;
        }
        if (part->kind == AttachedPart::Comments) {
            pugi::xml_node list = xml::child(root, "commentList");
            for (pugi::xml_node c = list.first_child(); c;) {
                // Taken before `c` may be removed.
                const pugi::xml_node next = c.next_sibling();
                RangeRef ref;
                if (xml::isNamed(c, "comment") && parseRangeRef(c.attribute("ref").value(), ref)) {
                    const ShiftResult res = shiftRange(ref, shift);
                    if (res == ShiftResult::Moved)
                        c.attribute("ref").set_value(formatRangeRef(ref).c_str());
                    else if (res == ShiftResult::Removed)
                        list.remove_child(c);
                    // Moved or removed comments both mark the part dirty.
                    part->dirty = part->dirty || res != ShiftResult::Unchanged;
                }
                c = next;
            }
            continue;
        }
        // Drawing anchors count rows and columns from 0; pictures below moved cells move with them, and
        // those that straddle the insertion grow, as with "move and size with cells".
        for (pugi::xml_node anchor = root.first_child(); anchor; anchor = anchor.next_sibling()) {
            pugi::xml_node from = xml::child(anchor, "from");
            pugi::xml_node to = xml::child(anchor, "to");
            if (!from)
                continue;
            pugi::xml_node fromRow = xml::child(from, "row");
            pugi::xml_node toRow = xml::child(to, "row");
            // Anchors are 0-based. E.g. a picture from row index 4 is row 5; inserting 2 rows at 3
            // gives 7, written back as 6. An anchor without <to> is treated as one cell.
            const int c1 = xml::child(from, "col").text().as_int() + 1;
            const int c2 = to ? xml::child(to, "col").text().as_int() + 1 : c1;
            int r1 = fromRow.text().as_int() + 1;
            int r2 = toRow ? toRow.text().as_int() + 1 : r1;
            if (shiftRows(r1, r2, c1, c2, shift) != ShiftResult::Moved)
                continue;
            fromRow.text().set(r1 - 1);
            if (toRow)
                toRow.text().set(r2 - 1);
            part->dirty = true;
        }
    }
}

// Adjusts this sheet's references to `sheetName` after that sheet shifted rows. The walker has no
// shift, so only formula elements in the DOM change, and the sheet becomes dirty only if some
// formula did.
void Sheet::Data::shiftForeignReferences(const std::string &sheetName, const RowShift &shift)
{
    bool any = false;
    for (SheetFormula &f : formulas) {
        if (!f.alive)
            continue;
        bool changed = false;
        f.text = shiftFormula(f.text, shift, sheetName, false, &changed);
        any = any || changed;
    }
    RefWalker walker;
    walker.formula = [&](const std::string &text, bool &changed) {
        std::string out = shiftFormula(text, shift, sheetName, false, &changed);
        any = any || changed;
        return out;
    };
    walker.walk(doc.document_element());
    if (any)
        dirty = true;
}

// Rewrites the old sheet name to the new one in live formulas and in formula elements of the DOM;
// marks dirty only when something changed.
void Sheet::Data::renameInFormulas(const std::string &oldName, const std::string &newName)
{
    bool any = false;
    for (SheetFormula &f : formulas) {
        if (!f.alive)
            continue;
        bool changed = false;
        f.text = renameSheetInFormula(f.text, oldName, newName, &changed);
        any = any || changed;
    }
    RefWalker walker;
    walker.formula = [&](const std::string &text, bool &changed) {
        std::string out = renameSheetInFormula(text, oldName, newName, &changed);
        any = any || changed;
        return out;
    };
    walker.walk(doc.document_element());
    if (any)
        dirty = true;
}

// ---- Sheet --------------------------------------------------------------------------------------------

Sheet::Sheet()
    : d(std::make_unique<Data>())
{
}

// Defined here, where Data is a complete type, so that unique_ptr can delete it.
Sheet::~Sheet() = default;

QString Sheet::name() const
{
    return QString::fromStdString(d->name());
}

int Sheet::maxRow() const
{
    // The last row that has cells; rows with only attributes do not count, and an empty sheet
    // gives 0.
    for (auto it = d->rows.rbegin(); it != d->rows.rend(); ++it) {
        if (!it->cells.empty())
            return it->r;
    }
    return 0;
}

int Sheet::maxCol() const
{
    // Every row is checked, because cells are sorted only within a row.
    int col = 0;
    for (const SheetRow &row : d->rows) {
        if (!row.cells.empty())
            col = std::max(col, row.cells.back().col);
    }
    return col;
}

QVariant Sheet::cellValue(int row, int col) const
{
    const SheetCell *c = d->cell(row, col);
    if (!c)
        return {};
    switch (c->kind) {
    // An empty number yields no value; otherwise the cell style's format decides what typedValue
    // returns.
    case kNumber: {
        if (c->value.empty())
            return {};
        const double v = std::strtod(c->value.c_str(), nullptr);
        return d->book->formatForStyle(c->style).typedValue(v, d->book->date1904);
    }
    case kShared: {
        // The value is an index into the workbook's shared strings; an index out of range gives an
        // empty string.
        const size_t idx = static_cast<size_t>(std::strtoul(c->value.c_str(), nullptr, 10));
        return idx < d->book->sharedStrings.size() ? QString::fromStdString(d->book->sharedStrings[idx]) : QString();
    }
    case kInline:
    case kFormulaText:
        return QString::fromStdString(c->value);
    case kBool:
        // Both "1" and "true" read as true.
        return c->value == "1" || c->value == "true";
    case kIsoDate:
        return QDateTime::fromString(QString::fromStdString(c->value), Qt::ISODate);
    default:
        return {};
    }
}

QString Sheet::cellText(int row, int col) const
{
    const SheetCell *c = d->cell(row, col);
    if (!c)
        return {};
    const NumberFormat &fmt = d->book->formatForStyle(c->style);
    switch (c->kind) {
    case kNumber:
        return c->value.empty() ? QString() : fmt.format(std::strtod(c->value.c_str(), nullptr), d->book->date1904);
    case kIsoDate: {
        const QDateTime dt = QDateTime::fromString(QString::fromStdString(c->value), Qt::ISODate);
        return dt.isValid() ? fmt.format(NumberFormat::fromDateTime(dt, d->book->date1904), d->book->date1904) : QString();
    }
    case kBool:
        return c->value == "1" || c->value == "true" ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    case kShared:
    case kInline:
    case kFormulaText:
        // Text kinds take the value from cellValue and then apply the style's text format.
        return fmt.formatText(cellValue(row, col).toString());
    default:
        return {};
    }
}

QString Sheet::cellFormula(int row, int col) const
{
    const SheetCell *c = d->cell(row, col);
    if (!c || c->formula < 0)
        return {};
    return QString::fromStdString(d->formulas[static_cast<size_t>(c->formula)].text);
}

int Sheet::cellStyle(int row, int col) const
{
    const SheetCell *c = d->cell(row, col);
    return c ? c->style : 0;
}

void Sheet::setText(int row, int col, const QString &text)
{
    // Empty text clears the cell instead of storing an empty string.
    if (text.isEmpty()) {
        clearValue(row, col);
        return;
    }
    SheetCell &c = d->cellAt(row, col);
    d->dropFormula(c);
    c.kind = kInline;
    // Stored as an inline string, so the shared-string table is left unchanged.
    c.value = text.toStdString();
    d->dirty = true;
}

void Sheet::setNumber(int row, int col, double value)
{
    // NaN and infinities clear the cell.
    if (!std::isfinite(value)) {
        clearValue(row, col);
        return;
    }
    SheetCell &c = d->cellAt(row, col);
    d->dropFormula(c);
    c.kind = kNumber;
    c.value = numberText(value);
    d->dirty = true;
}

void Sheet::setDateTime(int row, int col, const QDateTime &value)
{
    if (!value.isValid()) {
        clearValue(row, col);
        return;
    }
    SheetCell &c = d->cellAt(row, col);
    d->dropFormula(c);
    c.kind = kNumber;
    // Stored as a serial number in the workbook's date system. A style that is not already a date
    // style is replaced, with the time shown only when the time is not midnight.
    c.value = numberText(NumberFormat::fromDateTime(value, d->book->date1904));
    if (!d->book->styleIsDate(c.style))
        c.style = d->book->dateStyle(c.style, value.time().msecsSinceStartOfDay() != 0);
    d->dirty = true;
}

void Sheet::setBool(int row, int col, bool value)
{
    SheetCell &c = d->cellAt(row, col);
    d->dropFormula(c);
    c.kind = kBool;
    c.value = value ? "1" : "0";
    d->dirty = true;
}

void Sheet::setValue(int row, int col, const QVariant &value)
{
    switch (variantKind(value)) {
    case VariantKind::Empty:
        clearValue(row, col);
        break;
    case VariantKind::Bool:
        setBool(row, col, value.toBool());
        break;
    case VariantKind::Number:
        setNumber(row, col, value.toDouble());
        break;
    case VariantKind::Date:
        // A date alone is stored as midnight of that day.
        setDateTime(row, col, QDateTime(value.toDate(), QTime(0, 0)));
        break;
    case VariantKind::DateTime:
        setDateTime(row, col, value.toDateTime());
        break;
    case VariantKind::Text:
        setText(row, col, value.toString());
        break;
    }
}

void Sheet::clearValue(int row, int col)
{
    SheetRow *r = d->findRow(row);
    SheetCell *c = r ? Data::findCell(*r, col) : nullptr;
    if (!c)
        return;
    d->dropFormula(*c);
    c->kind = kBlank;
    c->value.clear();
    // A cell with a style or extra attributes stays as a blank that keeps its format; otherwise it
    // is removed from the row.
    if (c->style == 0 && c->extra.empty())
        r->cells.erase(r->cells.begin() + (c - r->cells.data()));
    d->dirty = true;
}

void Sheet::setCellStyle(int row, int col, int style)
{
    // Negative style indices are stored as 0.
    d->cellAt(row, col).style = std::max(0, style);
    d->dirty = true;
}

bool Sheet::setFillColor(int row, int col, quint32 rgb)
{
    SheetCell &c = d->cellAt(row, col);
    // A negative result means no fill style could be made; the cell keeps its style and false is
    // returned.
    const int style = d->book->fillStyle(c.style, rgb);
    if (style < 0)
        return false;
    c.style = style;
    d->dirty = true;
    return true;
}

// Gives the cells of `toRow` the styles of `fromRow` up to `lastCol` (no limit when `lastCol` ≤
// 0), and copies the row's attributes. Existing values in the target are kept.
void Sheet::copyRowStyle(int fromRow, int toRow, int lastCol)
{
    const SheetRow *src = d->findRow(fromRow);
    if (!src || fromRow == toRow)
        return;
    // Only the formats travel, so only they are taken (the source may move when the target row is
    // created); copying the whole row with its texts cost more than the rest of the call.
    std::vector<std::pair<int, int>> styles;
    styles.reserve(src->cells.size());
    for (const SheetCell &c : src->cells) {
        if (lastCol > 0 && c.col > lastCol)
            break;
        styles.emplace_back(c.col, c.style);
    }
    // Copied before rowAt, which may insert into `rows` and move `src`.
    std::string attrs = src->attrs;
    SheetRow &dst = d->rowAt(toRow);
    dst.attrs = std::move(attrs);
    if (dst.cells.empty())
        dst.cells.reserve(styles.size()); // the texts written next go into these cells
    for (const auto &[col, style] : styles)
        Data::cellIn(dst, col).style = style;
    d->dirty = true;
}

bool Sheet::insertRows(int at, int count, InsertFormat format)
{
    // Whole rows are a band that spans every column.
    return insertCells(at, count, kMaxCols, format, 1);
}

bool Sheet::deleteRows(int at, int count)
{
    return deleteCells(at, count, kMaxCols, 1);
}

// Moves the cells in columns firstCol..lastCol from `row` down by `count`, then optionally gives
// the new cells the styles of a neighbouring row. All references are then shifted to match.
// Returns false with errorString set on bad arguments, or when nonempty cells would pass kMaxRows.
bool Sheet::insertCells(int row, int count, int lastCol, InsertFormat format, int firstCol)
{
    d->error.clear();
    if (row < 1 || count < 1 || firstCol < 1 || lastCol < firstCol || lastCol > kMaxCols) {
        d->error = QStringLiteral("插入位置无效");
        return false;
    }
    const bool whole = firstCol == 1 && lastCol == kMaxCols;
    auto inBand = [&](int col) { return col >= firstCol && col <= lastCol; };
    auto &rows = d->rows;
    auto first = std::lower_bound(rows.begin(), rows.end(), row, [](const SheetRow &r, int v) { return r.r < v; });
    // Refuse rather than push cells off the bottom of the sheet.
    for (auto it = rows.rbegin(); it != rows.rend() && it->r > kMaxRows - count; ++it) {
        if (it->r >= row && (whole ? !it->cells.empty()
                                   : std::any_of(it->cells.begin(), it->cells.end(), [&](const SheetCell &c) { return inBand(c.col); }))) {
            d->error = QStringLiteral("无法插入：会将非空单元格移出工作表");
            return false;
        }
    }

    // Formats of the cells that the new ones copy, taken before anything moves.
    const int sourceRow = format == InsertFormat::FromAbove ? row - 1 : format == InsertFormat::FromBelow ? row : 0;
    SheetRow source;
    bool haveSource = false;
    if (sourceRow >= 1) {
        if (const SheetRow *s = d->findRow(sourceRow)) {
            source.attrs = s->attrs;
            for (const SheetCell &c : s->cells) {
                // For whole rows only styled cells are kept, because unstyled new cells would add
                // nothing.
                if (inBand(c.col) && (c.style || !whole)) {
                    SheetCell blank;
                    blank.col = c.col;
                    blank.style = c.style;
                    source.cells.push_back(blank);
                }
            }
            haveSource = true;
        }
    }

    if (whole) {
        const size_t startIdx = static_cast<size_t>(first - rows.begin());
        // Rows from `row` on are renumbered first. The new rows, numbered row..row+count-1, then
        // fit before them and keep `rows` sorted.
        for (size_t i = startIdx; i < rows.size(); ++i)
            rows[i].r += count;
        std::vector<SheetRow> fresh;
        fresh.reserve(static_cast<size_t>(count));
        for (int k = 0; k < count; ++k) {
            SheetRow r{row + k, haveSource ? source.attrs : std::string(), {}};
            if (haveSource)
                r.cells = source.cells;
            // New rows without cells or attributes are not created.
            if (!r.cells.empty() || !r.attrs.empty())
                fresh.push_back(std::move(r));
        }
        rows.insert(rows.begin() + static_cast<std::ptrdiff_t>(startIdx), std::make_move_iterator(fresh.begin()),
                    std::make_move_iterator(fresh.end()));
    } else {
        // Take the band's cells out of every row from `row` down, then put them back `count` rows lower.
        std::vector<std::pair<int, SheetCell>> moving;
        for (auto it = first; it != rows.end(); ++it) {
            auto &cells = it->cells;
            // Out-of-band cells stay at the front in their order, and the band's cells collect
            // behind them to be moved.
            auto keep = std::stable_partition(cells.begin(), cells.end(), [&](const SheetCell &c) { return !inBand(c.col); });
            for (auto c = keep; c != cells.end(); ++c)
                moving.emplace_back(it->r + count, std::move(*c));
            cells.erase(keep, cells.end());
        }
        for (auto it = moving.rbegin(); it != moving.rend(); ++it) {
            // cellAt keeps rows and cells sorted as the moved cells are placed.
            SheetCell &target = d->cellAt(it->first, it->second.col);
            target = std::move(it->second);
        }
        if (haveSource) {
            for (int k = 0; k < count; ++k) {
                for (const SheetCell &c : source.cells) {
                    // Only styled source cells are given to the new band cells.
                    if (c.style)
                        d->cellAt(row + k, c.col).style = c.style;
                }
            }
        }
    }
    d->applyShift(RowShift{row, count, firstCol, lastCol});
    return true;
}

// Removes rows row..row+count-1 in columns firstCol..lastCol, and moves the cells below up by
// `count`. E.g. row 3, count 2 clears rows 3–4, and a cell at row 7 moves to 5. The formulas of
// removed cells are dropped before the references are shifted.
bool Sheet::deleteCells(int row, int count, int lastCol, int firstCol)
{
    d->error.clear();
    if (row < 1 || count < 1 || firstCol < 1 || lastCol < firstCol || lastCol > kMaxCols) {
        d->error = QStringLiteral("删除位置无效");
        return false;
    }
    const bool whole = firstCol == 1 && lastCol == kMaxCols;
    auto inBand = [&](int col) { return col >= firstCol && col <= lastCol; };
    auto &rows = d->rows;
    const int end = row + count - 1;
    auto first = std::lower_bound(rows.begin(), rows.end(), row, [](const SheetRow &r, int v) { return r.r < v; });
    if (whole) {
        // `last` is the first row past the deleted range.
        auto last = std::lower_bound(first, rows.end(), end + 1, [](const SheetRow &r, int v) { return r.r < v; });
        for (auto it = first; it != last; ++it) {
            for (SheetCell &c : it->cells)
                d->dropFormula(c);
        }
        // Kept as an index, since erase invalidates `first`.
        const auto startIdx = first - rows.begin();
        rows.erase(first, last);
        for (auto it = rows.begin() + startIdx; it != rows.end(); ++it)
            it->r -= count;
    } else {
        std::vector<std::pair<int, SheetCell>> moving;
        for (auto it = first; it != rows.end(); ++it) {
            auto &cells = it->cells;
            auto keep = std::stable_partition(cells.begin(), cells.end(), [&](const SheetCell &c) { return !inBand(c.col); });
            for (auto c = keep; c != cells.end(); ++c) {
                // Cells in deleted rows lose their formulas; cells below are moved up.
                if (it->r <= end)
                    d->dropFormula(*c);
                else
                    moving.emplace_back(it->r - count, std::move(*c));
            }
            cells.erase(keep, cells.end());
        }
        for (auto &[r, cell] : moving) {
            SheetCell &target = d->cellAt(r, cell.col);
            target = std::move(cell);
        }
    }
    // A negative count tells the shift to remove rows.
    d->applyShift(RowShift{row, -count, firstCol, lastCol});
    return true;
}

QStringList Sheet::mergedRanges() const
{
    QStringList out;
    // Read from the DOM, where <mergeCells> stays current because applyShift adjusts it.
    const pugi::xml_node merges = xml::child(d->doc.document_element(), "mergeCells");
    for (pugi::xml_node m = merges.first_child(); m; m = m.next_sibling()) {
        if (xml::isNamed(m, "mergeCell"))
            out << QString::fromUtf8(m.attribute("ref").value());
    }
    return out;
}

QString Sheet::errorString() const
{
    return d->error;
}

} // namespace tavro::office
