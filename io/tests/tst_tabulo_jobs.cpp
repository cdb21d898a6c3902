// The import and export jobs without a window, on SQLite and MariaDB: appending and clearing,
// rejected rows, hand-over, scripts, stopping on request, exports by definition and by SQL text read
// back from the workbook, and the notes after a statement.

#include "tabulofixture.h"

#include "basalt/connection.h"
#include "basalt/dataset.h"
#include "mariadbserver.h"
#include "sqlitedb.h"
#include "tavro/io/exportjob.h"
#include "tavro/io/importjob.h"
#include "basalt/statementnotes.h"
#include "tavro/office/sheet.h"
#include "tavro/office/sheetreader.h"
#include "tavro/office/workbook.h"
#include "xlsxfixture.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

using namespace tavro;
using Outcome = ImportResult::Outcome;

namespace {

// Field names for the first sheet row. Their order fixes each value's column in personSheet and in
// refs such as "A4" (vName), "B4" (iAge) and "D4" (dBirth) used below.
const QVariantList kHeader{QStringLiteral("vName"), QStringLiteral("iAge"), QStringLiteral("fScore"),
                           QStringLiteral("dBirth"), QStringLiteral("bActive")};

// Builds a sheet in the layout the import reads: field names, a caption row with only its first
// cell filled, then the data rows. Person i is named and aged firstAge + i, so personSheet(250,
// 10) runs from 人员10, age 10, to 人员259, age 259.
QList<QVariantList> personSheet(int rows, int firstAge = 1)
{
    // Index 0 is the header and index 1 the caption row, so data start at index 2. That list index
    // is the number the job stores in iXLSRow and lists in rejectedRows: the first data row, sheet
    // row 3, is 2.
    QList<QVariantList> sheet{kHeader, {QStringLiteral("姓名")}};
    for (int i = 0; i < rows; ++i)
        sheet.append({QStringLiteral("人员%1").arg(firstAge + i), double(firstAge + i), QStringLiteral("1.5"),
                      QStringLiteral("2013-06-07"), QStringLiteral("是")});
    return sheet;
}

// Keeps what a job reports; answers "stop" once it has seen stopAfter steps.
struct Recorder : JobProgress {
    // Called by the job at each progress point; returning false asks it to stop.
    bool step(const QString &text) override
    {
        steps.append(text);
        // The check runs after appending. With stopAfter 1 the first call leaves one step, 1 < 1
        // is false, so the job is told to stop at its very first progress point; the default -1
        // never stops it.
        return stopAfter < 0 || steps.size() < stopAfter;
    }
    // Stages are kept apart from steps; the export tests read the last stage for the success text.
    void stage(const QString &text) override { stages.append(text); }
    QStringList steps;
    QStringList stages;
    // Tests set this before a run; a negative value means the recorder never asks to stop.
    int stopAfter = -1;
};

// T_Person with iNo as its key; tests copy this and set scripts, a check field or a target table
// on the copy.
ImportDefinition personDefinition()
{
    ImportDefinition d;
    d.table = QStringLiteral("T_Person");
    d.keyField = QStringLiteral("iNo");
    return d;
}

// The user name is what the job writes into vCreator and vOwner and what scripts see as
// [%vUserName%]. The type name is what the run is logged under and what [%vType%] becomes.
ImportRequest importRequest(const QString &file, const ImportDefinition &definition = personDefinition())
{
    ImportRequest r;
    r.definition = definition;
    r.typeName = QStringLiteral("人员导入");
    r.fileName = file;
    r.userName = QStringLiteral("jobuser");
    return r;
}

// An Information message with the given text, so whole JobMessages lists can be compared at once.
JobMessage info(const QString &text)
{
    return {JobMessage::Information, text};
}

// T_Person with persons rows, runs of receiptTypes logged.
void preparePersons(IConnection &connection, int persons, const QString &receiptTypes)
{
    test::createPersonTable(connection);
    test::fillPersons(connection, persons);
    // Tests later count this table's log rows with logCount, passing one of the receipt types
    // given here.
    test::setOption(connection, QStringLiteral("RecordIO"), receiptTypes);
}

// Rewrites the cell at ref (say "B4") of the workbook's first sheet: replacement is the whole cell
// when it begins with "<c", else the text of the cell's value, which keeps its style.
bool rewriteCell(const QString &file, const std::string &ref, const std::string &replacement)
{
    // The whole package is read into memory, as parts keyed by their path, and written back whole;
    // only the first sheet's XML is changed.
    office::test::Parts parts = office::test::readZip(file);
    std::string &xml = parts["xl/worksheets/sheet1.xml"];
    // The closing quote is part of the search, so "B4" cannot match the start of "B40".
    const size_t cell = xml.find("<c r=\"" + ref + "\"");
    // When the start tag is missing, end stays npos as well, so the one check below covers both
    // misses.
    const size_t end = cell == std::string::npos ? cell : xml.find("</c>", cell);
    if (end == std::string::npos)
        return false;
    // A replacement that begins with "<c" swaps the whole element, type attribute included, which
    // is how cases turn a cell into t="e" or t="inlineStr". end + 4 takes in the four characters
    // of "</c>".
    if (replacement.starts_with("<c")) {
        xml.replace(cell, end + 4 - cell, replacement);
    } else {
        // Otherwise only the text between <v> and </v> changes, and the cell keeps its other
        // attributes. A <v> found after this cell's end belongs to another cell, so the rewrite is
        // refused.
        const size_t value = xml.find("<v>", cell);
        if (value == std::string::npos || value > end)
            return false;
        // value + 3 skips "<v>"; the length runs up to the next "</v>".
        xml.replace(value + 3, xml.find("</v>", value) - value - 3, replacement);
    }
    // False when the rewritten package cannot be saved.
    return office::test::writeZip(file, parts);
}

// A workbook of three persons with real dates, the cell at ref replaced as rewriteCell does; empty
// when it cannot be written.
QString personsWithCell(const QTemporaryDir &dir, const QString &ref, const QString &cell)
{
    const QString file = dir.filePath(QStringLiteral("人员.xlsx"));
    QList<QVariantList> sheet = personSheet(3);
    // List indexes 2 to 4 get a real QDate instead of the date text, so column D holds date
    // values. The three persons sit in sheet rows 3 to 5, which makes row 4 the cells of 人员2.
    for (int row = 2; row < sheet.size(); ++row)
        sheet[row][3] = QDate(2013, 6, 7);
    // writeSheet returns an error text, empty on success. Either failure yields an empty name,
    // which callers catch with QVERIFY.
    if (!test::writeSheet(file, sheet).isEmpty() || !rewriteCell(file, ref.toStdString(), cell.toStdString()))
        return {};
    return file;
}

ExportRequest personExport(const QString &file)
{
    ExportRequest r;
    r.fileName = file;
    r.table = QStringLiteral("T_Person");
    r.keyField = QStringLiteral("iNo");
    r.typeName = QStringLiteral("人员导出");
    r.userName = QStringLiteral("jobuser");
    return r;
}

// Exports T_Person with SQLite read directly or through the Qt driver, the first sheet's XML into sheet;
// the failure's message, or nothing.
QString exportPersonSheet(SqlConnection &connection, bool direct, const QTemporaryDir &dir, std::string &sheet)
{
    // Chooses whether the export reads SQLite itself or goes through the Qt driver. The setting
    // stays on the connection after this call.
    connection.setDirectSqliteReads(direct);
    // Separate file names let the two workbooks of one test sit side by side in dir.
    ExportRequest request = personExport(dir.filePath(direct ? QStringLiteral("direct.xlsx") : QStringLiteral("driver.xlsx")));
    Recorder progress;
    const ExportResult result = ExportJob::run(connection, request, progress);
    // A stopped export returns no message, so the fixed text keeps a failure from reading as an
    // empty, successful answer.
    if (!result.ok)
        return result.messages.isEmpty() ? QStringLiteral("export failed") : result.messages.first().text;
    // Only the first sheet's XML is kept, and callers compare it byte for byte between the two
    // ways of reading.
    sheet = office::test::readZip(request.fileName)["xl/worksheets/sheet1.xml"];
    return {};
}

// Progress that also notes how many rows a query had produced at each step.
struct ProducedRows : Recorder {
    bool step(const QString &text) override
    {
        // The count is taken before the base class decides on stopping, so atStep[i] is the number
        // of rows produced when step i arrived.
        atStep.append(produced);
        return Recorder::step(text);
    }
    // Raised by the produced() SQL function that countProducedRows registers on the connection.
    int produced = 0;
    QList<int> atStep;
};

// produced(x) is x, counting the rows it is called for in the ProducedRows given.
void countProducedRows(const SqlConnection &connection, ProducedRows &progress)
{
    // The Qt SQLite driver's handle is a QVariant that holds an sqlite3 pointer. constData points
    // at that pointer, hence the cast to a pointer to a pointer and the dereference below.
    const QVariant handle = QSqlDatabase::database(connection.connectionName()).driver()->handle();
    sqlite3 *db = *static_cast<sqlite3 *const *>(handle.constData());
    // A lambda with no captures converts to the plain function pointer sqlite3_create_function
    // needs. The ProducedRows comes back through the function's user data.
    const auto produced = [](sqlite3_context *context, int, sqlite3_value **args) {
        ++static_cast<ProducedRows *>(sqlite3_user_data(context))->produced;
        // The argument is returned unchanged, type included, so the column holds what the query
        // would yield without the wrapper.
        sqlite3_result_value(context, args[0]);
    };
    // Registering again under the same name and argument count replaces the function. That is how
    // a second ProducedRows takes over the counting, and the progress object must outlive every
    // query that calls produced().
    sqlite3_create_function(db, "produced", 1, SQLITE_UTF8, &progress, produced, nullptr, nullptr);
}

// The receipt type is pasted into the condition text, so it must not contain a single quote.
int logCount(IConnection &connection, const QString &receiptType)
{
    return test::countRows(connection, QStringLiteral("Sys_RecordIO"), QStringLiteral("vReceiptType = '%1'").arg(receiptType));
}

} // namespace

