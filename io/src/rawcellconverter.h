#pragma once

#include "basalt/dataset.h"
#include "tavro/office/sheetrowreader.h"

#include <QString>
#include <QVariant>

namespace tavro {

// A cell of an imported column as the import takes it: its value by the column's type (invalid when
// it does not convert, a RefusedCell when it cannot be stored) and whether its trimmed text is empty.
struct ImportedCell {
    QVariant value;
    bool empty = true;
    bool unreadable = false; // stored content that does not read; it counts as empty
};

// The cell of a converted column from what the sheet shows: text is the displayed text, trimmed here
// (an error value is shown by its code), cell the typed value the reader gives, generalNumber whether
// it is a number shown by the "General" format.
QVariant importedCell(FieldType type, QString &text, const QVariant &cell, const QString &error, bool generalNumber);

// Converts the cells of rows as stored to what importedCell() makes of their displayed texts. Most
// cells are read from their stored bytes, without the text their number format would show or a Qt
// string of a text that is not kept: where that gives the same value. Any other cell goes the way of
// its displayed text.
class RawCellConverter {
public:
    // source must outlive the converter. Converting shows cells through source's number formats: on
    // one thread at a time, which may be the one reading the rows.
    // utf8Texts: texts for text columns as basalt's Utf8Text, not as QString.
    RawCellConverter(const office::SheetRowReader &source, bool utf8Texts) : m_source(source), m_utf8Texts(utf8Texts) {}

    ImportedCell convert(FieldType type, const office::SheetRowReader::RawRow &row, int col) const;

private:
    ImportedCell shown(FieldType type, const office::SheetRowReader::RawRow &row, int col) const;

    const office::SheetRowReader &m_source;
    bool m_utf8Texts;
};

} // namespace tavro
