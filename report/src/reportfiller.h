#pragma once

#include <QString>
#include <QVariant>

#include <optional>
#include <vector>

namespace tavro {

class DataSet;
class TExReport;
struct TBaseQuery;

namespace office {
class Sheet;
}

// Fills a report's template sheet: the single-cell pass ("@", "$", "&"), then either the
// master/detail pass or the list pass ("#" rows). Values are written typed, the way the record set
// holds them, so numbers stay numbers and codes such as "007" stay text; a text is never taken
// for a formula.
//
// Cases a definition leaves open are settled so that a broken definition never corrupts the sheet:
// - a "$" or "&" text without "->", or naming no input record set, is no reference and stays as it is
//   (an "@" value such as "$100" must survive the later tests);
// - a master/detail template without a "#" cell in the scanned area keeps its single cells only;
// - a master alias that names no input record set ends the run with the unknown-alias message before
//   the sheet changes;
// - a record set whose statement failed (already reported) or that was never opened reads as empty.
//
// Generated rows take the formats (and height) of their template row rather than those of the row
// above, and each template row is expanded with one insertion per list or per master record, so
// the cost of a row does not grow with the rows already written.
class ReportFiller {
public:
    ReportFiller(TExReport &report, office::Sheet &sheet);

    void run();
    void singleCellPass();
    void masterDetailPass();
    void listPass();

private:
    struct TemplateCell {
        QVariant literal;
        bool isField = false;
        bool hasArrow = false;
        QString number; // text after "->"
        int field = 0;  // number as an integer, 0 when it is none
    };
    using TemplateRow = std::vector<TemplateCell>;

    // nullptr when no input record set bears the name (compared trimmed and upper-cased unless exact).
    TBaseQuery *findInput(const QString &alias, bool trimmed) const;
    std::optional<QVariant> cellDefinition(int index);
    QVariant selectValue(const QString &expression, int index, bool &failed);
    std::optional<QVariant> recordReference(const QString &text, int distance);

    int firstFieldColumn(int row) const;
    TemplateRow readTemplateRow(int row) const;
    void writeRow(int row, const TemplateRow &cells, DataSet &record);
    DataSet &masterSet();
    DataSet &openDetail(DataSet &master);
    void check(bool ok) const;

    TExReport &m_report;
    office::Sheet &m_sheet;
};

} // namespace tavro