// QtTest runs each private slot as a test, once per row of its _data slot. Rows with a backend
// column make TAVRO_OPEN_BACKEND open SQLite or MariaDB, and tests without one use a SQLite file
// only.
class TstTabuloJobs : public QObject {
    Q_OBJECT
private slots:
    void statementNotes_data();
    void statementNotes();
    void importAppends_data() { test::addBackendRows(); }
    void importAppends();
    void clearThenImport_data() { test::addBackendRows(); }
    void clearThenImport();
    void rejectedRows_data() { test::addBackendRows(); }
    void rejectedRows();
    void completionMarksAndLogs_data() { test::addBackendRows(); }
    void completionMarksAndLogs();
    void handoverSavesNothing_data() { test::addBackendRows(); }
    void handoverSavesNothing();
    void unstorableCellRejectsItsRow_data();
    void unstorableCellRejectsItsRow();
    void unreadableCellCountsAsEmpty_data();
    void unreadableCellCountsAsEmpty();
    void sheetWithoutFieldNamesIsRefused();
    void importStopsOnRequest_data() { test::addBackendRows(); }
    void importStopsOnRequest();
    void exportByDefinitionReadsBack_data() { test::addBackendRows(); }
    void exportByDefinitionReadsBack();
    void exportBySqlText_data() { test::addBackendRows(); }
    void exportBySqlText();
    void exportStopsOrFailsWithoutFile_data() { test::addBackendRows(); }
    void exportStopsOrFailsWithoutFile();
    void exportBySqlTextWritesAsItReads();
    void exportTextsAsTheDriverReadsThem();
    void exportValuesAsTheDriverReadsThem_data();
    void exportValuesAsTheDriverReadsThem();
    void exportBySqlStreamsTheDriversSheet_data();
    void exportBySqlStreamsTheDriversSheet();
    void exportBySqlTextOnlyReads_data();
    void exportBySqlTextOnlyReads();
    void badWorkbookRunsNothing_data();
    void badWorkbookRunsNothing();
    void importFailureSaysWhatWasSaved_data();
    void importFailureSaysWhatWasSaved();
    void exportFailureKeepsOldFile_data();
    void exportFailureKeepsOldFile();
};

// The columns are the raw text, the statement expected once the notes are split off, and the
// expected Table and FunctionName values, empty when the note is absent.
void TstTabuloJobs::statementNotes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("function");
    // The statement keeps the line break before the first note. Lines after the first "$" note are
    // notes without a "$" of their own.
    QTest::newRow("notes on their lines") << "SELECT a FROM T\n$Table=T\nFunctionName=大龄人员" << "SELECT a FROM T\n"
                                          << "T" << "大龄人员";
    // Without a "$" the whole text is the statement.
    QTest::newRow("no notes") << "SELECT a FROM T" << "SELECT a FROM T" << "" << "";
    // A "$" inside a single-quoted literal belongs to it; the notes begin at the "$" after the
    // closing quote.
    QTest::newRow("$ in a text literal") << "SELECT '$Table=X' AS a FROM T\n$Table=T" << "SELECT '$Table=X' AS a FROM T\n"
                                         << "T" << "";
    // A doubled quote stays inside the literal, and a note may follow the statement with no line
    // break at all.
    QTest::newRow("$ in a literal with a doubled quote") << "SELECT 'it''s $Table=X' FROM T$FunctionName=f"
                                                         << "SELECT 'it''s $Table=X' FROM T" << "" << "f";
    // Double quotes, backticks and brackets all quote names, and a "$" inside any of them starts
    // no note.
    QTest::newRow("$ in quoted names") << "SELECT \"a$Table=1\", `b$Table=2`, [c$Table=3] FROM T"
                                       << "SELECT \"a$Table=1\", `b$Table=2`, [c$Table=3] FROM T" << "" << "";
    // "$x" is followed by a blank and a word instead of "=", so it stays in the statement; the
    // notes begin at the next "$".
    QTest::newRow("$ without a note after it") << "SELECT 5 AS $x FROM T$Table=T" << "SELECT 5 AS $x FROM T" << "T" << "";
    // Blanks around names and values are trimmed and names match in any letter case. A later value
    // replaces an earlier one (T2 over T1, "b" over empty), and a line without "=" yields nothing.
    QTest::newRow("blanks, letter case, empty and repeated values")
        << "SELECT 1$ table = T1 \nFunctionName=\nfunctionname= b \nTABLE=T2\nno equals sign" << "SELECT 1" << "T2" << "b";
    // Text made only of notes leaves an empty statement.
    QTest::newRow("only notes") << "$Table=T" << "" << "T" << "";
    // Inside a line comment a "$" still starts the notes and the "--" stays with the statement.
    // The literal before it is not split.
    QTest::newRow("notes in a comment, as list forms link") << "SELECT a FROM T WHERE b = 'x$Table=y'\n--$Table=T"
                                                           << "SELECT a FROM T WHERE b = 'x$Table=y'\n--" << "T" << "";
    // Quotes inside line and block comments open no literal, so the "$" after them starts the
    // notes.
    QTest::newRow("a quote inside comments") << "SELECT a -- it's\nFROM T /* don't */$Table=T"
                                             << "SELECT a -- it's\nFROM T /* don't */" << "T" << "";
    // Comment marks inside a literal start no comment.
    QTest::newRow("comment marks inside a literal") << "SELECT '--', '/*' FROM T$Table=T" << "SELECT '--', '/*' FROM T"
                                                    << "T" << "";
}

void TstTabuloJobs::statementNotes()
{
    QFETCH(QString, text);
    QFETCH(QString, statement);
    QFETCH(QString, table);
    QFETCH(QString, function);
    // value gives an empty string for a name that no note sets, as the rows without notes expect.
    const StatementNotes notes = splitStatementNotes(text);
    QCOMPARE(notes.statement, statement);
    QCOMPARE(notes.value(QStringLiteral("Table")), table);
    QCOMPARE(notes.value(QStringLiteral("FunctionName")), function);
}

void TstTabuloJobs::importAppends()
{
    TAVRO_OPEN_BACKEND(db, conn);
    test::createPersonTable(*conn);
    // Three rows already in the table show that the import appends: 3 + 250 = 253 afterwards.
    test::fillPersons(*conn, 3);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("人员.xlsx"));
    QCOMPARE(test::writeSheet(file, personSheet(250, 10)), QString());

    Recorder progress;
    // The default definition has no scripts, check field or clearing, so this is the plain path.
    const ImportResult result = ImportJob::run(*conn, importRequest(file), progress);
    QCOMPARE(result.outcome, Outcome::Imported);
    QCOMPARE(result.messages, JobMessages());
    QCOMPARE(result.imported, 250);
    QCOMPARE(result.saved, 250);
    QVERIFY(result.rejectedRows.isEmpty());
    // A step comes at each hundred rows, then once more with the total when that is not a whole
    // hundred.
    QCOMPARE(progress.steps, (QStringList{"正在导入：100", "正在导入：200", "正在导入：250"}));
    QCOMPARE(test::countRows(*conn, "T_Person"), 253);
    // Only dialects that number import batches fill batchNo, and vBatchNo holds the same value
    // whether it is empty or not.
    QCOMPARE(result.batchNo.isEmpty(), !conn->dialect().numbersImportBatches());
    auto last = conn->OpenQuery(QStringLiteral("SELECT vCreator, vOwner, iXLSRow, vBatchNo, iAge, dBirth, bActive "
                                               "FROM T_Person WHERE vName = :n"),
                                {{"n", QStringLiteral("人员259")}});
    QCOMPARE(last->RecordCount(), 1);
    // Creator and owner both come from the request's user name.
    QCOMPARE(last->FieldAt(0).AsString(), QStringLiteral("jobuser"));
    QCOMPARE(last->FieldAt(1).AsString(), QStringLiteral("jobuser"));
    // 人员259 is the last row, at list index 2 + 249 = 251, which is the value stored in iXLSRow.
    QCOMPARE(last->FieldAt(2).AsInteger(), 251);
    QCOMPARE(last->FieldAt(3).AsString(), result.batchNo);
    QCOMPARE(last->FieldAt(4).AsInteger(), 259);
    // The date text and the flag text of the sheet are converted to the typed columns.
    QCOMPARE(last->FieldAt(5).AsDate(), QDate(2013, 6, 7));
    QVERIFY(last->FieldAt(6).AsBoolean());
}

