#include "tavro/io/exportworkbook.h"

#include "basalt/connection.h"
#include "tavro/io/cellconversion.h"

#include <QDateTime>

namespace tavro {

using office::StreamingXlsxWriter;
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

bool ExportWorkbook::writeHeader(const DataSet &fields)
{
    m_headerDone = true;
    for (const Field *f : fields.Fields()) {
        m_names.append(f->FieldName());
        const FieldType type = importType(*f);
        m_types.push_back(type);
        // typedValue keeps the texts of the other types as they are.
        m_plainTexts.push_back(type != FieldType::Boolean && type != FieldType::Date && type != FieldType::DateTime);
    }
    bool ok = true;
    // The writer keeps one row in memory: row 0 must be complete before row 1 starts.
    for (int c = 0; c < m_names.size(); ++c)
        ok = ok && m_writer.writeText(0, c, m_names[c], styleFor(0, c, false, XlsxFill::None));
    for (int c = 0; c < m_names.size(); ++c) {
        const QString caption = c < m_captions.size() && !m_captions[c].isEmpty() ? m_captions[c] : m_names[c];
        ok = ok && m_writer.writeText(1, c, caption, styleFor(1, c, false, XlsxFill::Grey));
        if (m_types[size_t(c)] == FieldType::Date)
            m_writer.setColumnWidth(c, 12);
        else if (m_types[size_t(c)] == FieldType::DateTime)
            m_writer.setColumnWidth(c, 20);
    }
    QList<XlsxCellStyle> body, last;
    for (int c = 0; c < m_names.size(); ++c) {
        body.append(styleFor(2, c, false, XlsxFill::White));
        last.append(styleFor(2, c, true, XlsxFill::White));
    }
    m_bodyStyle = m_writer.addRowStyle(body);
    m_lastStyle = m_writer.addRowStyle(last);
    if (!ok)
        m_error = m_writer.errorString();
    return ok;
}

void ExportWorkbook::prepareRow(const RowCursor &cursor, Page &page) const
{
    const size_t n = m_types.size();
    const size_t first = size_t(page.rows) * n;
    if (page.cells.size() < first + n)
        page.cells.resize(first + n);
    Cell *cells = page.cells.data() + first;
    RowCursor::Cell read;
    for (size_t c = 0; c < n; ++c) {
        cursor.cell(int(c), read);
        if (!prepareRead(read, c, cells[c]))
            StreamingXlsxWriter::prepare(typedValue(cursor.value(int(c)), m_types[c]), cells[c]);
    }
    ++page.rows;
}

bool ExportWorkbook::prepareRead(const RowCursor::Cell &read, size_t column, Cell &cell) const
{
    // As typedValue() and prepare() would take the value, without making it.
    using Kind = RowCursor::Cell::Kind;
    const bool flagColumn = m_types[column] == FieldType::Boolean;
    switch (read.kind) {
    case Kind::Null:
        cell.kind = Cell::Kind::Blank;
        return true;
    case Kind::Integer:
        if (flagColumn)
            StreamingXlsxWriter::prepareBool(read.integer != 0, cell);
        else
            StreamingXlsxWriter::prepareNumber(double(read.integer), cell);
        return true;
    case Kind::Real:
        if (flagColumn)
            return false;
        StreamingXlsxWriter::prepareNumber(read.real, cell);
        return true;
    case Kind::Flag:
        StreamingXlsxWriter::prepareBool(read.flag, cell);
        return true;
    case Kind::Day:
        if (flagColumn)
            return false;
        StreamingXlsxWriter::prepareDate(read.day, cell);
        return true;
    case Kind::Text:
        if (!m_plainTexts[column])
            return false;
        StreamingXlsxWriter::prepareText(std::string_view(read.text.data(), size_t(read.text.size())), cell);
        return true;
    case Kind::Other:
        break;
    }
    return false;
}

bool ExportWorkbook::addPage(const Page &page)
{
    const int n = int(m_names.size());
    if (page.rows == 0)
        return true;
    // A row is written once we know it is not the last: the last one carries the outline. Only the last
    // row of each page waits for the next page (or finish()).
    const auto write = [this, n](const Cell *cells) {
        if (m_writer.writePreparedRow(m_nextRow++, cells, n, m_bodyStyle))
            return true;
        m_error = m_writer.errorString();
        return false;
    };
    if (m_hasPending && !write(m_pending.data()))
        return false;
    for (int r = 0; r + 1 < page.rows; ++r)
        if (!write(page.cells.data() + size_t(r) * size_t(n)))
            return false;
    const auto lastRow = page.cells.begin() + std::ptrdiff_t(page.rows - 1) * n;
    m_pending.assign(lastRow, lastRow + n);
    m_hasPending = true;
    m_rows += page.rows;
    return true;
}

int ExportWorkbook::finish()
{
    if (!m_headerDone) {
        m_error = QStringLiteral("没有可导出的字段");
        m_writer.close();
        return -1;
    }
    // An empty result keeps one empty white row inside the outline.
    const std::vector<Cell> blank(m_names.size());
    const std::vector<Cell> &last = m_hasPending ? m_pending : blank;
    if (!m_writer.writePreparedRow(m_nextRow, last.data(), int(last.size()), m_lastStyle) || !m_writer.close()) {
        if (m_error.isEmpty())
            m_error = m_writer.errorString();
        return -1;
    }
    return qMax(1, m_rows);
}

} // namespace tavro
