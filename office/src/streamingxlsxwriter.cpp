/*
 * Writes one worksheet of an .xlsx workbook in libxlsxwriter's constant-memory mode, where the
 * library streams each row to a temporary file. Cells arrive through typed writers, or as
 * PreparedValue items that prepare() builds ahead of time from a QVariant as a blank, bool,
 * number, day number or encoded text. Cell formats are made on first use per style and number kind
 * and kept in Data; addRowStyle precomputes them per column so that writePreparedRow needs no
 * lookup. Every write first passes Data::ready, which checks the temporary file once per row.
 * close flushes, checks that file again and finishes the workbook; any failure on the way stays in
 * Data::error for errorString.
 */
#include "tavro/office/streamingxlsxwriter.h"

#include "varianttype.h"
#include "xstring.h"

#include <QFile>
#include <array>
#include <vector>
#include <cstdio>
#include <xlsxwriter.h>

namespace tavro::office {

namespace {

// The number format a cell takes. Its value 0, 1 or 2 doubles as the index into each three-slot
// group of formats used by writeCell and addRowStyle.
enum class NumberKind { None, Date, DateTime };

constexpr lxw_color_t kGrey = 0xC0C0C0;  // 25 % grey of the classic palette
constexpr lxw_color_t kWhite = 0xFFFFFF;

} // namespace

// State shared by all writers. The workbook and sheet pointers are null while no file is open.
// error holds the last failure. checkedRow is the row whose temporary-file state was last checked.
// The two format caches hold pointers owned by the open workbook, so close empties them.
struct StreamingXlsxWriter::Data
{
    lxw_workbook *book = nullptr;
    lxw_worksheet *sheet = nullptr;
    QString error;
    // -1 matches no row, so the first write after open or close always checks the stream.
    int checkedRow = -1;
    // Every cell asks for its format: the few possible styles index a table instead of a search.
    std::array<lxw_format *, 3 * 2 * 2 * 16 * 3> formats{};
    // Of each row style: for every column the formats of plain cells, dates and dates with time.
    std::vector<std::vector<lxw_format *>> rowStyles;

    // Returns null for a plain style with no number kind: the cell then takes the library's
    // default and no format is added to the workbook. Each other combination makes one format on
    // first use and returns the cached pointer after that.
    lxw_format *format(const CellStyle &style, NumberKind kind)
    {
        if (style.fill == Fill::None && !style.border && !style.bold && !style.edges && kind == NumberKind::None)
            return nullptr;
        // Mixed-radix key over fill, border, bold, the low four edge bits and kind. Fill 1,
        // border, no bold, edges 5 and Date give ((1*2+1)*2+0)*16+5 = 101, then 101*3+1 = 304. The
        // largest key, 575, fits the 576 slots when fill is below 3.
        const size_t key = (((size_t(style.fill) * 2 + style.border) * 2 + style.bold) * 16 + (style.edges & 15u)) * 3
                           + size_t(kind);
        // A cached pointer stays valid until workbook_close, which is why close clears the table.
        if (formats[key])
            return formats[key];
        lxw_format *f = workbook_add_format(book);
        if (style.fill != Fill::None) {
            format_set_pattern(f, LXW_PATTERN_SOLID);
            // Every fill other than None and Grey is painted white.
            format_set_bg_color(f, style.fill == Fill::Grey ? kGrey : kWhite);
        }
        // border sets all four sides; the edge bits below add single sides on top of it.
        if (style.border)
            format_set_border(f, LXW_BORDER_THIN);
        if (style.edges & EdgeTop)
            format_set_top(f, LXW_BORDER_THIN);
        if (style.edges & EdgeLeft)
            format_set_left(f, LXW_BORDER_THIN);
        if (style.edges & EdgeBottom)
            format_set_bottom(f, LXW_BORDER_THIN);
        if (style.edges & EdgeRight)
            format_set_right(f, LXW_BORDER_THIN);
        if (style.bold)
            format_set_bold(f);
        if (kind == NumberKind::Date)
            format_set_num_format(f, "yyyy-mm-dd");
        else if (kind == NumberKind::DateTime)
            format_set_num_format(f, "yyyy-mm-dd hh:mm:ss");
        formats[key] = f;
        return f;
    }

    // Turns a library code into success or failure. A failure replaces any earlier message with
    // the library's text.
    bool check(lxw_error rc)
    {
        if (rc == LXW_NO_ERROR)
            return true;
        error = QStringLiteral("写入 Excel 文件出错：%1").arg(QString::fromLatin1(lxw_strerror(rc)));
        return false;
    }

