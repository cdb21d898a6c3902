/*
 * Parses, formats and rewrites A1-style cell references and the references inside formula text.
 * Column letters and row digits convert both ways, with each "$" kept as an absolute flag on the
 * row or column. rewriteFormula scans a formula once, copying string literals, bracketed workbook
 * references, error literals and names unchanged. Each cell, area, whole-row or whole-column
 * reference it recognises, with any sheet prefix, goes to a visitor that keeps, rewrites or
 * invalidates it. shiftFormula, translateFormula and renameSheetInFormula are such visitors, while
 * shiftRows, shiftRange and shiftSqref apply the same row shift to plain ranges.
 */
#include "tavro/office/cellref.h"

#include <algorithm>
#include <cctype>

namespace tavro::office {

namespace {

bool isAsciiLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Characters that may form a name, a number or a reference (non-ASCII bytes belong to unquoted sheet names).
bool isWordChar(char c)
{
    const auto u = static_cast<unsigned char>(c);
    return u >= 0x80 || std::isalnum(u) || c == '_' || c == '$' || c == '.' || c == '\\' || c == '?';
}

// At most seven digits are read, so the value cannot overflow before the range check; empty text,
// any non-digit, "0" or a row above kMaxRows fail and leave row untouched.
bool parseRowNumber(std::string_view text, int &row)
{
    if (text.empty() || text.size() > 7)
        return false;
    int value = 0;
    for (char c : text) {
        if (!isDigit(c))
            return false;
        value = value * 10 + (c - '0');
    }
    if (value < 1 || value > kMaxRows)
        return false;
    row = value;
    return true;
}

// "$AB" or "AB" -> column; used for A:C column ranges.
bool parseColumnOnly(std::string_view text, int &col, bool &abs)
{
    abs = !text.empty() && text.front() == '$';
    if (abs)
        text.remove_prefix(1);
    col = columnNumber(text);
    return col > 0;
}

// The row counterpart, used for whole-row ranges such as "$3:5".
bool parseRowOnly(std::string_view text, int &row, bool &abs)
{
    abs = !text.empty() && text.front() == '$';
    if (abs)
        text.remove_prefix(1);
    return parseRowNumber(text, row);
}

// Quotes are needed for an empty name, a leading digit, any ASCII character other than a letter,
// digit, "_" or "." (a space, "-"), or a name that parses as a cell: "Data" stays bare, "Sales 2"
// and "AB12" are quoted. Non-ASCII bytes alone never force quotes.
bool needsQuotes(std::string_view name)
{
    if (name.empty())
        return true;
    if (isDigit(name.front()))
        return true;
    for (char c : name) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x80 && !std::isalnum(u) && c != '_' && c != '.')
            return true;
    }
    // A name that reads like a cell reference ("A1", "R1C1"-like words) must be quoted as well.
    CellRef probe;
    return parseCellRef(name, probe);
}

std::string formatRowPart(int row, bool abs)
{
    return (abs ? "$" : "") + std::to_string(row);
}

std::string formatColPart(int col, bool abs)
{
    return (abs ? "$" : "") + columnName(col);
}

// Rows and Cols write only their row or column parts, so the kMaxRows and kMaxCols that
// rewriteFormula fills in never reach the text.
std::string formatRef(const FormulaRef &ref)
{
    const RangeRef &r = ref.range;
    switch (ref.kind) {
    case FormulaRef::Cell:
        return formatCellRef(r.first);
    case FormulaRef::Area:
        return formatCellRef(r.first) + ":" + formatCellRef(r.last);
    case FormulaRef::Rows:
        return formatRowPart(r.first.row, r.first.absRow) + ":" + formatRowPart(r.last.row, r.last.absRow);
    case FormulaRef::Cols:
        return formatColPart(r.first.col, r.first.absCol) + ":" + formatColPart(r.last.col, r.last.absCol);
    }
    return {};
}

// Names of different lengths never match; only ASCII letters are folded by the comparison below.
bool sameSheetName(std::string_view a, std::string_view b)
{
    // Sheet names compare without regard to ASCII case, as the spreadsheet does.
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

} // namespace

