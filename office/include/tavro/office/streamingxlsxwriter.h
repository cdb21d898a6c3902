#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <string>
#include <string_view>

namespace tavro::office {

enum class XlsxFill { None, Grey, White };

// Thin lines on single sides, so that a block can get an outline: edges of its outer cells only.
enum XlsxEdge : unsigned { EdgeTop = 1, EdgeLeft = 2, EdgeBottom = 4, EdgeRight = 8 };

struct XlsxCellStyle
{
    XlsxFill fill = XlsxFill::None;
    bool border = false; // thin lines on all four sides
    bool bold = false;
    unsigned edges = 0;  // XlsxEdge bits, added to `border`
};

// Writes a large .xlsx row by row with little memory (rows must come in increasing order; a row's cells
// in any order). Rows and columns count from 0.
class StreamingXlsxWriter
{
public:
    using Fill = XlsxFill;
    using CellStyle = XlsxCellStyle;

    StreamingXlsxWriter();
    ~StreamingXlsxWriter(); // closes the file if still open
    StreamingXlsxWriter(const StreamingXlsxWriter &) = delete;
    StreamingXlsxWriter &operator=(const StreamingXlsxWriter &) = delete;

    bool open(const QString &path, const QString &sheetName = QStringLiteral("Sheet1"));
    QString errorString() const;

    // Date columns need a width or the spreadsheet shows "###".
    void setColumnWidth(int col, double width);

    bool writeText(int row, int col, const QString &text, const CellStyle &style = {});
    bool writeNumber(int row, int col, double value, const CellStyle &style = {});
    bool writeBool(int row, int col, bool value, const CellStyle &style = {});
    // A date without time shows as yyyy-mm-dd, with time as yyyy-mm-dd hh:mm:ss.
    bool writeDateTime(int row, int col, const QDateTime &value, const CellStyle &style = {});
    bool writeDate(int row, int col, const QDate &value, const CellStyle &style = {});
    bool writeBlank(int row, int col, const CellStyle &style = {});
    // By the variant's type; invalid and null values give a blank (styled) cell.
    bool writeValue(int row, int col, const QVariant &value, const CellStyle &style = {});

    // A value converted the way writeValue takes it (its text encoded, a date as the sheet's day number),
    // so that the conversion can run on another thread than the writing.
    struct PreparedValue
    {
        enum class Kind { Blank, Bool, Number, Date, DateTime, Text } kind = Kind::Blank;
        double number = 0; // Number; Bool as 0 or 1; Date and DateTime as the day number
        std::string text;  // Text, encoded for the sheet
    };
    static PreparedValue prepare(const QVariant &value);
    // The same into out, whose text keeps its memory for the next value.
    static void prepare(const QVariant &value, PreparedValue &out);
    // A text given as UTF-8.
    static void prepareText(std::string_view utf8, PreparedValue &out);
    // The values a variant of these types gives, for readers that have them without a variant.
    static void prepareNumber(double value, PreparedValue &out);
    static void prepareBool(bool value, PreparedValue &out);
    static void prepareDate(const QDate &value, PreparedValue &out);
    bool writePrepared(int row, int col, const PreparedValue &value, const CellStyle &style = {});

    // The formats of a row's cells looked up once, for rows of many cells that look alike: an index for
    // writePreparedRow, whose cell c takes columns[c].
    int addRowStyle(const QList<CellStyle> &columns);
    // Cells 0..count-1 of a row (count at most the row style's columns).
    bool writePreparedRow(int row, const PreparedValue *cells, int count, int rowStyle);
    bool writeRow(int row, const QStringList &texts, const CellStyle &style = {});

    bool close();

private:
    bool writeDayAndTime(int row, int col, const QDate &date, const QTime &time, const CellStyle &style);

    struct Data;
    std::unique_ptr<Data> d;
};

} // namespace tavro::office