void TstTabuloJobs::clearThenImport()
{
    TAVRO_OPEN_BACKEND(db, conn);
    test::createPersonTable(*conn);
    test::fillPersons(*conn, 4);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("人员.xlsx"));
    QCOMPARE(test::writeSheet(file, personSheet(3)), QString());

    // A table to clear that is no table stops the run before anything is read.
    ImportDefinition definition = personDefinition();
    // The name carries a second statement after a semicolon; clearFirst below makes the job try to
    // clear it.
    definition.targetTable = QStringLiteral("T_Person; DROP TABLE Sys_IO");
    ImportRequest request = importRequest(file, definition);
    request.clearFirst = true;
    Recorder progress;
    ImportResult result = ImportJob::run(*conn, request, progress);
    QCOMPARE(result.outcome, Outcome::Stopped);
    // The run stops with the clearing message before anything is read, and the four old rows stay.
    QCOMPARE(result.messages, JobMessages{info("清除原数据出错！")});
    QCOMPARE(test::countRows(*conn, "T_Person"), 4);
    // Sys_IO still exists, so the text after the semicolon never reached the database.
    QVERIFY(conn->tableExists(QStringLiteral("Sys_IO")));

    // The pre-processing script runs first, with the user name in it; then the table is emptied.
    definition.targetTable.clear();
    // WHERE 1 = 0 makes the script change nothing while it must still run without error. The
    // Imported outcome shows that the "$Note" line was split off and not sent as SQL.
    definition.preSql = QStringLiteral("UPDATE Sys_Options SET vValue = '[%vUserName%]' WHERE 1 = 0\n$Note=the notes are no SQL");
    result = ImportJob::run(*conn, importRequest(file, definition), progress);
    QCOMPARE(result.outcome, Outcome::Imported);
    // Without clearFirst the second run appends: 4 + 3 = 7.
    QCOMPARE(test::countRows(*conn, "T_Person"), 7);
    request = importRequest(file, definition);
    request.clearFirst = true;
    // With clearFirst the seven rows go, and only the three just imported remain.
    result = ImportJob::run(*conn, request, progress);
    QCOMPARE(result.outcome, Outcome::Imported);
    QCOMPARE(result.imported, 3);
    QCOMPARE(test::countRows(*conn, "T_Person"), 3);
}

void TstTabuloJobs::rejectedRows()
{
    TAVRO_OPEN_BACKEND(db, conn);
    test::createPersonTable(*conn);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("空.xlsx"));
    // Rows 2-4 filled, 5 and 7 without the check field, 6 filled, then 600 without it, then 5 more.
    QList<QVariantList> sheet = personSheet(3);
    sheet.append({QString(), 50.0});
    sheet.append(personSheet(1, 60).mid(2));
    sheet.append({QString(), 70.0});
    for (int i = 0; i < 600; ++i)
        sheet.append({QString(), double(i)});
    sheet.append(personSheet(5, 100).mid(2));
    sheet[0][0] = QStringLiteral("VNAME"); // the check field is found in the header in any letter case
    QCOMPARE(test::writeSheet(file, sheet), QString());

    ImportDefinition definition = personDefinition();
    // The check field is named in capitals here too, matching the header's changed letter case.
    definition.checkField = QStringLiteral("VNAME");
    Recorder progress;
    const ImportResult result = ImportJob::run(*conn, importRequest(file, definition), progress);
    QCOMPARE(result.outcome, Outcome::Imported);
    // List indexes 2 to 4 and 6 are imported, 3 + 1 = 4. The five persons after the long empty run
    // never are.
    QCOMPARE(result.imported, 4);
    QCOMPARE(test::countRows(*conn, "T_Person"), 4);
    // Row 5, then the run of 501 from row 7 that ends the data.
    QCOMPARE(result.rejectedRows.size(), 1 + 501);
    // The numbers are list indexes, sheet row minus one: 5 and 7 are the rows without a name, and
    // 8 is the first of the 600.
    QCOMPARE(result.rejectedRows.mid(0, 3), (QList<int>{5, 7, 8}));
    // The last rejected index is 7 + 500 = 507. The rest of the 600 and the five persons after
    // them are neither imported nor listed.
    QCOMPARE(result.rejectedRows.last(), 7 + 500);
    // Only the final count appears, since four rows never reach a hundred.
    QCOMPARE(progress.steps, QStringList{"正在导入：4"});

    // A check field the header does not name refuses the workbook.
    definition.checkField = QStringLiteral("vMissing");
    // The same workbook, whose header lacks vMissing, is refused before any row is read.
    const ImportResult refused = ImportJob::run(*conn, importRequest(file, definition), progress);
    QCOMPARE(refused.outcome, Outcome::Stopped);
    QCOMPARE(refused.messages, JobMessages{info("Excel 文件错误！")});
}

void TstTabuloJobs::completionMarksAndLogs()
{
    TAVRO_OPEN_BACKEND(db, conn);
    test::createPersonTable(*conn);
    // Only import runs are logged in this test.
    test::setOption(*conn, QStringLiteral("RecordIO"), QStringLiteral("导入"));
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("人员.xlsx"));
    QCOMPARE(test::writeSheet(file, personSheet(5)), QString());

    // A completion script of several columns lists the rows it rejects: they are marked in the
    // workbook and handed back; the final script does not run.
    ImportDefinition definition = personDefinition();
    // Ages 4 and 5 match and are stored at iXLSRow 5 and 6. [%vUserName%] becomes jobuser, so the
    // script selects rows this user created.
    definition.completeSql = QStringLiteral("SELECT iXLSRow, vName FROM T_Person WHERE iAge > 3 AND vCreator = '[%vUserName%]' "
                                            "ORDER BY iXLSRow");
    definition.finalSql = QStringLiteral("DELETE FROM T_Person");
    Recorder progress;
    ImportResult result = ImportJob::run(*conn, importRequest(file, definition), progress);
    // Both runs that end their completion script without error report Completed instead of
    // Imported.
    QCOMPARE(result.outcome, Outcome::Completed);
    QCOMPARE(result.messages, JobMessages());
    QVERIFY(result.failures);
    // failures is the script's result handed back, one record per rejected row. The rows stay
    // saved, all five, which also shows that the final DELETE did not run.
    QCOMPARE(result.failures->RecordCount(), 2);
    QCOMPARE(test::countRows(*conn, "T_Person"), 5);
    // The run is logged even though its completion script rejected rows.
    QCOMPARE(logCount(*conn, QStringLiteral("导入")), 1);
    // The job marks the source workbook itself, so reopening file shows the marks.
    office::Workbook book;
    QVERIFY(book.open(file));
    // cellStyle takes 1-based rows and columns. Ages 4 and 5 sit in sheet rows 6 and 7, whose five
    // cells share a style that row 5 (age 3) lacks.
    for (int col = 1; col <= 5; ++col) {
        QVERIFY(book.sheet(0).cellStyle(6, col) != book.sheet(0).cellStyle(5, col));
        QCOMPARE(book.sheet(0).cellStyle(7, col), book.sheet(0).cellStyle(6, col));
    }

    // One column: its first value is the message, then the final script runs with the placeholders.
    definition.completeSql = QStringLiteral("SELECT COUNT(*) FROM T_Person WHERE vType_Unknown = 1");
    // The unknown column makes the completion script fail, so the run stops with a message. Its
    // five rows were already saved and stay, which the count of 15 below depends on.
    result = ImportJob::run(*conn, importRequest(file, definition), progress);
    QCOMPARE(result.outcome, Outcome::Stopped);
    QCOMPARE(result.messages, JobMessages{info("执行完成脚本出错！")});
    definition.completeSql = QStringLiteral("SELECT COUNT(*) FROM T_Person");
    // [%vType%] becomes the request's type name and [%vBatchNo%] this run's batch number. The
    // UPDATE has no WHERE, so it covers the rows of earlier runs too, hence 15 for both counts.
    definition.finalSql = QStringLiteral("UPDATE T_Person SET vOwner = '[%vType%]', vName = '[%vBatchNo%]'");
    result = ImportJob::run(*conn, importRequest(file, definition), progress);
    QCOMPARE(result.outcome, Outcome::Completed);
    QCOMPARE(result.messages, JobMessages{info("15")}); // 5 + 5 from the second run + 5 now
    QCOMPARE(test::countRows(*conn, "T_Person", QStringLiteral("vOwner = '人员导入'")), 15);
    QCOMPARE(test::countRows(*conn, "T_Person", QStringLiteral("vName = '%1'").arg(result.batchNo)), 15);
    // Two more runs add one log row to the first run's row.
    QCOMPARE(logCount(*conn, QStringLiteral("导入")), 2);
}