// Bijective base 26: there is no zero digit, so 1 is subtracted before each step. Example 28: rem
// 1 gives "B", col becomes 1; rem 0 gives "A", so "AB". Zero or negative columns give "".
std::string columnName(int col)
{
    std::string name;
    while (col > 0) {
        const int rem = (col - 1) % 26;
        name.insert(name.begin(), static_cast<char>('A' + rem));
        col = (col - 1) / 26;
    }
    return name;
}

// One to three letters of either case; "ab" gives 1*26+2 = 28. Any other character or a result
// above kMaxCols gives 0, which every caller reads as failure.
int columnNumber(std::string_view letters)
{
    if (letters.empty() || letters.size() > 3)
        return 0;
    int col = 0;
    for (char c : letters) {
        if (!isAsciiLetter(c))
            return 0;
        col = col * 26 + (std::toupper(static_cast<unsigned char>(c)) - 'A' + 1);
    }
    return col <= kMaxCols ? col : 0;
}

// The whole text must be used up, because parseRowNumber rejects anything after the digits: "$B$3"
// gives column 2, row 3, both absolute, while "A1B" and "A:B" fail. ref changes only on success.
bool parseCellRef(std::string_view text, CellRef &ref)
{
    size_t i = 0;
    CellRef out;
    if (i < text.size() && text[i] == '$') {
        out.absCol = true;
        ++i;
    }
    const size_t letterStart = i;
    while (i < text.size() && isAsciiLetter(text[i]))
        ++i;
    out.col = columnNumber(text.substr(letterStart, i - letterStart));
    if (out.col == 0)
        return false;
    if (i < text.size() && text[i] == '$') {
        out.absRow = true;
        ++i;
    }
    if (!parseRowNumber(text.substr(i), out.row))
        return false;
    ref = out;
    return true;
}

std::string formatCellRef(const CellRef &ref)
{
    return formatColPart(ref.col, ref.absCol) + formatRowPart(ref.row, ref.absRow);
}

std::string cellName(int row, int col)
{
    return columnName(col) + std::to_string(row);
}

// Without a colon the range is one cell with equal ends. With one, both sides must be cells, so
// "A1:B2:C3" fails because the second side holds a colon.
bool parseRangeRef(std::string_view text, RangeRef &range)
{
    const size_t colon = text.find(':');
    if (colon == std::string_view::npos) {
        if (!parseCellRef(text, range.first))
            return false;
        range.last = range.first;
        return true;
    }
    RangeRef out;
    if (!parseCellRef(text.substr(0, colon), out.first) || !parseCellRef(text.substr(colon + 1), out.last))
        return false;
    range = out;
    return true;
}

std::string formatRangeRef(const RangeRef &range)
{
    // Collapses to one cell only when both ends match including their "$" flags, so "A1:$A$1"
    // stays a range.
    if (range.first.row == range.last.row && range.first.col == range.last.col
        && range.first.absRow == range.last.absRow && range.first.absCol == range.last.absCol)
        return formatCellRef(range.first);
    return formatCellRef(range.first) + ":" + formatCellRef(range.last);
}

// Only ranges lying wholly within shift.firstCol..lastCol move; a range partly inside or wholly
// outside is left as is.
ShiftResult shiftRows(int &r1, int &r2, int c1, int c2, const RowShift &shift)
{
    if (shift.delta == 0 || c2 < shift.firstCol || c1 > shift.lastCol)
        return ShiftResult::Unchanged;
    if (c1 < shift.firstCol || c2 > shift.lastCol)
        return ShiftResult::Unchanged;
    // Insertion: a range starting at or below `at` moves down, one straddling it grows at the
    // bottom, and both are clamped to kMaxRows; a range pushed wholly past the last row is
    // removed.
    if (shift.delta > 0) {
        if (r1 >= shift.at) {
            if (r1 + shift.delta > kMaxRows)
                return ShiftResult::Removed;
            r1 += shift.delta;
            r2 = std::min(r2 + shift.delta, kMaxRows);
            return ShiftResult::Moved;
        }
        if (r2 >= shift.at) {
            r2 = std::min(r2 + shift.delta, kMaxRows);
            return ShiftResult::Moved;
        }
        return ShiftResult::Unchanged;
    }
    // Deletion of rows at..end. With at = 5 and delta = -2 (rows 5 and 6): 7..9 becomes 5..7, 5..6
    // is removed, 6..9 becomes 5..7 and 3..5 becomes 3..4.
    const int n = -shift.delta;
    const int end = shift.at + n - 1;
    if (r2 < shift.at)
        return ShiftResult::Unchanged;
    if (r1 > end) {
        r1 -= n;
        r2 -= n;
        return ShiftResult::Moved;
    }
    if (r1 >= shift.at && r2 <= end)
        return ShiftResult::Removed;
    const int newFirst = r1 < shift.at ? r1 : shift.at;
    const int newLast = r2 > end ? r2 - n : shift.at - 1;
    r1 = newFirst;
    r2 = newLast;
    return ShiftResult::Moved;
}

