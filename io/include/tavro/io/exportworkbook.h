#pragma once

#include "basalt/connection.h"
#include "basalt/dataset.h"
#include "tavro/office/streamingxlsxwriter.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <vector>

namespace tavro {

// The workbook of an export, written as the rows arrive so memory stays flat however large the
// table: field names in row 0, captions in row 1 (25 % grey), the data from row 2 (white), a thin
// outline around the whole block. An empty result still gets one empty white row.
class ExportWorkbook {
public:
    using Cell = office::StreamingXlsxWriter::PreparedValue;
    // Rows converted for the workbook, their cells one row after the other. The cells keep their
    // memory when the page is filled again.
    struct Page {
        std::vector<Cell> cells;
        int rows = 0;
    };

    bool open(const QString &path);
    QString errorString() const { return m_error; }

    // captions[i] belongs to field i.
    void setCaptions(const QStringList &captions) { m_captions = captions; }
    // The header of the fields of the rows to come (the fields of a dataset, which may hold no row).
    bool writeHeader(const DataSet &fields);
    // The cursor's current row converted as the next row of the page; touches no file, so that the next
    // rows are converted while the ones before are written.
    void prepareRow(const RowCursor &cursor, Page &page) const;
    // Writes a page's rows (one page at a time, after the header).
    bool addPage(const Page &page);
    // Writes the last row and closes the file. Returns the number of data rows as logged
    // (1 for an empty result), or -1 on failure.
    int finish();

private:
    // The cell of what the cursor read without a value made of it; false where only the value tells.
    bool prepareRead(const RowCursor::Cell &read, size_t column, Cell &cell) const;
    office::XlsxCellStyle styleFor(int row, int col, bool lastRow, office::XlsxFill fill) const;

    office::StreamingXlsxWriter m_writer;
    QString m_error;
    QStringList m_captions;
    QStringList m_names;
    std::vector<FieldType> m_types;   // the type each column is written as
    std::vector<bool> m_plainTexts;   // columns whose texts are written as they are read
    int m_bodyStyle = -1;             // row styles of the data rows but the last, and of the last
    int m_lastStyle = -1;
    std::vector<Cell> m_pending;      // the last row written so far, which may turn out to be the last
    bool m_hasPending = false;
    bool m_headerDone = false;
    int m_nextRow = 2;
    int m_rows = 0;
};

} // namespace tavro
