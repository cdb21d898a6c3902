#pragma once

#include <functional>
#include <string>
#include <string_view>

// A1-style references as they appear in sheet XML, formulas, merges and defined names.
// Everything here works on UTF-8 text because that is what the XML parts hold.
namespace tavro::office {

constexpr int kMaxRows = 1048576;
constexpr int kMaxCols = 16384;

struct CellRef
{
    int row = 0; // 1-based
    int col = 0; // 1-based
    bool absRow = false;
    bool absCol = false;
};

// Column 1 -> "A", 28 -> "AB".
std::string columnName(int col);
// "AB" -> 28; 0 when the text is not a column name within the sheet limits.
int columnNumber(std::string_view letters);

bool parseCellRef(std::string_view text, CellRef &ref);
std::string formatCellRef(const CellRef &ref);
std::string cellName(int row, int col); // "B5", never with "$"

struct RangeRef
{
    CellRef first;
    CellRef last;
};

// "A1:B3" or a single cell "C4" (which gives a one-cell range).
bool parseRangeRef(std::string_view text, RangeRef &range);
std::string formatRangeRef(const RangeRef &range);

// Moving cells of a sheet: rows at or below `at`, within columns firstCol..lastCol, move by `delta` rows.
// A negative delta removes rows at .. at - delta - 1 first (within the same columns).
struct RowShift
{
    int at = 1;
    int delta = 0;
    int firstCol = 1;
    int lastCol = kMaxCols;

    bool wholeRows() const { return firstCol <= 1 && lastCol >= kMaxCols; }
};

enum class ShiftResult { Unchanged, Moved, Removed };

// Rows r1..r2 over columns c1..c2, adjusted the way a spreadsheet adjusts a reference when the cells move:
// a range that straddles an insertion grows, one that loses some of its rows shrinks, one that loses all is gone.
// Ranges that only partly overlap the moving columns stay where they are.
ShiftResult shiftRows(int &r1, int &r2, int c1, int c2, const RowShift &shift);
ShiftResult shiftRange(RangeRef &range, const RowShift &shift);

// A space separated list of ranges (sqref). Removed ranges drop out; an empty result means all are gone.
std::string shiftSqref(std::string_view sqref, const RowShift &shift, bool *changed = nullptr);

// One reference met in a formula. `sheet` is the unquoted sheet name of an explicit prefix (empty when none).
struct FormulaRef
{
    enum Kind { Cell, Area, Rows, Cols };
    Kind kind = Cell;
    std::string sheet;
    bool external = false; // [n]Sheet!A1: another workbook
    RangeRef range;        // for Rows only the rows count, for Cols only the columns
};

enum class RefAction { Keep, Rewrite, Invalidate };

// Walks a formula, leaving string literals, function names, defined names and errors alone, and lets `visit`
// change each reference. Rewritten references keep their sheet prefix; invalidated ones become "#REF!".
std::string rewriteFormula(std::string_view formula, const std::function<RefAction(FormulaRef &)> &visit,
                           bool *changed = nullptr);

// References to `sheetName` (explicitly, or without prefix when `unprefixedIsSheet`) follow the moving cells;
// references to other sheets and other workbooks do not move.
std::string shiftFormula(std::string_view formula, const RowShift &shift, std::string_view sheetName,
                         bool unprefixedIsSheet, bool *changed = nullptr);

// Relative parts move by (dr, dc): how a shared formula reads in a cell away from its anchor.
std::string translateFormula(std::string_view formula, int dr, int dc);

// Prefixes naming `oldName` are written for `newName` (quoted when needed).
std::string renameSheetInFormula(std::string_view formula, std::string_view oldName, std::string_view newName,
                                 bool *changed = nullptr);

// "Sheet1", "'My sheet'", "'O''Neil'": how a sheet name is written before "!".
std::string quoteSheetName(std::string_view name);

} // namespace tavro::office
