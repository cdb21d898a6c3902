#pragma once

#include "tavro/office/cellref.h"
#include "tavro/office/sheet.h"

#include <memory>
#include <pugixml.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace tavro::office {

class WorkbookData;
struct AttachedPart;

// Cell kinds as stored; 'S' is a formula's text result (t="str"), 'i' an inline string.
enum CellKind : char {
    kBlank = '_',
    kNumber = 'n',
    kShared = 's',
    kInline = 'i',
    kBool = 'b',
    kError = 'e',
    kFormulaText = 'S',
    kIsoDate = 'd',
};

// The kind of a cell from its t attribute.
inline char cellKind(std::string_view t)
{
    return t == "s" ? kShared : t == "inlineStr" ? kInline : t == "b" ? kBool : t == "e" ? kError
           : t == "str" ? kFormulaText : t == "d" ? kIsoDate : kNumber;
}

struct SheetCell
{
    int col = 0;
    int style = 0;
    int formula = -1; // index into Sheet::Data::formulas
    char kind = kBlank;
    std::string value; // <v> text, or the text of an inline string
    std::string extra; // further attributes, already escaped: ` cm="1"`
};

struct SheetRow
{
    int r = 0;
    std::string attrs; // row attributes besides r and spans, already escaped
    std::vector<SheetCell> cells; // by column
};

struct SheetFormula
{
    std::string text;
    std::string attrs; // attributes besides t="shared"/si/ref, escaped
    std::string ref;   // range of an array or data-table formula
    bool alive = true;
};

struct Sheet::Data
{
    WorkbookData *book = nullptr;
    size_t index = 0;
    pugi::xml_document doc;
    pugi::xml_node sheetData;
    std::string prefix; // namespace prefix used for the cell elements ("" or "x:")
    std::vector<SheetRow> rows;
    // Where the row asked for last was: a fill writes a row's cells one after another, and the search
    // through a long sheet for each of them cost more than setting the cell. Only a guess, checked
    // before use, so moving rows never makes it wrong.
    mutable size_t lastRow = 0;
    std::vector<SheetFormula> formulas;
    bool dirty = false;
    QString error;
    bool attachedLoaded = false;
    std::vector<std::unique_ptr<AttachedPart>> attached;

    const std::string &name() const;
    bool parse(const std::string &text, QString *errorOut);
    std::string serialize() const;

    SheetRow *findRow(int r);
    const SheetRow *findRow(int r) const;
    SheetRow &rowAt(int r);
    static SheetCell *findCell(SheetRow &row, int col);
    static const SheetCell *findCell(const SheetRow &row, int col);
    static SheetCell &cellIn(SheetRow &row, int col);
    SheetCell &cellAt(int r, int c);
    const SheetCell *cell(int r, int c) const;
    void dropFormula(SheetCell &cell);

    // Adjusts everything that points at cells of this sheet after cells moved.
    void applyShift(const RowShift &shift);
    void shiftAttached(const RowShift &shift);
    // Formulas here that name `sheetName` explicitly follow cells moved there.
    void shiftForeignReferences(const std::string &sheetName, const RowShift &shift);
    void renameInFormulas(const std::string &oldName, const std::string &newName);
};

} // namespace tavro::office
