/*
 * Opens one worksheet of an .xlsx or a legacy .xls workbook and answers cell values and display
 * texts by zero-based row and column. open() chooses the format from the file and rebuilds the
 * private state each time. For .xlsx the workbook is loaded read-only with just the wanted sheet,
 * and each query goes to that Sheet with one added to row and column. For .xls every cell FreeXL
 * yields is copied into a ragged grid of QVariants and the file is closed at once. rowCount() and
 * columnCount() reach to the last cell holding a value.
 */
#include "tavro/office/sheetreader.h"

#include "sheetdata.h"
#include "tavro/office/libreoffice.h"
#include "tavro/office/numberformat.h"
#include "workbookdata.h"
#include "xlsclaim.h"

#include <QFile>
#include <QFileInfo>
#include <freexl.h>
#include <vector>

namespace tavro::office {

// A successful open fills either book with sheet, or xls with cells; after a failed open rows
// stays 0, so value() and text() answer empty.
struct SheetReader::Data
{
    QString error;
    // .xlsx: the workbook state with only the wanted sheet read.
    std::unique_ptr<WorkbookData> book;
    // Owned by book; null for .xls, which is how value() and text() choose their source.
    Sheet *sheet = nullptr;
    // .xls: values as FreeXL gives them.
    bool xls = false;
    // Indexed [row][col] from 0; each row is only as long as its last cell with a value, and a row
    // without one is empty.
    std::vector<std::vector<QVariant>> cells;
    // Counts: the last row number and column number holding a value, one-based, so one past the
    // zero-based index.
    int rows = 0;
    int cols = 0;

