#include "tavro/office/sheetrowreader.h"

#include "sheetdata.h"
#include "tagfinder.h"
#include "tavro/office/cellref.h"
#include "tavro/office/numberformat.h"
#include "workbookdata.h"
#include "xmlscanner.h"
#include "xstring.h"

#include <QFile>
#include <algorithm>
#include <charconv>
#include <cstring>
#include <zip.h>

namespace tavro::office {

namespace {

constexpr zip_int64_t kChunk = 256 * 1024;
// How far a streamed sheet may inflate: spreadsheet XML packs about ten to one.
constexpr qint64 kMaxStreamedRatio = 100;
constexpr qint64 kMaxStreamedBytes = qint64(16) << 30;

struct ZipCloser
{
    void operator()(zip_t *z) const { zip_discard(z); }
    void operator()(zip_file_t *f) const { zip_fclose(f); }
};

constexpr size_t npos = std::string::npos;

// The last row of the "<dimension ref="A1:J100"/>" among the elements before the rows; 0 without one.
int declaredRowsIn(std::string_view head)
{
    const size_t tag = head.find("dimension");
    const size_t ref = tag == npos ? npos : head.find("ref=\"", tag);
    const size_t end = ref == npos ? npos : head.find('"', ref + 5);
    if (end == npos)
        return 0;
    std::string_view range = head.substr(ref + 5, end - ref - 5);
    if (const size_t colon = range.find(':'); colon != npos)
        range.remove_prefix(colon + 1);
    CellRef last;
    return parseCellRef(range, last) ? last.row : 0;
}

// The column (from 1) of a reference as writers put it in every cell, "AB12": upper-case letters and a
// row number without a leading zero, read here at once as parseCellRef() reads it. False for any other
// form, which parseCellRef() then reads.
bool plainCellColumn(std::string_view ref, int &col)
{
    size_t i = 0;
    col = 0;
    for (; i < ref.size() && i < 3 && ref[i] >= 'A' && ref[i] <= 'Z'; ++i)
        col = col * 26 + (ref[i] - 'A' + 1);
    const size_t digits = ref.size() - i;
    if (i == 0 || col > kMaxCols || digits == 0 || digits > 6 || ref[i] == '0')
        return false;
    for (; i < ref.size(); ++i)
        if (ref[i] < '0' || ref[i] > '9')
            return false;
    return true;
}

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
    qint64 examined = 0;
    int declaredRows = 0;
    bool eof = false;
    std::string buffer;
    size_t pos = 0;  // what comes before is done with
    size_t scan = 0; // what comes before has been looked at
    size_t rowStart = npos;
    size_t tagEnd = npos; // of the row's start tag
    TagFinder *skipping = nullptr; // the end of the comment or CDATA section being passed over
    TagFinder sheetData{"sheetData", 'D'};
    std::unique_ptr<TagFinder> rowOpen;  // "<row" or "<x:row"
    std::unique_ptr<TagFinder> rowClose; // "</row>" or "</x:row>"
    TagFinder sheetDataEnd{"sheetData>", 'D'};
    TagFinder section{"<!", '!'};
    TagFinder tagClose{">", '>'};
    TagFinder commentEnd{"-->", '-'};
    TagFinder cdataEnd{"]]>", ']'};
    int lastRow = 0;
    std::string cellText;
    std::string decoded;
    RawRow scratch; // the row readRow(Row &) reads before it is shown
    std::vector<Look> looks; // by cell style

    enum class Step { Row, End, More };

