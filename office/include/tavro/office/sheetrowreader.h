#pragma once

#include "tavro/office/unpacklimits.h"

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tavro::office {

// Reads one sheet of an .xlsx workbook a row at a time, unpacking the sheet part as it goes: an import of a
// large sheet then needs memory for the shared strings and one row, not for the whole sheet.
// Rows and columns count from 0, as with SheetReader.
class SheetRowReader
{
public:
    struct Row
    {
        int index = -1;
        QVariantList values; // by column; invalid for empty cells and error values
        QStringList texts;   // the displayed texts, through the cells' number formats
        QStringList errors;  // by column: the code of an error value ("#N/A"), empty for other cells
        // By column: a number shown by the "General" format. Its text keeps what fits eleven characters
        // (123456789012 shows as "1.23457E+11"), the value every digit the workbook holds.
        std::vector<bool> generalNumbers;
        // Columns whose stored content does not read (a number that is no number, a shared text that
        // is not there, a date that is no date); such a cell holds no value and no text.
        QList<int> unreadable;

        // References, not copies: rows may be read on another thread, and copying a text or value
        // touches a reference count that thread also wrote.
        const QVariant &value(int col) const
        {
            static const QVariant none;
            return col >= 0 && col < values.size() ? values[col] : none;
        }
        const QString &text(int col) const
        {
            static const QString none;
            return col >= 0 && col < texts.size() ? texts[col] : none;
        }
        const QString &error(int col) const
        {
            static const QString none;
            return col >= 0 && col < errors.size() ? errors[col] : none;
        }
        bool generalNumber(int col) const
        {
            return col >= 0 && size_t(col) < generalNumbers.size() && generalNumbers[size_t(col)];
        }
    };

    // A cell as the sheet stores it, before any number format: the thread that reads the sheet then
    // makes no Qt strings or variants, and whoever converts the cell decides what it needs of it.
    struct RawCell
    {
        enum class Kind : quint8 {
            Empty,
            Number,     // number: the value read; text: the stored digits
            Text,       // text: UTF-8, entities and escapes resolved
            Bool,       // number: 1 or 0
            IsoDate,    // text: the stored ISO 8601 form
            Error,      // text: the code of the error value ("#N/A")
            Unreadable, // stored content that does not read, as Row::unreadable
        };
        Kind kind = Kind::Empty;
        int style = 0;
        double number = 0;
        const char *shared = nullptr; // a shared text's bytes; other texts lie in the row's bytes
        quint32 offset = 0;
        quint32 size = 0;
    };
    struct RawRow
    {
        int index = -1;
        std::vector<RawCell> cells; // by column, up to the last cell stored
        std::string bytes;          // the texts of the row's cells, one after the other
        bool holdsValue = false;    // a cell with a value: what makes readRow() return a row

        const RawCell &cell(int col) const
        {
            static const RawCell none;
            return col >= 0 && size_t(col) < cells.size() ? cells[size_t(col)] : none;
        }
        std::string_view text(int col) const
        {
            const RawCell &c = cell(col);
            return c.shared ? std::string_view(c.shared, c.size) : std::string_view(bytes).substr(c.offset, c.size);
        }
    };
    // How the number format of a cell style shows cells: numbers as "General" does, texts as stored,
    // a number as its day written "yyyy-mm-dd" and nothing else.
    struct Look
    {
        bool generalNumbers = true;
        bool plainTexts = true;
        bool isoDays = false;
    };

    SheetRowReader();
    ~SheetRowReader();
    SheetRowReader(const SheetRowReader &) = delete;
    SheetRowReader &operator=(const SheetRowReader &) = delete;

    bool open(const QString &path, int sheetIndex = 0, const UnpackLimits &limits = {});
    // The next row that holds a value; false at the end of the sheet or on an error (errorString() is set then).
    bool readRow(Row &row);
    // The same rows as stored. Reading them touches no number format: one other thread may meanwhile
    // call look() and display() on the rows read (but not readRow(Row &)).
    bool readRow(RawRow &row);
    const Look &look(int style) const;
    bool date1904() const;
    // The value and displayed text readRow(Row &) gives a cell; an error value or a cell that does not
    // read has neither.
    void display(const RawRow &row, int col, QVariant &value, QString &text) const;
    QString errorString() const;
    // How many bytes of the sheet part the search for tags has looked at so far: about the size of the
    // part however its text is laid out.
    qint64 bytesExamined() const;
    // The number of rows the sheet says it spans (the last row of its dimension, from 1), known once it
    // is open: for progress, not for reading (a sheet may lack it or claim more than it holds). 0 when
    // it says nothing.
    int declaredRows() const;

private:
    struct Data;
    std::unique_ptr<Data> d;
};

} // namespace tavro::office