    // The stream's error flag is read once per row: reading it locks the stream, which cost more than
    // writing a number cell.
    bool ready(int row)
    {
        // The sheet is null before open, after a failed open and after close.
        if (!sheet) {
            error = QStringLiteral("Excel 文件尚未打开");
            return false;
        }
        // Only a new row number reads the error flag, so writing ten cells of row 5 reads it once.
        // Rows written out of order are each checked again.
        if (row == checkedRow)
            return true;
        checkedRow = row;
        return rowsKept();
    }

    // With constant memory the library streams the rows into a temporary file and never checks
    // those writes: on a full disk it would close a workbook that silently lacks the rows after
    // the failure. The stream's error flag tells.
    bool rowsKept(bool flush = false)
    {
        // The library's temporary file in constant-memory mode. Without it there is nothing to
        // check, and the rows count as kept.
        FILE *rows = sheet ? sheet->optimize_tmpfile : nullptr;
        // Without flush, only the error flag counts. With flush, a failed fflush counts too,
        // because buffered bytes may fail only when they reach the disk; close asks for this.
        if (!rows || ((!flush || std::fflush(rows) == 0) && !std::ferror(rows)))
            return true;
        error = QStringLiteral("写入 Excel 文件出错：临时文件无法写入（磁盘空间不足？）");
        return false;
    }
};

StreamingXlsxWriter::StreamingXlsxWriter()
    : d(std::make_unique<Data>())
{
}

// Finishes the workbook even if the owner never called close; the result is dropped.
StreamingXlsxWriter::~StreamingXlsxWriter()
{
    close();
}

// Closes any earlier workbook first, so one writer can produce several files in turn.
bool StreamingXlsxWriter::open(const QString &path, const QString &sheetName)
{
    close();
    d->error.clear();
    lxw_workbook_options options = {};
    // Constant memory keeps memory flat for large exports, at the price of writing rows to a
    // temporary file.
    options.constant_memory = LXW_TRUE;
    // The library takes a file name in the local 8-bit encoding, not a QString.
    const QByteArray file = QFile::encodeName(path);
    d->book = workbook_new_opt(file.constData(), &options);
    if (!d->book) {
        d->error = QStringLiteral("无法创建 Excel 文件：%1").arg(path);
        return false;
    }
    const QByteArray name = sheetName.toUtf8();
    // An empty name passes null, so the library chooses its default sheet name.
    d->sheet = workbook_add_worksheet(d->book, name.isEmpty() ? nullptr : name.constData());
    if (!d->sheet) {
        d->error = QStringLiteral("工作表名称无效：%1").arg(sheetName);
        // A workbook with a rejected sheet name is still closed to free it, and the file it may
        // have written is removed.
        workbook_close(d->book);
        d->book = nullptr;
        QFile::remove(path);
        return false;
    }
    return true;
}

QString StreamingXlsxWriter::errorString() const
{
    return d->error;
}

void StreamingXlsxWriter::setColumnWidth(int col, double width)
{
    // Ignored without an open sheet or for a negative column; no error is recorded.
    if (d->sheet && col >= 0)
        worksheet_set_column(d->sheet, static_cast<lxw_col_t>(col), static_cast<lxw_col_t>(col), width, nullptr);
}

bool StreamingXlsxWriter::writeText(int row, int col, const QString &text, const CellStyle &style)
{
    // The QString becomes a text QVariant, so empty text ends up as a blank cell. That blank is
    // written only when the style needs a format.
    return writePrepared(row, col, prepare(text), style);
}

bool StreamingXlsxWriter::writeNumber(int row, int col, double value, const CellStyle &style)
{
    if (!d->ready(row))
        return false;
    return d->check(worksheet_write_number(d->sheet, static_cast<lxw_row_t>(row), static_cast<lxw_col_t>(col), value,
                                           d->format(style, NumberKind::None)));
}

bool StreamingXlsxWriter::writeBool(int row, int col, bool value, const CellStyle &style)
{
    if (!d->ready(row))
        return false;
    return d->check(worksheet_write_boolean(d->sheet, static_cast<lxw_row_t>(row), static_cast<lxw_col_t>(col),
                                            value ? 1 : 0, d->format(style, NumberKind::None)));
}

bool StreamingXlsxWriter::writeDateTime(int row, int col, const QDateTime &value, const CellStyle &style)
{
    if (!d->ready(row))
        return false;
    // An invalid date-time becomes a blank cell that keeps the style.
    if (!value.isValid())
        return writeBlank(row, col, style);
    // Callers of writeDayAndTime must have passed ready first, since that method does not check
    // the sheet itself.
    return writeDayAndTime(row, col, value.date(), value.time(), style);
}

bool StreamingXlsxWriter::writeDate(int row, int col, const QDate &value, const CellStyle &style)
{
    // Built from the plain date: a local QDateTime would consult the time zone for every cell.
    if (!d->ready(row))
        return false;
    if (!value.isValid())
        return writeBlank(row, col, style);
    return writeDayAndTime(row, col, value, QTime(0, 0), style);
}

namespace {

// The sheet's day number (1900 dates) as the library computes it for a date cell.
double dayNumber(const QDate &date, const QTime &time)
{
    // Yields the day number for the 1900 date system (LXW_FALSE), with the time as its fraction of
    // a day.
    int year = 0, month = 0, day = 0;
    date.getDate(&year, &month, &day); // one conversion from the day number instead of three
    // Milliseconds ride along as a fraction of the seconds.
    lxw_datetime dt = {year, month, day, time.hour(), time.minute(), time.second() + time.msec() / 1000.0};
    return lxw_datetime_to_excel_date_epoch(&dt, LXW_FALSE);
}

} // namespace

bool StreamingXlsxWriter::writeDayAndTime(int row, int col, const QDate &date, const QTime &time,
                                          const CellStyle &style)
{
    // Exactly midnight selects the date-only format. 00:00:00.000 shows as yyyy-mm-dd, while
    // 00:00:00.001 gets the format with time.
    const NumberKind kind = time.msecsSinceStartOfDay() == 0 ? NumberKind::Date : NumberKind::DateTime;
    return d->check(worksheet_write_number(d->sheet, static_cast<lxw_row_t>(row), static_cast<lxw_col_t>(col),
                                           dayNumber(date, time), d->format(style, kind)));
}

bool StreamingXlsxWriter::writeBlank(int row, int col, const CellStyle &style)
{
    return writePrepared(row, col, PreparedValue(), style);
}

StreamingXlsxWriter::PreparedValue StreamingXlsxWriter::prepare(const QVariant &value)
{
    // Convenience form of the overload below, which can refill one PreparedValue again and again.
    PreparedValue out;
    prepare(value, out);
    return out;
}

void StreamingXlsxWriter::prepare(const QVariant &value, PreparedValue &out)
{
    using Kind = PreparedValue::Kind;
    // Blank is the default, so Empty and invalid date-times need no case of their own. text is not
    // cleared here, but writeCell reads it only for Text.
    out.kind = Kind::Blank;
    switch (variantKind(value)) {
    case VariantKind::Empty:
        break;
    case VariantKind::Bool:
        prepareBool(value.toBool(), out);
        break;
    case VariantKind::Number:
        // Every integer and floating type becomes a double.
        prepareNumber(value.toDouble(), out);
        break;
    case VariantKind::Date:
        prepareDate(value.toDate(), out);
        break;
    // Same midnight rule as writeDayAndTime, kept inline because there is no row or column here.
    case VariantKind::DateTime: {
        const QDateTime dt = value.toDateTime();
        if (dt.isValid()) {
            const QTime time = dt.time();
            out.kind = time.msecsSinceStartOfDay() == 0 ? Kind::Date : Kind::DateTime;
            out.number = dayNumber(dt.date(), time);
        }
        break;
    }
    case VariantKind::Text: {
        // Every unlisted type lands here through toString; a result that converts to empty text
        // becomes a blank.
        const QByteArray utf8 = value.toString().toUtf8();
        prepareText(std::string_view(utf8.constData(), size_t(utf8.size())), out);
        break;
    }
    }
}

void StreamingXlsxWriter::prepareNumber(double value, PreparedValue &out)
{
    out.kind = PreparedValue::Kind::Number;
    out.number = value;
}

void StreamingXlsxWriter::prepareBool(bool value, PreparedValue &out)
{
    out.kind = PreparedValue::Kind::Bool;
    out.number = value ? 1 : 0;
}

void StreamingXlsxWriter::prepareDate(const QDate &value, PreparedValue &out)
{
    if (!value.isValid()) {
        out.kind = PreparedValue::Kind::Blank;
        return;
    }
    out.kind = PreparedValue::Kind::Date;
    out.number = dayNumber(value, QTime(0, 0));
}

void StreamingXlsxWriter::prepareText(std::string_view utf8, PreparedValue &out)
{
    if (utf8.empty()) {
        out.kind = PreparedValue::Kind::Blank;
        return;
    }
    out.kind = PreparedValue::Kind::Text;
    // The text is stored as encodeXstring produces it, and writeCell hands it to the library
    // unchanged.
    encodeXstring(utf8, true, out.text);
}

namespace {

NumberKind numberKind(StreamingXlsxWriter::PreparedValue::Kind kind)
{
    using Kind = StreamingXlsxWriter::PreparedValue::Kind;
    // Blank, Bool, Number and Text all use slot None.
    return kind == Kind::Date ? NumberKind::Date : kind == Kind::DateTime ? NumberKind::DateTime : NumberKind::None;
}

// formats holds the cell's format at the index of its NumberKind.
lxw_error writeCell(lxw_worksheet *sheet, lxw_row_t r, lxw_col_t c, const StreamingXlsxWriter::PreparedValue &cell,
                    lxw_format *const *formats)
{
    using Kind = StreamingXlsxWriter::PreparedValue::Kind;
    // formats points at a three-slot group; only the slot for this cell's kind is read.
    lxw_format *format = formats[size_t(numberKind(cell.kind))];
    switch (cell.kind) {
    case Kind::Blank:
        // An unformatted blank is no cell at all.
        return format ? worksheet_write_blank(sheet, r, c, format) : LXW_NO_ERROR;
    case Kind::Bool:
        return worksheet_write_boolean(sheet, r, c, cell.number != 0, format);
    case Kind::Number:
    case Kind::Date:
    case Kind::DateTime:
        return worksheet_write_number(sheet, r, c, cell.number, format);
    case Kind::Text:
        break;
    }
    // Text is written outside the switch, so every kind returns a result.
    return worksheet_write_string(sheet, r, c, cell.text.c_str(), format);
}

} // namespace

bool StreamingXlsxWriter::writePrepared(int row, int col, const PreparedValue &value, const CellStyle &style)
{
    if (!d->ready(row))
        return false;
    // Only the format the cell takes is looked up: looking one up adds it to the workbook.
    std::array<lxw_format *, 3> formats{};
    const NumberKind kind = numberKind(value.kind);
    // The other two slots stay null because writeCell never reads them.
    formats[size_t(kind)] = d->format(style, kind);
    return d->check(writeCell(d->sheet, static_cast<lxw_row_t>(row), static_cast<lxw_col_t>(col), value,
                              formats.data()));
}

// Builds one format triple per column, laid out as column*3 + kind. Without an open workbook every
// slot is null, so all cells come out plain. The returned index stays valid only until close
// clears the styles.
int StreamingXlsxWriter::addRowStyle(const QList<CellStyle> &columns)
{
    std::vector<lxw_format *> formats;
    formats.reserve(size_t(columns.size()) * 3);
    for (const CellStyle &style : columns)
        for (NumberKind kind : {NumberKind::None, NumberKind::Date, NumberKind::DateTime})
            formats.push_back(d->book ? d->format(style, kind) : nullptr);
    d->rowStyles.push_back(std::move(formats));
    return int(d->rowStyles.size()) - 1;
}

// rowStyle must come from addRowStyle since the last open, and count must not exceed that style's
// column count. Neither is checked.
bool StreamingXlsxWriter::writePreparedRow(int row, const PreparedValue *cells, int count, int rowStyle)
{
    if (!d->ready(row))
        return false;
    lxw_format *const *formats = d->rowStyles[size_t(rowStyle)].data();
    const auto r = static_cast<lxw_row_t>(row);
    for (int col = 0; col < count; ++col) {
        // Column 2 reads the slots 6, 7 and 8 of the row style.
        const lxw_error rc = writeCell(d->sheet, r, static_cast<lxw_col_t>(col), cells[col], formats + size_t(col) * 3);
        // Stops at the first failing cell; cells already written in this row stay written.
        if (rc != LXW_NO_ERROR)
            return d->check(rc);
    }
    return true;
}

bool StreamingXlsxWriter::writeValue(int row, int col, const QVariant &value, const CellStyle &style)
{
    return writePrepared(row, col, prepare(value), style);
}

bool StreamingXlsxWriter::writeRow(int row, const QStringList &texts, const CellStyle &style)
{
    // Cells start at column 0. The first failure ends the row, with the cells written before it
    // kept.
    for (int c = 0; c < texts.size(); ++c) {
        if (!writeText(row, c, texts[c], style))
            return false;
    }
    return true;
}

bool StreamingXlsxWriter::close()
{
    // With nothing open, the result tells whether the last workbook ended without error, so a
    // second close repeats the same verdict.
    if (!d->book)
        return d->error.isEmpty();
    // A failed flush only records its message. The workbook is still closed, and the message
    // decides the result below.
    d->rowsKept(true);
    d->checkedRow = -1;
    const lxw_error rc = workbook_close(d->book);
    d->book = nullptr;
    d->sheet = nullptr;
    // These pointers belonged to the closed workbook and must not reach the next one.
    d->formats.fill(nullptr);
    d->rowStyles.clear();
    // Close fails on the library's own error and also on any error left by earlier writes or by
    // the flush check.
    return d->check(rc) && d->error.isEmpty();
}

} // namespace tavro::office