void TstTabuloJobs::handoverSavesNothing()
{
    TAVRO_OPEN_BACKEND(db, conn);
    test::createPersonTable(*conn);
    test::fillPersons(*conn, 2);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("人员.xlsx"));
    QCOMPARE(test::writeSheet(file, personSheet(120)), QString());
    // An empty dataset with T_Person's columns, opened by the dialect's structure query, receives
    // the rows in place of the table.
    auto handed = conn->OpenQuery(conn->dialect().emptyStructureQuery(QStringLiteral("T_Person")));

    ImportDefinition definition = personDefinition();
    definition.preSql = QStringLiteral("DELETE FROM T_Person");
    // Elsewhere a check field missing from the header refuses the workbook. Here all 120 rows are
    // still imported, so the hand-over path does not apply it.
    definition.checkField = QStringLiteral("vMissing");
    ImportRequest request = importRequest(file, definition);
    // handOver makes the job fill target instead of saving. clearFirst and preSql are set only to
    // show that they are skipped.
    request.handOver = true;
    request.target = handed.get();
    request.clearFirst = true;
    Recorder progress;
    const ImportResult result = ImportJob::run(*conn, request, progress);
    QCOMPARE(result.outcome, Outcome::Imported);
    QCOMPARE(result.imported, 120);
    // imported counts the rows read into the dataset, while saved counts rows written to the
    // table: none.
    QCOMPARE(result.saved, 0);
    QCOMPARE(handed->RecordCount(), 120);
    // The rows stay as pending changes on the handed dataset.
    QVERIFY(handed->HasPendingChanges());
    QCOMPARE(test::countRows(*conn, "T_Person"), 2); // neither the script nor the clearing ran
    QCOMPARE(progress.steps, (QStringList{"正在导入：100", "正在导入：120"}));
    // Neither the owner columns nor the sheet row are filled for the other form.
    handed->SetRecNo(1);
    QVERIFY(handed->FieldByName(QStringLiteral("vCreator")).IsNull());
    QVERIFY(handed->FieldByName(QStringLiteral("iXLSRow")).IsNull());

    // A hand-over whose dataset is gone imports nothing.
    request.target = nullptr;
    // A null target stops the run; only the outcome is checked.
    QCOMPARE(ImportJob::run(*conn, request, progress).outcome, Outcome::Stopped);
}

void TstTabuloJobs::unstorableCellRejectsItsRow_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("ref");
    QTest::addColumn<QString>("cell");
    QTest::addColumn<QString>("reason");
    // ref names the cell to rewrite and cell is passed to rewriteCell. reason is the expected text
    // after the row prefix.
    const struct {
        const char *name;
        const char *ref;
        const char *cell;
        const char *reason;
    } cases[] = {
        {"integer cell beyond 64 bits", "B4", "<c r=\"B4\"><v>1.2345678901234567E+19</v></c>", "iAge 列：整数超出范围 "},
        {"negative integer cell beyond 64 bits", "B4", "<c r=\"B4\"><v>-1E+30</v></c>", "iAge 列：整数超出范围 "},
        {"integer text beyond 64 bits", "B4", "<c r=\"B4\" t=\"inlineStr\"><is><t>123456789012345678901</t></is></c>",
         "iAge 列：整数超出范围 123456789012345678901"},
        {"integer text just below 64 bits", "B4",
         "<c r=\"B4\" t=\"inlineStr\"><is><t>-9223372036854775809</t></is></c>",
         "iAge 列：整数超出范围 -9223372036854775809"},
        {"day number far beyond the calendar", "D4", "100000000000", "dBirth 列：日期超出范围 "},
        {"day number far before it", "D4", "-1000000000", "dBirth 列：日期超出范围 "},
        {"error value in a text column", "A4", "<c r=\"A4\" t=\"e\"><v>#N/A</v></c>", "vName 列：错误值 #N/A"},
        {"error value in an integer column", "B4", "<c r=\"B4\" t=\"e\"><v>#REF!</v></c>", "iAge 列：错误值 #REF!"},
        {"formula error in a date column", "D4", "<c r=\"D4\" t=\"e\"><f>1/0</f><v>#DIV/0!</v></c>",
         "dBirth 列：错误值 #DIV/0!"},
    };
    // Every case runs on both backends. For stored numbers the expected reason ends at the blank,
    // and the startsWith check below accepts whatever follows; the text cases check the whole
    // value. -9223372036854775809 is one below the smallest 64-bit integer.
    for (const char *backend : {"sqlite", "mariadb"})
        for (const auto &c : cases)
            QTest::addRow("%s: %s", backend, c.name) << backend << c.ref << c.cell << QString::fromUtf8(c.reason);
}

// A cell that no column can hold as it is rejects its row like an empty check field, and one warning
// names the row, the column and why; the rows around it are imported.
void TstTabuloJobs::unstorableCellRejectsItsRow()
{
    TAVRO_OPEN_BACKEND(db, conn);
    QFETCH(QString, ref);
    QFETCH(QString, cell);
    QFETCH(QString, reason);
    test::createPersonTable(*conn);
    QTemporaryDir dir;
    // A4, B4 and D4 are cells of 人员2, at list index 3, the middle of three persons.
    const QString file = personsWithCell(dir, ref, cell);
    QVERIFY(!file.isEmpty());

    Recorder progress;
    const ImportResult result = ImportJob::run(*conn, importRequest(file), progress);
    QCOMPARE(result.outcome, Outcome::Imported);
    QCOMPARE(result.imported, 2);
    // Index 3 is sheet row 4, the row the warning names.
    QCOMPARE(result.rejectedRows, QList<int>{3});
    QCOMPARE(result.messages.size(), 1);
    QCOMPARE(result.messages.first().kind, JobMessage::Warning);
    // The warning has a heading line, then one line per row that could not be saved.
    const QStringList lines = result.messages.first().text.split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines.first(), QStringLiteral("以下1行的数据无法保存，未导入："));
    QVERIFY2(lines.last().startsWith(QStringLiteral("第4行 ") + reason), qPrintable(lines.last()));
    QCOMPARE(test::countRows(*conn, "T_Person"), 2);
    // The neighbours 人员1 and 人员3 come through with their ages and their dates held as dates.
    QCOMPARE(test::countRows(*conn, "T_Person", QStringLiteral("vName IN ('人员1', '人员3') AND iAge IN (1, 3) "
                                                                "AND dBirth = '2013-06-07'")),
             2);
}

void TstTabuloJobs::unreadableCellCountsAsEmpty_data()
{
    QTest::addColumn<QString>("ref");
    QTest::addColumn<QString>("cell");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("stored"); // the condition the imported row meets
    // The shared-text index points past the workbook's shared texts. The cell reads as empty, so
    // vName is null while iAge keeps its 2.
    QTest::newRow("shared text that is not there") << "A4" << "<c r=\"A4\" t=\"s\"><v>9999</v></c>"
                                                   << "读取第4行第1列数据出错！" << "vName IS NULL AND iAge = 2";
    // The value text is no number, so iAge is stored as null.
    QTest::newRow("number that is no number") << "B4" << "<c r=\"B4\"><v>zwölf</v></c>" << "读取第4行第2列数据出错！"
                                              << "vName = '人员2' AND iAge IS NULL";
    // A t="d" cell with month 13 and day 45 names no date. The message gives the sheet row and the
    // 1-based column.
    QTest::newRow("date that is no date") << "D4" << "<c r=\"D4\" t=\"d\"><v>2013-13-45</v></c>"
                                          << "读取第4行第4列数据出错！" << "vName = '人员2' AND dBirth IS NULL";
}

// A cell whose stored content does not read is named by its row and column, counts as empty, and
// the run goes on.
void TstTabuloJobs::unreadableCellCountsAsEmpty()
{
    QFETCH(QString, ref);
    QFETCH(QString, cell);
    QFETCH(QString, message);
    QFETCH(QString, stored);
    // This case runs on a SQLite file only.
    test::SqliteDb db;
    auto conn = SqlConnection::open(db.url());
    test::createPersonTable(*conn);
    QTemporaryDir dir;
    const QString file = personsWithCell(dir, ref, cell);
    QVERIFY(!file.isEmpty());

    Recorder progress;
    const ImportResult result = ImportJob::run(*conn, importRequest(file), progress);
    QCOMPARE(result.outcome, Outcome::Imported);
    // All three rows are imported, the one with the unreadable cell holding null in that field.
    QCOMPARE(result.imported, 3);
    QCOMPARE(result.messages.size(), 1);
    QCOMPARE(result.messages.first().kind, JobMessage::Warning);
    QCOMPARE(result.messages.first().text, message);
    QCOMPARE(test::countRows(*conn, "T_Person", stored), 1);
    QCOMPARE(test::countRows(*conn, "T_Person"), 3);
}

