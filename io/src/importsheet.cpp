#include "importsheet.h"


#include "tavro/office/libreoffice.h"
#include "tavro/office/sheet.h"
#include "tavro/office/sheetreader.h"
#include "tavro/office/streamingxlsxwriter.h"
#include "tavro/office/workbook.h"

#include <QFileInfo>

#include <stdexcept>

namespace tavro {

namespace {

// Blue, index 12 of the spreadsheet's classic palette: how rejected rows are marked.
constexpr quint32 kRejectedFill = 0x0000FF;

} // namespace

ImportSheet::ImportSheet() = default;
ImportSheet::~ImportSheet() = default;

bool ImportSheet::fail(const QString &error)
{
    m_error = error;
    return false;
}

bool ImportSheet::open(const QString &path)
{
    m_path = path;
    // What is wrong with the file is told apart, so that the user knows what to fix.
    const QFileInfo file(path);
    if (!file.exists())
        return fail(QStringLiteral("文件不存在：%1").arg(path));
    if (file.isFile() && file.size() == 0)
        return fail(QStringLiteral("文件是空的：%1").arg(path));
    const office::SpreadsheetKind kind = office::spreadsheetKind(path);
    if (kind == office::SpreadsheetKind::Unknown)
        return fail(QStringLiteral("文件不是 Excel 工作簿：%1").arg(path));
    bool opened = false;
    if (kind == office::SpreadsheetKind::LegacyXls) {
        m_reader = std::make_unique<office::SheetReader>();
        opened = m_reader->open(path);
    } else {
        m_sheetRows = std::make_unique<office::SheetRowReader>();
        opened = m_sheetRows->open(path);
    }
    m_declaredRows = m_reader ? m_reader->rowCount() : m_sheetRows->declaredRows();
    office::SheetRowReader::Row header;
    if (!opened || (!nextRow(header) && m_failed))
        return fail({});
    for (int col = 0; header.index == 0; ++col) {
        const QString name = header.text(col).trimmed();
        if (name.isEmpty())
            break;
        m_header.append(name);
    }
    if (m_header.isEmpty())
        return fail(QStringLiteral("第 1 行不是列标题：%1").arg(path));
    return true;
}

void ImportSheet::convertColumns(const std::vector<Column> &columns)
{
    const int headerCount = int(m_header.size());
    m_prepareRow = [columns, headerCount](office::SheetRowReader::Row &row) {
        if (row.texts.size() < headerCount) {
            row.texts.resize(headerCount);
            row.values.resize(headerCount);
        }
        for (int col = 0; col < headerCount; ++col) {
            // Read through a const view: the text shares its characters with the cell's value.
            const QStringView text = row.texts[col];
            if (!text.isEmpty() && (text.front().isSpace() || text.back().isSpace()))
                row.texts[col] = text.trimmed().toString();
        }
        for (const Column &c : columns)
            row.values[c.col] = importedCell(c.type, row.texts[c.col], row.values[c.col], row.error(c.col),
                                             row.generalNumber(c.col));
    };
    // The cells are converted here, not on the reading thread: unpacking and parsing the sheet cost
    // more than saving its rows, and the two threads finish sooner with the work shared so.
    if (m_sheetRows)
        m_rowReader = std::make_unique<office::RowPrefetcher>(std::move(m_sheetRows));
}

bool ImportSheet::readConvertedRows(const std::vector<Column> &columns, bool utf8Texts)
{
    if (!m_sheetRows)
        return false;
    const int headerCount = int(m_header.size());
    // The worker thread converts: from their stored form the cells cost little more to convert than
    // to hand over, and the thread saving the rows has the database's share besides.
    auto convert = [cells = RawCellConverter(*m_sheetRows, utf8Texts), columns, headerCount](ConvertedRow &row) {
        row.imported.resize(size_t(headerCount));
        for (const Column &c : columns)
            row.imported[size_t(c.col)] = cells.convert(c.type, row, c.col);
    };
    m_convertedRows = std::make_unique<office::BasicRowPrefetcher<ConvertedRow>>(std::move(m_sheetRows), 256, 4, convert);
    return true;
}

bool ImportSheet::nextRow(ConvertedRow &row)
{
    if (m_convertedRows && m_convertedRows->readRow(row))
        return true;
    m_failed = m_convertedRows && !m_convertedRows->errorString().isEmpty();
    return false;
}

bool ImportSheet::nextRow(office::SheetRowReader::Row &row)
{
    if (!readRow(row))
        return false;
    if (m_prepareRow)
        m_prepareRow(row);
    return true;
}

bool ImportSheet::readRow(office::SheetRowReader::Row &row)
{
    if (m_rowReader) {
        if (m_rowReader->readRow(row))
            return true;
        m_failed = !m_rowReader->errorString().isEmpty();
        return false;
    }
    if (m_sheetRows) {
        if (m_sheetRows->readRow(row))
            return true;
        m_failed = !m_sheetRows->errorString().isEmpty();
        return false;
    }
    while (m_reader && m_nextXlsRow < m_reader->rowCount()) {
        row.index = m_nextXlsRow++;
        row.values.clear();
        row.texts.clear();
        row.errors.clear();
        row.generalNumbers.assign(size_t(m_reader->columnCount()), false);
        bool holdsValue = false;
        for (int c = 0; c < m_reader->columnCount(); ++c) {
            row.values.append(m_reader->value(row.index, c));
            row.texts.append(m_reader->text(row.index, c));
            // The legacy reader knows no number formats: it shows every number as "General" does.
            row.generalNumbers[size_t(c)] = row.values.last().typeId() == QMetaType::Double;
            holdsValue = holdsValue || row.values.last().isValid();
        }
        if (holdsValue)
            return true;
    }
    return false;
}

void ImportSheet::closeRows()
{
    m_convertedRows.reset();
    m_rowReader.reset();
    m_sheetRows.reset();
}

QString ImportSheet::markRows(const QList<int> &rows) const
{
    QString target = m_path;
    if (m_reader) {
        const QFileInfo info(m_path);
        target = info.absolutePath() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral("_标记.xlsx");
        office::StreamingXlsxWriter copy;
        if (!copy.open(target))
            throw std::runtime_error(copy.errorString().toStdString());
        for (int r = 0; r < m_reader->rowCount(); ++r)
            for (int c = 0; c < m_reader->columnCount(); ++c)
                copy.writeValue(r, c, m_reader->value(r, c));
        if (!copy.close())
            throw std::runtime_error(copy.errorString().toStdString());
    }
    office::Workbook book;
    if (!book.open(target))
        throw std::runtime_error(book.errorString().toStdString());
    office::Sheet &sheet = book.sheet(0);
    for (int row : rows)
        for (int col = 0; col < m_header.size(); ++col)
            sheet.setFillColor(row + 1, col + 1, kRejectedFill);
    if (!book.save(target))
        throw std::runtime_error(book.errorString().toStdString());
    return target;
}

} // namespace tavro
