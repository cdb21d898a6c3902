/*
 * Fills a report's template sheet from its record sets in two stages: single cells are resolved
 * first, then "#" template rows are expanded, either per master record with its details or per
 * list record set. "@" cells take the report's cell definitions in scan order, each either a
 * SELECT run on the connection or a field of an input record set; "$" and "&" cells read a
 * numbered field of a named input set. Template rows are parsed once into TemplateCell vectors and
 * written per record by writeRow, with the rows inserted before writing and the template rows
 * deleted afterwards. Row insertions and deletions go through check, so a failed edit throws
 * ReportError with the sheet's own error text.
 */
#include "reportfiller.h"

#include "definitiontext.h"
#include "parameterbinding.h"

#include "basalt/connection.h"
#include "basalt/dberror.h"
#include "basalt/messages.h"
#include "tavro/office/sheet.h"
#include "tavro/report/exreport.h"
#include "tavro/report/reporterror.h"

#include <QRegularExpression>

namespace tavro {

using reporttext::trimBlanks;

namespace {

// Separator between an alias and a 1-based field number, as in "Q->3".
const QString kArrow = QStringLiteral("->");

QString aliasNotFound() { return QStringLiteral("报表文件错误,找不到对应的SQL别名"); }

// Null, closed and empty sets all count as having no records, so callers treat them alike.
bool hasRecords(const DataSet *ds) { return ds && ds->Active() && !ds->IsEmpty(); }

// Field numbers in the template are 1-based: "3" reads FieldAt(2) of the set's current record.
QVariant fieldNumber(DataSet &ds, const QString &number)
{
    return ds.FieldAt(reporttext::toInteger(number) - 1).Value();
}

} // namespace

ReportFiller::ReportFiller(TExReport &report, office::Sheet &sheet)
    : m_report(report)
    , m_sheet(sheet)
{
}

// The single-cell pass runs before either row pass, while cells still sit at their template
// coordinates; a non-empty MasterAlias selects master/detail, otherwise list rows are expanded.
void ReportFiller::run()
{
    singleCellPass();
    if (!m_report.MasterAlias.isEmpty())
        masterDetailPass();
    else
        listPass();
}

// A false result from a sheet edit becomes a ReportError carrying the sheet's error text.
void ReportFiller::check(bool ok) const
{
    if (!ok)
        throw ReportError(m_sheet.errorString());
}

TBaseQuery *ReportFiller::findInput(const QString &alias, bool trimmed) const
{
    // Upper-casing applies in both modes; only the trimming of both names depends on trimmed, and
    // the first match in InputSets wins.
    const QString wanted = (trimmed ? trimBlanks(alias) : alias).toUpper();
    for (TBaseQuery &q : m_report.InputSets) {
        if ((trimmed ? trimBlanks(q.Name) : q.Name).toUpper() == wanted)
            return &q;
    }
    return nullptr;
}

// ---- single cells

void ReportFiller::singleCellPass()
{
    // Counts "@" cells in row-major order, so the n-th "@" cell takes CellDefines[n].
    int defineIndex = 0;
    // Row of the first "$" cell; each later "$" cell reads the record that many rows further on,
    // e.g. a "$" in row 7 after the first one in row 5 reads the third record.
    int firstDollarRow = 0;
    for (int j = 1; j <= m_report.Height; ++j) {
        for (int k = 1; k <= m_report.Width; ++k) {
            // Coordinates are 1-based rows and columns within the report's Height by Width area.
            QString text = trimBlanks(m_sheet.cellText(j, k));
            // Each test sees what the one before it wrote.
            if (text == QLatin1String("@")) {
                if (const auto value = cellDefinition(defineIndex)) {
                    m_sheet.setValue(j, k, *value);
                    text = trimBlanks(m_sheet.cellText(j, k));
                }
                // Advances even when a definition yields no value, keeping later "@" cells aligned
                // with their definitions.
                ++defineIndex;
            }
            if (text.startsWith(QLatin1Char('$'))) {
                if (firstDollarRow == 0)
                    firstDollarRow = j;
                if (const auto value = recordReference(text, j - firstDollarRow)) {
                    m_sheet.setValue(j, k, *value);
                    text = trimBlanks(m_sheet.cellText(j, k));
                }
            }
            if (text.startsWith(QLatin1Char('&'))) {
                // "&" references always read the first record, whatever row the cell is in.
                if (const auto value = recordReference(text, 0))
                    m_sheet.setValue(j, k, *value);
            }
        }
    }
}

std::optional<QVariant> ReportFiller::cellDefinition(int index)
{
    // Running out of definitions aborts the run rather than leaving a blank cell.
    if (index >= int(m_report.CellDefines.size()))
        throw ReportError(QStringLiteral("描述字段不足"));
    const QString expression = m_report.CellDefines[size_t(index)].Expression;
    // A case-insensitive SELECT prefix sends the expression to the database; a failed query
    // returns nullopt so the cell keeps its marker, while an empty result writes an empty value.
    if (expression.left(6).toUpper() == QLatin1String("SELECT")) {
        bool failed = false;
        const QVariant value = selectValue(expression, index, failed);
        return failed ? std::nullopt : std::optional<QVariant>(value);
    }
    const qsizetype arrow = expression.indexOf(kArrow);
    const qsizetype dot = expression.indexOf(QLatin1Char('.'));
    if (arrow < 0 && dot < 0)
        return std::nullopt;
    // With both present "->" wins: "Q->2" reads field 2 by number, "Q.NAME" reads by field name,
    // and an expression with neither leaves the cell as it is.
    const bool byNumber = arrow >= 0;
    TBaseQuery *query = findInput(expression.left(byNumber ? arrow : dot), true);
    if (!query)
        throw ReportError(aliasNotFound());
    DataSet *ds = query->DataSet.get();
    // An empty set or one past its end writes an empty value over the marker; otherwise the set's
    // current record is read without repositioning.
    if (!hasRecords(ds) || ds->Eof())
        return QVariant();
    if (byNumber)
        return fieldNumber(*ds, expression.mid(arrow + 2));
    return ds->FieldByName(trimBlanks(expression.mid(dot + 1))).Value();
}

QVariant ReportFiller::selectValue(const QString &expression, int index, bool &failed)
{
    IConnection *connection = m_report.Connection;
    // The appended blank lets a placeholder at the very end of the statement be bound, unlike in
    // openDetail; macros are expanded before the connection is checked.
    const QString statement = m_report.ReplaceUserMacros(expression + QLatin1Char(' '), connection);
    if (!connection)
        throw ReportError(QStringLiteral("报表未连接数据库"));
    std::unique_ptr<DataSet> ds = connection->NewDataSet();
    // bindParameters yields the SQL text and its parameter values, which are passed separately to
    // the read-only open.
    const BoundStatement bound = bindParameters(statement, m_report.Params);
    QVariant value;
    try {
        connection->OpenReadOnlyInto(*ds, bound.sql, bound.params);
        // Only the first column of the first row is used; an empty result or one without fields
        // gives an invalid QVariant without marking failure.
        if (!ds->IsEmpty() && ds->FieldCount() > 0) {
            ds->First();
            value = ds->FieldAt(0).Value();
        }
    } catch (const DbError &) {
        Messages::instance().warning(QStringLiteral("SQLERROR:") + statement + QStringLiteral(" Position")
                                    + QString::number(index));
        failed = true;
    }
    // Closed after both success and a caught error; the unique_ptr then releases the set.
    ds->Close();
    return value;
}

std::optional<QVariant> ReportFiller::recordReference(const QString &text, int distance)
{
    // Drops the leading "$" or "&", so "$Q->4" splits into alias "Q" and number "4".
    const QString body = text.mid(1);
    const qsizetype arrow = body.indexOf(kArrow);
    // Not a reference (also what a value written by "@" may look like): the cell stays as it is.
    if (arrow < 0)
        return std::nullopt;
    // The alias is trimmed here, then matched in exact mode (upper-cased, set names untrimmed); an
    // unknown alias leaves the cell unchanged.
    TBaseQuery *query = findInput(trimBlanks(body.left(arrow)), false);
    if (!query)
        return std::nullopt;
    DataSet *ds = query->DataSet.get();
    if (!hasRecords(ds))
        return QVariant();
    // Moves the shared set's cursor and leaves it there for later readers such as "@" definitions;
    // a distance past the last record writes an empty value.
    ds->First();
    if (distance >= ds->RecordCount())
        return QVariant();
    ds->MoveBy(distance);
    return fieldNumber(*ds, body.mid(arrow + 2).left(100));
}

// ---- template rows

int ReportFiller::firstFieldColumn(int row) const
{
    // Returns the 1-based column of the first cell whose value starts with "#", or 0 when the row
    // has none, which both row passes treat as no template.
    for (int c = 1; c <= m_report.Width; ++c) {
        if (m_sheet.cellValue(row, c).toString().startsWith(QLatin1Char('#')))
            return c;
    }
    return 0;
}

ReportFiller::TemplateRow ReportFiller::readTemplateRow(int row) const
{
    // field is 0 when the text after "->" does not parse as an integer, leaving writeRow to fall
    // back on fieldNumber with the raw text.
    TemplateRow cells(size_t(m_report.Width));
    for (int c = 1; c <= m_report.Width; ++c) {
        TemplateCell &cell = cells[size_t(c - 1)];
        // The literal keeps the cell's typed value, so non-field cells are copied into each
        // generated row with their type.
        cell.literal = m_sheet.cellValue(row, c);
        const QString text = cell.literal.toString();
        cell.isField = text.startsWith(QLatin1Char('#'));
        const qsizetype arrow = text.indexOf(kArrow);
        cell.hasArrow = arrow >= 0;
        if (cell.hasArrow) {
            cell.number = text.mid(arrow + 2);
            cell.field = trimBlanks(cell.number).toInt();
        }
    }
    return cells;
}

void ReportFiller::writeRow(int row, const TemplateRow &cells, DataSet &record)
{
    // Every template column is written: literals are copied, "#" cells without "->" abort the run,
    // and "#...->N" cells read field N of the record's current row.
    for (int c = 1; c <= int(cells.size()); ++c) {
        const TemplateCell &cell = cells[size_t(c - 1)];
        if (!cell.isField) {
            m_sheet.setValue(row, c, cell.literal);
            continue;
        }
        if (!cell.hasArrow)
            throw ReportError(QStringLiteral("细节描述错误"));
        // The number is read once per template row; a bad one fails here, where it is used.
        m_sheet.setValue(row, c, cell.field != 0 ? record.FieldAt(cell.field - 1).Value() : fieldNumber(record, cell.number));
    }
}

// ---- master/detail

DataSet &ReportFiller::masterSet()
{
    // Resolved once and cached in the report's MasterSet; later calls return it directly.
    if (!m_report.MasterSet) {
        TBaseQuery *query = nullptr;
        for (TBaseQuery &q : m_report.InputSets) {
            // Exact, case-sensitive name match, unlike findInput; the first match wins.
            if (q.Name == m_report.MasterAlias) {
                query = &q;
                break;
            }
        }
        if (!query)
            throw ReportError(aliasNotFound());
        // A missing set is created from the connection but not opened here; an unopened set reads
        // as having no records in masterDetailPass.
        if (!query->DataSet && m_report.Connection)
            query->DataSet = m_report.Connection->NewDataSet();
        if (!query->DataSet)
            throw ReportError(QStringLiteral("报表未连接数据库"));
        m_report.MasterSet = query->DataSet.get();
    }
    return *m_report.MasterSet;
}

DataSet &ReportFiller::openDetail(DataSet &master)
{
    const TBaseQuery *detail = nullptr;
    // Every input set is scanned, so with duplicate names the last one named DetailAlias is used.
    for (const TBaseQuery &q : m_report.InputSets) {
        if (q.Name == m_report.DetailAlias)
            detail = &q;
    }
    if (!detail)
        throw ReportError(aliasNotFound());
    IConnection *connection = m_report.Connection;
    if (!connection)
        throw ReportError(QStringLiteral("报表未连接数据库"));

    // No blank is appended here: a placeholder at the very end of the detail statement stays unbound.
    BoundStatement bound = bindParameters(detail->SQL, m_report.Params);
    // The key is quoted by the connection's dialect and its first and last characters are
    // stripped, so the macro gets the escaped text without outer quotes; with a dialect that
    // doubles quotes, O'Brien becomes 'O''Brien' and O''Brien is inserted.
    const QString key = master.FieldByName(m_report.MasterField).AsString();
    const QString literal = connection->dialect().quoteString(key);
    // Static so the pattern is built once; escape makes the brackets and percent signs literal,
    // and the match ignores case.
    static const QRegularExpression macro(QRegularExpression::escape(QStringLiteral("[%MASTERFIELD%]")),
                                          QRegularExpression::CaseInsensitiveOption);
    bound.sql.replace(macro, literal.mid(1, literal.size() - 2));

    // Created once and reopened for each master record, so the previous detail rows are replaced.
    if (!m_report.DetailSet)
        m_report.DetailSet = connection->NewDataSet();
    connection->OpenReadOnlyInto(*m_report.DetailSet, bound.sql, bound.params);
    return *m_report.DetailSet;
}

void ReportFiller::masterDetailPass()
{
    int masterRow = 0;
    // The first row with a "#" cell is the master template; the row right below it is always taken
    // as the detail template.
    for (int r = 1; r <= m_report.Height && masterRow == 0; ++r) {
        if (firstFieldColumn(r) > 0)
            masterRow = r;
    }
    // Nothing marks where the records go: the sheet keeps its single cells only.
    if (masterRow == 0)
        return;
    const int width = m_report.Width;
    const TemplateRow masterCells = readTemplateRow(masterRow);
    const TemplateRow detailCells = readTemplateRow(masterRow + 1);

    DataSet &master = masterSet();
    int row = masterRow; // where the next master record goes; the two template rows stay below
    if (hasRecords(&master)) {
        for (master.First(); !master.Eof(); master.Next()) {
            DataSet &detail = openDetail(master);
            // An inactive detail set counts as zero details.
            const int details = detail.Active() ? detail.RecordCount() : 0;
            // One insertion of 1 + details rows pushes both template rows down; e.g. at row 5 with
            // 3 details, rows 5 to 8 are new, the master template moves to row 9 and the detail
            // template to row 10.
            check(m_sheet.insertCells(row, 1 + details, width, office::InsertFormat::None));
            const int masterTemplate = row + 1 + details;
            // Styles are copied from the template rows below, since the insertion itself applies
            // no format.
            m_sheet.copyRowStyle(masterTemplate, row, width);
            writeRow(row, masterCells, master);
            int k = 1;
            if (details > 0) {
                for (detail.First(); !detail.Eof(); detail.Next(), ++k) {
                    m_sheet.copyRowStyle(masterTemplate + 1, row + k, width);
                    writeRow(row + k, detailCells, detail);
                }
            }
            row += 1 + details;
        }
    }
    // After the loop row points at the master template, so this removes both template rows; with
    // no master records row is still masterRow.
    check(m_sheet.deleteCells(row, 2, width));
}

// ---- list rows

void ReportFiller::listPass()
{
    // Bottom to top, so rows inserted for one template never shift template rows still to be
    // processed above it.
    for (int r = m_report.Height; r >= 1; --r) {
        const int column = firstFieldColumn(r);
        if (column == 0)
            continue;
        const TemplateRow cells = readTemplateRow(r);
        // The first "#" cell names the record set, e.g. "#Q->1" gives alias "Q"; a marker without
        // "->" throws with an empty alias.
        const QString marker = cells[size_t(column - 1)].literal.toString().mid(1);
        const qsizetype arrow = marker.indexOf(kArrow);
        const QString alias = arrow < 0 ? QString() : marker.left(arrow);
        TBaseQuery *query = arrow < 0 ? nullptr : findInput(alias, true);
        if (!query)
            throw ReportError(QStringLiteral("无法识别的报表标志格式！") + alias);
        DataSet *ds = query->DataSet.get();
        m_report.CurrentListSet = ds;

        // Null, closed or empty sets give zero rows, so only the template row is deleted.
        const int count = hasRecords(ds) ? ds->RecordCount() : 0;
        if (count > 0) {
            // All rows at once, formatted like the template row, which ends up below them.
            check(m_sheet.insertRows(r, count, office::InsertFormat::FromBelow));
            int k = 0;
            for (ds->First(); !ds->Eof(); ds->Next(), ++k)
                writeRow(r + k, cells, *ds);
        }
        // The template row now sits at r + count; e.g. a template at row 4 with 3 records leaves
        // data in rows 4 to 6 and deletes row 7.
        check(m_sheet.deleteRows(r + count, 1));
    }
}

} // namespace tavro