// A sheet laid out for the eye (captions in the first row) names no field: nothing is imported and
// the message says which layout the import reads.
void TstTabuloJobs::sheetWithoutFieldNamesIsRefused()
{
    test::SqliteDb db;
    auto conn = SqlConnection::open(db.url());
    test::createPersonTable(*conn);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("人员.xlsx"));
    // Row 1 holds captions instead of field names, and the data start in row 2.
    QCOMPARE(test::writeSheet(file, {{QStringLiteral("姓名"), QStringLiteral("年龄")},
                                     {QStringLiteral("张三"), 30.0},
                                     {QStringLiteral("李四"), 40.0},
                                     {QStringLiteral("王五"), 50.0}}),
             QString());
    Recorder progress;
    const ImportResult result = ImportJob::run(*conn, importRequest(file), progress);
    // The workbook is refused with a warning before any row is saved.
    QCOMPARE(result.outcome, Outcome::Stopped);
    QCOMPARE(result.messages.size(), 1);
    QCOMPARE(result.messages.first().kind, JobMessage::Warning);
    const QString text = result.messages.first().text;
    QVERIFY2(text.contains(QStringLiteral("第1行为字段名")) && text.contains(QStringLiteral("第2行为标题"))
                 && text.contains(QStringLiteral("从第3行起为数据")),
             qPrintable(text));
    // Nothing reaches the table.
    QCOMPARE(test::countRows(*conn, "T_Person"), 0);
}

void TstTabuloJobs::importStopsOnRequest()
{
    TAVRO_OPEN_BACKEND(db, conn);
    test::createPersonTable(*conn);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("人员.xlsx"));
    QCOMPARE(test::writeSheet(file, personSheet(250)), QString());
    Recorder progress;
    // Stop at the first step, which comes after the first hundred rows.
    progress.stopAfter = 1;
    ImportResult result = ImportJob::run(*conn, importRequest(file), progress);
    QCOMPARE(result.outcome, Outcome::Stopped);
    // Rows are saved a hundred at a time. The first batch was saved before the step that asked to
    // stop, and it stays.
    QCOMPARE(result.saved, 100);
    QCOMPARE(test::countRows(*conn, "T_Person"), 100); // the batch saved before the stop stays
    QCOMPARE(result.messages, JobMessages{info("导入已取消：已保存100条数据。")});

    // With the clearing the stop leaves the table as it was.
    ImportRequest clearing = importRequest(file);
    clearing.clearFirst = true;
    // Clearing the steps makes stopAfter count this run alone.
    progress.steps.clear();
    result = ImportJob::run(*conn, clearing, progress);
    QCOMPARE(result.outcome, Outcome::Stopped);
    // With the clearing, the delete and the first batch go back together: nothing counts as saved,
    // and the 100 rows of the first run remain.
    QCOMPARE(result.messages, JobMessages{info("导入已取消：已保存0条数据。")});
    QCOMPARE(test::countRows(*conn, "T_Person"), 100);
}

void TstTabuloJobs::exportByDefinitionReadsBack()
{
    TAVRO_OPEN_BACKEND(db, conn);
    // 2500 rows give a step at each thousand and a last one with the total.
    preparePersons(*conn, 2500, QStringLiteral("导出"));
    QTemporaryDir dir;
    ExportRequest request = personExport(dir.filePath(QStringLiteral("导出.xlsx")));
    // The callback supplies the second header row. An empty answer falls back to the field name,
    // as the iNo and iAge captions show.
    request.caption = [](const QString &table, const QString &field) {
        return table == QLatin1String("T_Person") && field == QLatin1String("vName") ? QStringLiteral("姓名") : QString();
    };
    Recorder progress;
    const ExportResult result = ExportJob::run(*conn, request, progress);
    QVERIFY2(result.ok, qPrintable(result.messages.value(0).text));
    QCOMPARE(result.rows, 2500);
    QCOMPARE(progress.steps, (QStringList{"正在导出：1000", "正在导出：2000", "正在导出：2500"}));
    // The last stage is the success text.
    QCOMPARE(progress.stages.last(), QStringLiteral("导出成功！"));
    QCOMPARE(logCount(*conn, QStringLiteral("导出")), 1);

    office::SheetReader sheet;
    QVERIFY2(sheet.open(request.fileName), qPrintable(sheet.errorString()));
    // Field names, captions and 2500 rows: 2502 rows in all.
    QCOMPARE(sheet.rowCount(), 2502);
    QCOMPARE(sheet.rowTexts(0).mid(0, 3), (QStringList{"iNo", "vName", "iAge"}));
    QCOMPARE(sheet.rowTexts(1).mid(0, 3), (QStringList{"iNo", "姓名", "iAge"}));
    // SheetReader indexes are 0-based: row 2501 is the last person and column 1 is vName.
    QCOMPARE(sheet.text(2501, 1), QStringLiteral("人员2500"));

    // The workbook imported again into the emptied table brings every row back.
    conn->ExecSQL(QStringLiteral("DELETE FROM T_Person"));
    // The exported workbook has the layout the import reads, field names then captions, so it
    // imports as it is.
    const ImportResult imported = ImportJob::run(*conn, importRequest(request.fileName), progress);
    QCOMPARE(imported.imported, 2500);
    QCOMPARE(test::countRows(*conn, "T_Person", QStringLiteral("vName = '人员2500' AND iAge = 2500 AND fScore = 1250")), 1);
    QCOMPARE(test::countRows(*conn, "T_Person", QStringLiteral("dBirth = '2000-01-03'")), 1);
    // Flags come back as they went out, also where the database reports them as small integers.
    QCOMPARE(test::countRows(*conn, "T_Person", QStringLiteral("bActive = 1")), 1250);
}

void TstTabuloJobs::exportBySqlText()
{
    TAVRO_OPEN_BACKEND(db, conn);
    // The type list names both imports and exports, separated by a comma.
    preparePersons(*conn, 5, QStringLiteral("导入,导出"));
    QTemporaryDir dir;
    // A "$" inside a literal is data; the notes begin at the "$" outside it, here in a comment line as
    // list forms write them.
    const StatementNotes link = splitStatementNotes(QStringLiteral(
        "SELECT vName, 'US$Rate=5' AS vNote FROM T_Person\nWHERE iAge > 2 ORDER BY iAge\n--$Table=T_Person\nFunctionName=大龄人员"));
    ExportRequest request = personExport(dir.filePath(QStringLiteral("查询.xlsx")));
    // Only the statement goes to the job. The notes supply the table the run is logged under and
    // the type name.
    request.sql = link.statement;
    request.table = link.value(QStringLiteral("Table"));
    request.typeName = link.value(QStringLiteral("FunctionName"));
    Recorder progress;
    const ExportResult result = ExportJob::run(*conn, request, progress);
    QVERIFY2(result.ok, qPrintable(result.messages.value(0).text));
    // iAge > 2 among ages 1 to 5 leaves three rows.
    QCOMPARE(result.rows, 3);
    // Three rows give no step; exports by SQL text report only at whole thousands, as
    // exportBySqlTextWritesAsItReads shows.
    QVERIFY(progress.steps.isEmpty());
    office::SheetReader sheet;
    QVERIFY(sheet.open(request.fileName));
    // Two rows stand above the three data rows: 2 + 3 = 5.
    QCOMPARE(sheet.rowCount(), 5);
    QCOMPARE(sheet.rowTexts(0), (QStringList{"vName", "vNote"}));
    // The last row is 人员5, the oldest. The literal containing "$" comes through as data.
    QCOMPARE(sheet.rowTexts(4), (QStringList{"人员5", "US$Rate=5"}));
    // The log row takes vType from FunctionName, vTable from Table, and iCount from the rows
    // written.
    auto log = conn->OpenQuery(QStringLiteral("SELECT vType, vTable, iCount, vUserName FROM Sys_RecordIO"));
    QCOMPARE(log->RecordCount(), 1);
    QCOMPARE(log->FieldAt(0).AsString(), QStringLiteral("大龄人员"));
    QCOMPARE(log->FieldAt(1).AsString(), QStringLiteral("T_Person"));
    QCOMPARE(log->FieldAt(2).AsInteger(), 3);
    QCOMPARE(log->FieldAt(3).AsString(), QStringLiteral("jobuser"));
}

void TstTabuloJobs::exportStopsOrFailsWithoutFile()
{
    TAVRO_OPEN_BACKEND(db, conn);
    preparePersons(*conn, 1500, QStringLiteral("导出"));
    QTemporaryDir dir;
    ExportRequest request = personExport(dir.filePath(QStringLiteral("导出.xlsx")));
    Recorder progress;
    // The stop comes at 1000 of the 1500 rows. The result is a failure without messages, and no
    // file is left, not even part of one.
    progress.stopAfter = 1;
    ExportResult result = ExportJob::run(*conn, request, progress);
    QVERIFY(!result.ok);
    QVERIFY(result.messages.isEmpty());
    QVERIFY(!QFile::exists(request.fileName));

    // A statement the database refuses: its error is handed back, nothing is written or logged.
    request.sql = QStringLiteral("SELECT nothing FROM No_Such_Table");
    // The steps of the first run stay in the recorder, but the statement fails before any step.
    result = ExportJob::run(*conn, request, progress);
    QVERIFY(!result.ok);
    QCOMPARE(result.messages.size(), 1);
    QCOMPARE(result.messages.first().kind, JobMessage::Error);
    QVERIFY(!QFile::exists(request.fileName));
    // Neither run is logged.
    QCOMPARE(logCount(*conn, QStringLiteral("导出")), 0);
}

