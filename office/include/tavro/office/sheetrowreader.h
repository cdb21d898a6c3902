#pragma once

#include "tavro/office/unpacklimits.h"

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <memory>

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
    };

    SheetRowReader();
    ~SheetRowReader();
    SheetRowReader(const SheetRowReader &) = delete;
    SheetRowReader &operator=(const SheetRowReader &) = delete;

    bool open(const QString &path, int sheetIndex = 0, const UnpackLimits &limits = {});
    // The next row that holds a value; false at the end of the sheet or on an error (errorString() is set then).
    bool readRow(Row &row);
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
