#pragma once

#include "tavro/office/streamingxlsxwriter.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <vector>

namespace tavro {

class DataSet;

// The workbook of an export, written as the rows arrive so memory stays flat however large the
// table: field names in row 0, captions in row 1 (25 % grey), the data from row 2 (white), a thin
// outline around the whole block. An empty result still gets one empty white row.
class ExportWorkbook {
public:
    using Cell = office::StreamingXlsxWriter::PreparedValue;
    // The cells of a dataset's rows converted for the workbook, row by row.
    struct Page {
        std::vector<Cell> cells;
        int rows = 0;
    };

    bool open(const QString &path);
    QString errorString() const { return m_error; }

    // Field names and types come from the first dataset added; captions[i] belongs to field i.
    void setCaptions(const QStringList &captions) { m_captions = captions; }
    bool addRows(const DataSet &rows);
    // addRows in two steps, so that the next rows are converted while the ones before are written: the
    // first prepare writes the header (no page may be being added then), later ones touch no file.
    bool prepare(const DataSet &rows, Page &page);
    bool addPage(Page &page);
    // Writes the last row and closes the file. Returns the number of data rows as logged
    // (1 for an empty result), or -1 on failure.
    int finish();

private:
    bool writeHeader(const DataSet &rows);
    // Writes the next data row from its cells (a blank row when cells is null).
    bool writeRow(const Cell *cells, bool last);
    office::XlsxCellStyle styleFor(int row, int col, bool lastRow, office::XlsxFill fill) const;

    office::StreamingXlsxWriter m_writer;
    QString m_error;
    QStringList m_captions;
    QStringList m_names;
    QList<int> m_types; // FieldType of each column
    std::vector<Cell> m_pending;
    bool m_hasPending = false;
    bool m_headerDone = false;
    int m_nextRow = 2;
    int m_rows = 0;
};

} // namespace tavro