// Columns are taken as min/max so either column order works, but rows are assumed first <= last;
// the range is written back only when Moved.
ShiftResult shiftRange(RangeRef &range, const RowShift &shift)
{
    int r1 = range.first.row;
    int r2 = range.last.row;
    const int c1 = std::min(range.first.col, range.last.col);
    const int c2 = std::max(range.first.col, range.last.col);
    const ShiftResult result = shiftRows(r1, r2, c1, c2, shift);
    if (result == ShiftResult::Moved) {
        range.first.row = r1;
        range.last.row = r2;
    }
    return result;
}

std::string shiftSqref(std::string_view sqref, const RowShift &shift, bool *changed)
{
    std::string out;
    bool any = false;
    size_t pos = 0;
    while (pos < sqref.size()) {
        size_t end = sqref.find(' ', pos);
        if (end == std::string_view::npos)
            end = sqref.size();
        const std::string_view part = sqref.substr(pos, end - pos);
        pos = end + 1;
        if (part.empty())
            continue;
        RangeRef range;
        std::string piece(part);
        if (parseRangeRef(part, range)) {
            switch (shiftRange(range, shift)) {
            case ShiftResult::Unchanged:
                break;
            case ShiftResult::Moved:
                piece = formatRangeRef(range);
                any = true;
                break;
            case ShiftResult::Removed:
                piece.clear();
                any = true;
                break;
            }
        }
        if (piece.empty())
            continue;
        if (!out.empty())
            out += ' ';
        out += piece;
    }
    if (changed)
        *changed = any;
    return any ? out : std::string(sqref);
}

// Embedded apostrophes are doubled: Bob's becomes 'Bob''s'.
std::string quoteSheetName(std::string_view name)
{
    if (!needsQuotes(name))
        return std::string(name);
    std::string out = "'";
    for (char c : name) {
        out += c;
        if (c == '\'')
            out += '\'';
    }
    out += '\'';
    return out;
}