    bool fill();
    void setRowTags(const std::string &prefix);
    Step step(std::string_view &text);
    bool enterSection(size_t at);
    bool nextRowText(std::string_view &text);
    bool parseRow(std::string_view text, RawRow &row);
    void addCell(RawRow &row, int col, char kind, int style, const std::string &raw);
    void display(const RawRow &row, int col, QVariant &value, QString &text) const;
    void toRow(const RawRow &raw, Row &row) const;
    void findLooks();
    const Look &lookOf(int style) const;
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
    if (pos > 0) {
        buffer.erase(0, pos);
        for (TagFinder *f : {&sheetData, rowOpen.get(), rowClose.get(), &sheetDataEnd, &section, &tagClose, &commentEnd, &cdataEnd}) {
            if (f)
                f->dropped(pos);
        }
        scan -= pos;
        if (rowStart != npos)
            rowStart -= pos;
        if (tagEnd != npos)
            tagEnd -= pos;
        pos = 0;
    }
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

void SheetRowReader::Data::setRowTags(const std::string &prefix)
{
    rowOpen = std::make_unique<TagFinder>('<' + prefix + "row", 'w');
    rowClose = std::make_unique<TagFinder>("</" + prefix + "row>", 'w');
}

// Comments and CDATA sections may hold what looks like rows; they are passed over whole.
// False when the buffer ends before it tells what starts at `at`.
bool SheetRowReader::Data::enterSection(size_t at)
{
    const std::string_view rest = std::string_view(buffer).substr(at);
    if (rest.size() < 4)
        return false;
    if (rest.substr(0, 4) == "<!--") {
        skipping = &commentEnd;
        scan = at + 4;
    } else if (rest.size() < 9 && std::string_view("<![CDATA[").substr(0, rest.size()) == rest) {
        return false;
    } else if (rest.substr(0, 9) == "<![CDATA[") {
        skipping = &cdataEnd;
        scan = at + 9;
    } else {
        scan = at + 2;
    }
    return true;
}

// Looks on through what the buffer holds: a complete row, the end of the cell data, or a need for more.
SheetRowReader::Data::Step SheetRowReader::Data::step(std::string_view &text)
{
    for (;;) {
        if (skipping) {
            const size_t end = skipping->find(buffer, scan, examined);
            if (end == npos) {
                const size_t tail = skipping->needle().size() - 1;
                scan = std::max(scan, buffer.size() > tail ? buffer.size() - tail : 0);
                if (rowStart == npos)
                    pos = scan;
                return Step::More;
            }
            scan = end + skipping->needle().size();
            skipping = nullptr;
            continue;
        }
        if (rowStart == npos) {
            // A row tag is "<row" followed by a space, "/" or ">" (not "<rowBreaks" and the like).
            size_t row = rowOpen->find(buffer, scan, examined);
            const size_t length = rowOpen->needle().size();
            while (row != npos && row + length < buffer.size()) {
                const char next = buffer[row + length];
                if (XmlScanner::isSpace(next) || next == '/' || next == '>')
                    break;
                row = rowOpen->find(buffer, row + 1, examined);
            }
            const size_t other = section.find(buffer, scan, examined);
            const size_t end = sheetDataEnd.find(buffer, scan, examined);
            const size_t first = std::min({row, other, end});
            if (first == npos) {
                // Keep what may be the start of a tag when dropping what was read.
                const size_t keep = std::max(length, sheetDataEnd.needle().size());
                scan = std::max(scan, buffer.size() > keep ? buffer.size() - keep : 0);
                pos = scan;
                return Step::More;
            }
            pos = first;
            if (first == other) {
                if (!enterSection(other)) {
                    scan = other;
                    return Step::More;
                }
                continue;
            }
            if (first == end)
                return Step::End;
            if (row + length >= buffer.size()) {
                scan = row;
                return Step::More;
            }
            rowStart = row;
            scan = row + length;
            tagEnd = npos;
            continue;
        }
        size_t end = npos;
        if (tagEnd == npos) {
            tagEnd = tagClose.find(buffer, scan, examined);
            if (tagEnd == npos) {
                scan = buffer.size();
                return Step::More;
            }
            scan = tagEnd + 1;
            if (buffer[tagEnd - 1] == '/')
                end = tagEnd + 1;
        }
        if (end == npos) {
            const size_t close = rowClose->find(buffer, scan, examined);
            const size_t other = section.find(buffer, scan, examined);
            if (other < close) {
                if (!enterSection(other)) {
                    scan = other;
                    return Step::More;
                }
                continue;
            }
            if (close == npos) {
                const size_t tail = rowClose->needle().size() - 1;
                scan = std::max(scan, buffer.size() > tail ? buffer.size() - tail : 0);
                return Step::More;
            }
            end = close + rowClose->needle().size();
        }
        text = std::string_view(buffer).substr(rowStart, end - rowStart);
        pos = scan = end;
        rowStart = npos;
        return Step::Row;
    }
}

// The text of the next complete <row> element, refilling the buffer until it holds one.
bool SheetRowReader::Data::nextRowText(std::string_view &text)
{
    for (;;) {
        switch (step(text)) {
        case Step::Row:
            return true;
        case Step::End:
            return false;
        case Step::More:
            break;
        }
        if (!fill()) {
            if (error.isEmpty() && rowStart != npos)
                error = broken;
            return false;
        }
    }
}

// Keeps what the cell stores; the number formats are left to display(), on whichever thread needs them.
void SheetRowReader::Data::addCell(RawRow &row, int col, char kind, int style, const std::string &raw)
{
    RawCell cell;
    cell.style = style;
    auto keep = [&row, &cell](std::string_view bytes) {
        cell.offset = quint32(row.bytes.size());
        cell.size = quint32(bytes.size());
        row.bytes.append(bytes);
    };
    switch (kind) {
    case kNumber: {
        if (raw.empty())
            return;
        const auto [end, ec] = std::from_chars(raw.data(), raw.data() + raw.size(), cell.number);
        cell.kind = ec == std::errc() && end == raw.data() + raw.size() ? RawCell::Kind::Number : RawCell::Kind::Unreadable;
        keep(raw);
        break;
    }
    case kShared: {
        size_t idx = 0;
        const auto [end, ec] = std::from_chars(raw.data(), raw.data() + raw.size(), idx);
        if (ec != std::errc() || end != raw.data() + raw.size() || idx >= book.sharedStrings.size()) {
            cell.kind = RawCell::Kind::Unreadable;
            break;
        }
        const std::string &shared = book.sharedStrings[idx];
        cell.kind = RawCell::Kind::Text;
        cell.shared = shared.data();
        cell.size = quint32(shared.size());
        break;
    }
    case kInline:
        cell.kind = RawCell::Kind::Text;
        // Only a text with an "_" may hold an escape; the others are taken as they are.
        if (raw.find('_') == std::string::npos) {
            keep(raw);
        } else {
            decoded = raw;
            decodeXstring(decoded);
            keep(decoded);
        }
        break;
    case kFormulaText:
        cell.kind = RawCell::Kind::Text;
        keep(raw);
        break;
    case kBool:
        cell.kind = RawCell::Kind::Bool;
        cell.number = raw == "1" || raw == "true" ? 1 : 0;
        break;
    case kIsoDate:
        cell.kind = QDateTime::fromString(QString::fromStdString(raw), Qt::ISODate).isValid() ? RawCell::Kind::IsoDate
                                                                                               : RawCell::Kind::Unreadable;
        keep(raw);
        break;
    case kError:
        // No value and no text, as in the whole-sheet reader; its code tells it from an empty cell.
        if (raw.empty())
            return;
        cell.kind = RawCell::Kind::Error;
        keep(raw);
        break;
    default:
        return;
    }
    row.cells.resize(size_t(col));
    row.cells.push_back(cell);
    row.holdsValue = row.holdsValue || cell.kind == RawCell::Kind::Number || cell.kind == RawCell::Kind::Text
        || cell.kind == RawCell::Kind::Bool || cell.kind == RawCell::Kind::IsoDate;
}

void SheetRowReader::Data::display(const RawRow &row, int col, QVariant &value, QString &text) const
{
    const RawCell &cell = row.cell(col);
    const NumberFormat &fmt = book.formatForStyle(cell.style);
    switch (cell.kind) {
    case RawCell::Kind::Number:
        text = fmt.format(cell.number, book.date1904);
        value = fmt.typedValue(cell.number, book.date1904);
        return;
    case RawCell::Kind::Text: {
        const std::string_view bytes = row.text(col);
        const QString stored = QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
        text = fmt.formatText(stored);
        value = stored;
        return;
    }
    case RawCell::Kind::Bool:
        value = cell.number != 0;
        text = cell.number != 0 ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
        return;
    case RawCell::Kind::IsoDate: {
        const std::string_view bytes = row.text(col);
        const QDateTime dt = QDateTime::fromString(QString::fromUtf8(bytes.data(), qsizetype(bytes.size())), Qt::ISODate);
        value = dt;
        text = fmt.format(NumberFormat::fromDateTime(dt, book.date1904), book.date1904);
        return;
    }
    default:
        value = QVariant();
        text = QString();
        return;
    }
}

// The row as readRow(Row &) gives it: values and texts up to the last cell with a value.
void SheetRowReader::Data::toRow(const RawRow &raw, Row &row) const
{
    row.index = raw.index;
    row.values.clear();
    row.texts.clear();
    row.errors.clear();
    row.unreadable.clear();
    row.generalNumbers.clear();
    for (int col = 0; size_t(col) < raw.cells.size(); ++col) {
        const RawCell &cell = raw.cells[size_t(col)];
        switch (cell.kind) {
        case RawCell::Kind::Empty:
            continue;
        case RawCell::Kind::Unreadable:
            row.unreadable.append(col);
            continue;
        case RawCell::Kind::Error: {
            const std::string_view code = raw.text(col);
            row.errors.resize(col + 1);
            row.errors[col] = QString::fromUtf8(code.data(), qsizetype(code.size()));
            continue;
        }
        default:
            break;
        }
        row.values.resize(col + 1);
        row.texts.resize(col + 1);
        display(raw, col, row.values[col], row.texts[col]);
        if (cell.kind == RawCell::Kind::Number && lookOf(cell.style).generalNumbers) {
            row.generalNumbers.resize(size_t(col) + 1);
            row.generalNumbers[size_t(col)] = true;
        }
    }
}

bool SheetRowReader::Data::parseRow(std::string_view text, RawRow &row)
{
    XmlScanner scan(text);
    XmlScanner::Tag tag;
    row.index = -1;
    row.cells.clear();
    row.bytes.clear();
    row.holdsValue = false;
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
                if (int letters = 0; plainCellColumn(value, letters))
                    cellCol = letters - 1;
                else if (parseCellRef(value, ref))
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
        // The forms writers use for a value and an inline text are read without looking at each tag;
        // anything else (prefixes, attributes, runs, phonetic readings) goes through the loop below.
        if ((scan.skip("<v>") && (scan.readText(cellText), scan.skip("</v></c>")))
            || (scan.skip("<is><t>") && (scan.readText(cellText), scan.skip("</t></is></c>")))) {
            addCell(row, col, kind, style, cellText);
            continue;
        }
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
    d->findLooks();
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
    // The rows are parsed as they are unpacked and memory stays flat however long the sheet, so its size
    // is bounded by how far it inflates rather than by the limit of parts read whole: a sheet of a million
    // rows passes, a part packed a hundred times tighter than XML ever is does not.
    zip_stat_t stat;
    zip_stat_init(&stat);
    const qint64 packed = zip_stat_index(d->zip.get(), zip_uint64_t(index), 0, &stat) == 0 && (stat.valid & ZIP_STAT_COMP_SIZE)
                              ? qint64(stat.comp_size)
                              : 0;
    d->maxBytes = std::max(limits.maxEntryBytes, std::min(packed * kMaxStreamedRatio, kMaxStreamedBytes));
    // Find how the sheet spells its elements: "<sheetData" or with a prefix such as "<x:sheetData".
    for (;;) {
        const size_t at = d->sheetData.find(d->buffer, d->scan, d->examined);
        if (at != npos && at > 0) {
            const size_t lt = d->buffer.rfind('<', at);
            d->setRowTags(lt == npos ? std::string() : d->buffer.substr(lt + 1, at - lt - 1));
            d->pos = d->scan = at + 9; // past the start tag's name, so that only the end tag matches "sheetData>"
            d->declaredRows = declaredRowsIn(std::string_view(d->buffer).substr(0, at));
            return true;
        }
        // Only the end of what was read may still hold the start of the tag and its prefix.
        constexpr size_t kKeep = 64;
        d->scan = at == npos ? std::max(d->scan, d->buffer.size() > kKeep ? d->buffer.size() - kKeep : 0) : at + 1;
        d->pos = d->buffer.size() > kKeep ? std::min(d->scan, d->buffer.size() - kKeep) : 0;
        if (!d->fill()) {
            // A sheet without sheetData has no rows.
            d->eof = true;
            d->setRowTags({});
            return d->error.isEmpty();
        }
    }
}

bool SheetRowReader::readRow(RawRow &row)
{
    std::string_view text;
    while (d->nextRowText(text)) {
        if (!d->parseRow(text, row))
            return false;
        if (row.holdsValue)
            return true;
    }
    return false;
}

bool SheetRowReader::readRow(Row &row)
{
    if (!readRow(d->scratch))
        return false;
    d->toRow(d->scratch, row);
    return true;
}

const SheetRowReader::Look &SheetRowReader::Data::lookOf(int style) const
{
    // A style beyond the list has the format of id 0, "General".
    static const Look general;
    return style >= 0 && size_t(style) < looks.size() ? looks[size_t(style)] : general;
}

const SheetRowReader::Look &SheetRowReader::look(int style) const
{
    return d->lookOf(style);
}

bool SheetRowReader::date1904() const
{
    return d->book.date1904;
}

void SheetRowReader::display(const RawRow &row, int col, QVariant &value, QString &text) const
{
    d->display(row, col, value, text);
}

// Made once at opening, so that look() reads what no thread writes.
void SheetRowReader::Data::findLooks()
{
    const QString probe = QStringLiteral("\x01");
    looks.resize(book.xfNumFmt.size());
    for (size_t style = 0; style < looks.size(); ++style) {
        const NumberFormat &fmt = book.formatForStyle(int(style));
        looks[style].generalNumbers = fmt.code().compare(QLatin1String("General"), Qt::CaseInsensitive) == 0;
        // A text section shows every text alike: when it leaves one text as it is, it leaves them all.
        looks[style].plainTexts = fmt.formatText(probe) == probe;
        looks[style].isoDays = fmt.code() == QLatin1String("yyyy-mm-dd");
    }
}

QString SheetRowReader::errorString() const
{
    return d->error;
}

qint64 SheetRowReader::bytesExamined() const
{
    return d->examined;
}

int SheetRowReader::declaredRows() const
{
    return d->declaredRows;
}

} // namespace tavro::office