    bool openXlsx(const QString &path, int sheetIndex, const UnpackLimits &limits);
    bool openXls(const QString &path, int sheetIndex, const UnpackLimits &limits);
};

namespace {

// Codes without a text of their own keep their number in the message.
QString freexlError(int code)
{
    switch (code) {
    case FREEXL_FILE_NOT_FOUND:
        return QStringLiteral("文件不存在");
    case FREEXL_CFBF_INVALID_SIGNATURE:
    case FREEXL_BIFF_INVALID_BOF:
        return QStringLiteral("不是有效的 Excel 97-2003 工作簿");
    case FREEXL_BIFF_PASSWORD:
        return QStringLiteral("工作簿有密码保护");
    case FREEXL_INSUFFICIENT_MEMORY:
        return QStringLiteral("内存不足");
    default:
        return QStringLiteral("读取失败（FreeXL 错误 %1）").arg(code);
    }
}

// Integers become doubles so that text() formats every number through one path; any other cell
// type gives an invalid QVariant, which openXls() skips.
QVariant xlsCellValue(const FreeXL_CellValue &cell)
{
    switch (cell.type) {
    case FREEXL_CELL_INT:
        return static_cast<double>(cell.value.int_value);
    case FREEXL_CELL_DOUBLE:
        return cell.value.double_value;
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT:
        return QString::fromUtf8(cell.value.text_value);
    // FreeXL already decodes dates by the cell's format and hands them over as ISO texts.
    case FREEXL_CELL_DATE:
        return QDate::fromString(QString::fromLatin1(cell.value.text_value), Qt::ISODate);
    case FREEXL_CELL_DATETIME:
        return QDateTime::fromString(QString::fromLatin1(cell.value.text_value), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    case FREEXL_CELL_TIME:
        return QTime::fromString(QString::fromLatin1(cell.value.text_value), QStringLiteral("HH:mm:ss"));
    default:
        return {};
    }
}

} // namespace

bool SheetReader::Data::openXlsx(const QString &path, int sheetIndex, const UnpackLimits &limits)
{
    book = std::make_unique<WorkbookData>();
    if (!book->load(path, limits, ZipPackage::Use::ReadingOnly)) {
        error = book->error;
        return false;
    }
    if (sheetIndex < 0 || static_cast<size_t>(sheetIndex) >= book->sheets.size()) {
        error = QStringLiteral("工作簿中没有第 %1 个工作表").arg(sheetIndex + 1);
        return false;
    }
    if (!book->loadSheet(static_cast<size_t>(sheetIndex))) {
        error = book->error;
        return false;
    }
    sheet = book->sheets[static_cast<size_t>(sheetIndex)].sheet.get();
    // Walking from the back, the first row with a non-blank cell sets rows to its number and the
    // rows == 0 test ends the walk; trailing rows of blank cells do not count.
    for (auto it = sheet->d->rows.rbegin(); it != sheet->d->rows.rend() && rows == 0; ++it) {
        for (const SheetCell &c : it->cells) {
            if (c.kind != kBlank) {
                rows = it->r;
                break;
            }
        }
    }
    // Every row is looked at, since the widest row may be anywhere.
    for (const SheetRow &row : sheet->d->rows) {
        for (const SheetCell &c : row.cells) {
            if (c.kind != kBlank)
                cols = std::max(cols, c.col);
        }
    }
    return true;
}

bool SheetReader::Data::openXls(const QString &path, int sheetIndex, const UnpackLimits &limits)
{
    xls = true;
    if (QFileInfo(path).size() > limits.maxFileBytes) {
        error = QStringLiteral("文件过大：%1").arg(path);
        return false;
    }
    XlsClaim claim;
    // When XlsClaim cannot read the declared size, this check is passed over and FreeXL decides.
    // The claimed cell count is compared with the larger of the cell limit and the file size in
    // bytes, so a 50 MB file may claim up to 50 million cells even under a lower limit.
    if (claim.read(path) && claim.totalCells > std::max(limits.maxXlsCells, QFileInfo(path).size())) {
        error = QStringLiteral("工作表过大：%1 行 × %2 列").arg(claim.rows).arg(claim.cols);
        return false;
    }
    const void *handle = nullptr;
    // FreeXL may set handle even when opening fails, so it is closed on that path too.
    int rc = freexl_open(QFile::encodeName(path).constData(), &handle);
    if (rc != FREEXL_OK) {
        error = freexlError(rc);
        if (handle)
            freexl_close(handle);
        return false;
    }
    unsigned int sheetCount = 0;
    // If this query fails, sheetCount stays 0 and every index is refused below.
    freexl_get_info(handle, FREEXL_BIFF_SHEET_COUNT, &sheetCount);
    unsigned int rowsN = 0;
    unsigned short colsN = 0;
    if (sheetIndex < 0 || static_cast<unsigned>(sheetIndex) >= sheetCount) {
        error = QStringLiteral("工作簿中没有第 %1 个工作表").arg(sheetIndex + 1);
        freexl_close(handle);
        return false;
    }
    rc = freexl_select_active_worksheet(handle, static_cast<unsigned short>(sheetIndex));
    if (rc == FREEXL_OK)
        rc = freexl_worksheet_dimensions(handle, &rowsN, &colsN);
    if (rc != FREEXL_OK) {
        error = freexlError(rc);
        freexl_close(handle);
        return false;
    }
    // Bound what the cells may take in memory by the same limit as unpacked .xlsx content.
    if (static_cast<qint64>(rowsN) * colsN * static_cast<qint64>(sizeof(QVariant)) > limits.maxTotalBytes) {
        error = QStringLiteral("工作表过大：%1 行 × %2 列").arg(rowsN).arg(colsN);
        freexl_close(handle);
        return false;
    }
    // The dimensions are what the file claims; memory grows with the cells it really holds.
    for (unsigned int r = 0; r < rowsN; ++r) {
        for (unsigned short c = 0; c < colsN; ++c) {
            FreeXL_CellValue cell;
            // Cells FreeXL cannot read are left out rather than failing the whole sheet.
            if (freexl_get_cell_value(handle, r, c, &cell) != FREEXL_OK)
                continue;
            QVariant value = xlsCellValue(cell);
            if (!value.isValid())
                continue;
            // Both vectors grow only up to the cell just stored, and rows ends as the last row
            // with a value plus one.
            if (cells.size() <= r)
                cells.resize(r + 1);
            std::vector<QVariant> &row = cells[r];
            if (row.size() <= c)
                row.resize(c + 1u);
            row[c] = std::move(value);
            rows = static_cast<int>(r) + 1;
            cols = std::max(cols, static_cast<int>(c) + 1);
        }
    }
    cells.resize(static_cast<size_t>(rows));
    freexl_close(handle);
    return true;
}

SheetReader::SheetReader()
    : d(std::make_unique<Data>())
{
}

SheetReader::~SheetReader() = default;

bool SheetReader::open(const QString &path, int sheetIndex, const UnpackLimits &limits)
{
    // Replacing the state first means a failed open also drops whatever an earlier open read.
    d = std::make_unique<Data>();
    switch (spreadsheetKind(path)) {
    case SpreadsheetKind::Xlsx:
        return d->openXlsx(path, sheetIndex, limits);
    case SpreadsheetKind::LegacyXls:
        return d->openXls(path, sheetIndex, limits);
    default:
        // The message tells a missing file from a file of another kind.
        d->error = QFileInfo::exists(path) ? QStringLiteral("不是 Excel 工作簿：%1").arg(path)
                                            : QStringLiteral("文件不存在：%1").arg(path);
        return false;
    }
}

QString SheetReader::errorString() const
{
    return d->error;
}

bool SheetReader::isLegacyXls() const
{
    return d->xls;
}

int SheetReader::rowCount() const
{
    return d->rows;
}

int SheetReader::columnCount() const
{
    return d->cols;
}

QVariant SheetReader::value(int row, int col) const
{
    // col is not checked against cols: the .xlsx Sheet answers any column, and for .xls the row's
    // own length bounds it.
    if (row < 0 || col < 0 || row >= d->rows)
        return {};
    if (d->sheet)
        return d->sheet->cellValue(row + 1, col + 1);
    const auto &cells = d->cells[static_cast<size_t>(row)];
    return static_cast<size_t>(col) < cells.size() ? cells[static_cast<size_t>(col)] : QVariant();
}

QString SheetReader::text(int row, int col) const
{
    if (d->sheet)
        return row >= 0 && col >= 0 && row < d->rows ? d->sheet->cellText(row + 1, col + 1) : QString();
    const QVariant v = value(row, col);
    switch (v.metaType().id()) {
    case QMetaType::Double:
        return NumberFormat::general(v.toDouble());
    case QMetaType::QDate:
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QDateTime:
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    case QMetaType::QTime:
        return v.toTime().toString(QStringLiteral("HH:mm:ss"));
    default:
        return v.toString();
    }
}

QStringList SheetReader::rowTexts(int row) const
{
    QStringList out;
    // Always columnCount() entries, blanks included, so every row gives a list of the same length.
    for (int c = 0; c < d->cols; ++c)
        out << text(row, c);
    return out;
}

} // namespace tavro::office