// An export by SQL text writes the rows as the query yields them instead of reading the whole result
// first: at each count of a thousand rows the query has produced just those, and a stop there writes
// no file.
void TstTabuloJobs::exportBySqlTextWritesAsItReads()
{
    test::SqliteDb fileDb;
    auto conn = SqlConnection::open(fileDb.url());
    preparePersons(*conn, 2500, QStringLiteral("导出"));
    QTemporaryDir dir;
    ExportRequest request = personExport(dir.filePath(QStringLiteral("查询.xlsx")));
    // produced() wraps vName, so each row the statement yields raises the counter once.
    request.sql = QStringLiteral("SELECT produced(vName) AS vName, iAge FROM T_Person");
    ProducedRows progress;
    // The function is registered on this connection's SQLite handle, after opening and before the
    // run.
    countProducedRows(*conn, progress);
    ExportResult result = ExportJob::run(*conn, request, progress);
    QVERIFY2(result.ok, qPrintable(result.messages.value(0).text));
    QCOMPARE(result.rows, 2500);
    // No step comes for the 500 rows after the last whole thousand.
    QCOMPARE(progress.steps, (QStringList{"正在导出：1000", "正在导出：2000"}));
    // When step 1000 arrives, exactly 1000 rows have been produced. This shows the rows are
    // written as they are read, not fetched all at once first.
    QCOMPARE(progress.atStep, (QList<int>{1000, 2000}));
    office::SheetReader sheet;
    QVERIFY(sheet.open(request.fileName));
    QCOMPARE(sheet.rowCount(), 2502);
    QCOMPARE(sheet.rowTexts(2501), (QStringList{"人员2500", "2500"}));

    ProducedRows stopping;
    stopping.stopAfter = 1;
    // The second registration points produced() at stopping, so the first recorder no longer
    // counts.
    countProducedRows(*conn, stopping);
    // Removing the first workbook lets the check below show that the stopped run writes none.
    QVERIFY(QFile::remove(request.fileName));
    result = ExportJob::run(*conn, request, stopping);
    QVERIFY(!result.ok);
    QVERIFY(result.messages.isEmpty());
    // Stopping at the first step ends the reading too: no row past the thousandth is produced.
    QCOMPARE(stopping.produced, 1000);
    QVERIFY(!QFile::exists(request.fileName));
    // The log still holds only the first run.
    QCOMPARE(logCount(*conn, QStringLiteral("导出")), 1);
}

// Texts go from SQLite to the sheet without a QString made of them; the sheet is the very one written
// from the values the Qt driver reads, whatever the texts hold.
void TstTabuloJobs::exportTextsAsTheDriverReadsThem()
{
    test::SqliteDb fileDb;
    auto conn = SqlConnection::open(fileDb.url());
    preparePersons(*conn, 0, QStringLiteral("导出"));
    // Each entry is an SQL expression that SQLite evaluates on insert into vName.
    const QStringList texts{
        QStringLiteral("'人员'"),
        QStringLiteral("''"),
        QStringLiteral("'a' || char(1) || 'b' || char(13) || char(10) || 'c' || char(9)"), // controls
        QStringLiteral("'_x0041_ and _x00'"),        // a literal escape sequence
        QStringLiteral("'<&>\"'"),
        QStringLiteral("CAST(X'41FF42C3' AS TEXT)"), // no UTF-8
        QStringLiteral("char(128512) || '😀'"),         // beyond 16 bits
        QStringLiteral("'2013-06-07'"),               // a date text in a text column
        QStringLiteral("'12'"),                       // a number text in a number column below
    };
    // iAge gets the row number, except in the last row, which stores the text '12' in the number
    // column. dBirth alternates between a text that is no date (even i) and a date. bActive is the
    // text '1' unless i is a multiple of 3, then the integer 0.
    for (int i = 0; i < texts.size(); ++i)
        conn->ExecSQL(QStringLiteral("INSERT INTO T_Person (vName, iAge, dBirth, bActive) VALUES (%1, %2, %3, %4)")
                          .arg(texts[i], i == texts.size() - 1 ? texts[i] : QString::number(i),
                               i % 2 ? QStringLiteral("'2001-02-03'") : QStringLiteral("'no date'"),
                               i % 3 ? QStringLiteral("'1'") : QStringLiteral("0")));
    QTemporaryDir dir;
    std::string sheets[2];
    // The direct export lands in sheets[1] and the driver export in sheets[0].
    for (bool direct : {true, false}) {
        const QString failure = exportPersonSheet(*conn, direct, dir, sheets[direct]);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }
    // char(1) reaches the direct sheet in the _xHHHH_ escape form, so control characters are
    // escaped, not dropped.
    QVERIFY(sheets[1].find("_x0001_") != std::string::npos);
    // Byte-equal sheets mean that reading SQLite directly changes nothing in the output.
    QCOMPARE(sheets[1], sheets[0]);
}

// Numbers, flags and dates go from SQLite to the sheet without a QVariant made of them; the sheet is the
// very one written from the values the Qt driver reads, whatever the column's type and what it stores.
void TstTabuloJobs::exportValuesAsTheDriverReadsThem_data()
{
    QTest::addColumn<QString>("column");
    QTest::newRow("whole numbers") << "iAge";
    QTest::newRow("floating numbers") << "fScore";
    QTest::newRow("dates") << "dBirth";
    QTest::newRow("flags") << "bActive";
    QTest::newRow("texts") << "vOwner";
    QTest::newRow("whole numbers named as flags") << "bCount";
    QTest::newRow("dates with time") << "dStamp";
    QTest::newRow("times") << "tClock";
    QTest::newRow("no declared type") << "xAny";
}

void TstTabuloJobs::exportValuesAsTheDriverReadsThem()
{
    QFETCH(QString, column);
    test::SqliteDb fileDb;
    auto conn = SqlConnection::open(fileDb.url());
    preparePersons(*conn, 0, QStringLiteral("导出"));
    // The added columns bring the declared types DATETIME and TIME, a column with no type, and an
    // INTEGER under a name starting with b.
    conn->ExecSQL(QStringLiteral("ALTER TABLE T_Person ADD COLUMN bCount INTEGER"));
    conn->ExecSQL(QStringLiteral("ALTER TABLE T_Person ADD COLUMN dStamp DATETIME"));
    conn->ExecSQL(QStringLiteral("ALTER TABLE T_Person ADD COLUMN tClock TIME"));
    conn->ExecSQL(QStringLiteral("ALTER TABLE T_Person ADD COLUMN xAny"));
    // Each as the column's affinity stores it: numbers in text columns, texts in number columns.
    const QStringList stored{
        QStringLiteral("NULL"), QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("-7"),
        QStringLiteral("1.5"), QStringLiteral("-0.5"), QStringLiteral("1e300"), QStringLiteral("9223372036854775807"),
        QStringLiteral("'2024-03-15'"), QStringLiteral("'2024/03/15'"), QStringLiteral("'2024/3/5'"),
        QStringLiteral("'2024-02-30'"), QStringLiteral("'2024-03-15 08:30:05'"), QStringLiteral("'0000-00-00'"),
        QStringLiteral("'08:30'"), QStringLiteral("''"), QStringLiteral("'abc'"), QStringLiteral("'中文'"),
        QStringLiteral("'true'"), QStringLiteral("'是'"), QStringLiteral("X'00FF'"), QStringLiteral("CAST(X'41FF' AS TEXT)"),
        QStringLiteral("'a' || char(1) || 'b'"), QStringLiteral("CAST('0.5' AS REAL)"),
        QStringLiteral("CAST(X'EFBBBF41' AS TEXT)"), // begins with a byte order mark
    };
    // Each value goes into the column under test, and vName names the row. Column and value are
    // pasted in as SQL text.
    for (int i = 0; i < stored.size(); ++i)
        conn->ExecSQL(QStringLiteral("INSERT INTO T_Person (vName, %1) VALUES ('row%2', %3)").arg(column).arg(i).arg(stored[i]));
    QTemporaryDir dir;
    std::string sheets[2];
    for (bool direct : {true, false}) {
        const QString failure = exportPersonSheet(*conn, direct, dir, sheets[direct]);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }
    // Every row is there, the last one in the outline's bottom row.
    QVERIFY(sheets[1].find("<row r=\"" + std::to_string(stored.size() + 2) + "\"") != std::string::npos);
    QCOMPARE(sheets[1], sheets[0]);
}

// An export by SQL on MariaDB streams its rows past the driver; the sheet is the very one written from the
// rows the driver reads (as it does inside the caller's transaction), whatever the columns' types, and
// repeated names are told apart in the header as before.
void TstTabuloJobs::exportBySqlStreamsTheDriversSheet_data()
{
    QTest::addColumn<QString>("backend");
    QTest::newRow("mariadb") << "mariadb";
}

