#include "tavro/io/exportworkbook.h"

#include "basalt/dataset.h"
#include "tavro/io/cellconversion.h"

#include <QDateTime>

namespace tavro {

using office::XlsxCellStyle;
using office::XlsxFill;

namespace {

// Dates on SQLite arrive as ISO texts; the workbook should hold real dates.
QVariant typedValue(const QVariant &value, FieldType type)
{
    // A flag that the database reports as a small integer is written as a logical cell, which the
    // import reads back as the same flag.
    if (type == FieldType::Boolean && !value.isNull() && value.typeId() != QMetaType::Bool)
        return value.toLongLong() != 0;
    if (value.isNull() || value.typeId() != QMetaType::QString)
        return value;
    switch (type) {
    case FieldType::Date: {
        const QDate d = QDate::fromString(value.toString().left(10), Qt::ISODate);
        return d.isValid() ? QVariant(d) : value;
    }
    case FieldType::DateTime: {
        const QDateTime dt = QDateTime::fromString(value.toString(), Qt::ISODate);
        return dt.isValid() ? QVariant(dt) : value;
    }
    default:
        return value;
    }
}

} // namespace

bool ExportWorkbook::open(const QString &path)
{
    if (!m_writer.open(path)) {
        m_error = m_writer.errorString();
        return false;
    }
    return true;
}

XlsxCellStyle ExportWorkbook::styleFor(int row, int col, bool lastRow, XlsxFill fill) const
{
    XlsxCellStyle style;
    style.fill = fill;
    if (row == 0)
        style.edges |= office::EdgeTop;
    if (lastRow)
        style.edges |= office::EdgeBottom;
    if (col == 0)
        style.edges |= office::EdgeLeft;
    if (col == m_names.size() - 1)
        style.edges |= office::EdgeRight;
    return style;
}

bool ExportWorkbook::writeHeader(const DataSet &rows)
{
    m_headerDone = true;
    for (const Field *f : rows.Fields()) {
        m_names.append(f->FieldName());
        m_types.append(int(importType(*f)));
    }
    bool ok = true;
    // The writer keeps one row in memory: row 0 must be complete before row 1 starts.
    for (int c = 0; c < m_names.size(); ++c)
        ok = ok && m_writer.writeText(0, c, m_names[c], styleFor(0, c, false, XlsxFill::None));
    for (int c = 0; c < m_names.size(); ++c) {
        const QString caption = c < m_captions.size() && !m_captions[c].isEmpty() ? m_captions[c] : m_names[c];
        ok = ok && m_writer.writeText(1, c, caption, styleFor(1, c, false, XlsxFill::Grey));
        const auto type = FieldType(m_types[c]);
        if (type == FieldType::Date)
            m_writer.setColumnWidth(c, 12);
        else if (type == FieldType::DateTime)
            m_writer.setColumnWidth(c, 20);
    }
    if (!ok)
        m_error = m_writer.errorString();
    return ok;
}

bool ExportWorkbook::writeRow(const Cell *cells, bool last)
{
    static const Cell blank;
    const int row = m_nextRow++;
    for (int c = 0; c < m_names.size(); ++c) {
        if (!m_writer.writePrepared(row, c, cells ? cells[c] : blank, styleFor(row, c, last, XlsxFill::White))) {
            m_error = m_writer.errorString();
            return false;
        }
    }
    return true;
}

bool ExportWorkbook::prepare(const DataSet &rows, Page &page)
{
    if (!m_headerDone && !writeHeader(rows))
        return false;
    const int n = int(m_names.size());
    page.rows = rows.RecordCount();
    page.cells.resize(size_t(page.rows) * size_t(n));
    for (int r = 0; r < page.rows; ++r)
        for (int c = 0; c < n; ++c)
            page.cells[size_t(r) * size_t(n) + size_t(c)] =
                office::StreamingXlsxWriter::prepare(typedValue(rows.Value(r, c), FieldType(m_types[c])));
    return true;
}

bool ExportWorkbook::addPage(Page &page)
{
    const size_t n = size_t(m_names.size());
    if (page.rows == 0)
        return true;
    // A row is written once we know it is not the last: the last one carries the outline. Only the last
    // row of each page waits for the next page (or finish()).
    if (m_hasPending && !writeRow(m_pending.data(), false))
        return false;
    for (int r = 0; r + 1 < page.rows; ++r)
        if (!writeRow(page.cells.data() + size_t(r) * n, false))
            return false;
    m_pending.assign(page.cells.end() - std::ptrdiff_t(n), page.cells.end());
    m_hasPending = true;
    m_rows += page.rows;
    return true;
}

bool ExportWorkbook::addRows(const DataSet &rows)
{
    Page page;
    return prepare(rows, page) && addPage(page);
}

int ExportWorkbook::finish()
{
    if (!m_headerDone) {
        m_error = QStringLiteral("没有可导出的字段");
        m_writer.close();
        return -1;
    }
    // An empty result keeps one empty white row inside the outline.
    if (!writeRow(m_hasPending ? m_pending.data() : nullptr, true) || !m_writer.close()) {
        if (m_error.isEmpty())
            m_error = m_writer.errorString();
        return -1;
    }
    return qMax(1, m_rows);
}

} // namespace tavro
