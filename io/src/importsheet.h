#pragma once

#include "basalt/dataset.h"
#include "rawcellconverter.h"
#include "tavro/office/rowprefetcher.h"
#include "tavro/office/sheetrowreader.h"

#include <QList>
#include <QStringList>

#include <functional>
#include <memory>

namespace tavro::office {
class SheetReader;
}

namespace tavro {

// A row of an .xlsx sheet as stored, with the cells of the imported columns converted (by header
// column; an empty cell where the row has none).
struct ConvertedRow : office::SheetRowReader::RawRow {
    std::vector<ImportedCell> imported; // by column; columns past its end are empty
};

// The first sheet of the workbook an import reads. A legacy .xls sheet is read whole; an .xlsx sheet
// row by row: the header directly, the rows below it ahead on a worker thread while the rows before
// are converted and saved.
class ImportSheet {
public:
    ImportSheet();
    ~ImportSheet();

    // Opens the file and reads the header: the trimmed texts of row 0 up to the first empty one.
    // False when the file cannot be read or row 0 names no column. errorString() says what is wrong
    // with the file (missing, empty, no workbook, no header); it is empty for a workbook that does
    // not read.
    bool open(const QString &path);
    const QStringList &header() const { return m_header; }
    QString errorString() const { return m_error; }
    // The rows the sheet says it spans, for progress; 0 when it does not say.
    int declaredRows() const { return m_declaredRows; }

    // From here on each row comes with its texts trimmed and the cells of the columns given
    // converted to their types (invalid when they do not convert).
    struct Column {
        int col;
        FieldType type;
    };
    void convertColumns(const std::vector<Column> &columns);
    // The next row holding a value; false at the end or on a read error (failed() tells).
    bool nextRow(office::SheetRowReader::Row &row);

    // Instead of convertColumns(): the rows of an .xlsx sheet as stored, the cells of the columns given
    // converted from there by a RawCellConverter as they are read, texts as Utf8Text where utf8Texts.
    // False for a legacy sheet, whose rows come only as shown.
    bool readConvertedRows(const std::vector<Column> &columns, bool utf8Texts);
    bool nextRow(ConvertedRow &row);
    bool failed() const { return m_failed; }
    // The .xlsx is not read again after the rows: its file is free for marking and for other programs.
    void closeRows();

    // Fills the header's columns of the rows given (sheet rows from 0) blue and saves the workbook;
    // a legacy workbook cannot be rewritten in its own format, so the marked copy goes beside it.
    // Returns the file marked. Throws std::runtime_error when it cannot be written.
    QString markRows(const QList<int> &rows) const;

private:
    bool fail(const QString &error);
    // The next row holding a value from whichever reader the sheet has, as read.
    bool readRow(office::SheetRowReader::Row &row);

    QString m_path;
    QString m_error;
    QStringList m_header;
    std::unique_ptr<office::SheetReader> m_reader;
    std::unique_ptr<office::SheetRowReader> m_sheetRows;
    std::unique_ptr<office::RowPrefetcher> m_rowReader;
    std::unique_ptr<office::BasicRowPrefetcher<ConvertedRow>> m_convertedRows;
    std::function<void(office::SheetRowReader::Row &)> m_prepareRow;
    int m_nextXlsRow = 0;
    int m_declaredRows = 0;
    bool m_failed = false;
};

} // namespace tavro
