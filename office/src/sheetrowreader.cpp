#include "tavro/office/sheetrowreader.h"

#include "sheetdata.h"
#include "tavro/office/cellref.h"
#include "tavro/office/numberformat.h"
#include "workbookdata.h"
#include "xmlscanner.h"

#include <QFile>
#include <charconv>
#include <cstring>
#include <zip.h>

namespace tavro::office {

namespace {

constexpr zip_int64_t kChunk = 256 * 1024;
// Bytes kept from a scanned chunk: a tag name cut at the chunk's end is found once the next one arrives.
constexpr size_t kKeep = 16;

struct ZipCloser
{
    void operator()(zip_t *z) const { zip_discard(z); }
    void operator()(zip_file_t *f) const { zip_fclose(f); }
};

} // namespace

struct SheetRowReader::Data
{
    QString error;
    QString broken;
    // Shared strings, styles and the date system of the workbook; its package is not kept.
    WorkbookData book;
    std::unique_ptr<zip_t, ZipCloser> zip;
    std::unique_ptr<zip_file_t, ZipCloser> file;
    qint64 maxBytes = 0;
    qint64 unpacked = 0;
    bool eof = false;
    std::string buffer;
    size_t pos = 0;
    std::string rowOpen;  // "<row" or "<x:row"
    std::string rowClose; // "</row>" or "</x:row>"
    int lastRow = 0;
    std::string cellText;