void TstTabuloJobs::exportBySqlStreamsTheDriversSheet()
{
    TAVRO_OPEN_BACKEND(db, conn);
    preparePersons(*conn, 0, QStringLiteral("导出"));
    // An empty sql_mode lets the server store the zero dates of the third row.
    conn->ExecSQL(QStringLiteral("SET SESSION sql_mode = ''")); // zero dates stored
    conn->ExecSQL(QStringLiteral(
        "CREATE TABLE T_Mixed (iNo INT AUTO_INCREMENT PRIMARY KEY, bFlag TINYINT(1), iSmall SMALLINT UNSIGNED, "
        "lBig BIGINT, nDec DECIMAL(14,3), fFloat FLOAT, dDouble DOUBLE, dDay DATE, dStamp DATETIME(3), "
        "tsStamp TIMESTAMP NULL, tClock TIME, yYear YEAR, vName VARCHAR(40), mNote TEXT, bData BLOB, "
        "eKind ENUM('甲','乙'))"));
    // The rows cover null in every column, each type's limits (65535, both ends of 64 bits,
    // 838:59:59 for TIME), zero dates, texts with tabs and line breaks, an empty blob, and a byte
    // order mark and a four-byte character in the last row.
    const QStringList rows{
        QStringLiteral("NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL"),
        QStringLiteral("1, 65535, -9223372036854775808, -12345678901.5, 0.1, 3.141592653589793, '2024-03-15', "
                       "'2024-03-15 08:30:05.250', '2024-03-15 08:30:05', '838:59:59', 2024, '中文', '长文本', X'00FF', '甲'"),
        QStringLiteral("0, 0, 9223372036854775807, 0.001, -3.4e38, 1e308, '0000-00-00', '0000-00-00 00:00:00', "
                       "'0000-00-00 00:00:00', '-01:00:00', 0, '', '', X'', '乙'"),
        QStringLiteral("7, 1, 0, 1, 1.5, -0.5, '1000-01-01', '9999-12-31 23:59:59.999', NULL, '00:00:00', 1901, "
                       "'a\tb', 'x\ny', X'41', '甲'"),
        QStringLiteral("NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, X'EFBBBF41', '😀', NULL, NULL"),
    };
    for (const QString &row : rows)
        conn->ExecSQL(QStringLiteral("INSERT INTO T_Mixed (bFlag, iSmall, lBig, nDec, fFloat, dDouble, dDay, dStamp, "
                                     "tsStamp, tClock, yYear, vName, mNote, bData, eKind) VALUES (%1)")
                          .arg(row));
    QTemporaryDir dir;
    std::string sheets[2];
    // The streamed run comes first, outside any transaction. The other runs inside BeginTrans,
    // where the job reads through the driver.
    for (bool streamed : {true, false}) {
        ExportRequest request = personExport(dir.filePath(streamed ? QStringLiteral("streamed.xlsx") : QStringLiteral("driver.xlsx")));
        // "*" already includes vName, so the two extra vName columns exercise the renaming of
        // repeated names, and NOW() adds a value the server computes.
        request.sql = QStringLiteral("SELECT *, vName, vName AS vName, iNo / 4 AS quarter, NOW() > 0 AS later "
                                     "FROM T_Mixed ORDER BY iNo");
        if (!streamed)
            conn->BeginTrans();
        Recorder progress;
        const ExportResult result = ExportJob::run(*conn, request, progress);
        // The rollback ends the transaction opened for this run; the two successful runs leave a
        // single log row, as checked below.
        if (!streamed)
            conn->RollbackTrans();
        QVERIFY2(result.ok, qPrintable(result.messages.value(0).text));
        QCOMPARE(result.rows, int(rows.size()));
        // sheets[1] is the streamed sheet and sheets[0] the driver's.
        sheets[streamed] = office::test::readZip(request.fileName)["xl/worksheets/sheet1.xml"];
    }
    // A repeated name is told apart by a suffix, "vName_1" among them.
    QVERIFY(sheets[1].find("vName_1") != std::string::npos);
    // The sheet reaches row rows.size() + 1 = 6.
    QVERIFY(sheets[1].find("<row r=\"" + std::to_string(rows.size() + 1) + "\"") != std::string::npos);
    QCOMPARE(sheets[1], sheets[0]);
    QCOMPARE(logCount(*conn, QStringLiteral("导出")), 1);
}

void TstTabuloJobs::exportBySqlTextOnlyReads_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("sql"); // "%1": the folder of the workbook
    const QList<std::pair<const char *, QString>> statements{
        {"update", QStringLiteral("UPDATE T_Person SET iAge = 99")},
        {"delete", QStringLiteral("DELETE FROM T_Person")},
        {"stacked", QStringLiteral("SELECT vName FROM T_Person; DROP TABLE T_Person")},
    };
    // The three statements run on both backends. The two SQLite-only cases would create a file in
    // the workbook's folder if they ran.
    for (const char *backend : {"sqlite", "mariadb"})
        for (const auto &[name, sql] : statements)
            QTest::addRow("%s %s", backend, name) << QString::fromLatin1(backend) << sql;
    QTest::newRow("sqlite attach") << QStringLiteral("sqlite") << QStringLiteral("ATTACH DATABASE '%1/x.db' AS x");
    QTest::newRow("sqlite vacuum into") << QStringLiteral("sqlite") << QStringLiteral("VACUUM INTO '%1/copy.db'");
}

// An export by SQL text runs a query and nothing else: any other statement is refused with a message,
// and neither the data, the folder nor the run log changes.
void TstTabuloJobs::exportBySqlTextOnlyReads()
{
    QFETCH(QString, sql);
    TAVRO_OPEN_BACKEND(db, conn);
    preparePersons(*conn, 3, QStringLiteral("导出"));
    QTemporaryDir dir;
    ExportRequest request = personExport(dir.filePath(QStringLiteral("查询.xlsx")));
    // arg is applied only where "%1" appears, to put in the folder of the workbook.
    request.sql = sql.contains(QLatin1String("%1")) ? sql.arg(dir.path()) : sql;
    Recorder progress;
    const ExportResult result = ExportJob::run(*conn, request, progress);
    QVERIFY(!result.ok);
    QCOMPARE(result.messages, (JobMessages{{JobMessage::Error, QStringLiteral("导出失败：只允许一条只读查询语句")}}));
    // The folder stays empty: no workbook and no database file from ATTACH or VACUUM INTO.
    QCOMPARE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
    QVERIFY(conn->tableExists(QStringLiteral("T_Person")));
    // All three rows keep their ages, so the UPDATE did not run.
    QCOMPARE(test::countRows(*conn, "T_Person", QStringLiteral("iAge IN (1, 2, 3)")), 3);
    QCOMPARE(test::countRows(*conn, "T_Person"), 3);
    QCOMPARE(logCount(*conn, QStringLiteral("导出")), 0);
}

void TstTabuloJobs::badWorkbookRunsNothing_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("checkField");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("message");
    // The message kind travels as an int, since that is the column type added above.
    const int error = JobMessage::Error;
    // Each backend gets the same six cases. message holds %1 for the path, filled in when
    // compared.
    for (const char *backend : {"sqlite", "mariadb"}) {
        QTest::addRow("%s: missing file", backend)
            << backend << "missing.xlsx" << "" << error << "文件不存在：%1";
        QTest::addRow("%s: text named .xls", backend)
            << backend << "text.xls" << "" << error << "文件不是 Excel 工作簿：%1";
        QTest::addRow("%s: empty file", backend) << backend << "empty.xlsx" << "" << error << "文件是空的：%1";
        QTest::addRow("%s: header below row 1", backend)
            << backend << "lower.xlsx" << "" << error << "第 1 行不是列标题：%1";
        QTest::addRow("%s: empty sheet", backend)
            << backend << "blank.xlsx" << "" << error << "第 1 行不是列标题：%1";
        QTest::addRow("%s: header without the check field", backend)
            << backend << "person.xlsx" << "vMissing" << int(JobMessage::Information) << "Excel 文件错误！";
    }
}

// A workbook that cannot be imported stops the run before any script runs or anything is cleared,
// with a message saying what is wrong with it.
void TstTabuloJobs::badWorkbookRunsNothing()
{
    TAVRO_OPEN_BACKEND(db, conn);
    QFETCH(QString, file);
    QFETCH(QString, checkField);
    QFETCH(int, kind);
    QFETCH(QString, message);
    test::createPersonTable(*conn);
    test::fillPersons(*conn, 4);
    QTemporaryDir dir;
    const QString path = dir.filePath(file);
    // The text and empty cases are plain files: the .xls one gets comma-separated text, the empty
    // one nothing at all.
    if (file == QLatin1String("text.xls") || file == QLatin1String("empty.xlsx")) {
        QFile text(path);
        QVERIFY(text.open(QIODevice::WriteOnly));
        if (file == QLatin1String("text.xls"))
            text.write("vName,iAge\n人员9,9\n");
    } else if (file == QLatin1String("lower.xlsx")) {
        QList<QVariantList> sheet = personSheet(3);
        // An empty first row moves the header down to row 2.
        sheet.prepend({});
        QCOMPARE(test::writeSheet(path, sheet), QString());
    } else if (file == QLatin1String("blank.xlsx")) {
        // A workbook with no rows at all.
        QCOMPARE(test::writeSheet(path, {}), QString());
    } else if (file != QLatin1String("missing.xlsx")) {
        // person.xlsx is a sound workbook whose header lacks the check field.
        QCOMPARE(test::writeSheet(path, personSheet(3)), QString());
    }
    ImportDefinition definition = personDefinition();
    definition.checkField = checkField;
    // The script would mark every row; the last check shows it never ran.
    definition.preSql = QStringLiteral("UPDATE T_Person SET vOwner = 'pre'");
    ImportRequest request = importRequest(path, definition);
    request.clearFirst = true;
    Recorder progress;
    const ImportResult result = ImportJob::run(*conn, request, progress);
    QCOMPARE(result.outcome, Outcome::Stopped);
    QCOMPARE(result.messages, (JobMessages{{JobMessage::Kind(kind), message.arg(path)}}));
    // Four rows remain, so the clearing did not run either.
    QCOMPARE(test::countRows(*conn, "T_Person"), 4);
    QCOMPARE(test::countRows(*conn, "T_Person", QStringLiteral("vOwner = 'pre'")), 0);
}

