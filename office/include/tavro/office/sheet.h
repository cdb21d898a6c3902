#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

namespace tavro::office {

class WorkbookData;

// Where the cells made by an insertion take their formats from, as a spreadsheet's Insert does.
enum class InsertFormat { FromAbove, FromBelow, None };

// One worksheet of a Workbook. Rows and columns count from 1, as in the spreadsheet's Cells(row, column).
// Rows are kept in row order in one array, so inserting near the end (a list growing above the rows
// below it) touches only the rows after the insertion point.
class Sheet
{
public:
    ~Sheet();
    Sheet(const Sheet &) = delete;
    Sheet &operator=(const Sheet &) = delete;

    QString name() const;
    int maxRow() const; // last row holding a cell, 0 for an empty sheet
    int maxCol() const;

    // Typed value: double, QString, bool, QDate/QTime/QDateTime for numbers under a date format;
    // an invalid QVariant for empty cells and error values.
    QVariant cellValue(int row, int col) const;
    // The text the spreadsheet shows: numbers and dates through the cell's number format, errors as "".
    QString cellText(int row, int col) const;
    QString cellFormula(int row, int col) const; // without "="; empty when the cell holds no formula
    int cellStyle(int row, int col) const;       // index into the workbook's cell formats

    // Writing a cell keeps its format and drops any formula it held.
    void setText(int row, int col, const QString &text);
    void setNumber(int row, int col, double value);
    // Keeps a date format already on the cell; otherwise gives it a date (or date and time) format.
    void setDateTime(int row, int col, const QDateTime &value);
    void setBool(int row, int col, bool value);
    // Picks the kind by the variant's type; invalid or null variants clear the value.
    void setValue(int row, int col, const QVariant &value);
    void clearValue(int row, int col);
    void setCellStyle(int row, int col, int style);
    // Keeps the cell's other formats and gives it a solid fill of 0xRRGGBB; false when the workbook has no
    // styles part to hold it.
    bool setFillColor(int row, int col, quint32 rgb);
    // Formats (and the row's height) of row `fromRow` applied to row `toRow`, columns 1..lastCol (0: all).
    void copyRowStyle(int fromRow, int toRow, int lastCol = 0);

    // Whole rows. References elsewhere in the workbook follow the moved cells.
    bool insertRows(int at, int count = 1, InsertFormat format = InsertFormat::FromAbove);
    bool deleteRows(int at, int count = 1);
    // Cells of columns firstCol..lastCol from `row` down move by `count`; cells right of lastCol stay.
    bool insertCells(int row, int count, int lastCol, InsertFormat format = InsertFormat::FromAbove, int firstCol = 1);
    bool deleteCells(int row, int count, int lastCol, int firstCol = 1);

    QStringList mergedRanges() const;         // "A1:C2", in sheet order
    QString errorString() const;              // why the last structural edit was refused

private:
    friend class Workbook;
    friend class WorkbookData;
    friend class SheetReader;
    Sheet();
    struct Data;
    std::unique_ptr<Data> d;
};

} // namespace tavro::office