    bool fill();
    bool nextRowText(std::string_view &text);
    bool parseRow(std::string_view text, Row &row);
    void addCell(Row &row, int col, char kind, int style, const std::string &raw);
    bool fail(const QString &message)
    {
        error = message;
        return false;
    }
};

bool SheetRowReader::Data::fill()
{
    if (eof || !file)
        return false;
    buffer.erase(0, pos);
    pos = 0;
    const size_t old = buffer.size();
    buffer.resize(old + kChunk);
    const zip_int64_t n = zip_fread(file.get(), buffer.data() + old, kChunk);
    if (n < 0) {
        buffer.resize(old);
        return fail(QStringLiteral("无法读取部件：%1").arg(QString::fromLocal8Bit(zip_file_strerror(file.get()))));
    }
    buffer.resize(old + size_t(n));
    unpacked += n;
    if (unpacked > maxBytes)
        return fail(QStringLiteral("工作表过大"));
    eof = n == 0;
    return !eof;
}

// Where needle occurs in text from `from` on. The row tags are found by their "w", which the markup of cells
// hardly ever holds, rather than by their "<", which starts every tag.
static size_t findRowTag(const std::string &text, const std::string &needle, size_t from)
{
    const size_t anchor = needle.find('w');
    if (anchor == std::string::npos)
        return text.find(needle, from);
    if (from + anchor >= text.size())
        return std::string::npos;
    const char *begin = text.data();
    const char *end = begin + text.size();
    for (const char *at = begin + from + anchor; at < end;) {
        const char *w = static_cast<const char *>(std::memchr(at, 'w', size_t(end - at)));
        if (!w)
            break;
        const size_t start = size_t(w - begin) - anchor;
        if (start + needle.size() <= text.size() && text.compare(start, needle.size(), needle) == 0)
            return start;
        at = w + 1;
    }
    return std::string::npos;
}

// The text of the next complete <row> element, refilling the buffer until it holds one.
bool SheetRowReader::Data::nextRowText(std::string_view &text)
{
    for (;;) {
        size_t start = pos;
        // A row tag is "<row" followed by a space, "/" or ">" (not "<rowBreaks" and the like).
        for (;;) {
            start = findRowTag(buffer, rowOpen, start);
            if (start == std::string::npos || start + rowOpen.size() >= buffer.size())
                break;
            const char next = buffer[start + rowOpen.size()];
            if (XmlScanner::isSpace(next) || next == '/' || next == '>')
                break;
            start += rowOpen.size();
        }
        if (start != std::string::npos && start + rowOpen.size() < buffer.size()) {
            const size_t tagEnd = buffer.find('>', start);
            if (tagEnd != std::string::npos) {
                size_t end = std::string::npos;
                if (buffer[tagEnd - 1] == '/')
                    end = tagEnd + 1;
                else if (const size_t close = findRowTag(buffer, rowClose, tagEnd); close != std::string::npos)
                    end = close + rowClose.size();
                if (end != std::string::npos) {
                    text = std::string_view(buffer).substr(start, end - start);
                    pos = end;
                    return true;
                }
            }
        } else if (start == std::string::npos && buffer.find("sheetData>", pos) != std::string::npos) {
            return false; // past the last row
        }
        // Keep what may be the start of a row when dropping what was read.
        if (start != std::string::npos)
            pos = start;
        else if (buffer.size() > pos + kKeep)
            pos = buffer.size() - kKeep;
        if (!fill()) {
            if (error.isEmpty() && start != std::string::npos)
                error = broken;
            return false;
        }
    }
}

void SheetRowReader::Data::addCell(Row &row, int col, char kind, int style, const std::string &raw)
{
    const NumberFormat &fmt = book.formatForStyle(style);
    QVariant value;
    QString text;
    switch (kind) {
    case kNumber: {
        if (raw.empty())
            return;
        double v = 0;
        std::from_chars(raw.data(), raw.data() + raw.size(), v);
        text = fmt.format(v, book.date1904);
        value = fmt.typedValue(v, book.date1904);
        break;
    }
    case kShared: {
        size_t idx = 0;
        std::from_chars(raw.data(), raw.data() + raw.size(), idx);
        value = idx < book.sharedStrings.size() ? QString::fromStdString(book.sharedStrings[idx]) : QString();
        text = fmt.formatText(value.toString());
        break;
    }
    case kInline:
    case kFormulaText:
        value = QString::fromStdString(raw);
        text = fmt.formatText(value.toString());
        break;
    case kBool: {
        const bool b = raw == "1" || raw == "true";
        value = b;
        text = b ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
        break;
    }
    case kIsoDate: {
        const QDateTime dt = QDateTime::fromString(QString::fromStdString(raw), Qt::ISODate);
        value = dt;
        text = dt.isValid() ? fmt.format(NumberFormat::fromDateTime(dt, book.date1904), book.date1904) : QString();
        break;
    }
    case kError:
        // No value and no text, as in the whole-sheet reader; its code tells it from an empty cell.
        if (!raw.empty()) {
            row.errors.resize(col + 1);
            row.errors[col] = QString::fromStdString(raw);
        }
        return;
    default:
        return;
    }
    while (row.values.size() < col) {
        row.values.append(QVariant());
        row.texts.append(QString());
    }
    row.values.append(value);
    row.texts.append(text);
}

bool SheetRowReader::Data::parseRow(std::string_view text, Row &row)
{
    XmlScanner scan(text);
    XmlScanner::Tag tag;
    row.index = -1;
    row.values.clear();
    row.texts.clear();
    row.errors.clear();
    int rowNumber = lastRow + 1;
    int col = -1;
    while (scan.next(tag)) {
        if (tag.closing)
            continue;
        const std::string_view local = tag.local();
        if (local == "row") {
            XmlScanner::forEachAttribute(tag.attrs, [&](std::string_view an, std::string_view value) {
                if (an == "r")
                    std::from_chars(value.data(), value.data() + value.size(), rowNumber);
            });
            if (rowNumber <= lastRow || rowNumber > kMaxRows)
                return fail(broken);
            lastRow = rowNumber;
            row.index = rowNumber - 1;
            continue;
        }
        if (local != "c")
            continue;
        char kind = kNumber;
        int style = 0;
        int cellCol = col + 1;
        XmlScanner::forEachAttribute(tag.attrs, [&](std::string_view an, std::string_view value) {
            if (an == "r") {
                CellRef ref;
                if (parseCellRef(value, ref))
                    cellCol = ref.col - 1;
            } else if (an == "s") {
                std::from_chars(value.data(), value.data() + value.size(), style);
            } else if (an == "t") {
                kind = cellKind(value);
            }
        });
        if (cellCol <= col || cellCol >= kMaxCols)
            return fail(broken);
        col = cellCol;
        if (tag.selfClosing)
            continue;
        cellText.clear();
        int phonetic = 0; // <rPh> runs inside inline strings are reading aids, not text
        XmlScanner::Tag inner;
        while (scan.next(inner)) {
            const std::string_view il = inner.local();
            if (inner.closing) {
                if (il == "c")
                    break;
                if (il == "rPh")
                    --phonetic;
                continue;
            }
            if (inner.selfClosing)
                continue;
            if (il == "rPh")
                ++phonetic;
            else if (il == "v" || (il == "t" && phonetic == 0))
                scan.readText(cellText);
        }
        addCell(row, col, kind, style, cellText);
    }
    if (scan.failed())
        return fail(broken);
    return true;
}

SheetRowReader::SheetRowReader()
    : d(std::make_unique<Data>())
{
}

SheetRowReader::~SheetRowReader() = default;

bool SheetRowReader::open(const QString &path, int sheetIndex, const UnpackLimits &limits)
{
    d = std::make_unique<Data>();
    std::string sheetPath;
    {
        // Workbook part, shared strings and styles are read whole; the sheet part is left packed.
        WorkbookData whole;
        if (!whole.load(path, limits, ZipPackage::Use::ReadingOnly))
            return d->fail(whole.error);
        if (sheetIndex < 0 || size_t(sheetIndex) >= whole.sheets.size())
            return d->fail(QStringLiteral("工作簿中没有第 %1 个工作表").arg(sheetIndex + 1));
        sheetPath = whole.sheets[size_t(sheetIndex)].path;
        d->broken = QStringLiteral("工作表 %1 的内容无法解析")
                        .arg(QString::fromStdString(whole.sheets[size_t(sheetIndex)].name));
        d->book.sharedStrings = std::move(whole.sharedStrings);
        d->book.xfNumFmt = std::move(whole.xfNumFmt);
        d->book.customFormats = std::move(whole.customFormats);
        d->book.date1904 = whole.date1904;
    }
    int zerr = 0;
    d->zip.reset(zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &zerr));
    if (!d->zip)
        return d->fail(QStringLiteral("无法打开文件：%1").arg(path));
    const zip_int64_t index = zip_name_locate(d->zip.get(), sheetPath.c_str(), 0);
    if (index < 0)
        return d->fail(d->broken);
    d->file.reset(zip_fopen_index(d->zip.get(), zip_uint64_t(index), 0));
    if (!d->file)
        return d->fail(d->broken);
    d->maxBytes = limits.maxEntryBytes;
    // Find how the sheet spells its elements: "<sheetData" or with a prefix such as "<x:sheetData".
    for (;;) {
        const size_t at = d->buffer.find("sheetData");
        if (at != std::string::npos && at > 0) {
            const size_t lt = d->buffer.rfind('<', at);
            const std::string prefix = lt == std::string::npos ? std::string() : d->buffer.substr(lt + 1, at - lt - 1);
            d->rowOpen = '<' + prefix + "row";
            d->rowClose = "</" + prefix + "row>";
            d->pos = at + 9; // past the start tag's name, so that only the end tag matches "sheetData>"
            return true;
        }
        if (!d->fill()) {
            // A sheet without sheetData has no rows.
            d->eof = true;
            d->rowOpen = "<row";
            d->rowClose = "</row>";
            return d->error.isEmpty();
        }
    }
}

bool SheetRowReader::readRow(Row &row)
{
    std::string_view text;
    while (d->nextRowText(text)) {
        if (!d->parseRow(text, row))
            return false;
        if (!row.values.isEmpty())
            return true;
    }
    return false;
}

QString SheetRowReader::errorString() const
{
    return d->error;
}

} // namespace tavro::office