// Keep copies the reference text exactly as written; Rewrite formats the visitor's edited ref;
// Invalidate writes "#REF!" after the sheet prefix. changed is true when any visit returned
// something other than Keep.
std::string rewriteFormula(std::string_view f, const std::function<RefAction(FormulaRef &)> &visit, bool *changed)
{
    std::string out;
    out.reserve(f.size() + 8);
    bool any = false;
    // This flag holds only for the token right after a bracket; every other token clears it, so
    // only that one reference is marked external.
    bool afterBracket = false; // "[1]Sheet!A1" names another workbook
    size_t i = 0;
    const size_t n = f.size();

    auto readWord = [&](size_t from) {
        size_t j = from;
        while (j < n && isWordChar(f[j]))
            ++j;
        return j;
    };

    while (i < n) {
        const char c = f[i];
        if (c == '"') {
            // String literal: copied as is, "" is an escaped quote.
            size_t j = i + 1;
            while (j < n) {
                if (f[j] == '"') {
                    if (j + 1 < n && f[j + 1] == '"') {
                        j += 2;
                        continue;
                    }
                    ++j;
                    break;
                }
                ++j;
            }
            out.append(f.substr(i, j - i));
            i = j;
            afterBracket = false;
            continue;
        }
        // Nested brackets are counted; an unclosed one copies the rest of the formula.
        if (c == '[') {
            int depth = 0;
            size_t j = i;
            while (j < n) {
                if (f[j] == '[')
                    ++depth;
                else if (f[j] == ']' && --depth == 0) {
                    ++j;
                    break;
                }
                ++j;
            }
            out.append(f.substr(i, j - i));
            i = j;
            afterBracket = true;
            continue;
        }
        if (c == '#') {
            // Error literals (#REF!, #N/A, #DIV/0!) must not be mistaken for sheet prefixes.
            size_t j = i + 1;
            while (j < n && (std::isalnum(static_cast<unsigned char>(f[j])) || f[j] == '/' || f[j] == '_'))
                ++j;
            // The trailing "!" or "?" stays in the token, so "#REF!" is never read as a sheet
            // named "#REF".
            if (j < n && (f[j] == '!' || f[j] == '?'))
                ++j;
            out.append(f.substr(i, j - i));
            i = j;
            afterBracket = false;
            continue;
        }

        // A sheet prefix, quoted or not, followed by the reference it qualifies.
        std::string sheet;
        bool hasSheet = false;
        size_t start = i;
        size_t refStart = i;
        // Quoted text counts as a sheet prefix only when "!" follows the closing quote, as in 'My
        // Sheet'!A1; an unterminated quote copies to the end.
        if (c == '\'') {
            size_t j = i + 1;
            std::string name;
            while (j < n) {
                if (f[j] == '\'') {
                    if (j + 1 < n && f[j + 1] == '\'') {
                        name += '\'';
                        j += 2;
                        continue;
                    }
                    break;
                }
                name += f[j];
                ++j;
            }
            if (j < n && j + 1 < n && f[j + 1] == '!') {
                sheet = name;
                hasSheet = true;
                refStart = j + 2;
            } else {
                // A quoted text that is no sheet prefix: copy through the closing quote.
                const size_t stop = std::min(n, j + 1);
                out.append(f.substr(i, stop - i));
                i = stop;
                afterBracket = false;
                continue;
            }
        } else if (isWordChar(c)) {
            const size_t wordEnd = readWord(i);
            if (wordEnd < n && f[wordEnd] == '!') {
                sheet = std::string(f.substr(i, wordEnd - i));
                hasSheet = true;
                refStart = wordEnd + 1;
            }
        } else {
            out += c;
            ++i;
            afterBracket = false;
            continue;
        }

        // The reference itself: a word, optionally ":" and a second word.
        const size_t firstEnd = readWord(refStart);
        const std::string_view firstWord = f.substr(refStart, firstEnd - refStart);
        bool isRef = false;
        size_t refEnd = firstEnd;
        FormulaRef ref;
        ref.sheet = sheet;
        ref.external = afterBracket;
        // A word before "(" is a function name and before "[" a structured reference, so a name
        // shaped like a cell stays a name.
        const bool followedByCall = firstEnd < n && (f[firstEnd] == '(' || f[firstEnd] == '[');
        if (!firstWord.empty() && !followedByCall) {
            const bool hasColon = firstEnd < n && f[firstEnd] == ':';
            std::string_view secondWord;
            size_t secondEnd = firstEnd;
            if (hasColon) {
                secondEnd = readWord(firstEnd + 1);
                secondWord = f.substr(firstEnd + 1, secondEnd - firstEnd - 1);
            }
            CellRef a;
            CellRef b;
            int col1 = 0, col2 = 0, row1 = 0, row2 = 0;
            bool abs1 = false, abs2 = false;
            // Cells are tried first, so "A1:B2" is an area, "A:C" falls to columns and "3:5" to
            // rows. If a cell is followed by ":" and no cell, only the first word is taken and the
            // rest is scanned next.
            if (parseCellRef(firstWord, a)) {
                isRef = true;
                if (hasColon && parseCellRef(secondWord, b)) {
                    ref.kind = FormulaRef::Area;
                    ref.range = {a, b};
                    refEnd = secondEnd;
                } else {
                    ref.kind = FormulaRef::Cell;
                    ref.range = {a, a};
                }
            } else if (hasColon && parseColumnOnly(firstWord, col1, abs1) && parseColumnOnly(secondWord, col2, abs2)) {
                isRef = true;
                ref.kind = FormulaRef::Cols;
                ref.range.first = {1, col1, false, abs1};
                ref.range.last = {kMaxRows, col2, false, abs2};
                refEnd = secondEnd;
            } else if (hasColon && parseRowOnly(firstWord, row1, abs1) && parseRowOnly(secondWord, row2, abs2)) {
                isRef = true;
                ref.kind = FormulaRef::Rows;
                ref.range.first = {row1, 1, abs1, false};
                ref.range.last = {row2, kMaxCols, abs2, false};
                refEnd = secondEnd;
            }
        }
        // At least one character is copied so the loop always advances; with a sheet prefix only
        // the prefix is copied and what follows is scanned again.
        if (!isRef) {
            // A function name, a defined name, a number or a sheet prefix before something else: copy it.
            const size_t stop = hasSheet ? refStart : readWord(start);
            out.append(f.substr(start, std::max(stop, start + 1) - start));
            i = std::max(stop, start + 1);
            afterBracket = false;
            continue;
        }
        const RefAction action = visit(ref);
        const std::string_view prefix = f.substr(start, refStart - start);
        if (action == RefAction::Keep) {
            out.append(f.substr(start, refEnd - start));
        } else {
            any = true;
            // The original prefix text is reused unless the visitor changed the sheet name, which
            // is then quoted as needed.
            if (hasSheet && ref.sheet != sheet)
                out += quoteSheetName(ref.sheet) + "!";
            else
                out.append(prefix);
            out += action == RefAction::Invalidate ? std::string("#REF!") : formatRef(ref);
        }
        i = refEnd;
        afterBracket = false;
    }
    if (changed)
        *changed = any;
    return out;
}