void TstTabuloJobs::importFailureSaysWhatWasSaved_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<bool>("brokenWorkbook");
    QTest::addColumn<bool>("clearFirst");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("rows");
    // Row numbers in these messages are sheet rows. The first batch covers indexes 2 to 101, so
    // the failing second batch starts at index 102, sheet row 103. With the clearing nothing is
    // kept, and the first data row, row 3, is named.
    const QString saved100 = QStringLiteral("导入中断：已保存100条数据，第103行起未导入。原因：");
    const QString saved0 = QStringLiteral("导入中断：已保存0条数据，第3行起未导入。原因：");
    for (const char *backend : {"sqlite", "mariadb"}) {
        // rows counts the table afterwards: 4 old rows plus 100 saved makes 104.
        QTest::addRow("%s: row refused by the table", backend) << backend << false << false << saved100 + "数据库错误" << 104;
        QTest::addRow("%s: broken sheet", backend) << backend << true << false << saved100 + "Excel 文件错误！" << 104;
        // With the clearing nothing is saved and the old rows stay.
        QTest::addRow("%s: row refused after clearing", backend) << backend << false << true << saved0 + "数据库错误" << 4;
        QTest::addRow("%s: broken sheet after clearing", backend) << backend << true << true << saved0 + "Excel 文件错误！" << 4;
    }
}

// A failure in the middle of the rows: the batches before it stay (all rows are kept when the
// table was to be cleared), the error says how many were saved, from which row on none and why, and
// the run is logged with the rows saved.
void TstTabuloJobs::importFailureSaysWhatWasSaved()
{
    TAVRO_OPEN_BACKEND(db, conn);
    QFETCH(bool, brokenWorkbook);
    QFETCH(bool, clearFirst);
    QFETCH(QString, message);
    QFETCH(int, rows);
    preparePersons(*conn, 4, QStringLiteral("导入"));
    // A unique index on vName makes a repeated name fail when its batch is saved.
    conn->ExecSQL(QStringLiteral("CREATE UNIQUE INDEX UX_Person_Name ON T_Person (vName)"));
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("人员.xlsx"));
    QList<QVariantList> sheet = personSheet(250, 10);
    // Index 150 falls in the second batch (indexes 102 to 201) and copies the name at index 20,
    // which the first batch saved.
    if (!brokenWorkbook)
        sheet[150][0] = sheet[20][0]; // the second batch holds a name the first one saved
    QCOMPARE(test::writeSheet(file, sheet), QString());
    if (brokenWorkbook) {
        // Sheet row 150 claims a row number that came before it.
        office::test::Parts parts = office::test::readZip(file);
        std::string &xml = parts["xl/worksheets/sheet1.xml"];
        // XML row r="151" is list index 150, in the second batch. Renumbering it to 5 places it
        // before rows already read.
        const std::string row150 = "<row r=\"151\"";
        const size_t at = xml.find(row150);
        QVERIFY(at != std::string::npos);
        xml.replace(at, row150.size(), "<row r=\"5\"");
        QVERIFY(office::test::writeZip(file, parts));
    }
    ImportRequest request = importRequest(file);
    request.clearFirst = clearFirst;
    Recorder progress;
    const ImportResult result = ImportJob::run(*conn, request, progress);
    QCOMPARE(result.outcome, Outcome::Stopped);
    QCOMPARE(result.messages.size(), 1);
    QCOMPARE(result.messages.first().kind, JobMessage::Error);
    QVERIFY2(result.messages.first().text.startsWith(message), qPrintable(result.messages.first().text));
    QCOMPARE(test::countRows(*conn, "T_Person"), rows);
    // The old 人员1 row survives every case.
    QCOMPARE(test::countRows(*conn, "T_Person", QStringLiteral("vName = '人员1'")), 1);
    auto log = conn->OpenQuery(QStringLiteral("SELECT vType, vTable, iCount FROM Sys_RecordIO"));
    QCOMPARE(log->RecordCount(), 1);
    QCOMPARE(log->FieldAt(0).AsString(), QStringLiteral("人员导入"));
    QCOMPARE(log->FieldAt(1).AsString(), QStringLiteral("T_Person"));
    // The log counts the rows saved: 100, or 0 with the clearing.
    QCOMPARE(log->FieldAt(2).AsInteger(), rows - 4);
}

void TstTabuloJobs::exportFailureKeepsOldFile_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<int>("stopAfter");
    QTest::addColumn<bool>("replaces");
    QTest::addColumn<QString>("reason"); // the server's, which the failure tells
    for (const char *backend : {"sqlite", "mariadb"}) {
        // The expected reasons are server texts, and they only need to appear in the message.
        QTest::addRow("%s: statement refused", backend)
            << backend << "SELECT nothing FROM No_Such_Table" << -1 << false
            << (qstrcmp(backend, "sqlite") == 0 ? "\"nothing\": syntax error" : "No_Such_Table' doesn't exist");
        // stopAfter 1 stops the run at 1000 of the 1500 rows.
        QTest::addRow("%s: stopped after a page", backend) << backend << "" << 1 << false << "";
        QTest::addRow("%s: succeeds", backend) << backend << "" << -1 << true << "";
    }
    // Rows up to the failing one have reached the sheet by then.
    QTest::newRow("mariadb: server fails mid-way")
        << "mariadb" << "SELECT p.*, (SELECT 1 UNION ALL SELECT 2 FROM DUAL WHERE p.iNo >= 1200) AS late FROM T_Person p ORDER BY p.iNo"
        << -1 << false << "Subquery returns more than 1 row";
}

void TstTabuloJobs::exportFailureKeepsOldFile()
{
    TAVRO_OPEN_BACKEND(db, conn);
    QFETCH(QString, sql);
    QFETCH(int, stopAfter);
    QFETCH(bool, replaces);
    QFETCH(QString, reason);
    preparePersons(*conn, 1500, QStringLiteral("导出"));
    QTemporaryDir dir;
    ExportRequest request = personExport(dir.filePath(QStringLiteral("导出.xlsx")));
    // An old workbook stands at the target path before each run.
    QCOMPARE(test::writeSheet(request.fileName, personSheet(3)), QString());
    QFile old(request.fileName);
    QVERIFY(old.open(QIODevice::ReadOnly));
    const QByteArray before = old.readAll();
    old.close();
    // Read rights for group and others are added, so the checks below can tell whether a
    // replacement keeps the old file's permissions.
    QVERIFY(old.setPermissions(old.permissions() | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    const QFileDevice::Permissions permissions = old.permissions();

    request.sql = sql;
    Recorder progress;
    progress.stopAfter = stopAfter;
    const ExportResult result = ExportJob::run(*conn, request, progress);
    QCOMPARE(result.ok, replaces);
    // Exactly one file remains, with no temporary or hidden file beside it, whether the run
    // replaced the workbook or not.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"导出.xlsx"});
    QVERIFY(old.open(QIODevice::ReadOnly));
    // The contents change only when the run succeeds.
    QCOMPARE(old.readAll() == before, !replaces);
    QCOMPARE(old.permissions(), permissions);
    // Only the successful run is logged.
    QCOMPARE(logCount(*conn, QStringLiteral("导出")), replaces ? 1 : 0);
    if (replaces) {
        office::SheetReader sheet;
        QVERIFY(sheet.open(request.fileName));
        // 1500 rows plus the header and caption rows make 1502.
        QCOMPARE(sheet.rowCount(), 1502);
    } else if (stopAfter < 0) {
        QCOMPARE(result.messages.size(), 1);
        QCOMPARE(result.messages.first().kind, JobMessage::Error);
        QVERIFY2(result.messages.first().text.startsWith(QStringLiteral("导出失败，原文件未改动：数据库错误")),
                 qPrintable(result.messages.first().text));
        QVERIFY2(result.messages.first().text.contains(reason), qPrintable(result.messages.first().text));
    }
}

// The generated main creates no GUI application, so the jobs run without a window.
QTEST_GUILESS_MAIN(TstTabuloJobs)
#include "tst_tabulo_jobs.moc"