// References to other sheets, external ones and whole-column ranges are kept; unprefixed
// references count as on sheetName only when unprefixedIsSheet. A reference whose rows are all
// deleted becomes "#REF!".
std::string shiftFormula(std::string_view formula, const RowShift &shift, std::string_view sheetName,
                         bool unprefixedIsSheet, bool *changed)
{
    return rewriteFormula(
        formula,
        [&](FormulaRef &ref) {
            if (ref.external)
                return RefAction::Keep;
            if (ref.sheet.empty() ? !unprefixedIsSheet : !sameSheetName(ref.sheet, sheetName))
                return RefAction::Keep;
            if (ref.kind == FormulaRef::Cols)
                return RefAction::Keep;
            RangeRef &r = ref.range;
            // A reversed range (B5:A1) is normalised by the spreadsheet; shift its row span as it reads.
            if (r.first.row > r.last.row)
                std::swap(r.first, r.last);
            switch (shiftRange(r, shift)) {
            case ShiftResult::Unchanged:
                return RefAction::Keep;
            case ShiftResult::Moved:
                return RefAction::Rewrite;
            case ShiftResult::Removed:
                return RefAction::Invalidate;
            }
            return RefAction::Keep;
        },
        changed);
}

// Relative parts move by dr and dc and "$" parts stay; whole-row references ignore dc and
// whole-column ones ignore dr. Any end leaving the sheet invalidates the whole reference. Example:
// "A1+$B$2" with dr = dc = 1 gives "B2+$B$2". References to other sheets move too; only external
// ones are kept.
std::string translateFormula(std::string_view formula, int dr, int dc)
{
    if (dr == 0 && dc == 0)
        return std::string(formula);
    return rewriteFormula(formula, [&](FormulaRef &ref) {
        if (ref.external)
            return RefAction::Keep;
        auto move = [&](CellRef &c) {
            if (ref.kind != FormulaRef::Cols && !c.absRow)
                c.row += dr;
            if (ref.kind != FormulaRef::Rows && !c.absCol)
                c.col += dc;
            return c.row >= 1 && c.row <= kMaxRows && c.col >= 1 && c.col <= kMaxCols;
        };
        const bool ok = move(ref.range.first) & move(ref.range.last);
        return ok ? RefAction::Rewrite : RefAction::Invalidate;
    });
}

// Only prefixed references to oldName, ASCII case ignored, are changed; unprefixed ones already
// point at the renamed sheet. The new name is quoted when needed, so renaming to "Q1 Data" writes
// 'Q1 Data'!A1.
std::string renameSheetInFormula(std::string_view formula, std::string_view oldName, std::string_view newName,
                                 bool *changed)
{
    return rewriteFormula(
        formula,
        [&](FormulaRef &ref) {
            if (ref.external || ref.sheet.empty() || !sameSheetName(ref.sheet, oldName))
                return RefAction::Keep;
            ref.sheet = std::string(newName);
            return RefAction::Rewrite;
        },
        changed);
}

} // namespace tavro::office
