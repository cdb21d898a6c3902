// Filling templates: each case is a small definition and a template generated here, filled from a
// real SQLite file and read back from the saved workbook (values, rows, formats, merges, formulas).

#include "reportfixture.h"
#include "sqlitedb.h"

#include "basalt/connection.h"
#include "basalt/dberror.h"
#include "basalt/dialogs.h"
#include "basalt/shell.h"
#include "tavro/office/workbook.h"
#include "tavro/report/exreport.h"
#include "tavro/report/reporterror.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <optional>

using namespace tavro;

namespace {

// Holds a 1-based row and column read from an A1-style reference.
struct CellName {
    int row = 0;
    int col = 0;
};

// Letters are read as bijective base 26: "AB3" gives col 1*26+2 = 28 and row 3. Lower-case letters
// are upper-cased. A reference with no letters gives col 0, and one with no trailing number gives
// row 0 through toInt.
CellName cellName(const QString &ref)
{
    CellName c;
    int i = 0;
    while (i < ref.size() && ref.at(i).isLetter())
        c.col = c.col * 26 + (ref.at(i++).toUpper().unicode() - 'A' + 1);
    c.row = ref.mid(i).toInt();
    return c;
}

// An empty cell gives an invalid QVariant. Mapping it to an empty string lets an expectation such
// as "A8=" match a blank cell.
QString valueText(const QVariant &v) { return v.isValid() ? v.toString() : QString(); }

} // namespace

// One SQLite file and connection serve every slot; initTestCase creates them. m_run numbers each
// fill so templates and targets from different rows never collide.
class TestReportFill : public QObject {
    Q_OBJECT

    test::SqliteDb m_db;
    // Declared after m_db, so it is destroyed before the database file it opened.
    std::unique_ptr<SqlConnection> m_conn;
    QTemporaryDir m_dir;
    int m_run = 0;

    // error stays empty on success. Otherwise it holds the buildTemplate error or the message of a
    // caught ReportError or DbError.
    struct Outcome {
        QString templatePath;
        QString target;
        QString error;
    };

    // Loads the definition, opens its record sets on the sample database and fills the template.
    Outcome fill(const QString &definition, const QStringList &cells, const QStringList &merges = {},
                 bool directPrint = false)
    {
        Outcome out;
        ++m_run;
        out.templatePath = m_dir.filePath(QStringLiteral("template%1.xlsx").arg(m_run));
        // Nothing here creates the Local folder, so the export itself has to produce it.
        out.target = m_dir.filePath(QStringLiteral("Local/报表%1.xlsx").arg(m_run));
        const QString built = test::buildTemplate(out.templatePath, cells, merges);
        // If the template cannot be built, no report is created and the outcome carries the build
        // error.
        if (!built.isEmpty()) {
            out.error = built;
            return out;
        }
        TExReport report(m_conn.get());
        QFile file(out.templatePath);
        try {
            // Loading happens inside the try because a malformed definition throws ReportError, as
            // the model tests show.
            test::loadDefinition(report, definition);
            // DirectPrint chooses between printing and opening the finished file, as the handOver
            // rows record through the shell.
            report.DirectPrint = directPrint;
            report.OpenQueries(*m_conn);
            report.ExportToExcel(file, out.target);
        } catch (const ReportError &e) {
            out.error = e.message();
        } catch (const DbError &e) {
            out.error = e.message();
        }
        // This runs after success or after a caught error, so record sets opened before a failure
        // are released. Any other exception type passes through and skips it.
        report.CloseQueries();
        return out;
    }

private slots:
    void initTestCase()
    {
        m_conn = SqlConnection::open(m_db.url());
        test::createSampleTables(*m_conn);
    }

    void fillCases_data()
    {
        QTest::addColumn<QString>("definition");
        QTest::addColumn<QStringList>("cells");
        QTest::addColumn<QStringList>("merges");
        // "A5=text" value (empty: no value); "style A5=A3" the format A3 had in the template;
        // "formula C7=SUM(C3:C6)"; "merge A1:D1"; "rows N" the last row holding a cell.
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QString>("error");

        // A 4x6 scan area for the list cases; each row appends its own record sets.
        const QString list = QStringLiteral("[REPPROPERTY]\nWIDTH=4\nHEIGHT=6\n[RECORDSETIN]\n");
        const QString md = QStringLiteral("[REPPROPERTY]\nWIDTH=3\nHEIGHT=5\nMASTER=M.MNO\nDETAIL=DT.MNO\n[RECORDSETIN]\n");
        // E3 and E4 lie outside WIDTH=3. In the master/detail case they stay where they were (E5
        // stays empty) while the rows in columns A to C expand.
        const QStringList mdCells{"A1=单号", "B1=名称", "A3=#M->1", "B3=#M->2", "C3=主", "B4=#DT->2", "C4=#DT->3",
                                  "E3=right3", "E4=right4", "A5=完"};

        // @ cells are filled row by row, left to right: A1, then C1, then B2. " @ " with blanks
        // still counts, and B2 keeps its template style.
        QTest::newRow("@ cells in reading order")
            << QStringLiteral("[REPPROPERTY]\nWIDTH=3\nHEIGHT=2\n[CELLDEFINE]\nselect 'x0'\nselect 'x1'\nselect 'x2'\n")
            << QStringList{"A1=@", "C1=@", "B2= @ "} << QStringList{}
            << QStringList{"A1=x0", "C1=x1", "B2=x2", "style B2=B2"} << QStringList{} << QString();
        // The empty second line is still a definition. It uses up A2's @ and leaves it as written,
        // and the third line loses its # remark.
        QTest::newRow("an empty definition line leaves its @")
            << QStringLiteral("[REPPROPERTY]\nWIDTH=1\nHEIGHT=3\n[CELLDEFINE]\nselect 'a'\n\nselect 'c' # remark\n")
            << QStringList{"A1=@", "A2=@", "A3=@"} << QStringList{} << QStringList{"A1=a", "A2=@", "A3=c"}
            << QStringList{} << QString();
        // A $ cell reads the record numbered from the first $ row (row 5): A5 is record 1, A6
        // record 2, A7 record 3, field 2. A8 would be record 4, and Q has only ids 1 to 3 here, so
        // it is blank. B3 lies above that row and its & reads record 1. "$ q ->2" matches Q
        // despite the case and blanks.
        QTest::newRow("$ rows count from the first $ row")
            << QStringLiteral("[REPPROPERTY]\nWIDTH=2\nHEIGHT=14\n[RECORDSETIN]\nQ=select id, name from Q where id<=3\n")
            << QStringList{"A5=$Q->1", "A6=$Q->1", "A7=$ q ->2", "A8=$Q->1", "A14=$Q->1", "B3=&Q->2"}
            << QStringList{}
            << QStringList{"A5=1", "A6=2", "A7=名称3", "A8=", "A14=", "B3=名称1", "style A8=A8"} << QStringList{}
            << QString();
        // Trace in reading order: A1's & reads record 1 and B1's "Q.name" then sees 名称1. A2's $
        // reads record 1 and A3's $ moves to record 2, so B3's " q ->1" sees 2. Cell definitions
        // therefore read whatever record the last $ or & left current.
        QTest::newRow("$ and & leave the record set where they read")
            << QStringLiteral("[REPPROPERTY]\nWIDTH=2\nHEIGHT=3\n[RECORDSETIN]\nQ=select id, name from Q\n"
                              "[CELLDEFINE]\nQ.name\n q ->1\n")
            << QStringList{"A2=$Q->1", "A3=$Q->1", "B3=@", "A1=&Q->2", "B1=@"} << QStringList{}
            << QStringList{"A1=名称1", "B1=名称1", "A3=2", "B3=2"} << QStringList{} << QString();
        // The @ pass runs before the $ pass. A2 receives the text "$Q->2", and since A2 is the
        // first $ row it then resolves to record 1's name.
        QTest::newRow("a value written by @ is read by the $ test")
            << QStringLiteral("[REPPROPERTY]\nWIDTH=1\nHEIGHT=2\n[RECORDSETIN]\nQ=select id, name from Q\n"
                              "[CELLDEFINE]\nselect '$Q->2'\n")
            << QStringList{"A2=@"} << QStringList{} << QStringList{"A2=名称1"} << QStringList{} << QString();
        // "$100" has no arrow, "$X->1" names no record set, and "&co" is neither form. All three
        // keep their template text.
        QTest::newRow("$ and & texts that are no references stay")
            << QStringLiteral("[REPPROPERTY]\nWIDTH=1\nHEIGHT=3\n[RECORDSETIN]\nQ=select id from Q\n")
            << QStringList{"A1=$100", "A2=$X->1", "A3=&co"} << QStringList{}
            << QStringList{"A1=$100", "A2=$X->1", "A3=&co"} << QStringList{} << QString();
        // Two @ cells against one definition ends the run with the shown message and no hand-over.
        QTest::newRow("more @ cells than definitions")
            << QStringLiteral("[REPPROPERTY]\nWIDTH=1\nHEIGHT=2\n[CELLDEFINE]\nselect 1\n")
            << QStringList{"A1=@", "A2=@"} << QStringList{} << QStringList{} << QStringList{}
            << QStringLiteral("描述字段不足");
        QTest::newRow("a definition naming no record set")
            << QStringLiteral("[REPPROPERTY]\nWIDTH=1\nHEIGHT=1\n[CELLDEFINE]\nNOSUCH->1\n")
            << QStringList{"A1=@"} << QStringList{} << QStringList{} << QStringList{}
            << QStringLiteral("报表文件错误,找不到对应的SQL别名");
        // The failing select warns once and leaves A1's @. The next definition still runs; :P has
        // no value, so it matches no row and A2 is blank.
        QTest::newRow("a failing select keeps its @ and the pass goes on")
            << QStringLiteral("[REPPROPERTY]\nWIDTH=1\nHEIGHT=2\n[REPPARA]\nP=p TEXT\n[CELLDEFINE]\nselect x from nosuch\n"
                              "select name from Q where id=:P\n")
            << QStringList{"A1=@", "A2=@"} << QStringList{} << QStringList{"A1=@", "A2="}
            << QStringList{"warning: SQLERROR:select x from nosuch  Position0"} << QString();
        // Both writing record sets are refused with warnings. Q still has its 10 rows, and no
        // temporary table exists afterwards.
        QTest::newRow("stored statements that write are refused like failing ones")
            << QStringLiteral("[REPPROPERTY]\nWIDTH=1\nHEIGHT=2\n[RECORDSETIN]\nW=delete from Q\n"
                              "T=create temp table T_Temp as select * from Q\n[CELLDEFINE]\nselect count(*) from Q\n"
                              "select count(*) from sqlite_temp_master\n")
            << QStringList{"A1=@", "A2=@"} << QStringList{} << QStringList{"A1=10", "A2=0"}
            << QStringList{"warning: SQLError:delete from Q",
                           "warning: SQLError:create temp table T_Temp as select * from Q"}
            << QString();
        // The list row 4 expands into rows 4 to 6 for ids 1 to 3. The trailer moves from row 5 to
        // 7 and its formula range widens from D3:D4 to D3:D6. Each copy takes the styles of row 4,
        // and the A1:D1 merge survives.
        QTest::newRow("list row with literals, formats, merge and total")
            << list + QStringLiteral("Q=select id, name, amount from Q where id<=3 order by id\n")
            << QStringList{"A1=清单", "A3=号", "B3=名", "A4=#Q->1", "B4=#Q->2", "C4=件", "D4=#Q->3",
                           "A5=合计", "D5=f:=SUM(D3:D4)"}
            << QStringList{"A1:D1"}
            << QStringList{"A4=1", "B4=名称1", "C4=件", "D4=1.5", "A6=3", "C6=件", "D6=4.5", "A7=合计",
                           "style A4=A4", "style D6=D4", "style A7=A5", "style A3=A3", "formula D7=SUM(D3:D6)",
                           "merge A1:D1", "rows 7"}
            << QStringList{} << QString();
        // With an empty record set the list row is removed, and the trailer moves up from row 5 to
        // row 4 with its style.
        QTest::newRow("an empty list row disappears")
            << list + QStringLiteral("E=select * from E\n")
            << QStringList{"A3=号", "A4=#E->1", "A5=合计"} << QStringList{}
            << QStringList{"A3=号", "A4=合计", "style A4=A5", "rows 4"} << QStringList{} << QString();
        // Q's two records fill rows 4 and 5, which pushes the literal row 5 to row 6. R's list row
        // then moves from 6 to 7 and its records 9 and 10 fill rows 7 and 8. "#r" in B6 matches R
        // regardless of case.
        QTest::newRow("two list rows, each from its own record set")
            << list + QStringLiteral("Q=select id, name from Q where id<=2 order by id\nR=select id, name from Q where id>8\n")
            << QStringList{"A4=#Q->2", "A5=间", "B6=#r->1", "A6=#R->2"} << QStringList{}
            << QStringList{"A4=名称1", "A5=名称2", "A6=间", "A7=名称9", "B7=9", "A8=名称10", "rows 8"}
            << QStringList{} << QString();
        QTest::newRow("list row naming no record set")
            << list + QStringLiteral("Q=select id from Q\n") << QStringList{"A4=#X->1"} << QStringList{}
            << QStringList{} << QStringList{} << QStringLiteral("无法识别的报表标志格式！X");
        QTest::newRow("list row without arrow")
            << list + QStringLiteral("Q=select id from Q\n") << QStringList{"A4=#Q"} << QStringList{}
            << QStringList{} << QStringList{} << QStringLiteral("无法识别的报表标志格式！");
        // A4 makes row 4 a list row; B4's field cell without an arrow then fails with its own
        // message.
        QTest::newRow("field cell without arrow")
            << list + QStringLiteral("Q=select id from Q\n") << QStringList{"A4=#Q->1", "B4=#bad"} << QStringList{}
            << QStringList{} << QStringList{} << QStringLiteral("细节描述错误");
        // Q here has one column. "->2" becomes the zero-based index 1, which is the number shown
        // in the message.
        QTest::newRow("field number beyond the record")
            << list + QStringLiteral("Q=select id from Q\n") << QStringList{"A4=#Q->2"} << QStringList{}
            << QStringList{} << QStringList{} << QStringLiteral("字段序号越界: 1");
        // Master 1 has details a and b, so row 3 is master 1 and rows 4 and 5 hold the details,
        // with A4 left blank. Master 2 has none and lands on row 6 without a detail row. The
        // trailer moves from row 5 to row 7.
        QTest::newRow("master/detail with 2 and 0 details")
            << md + QStringLiteral("M=select mno, mname from M where mno<=2 order by mno\n"
                                   "DT=select mno, item, qty from D where mno=[%MASTERFIELD%] order by item\n")
            << mdCells << QStringList{"A1:B1"}
            << QStringList{"A3=1", "B3=甲", "C3=主", "A4=", "B4=a", "C4=1", "B5=b", "C5=2", "A6=2", "B6=乙",
                           "A7=完", "E3=right3", "E4=right4", "E5=", "style A3=A3", "style B5=B4", "style A6=A3",
                           "style A7=A5", "merge A1:B1", "rows 7"}
            << QStringList{} << QString();
        // The master field is MNAME, whose value O'Neil goes into a quoted literal with the quote
        // doubled, so the subquery still finds mno 3 and its detail c.
        QTest::newRow("master field with a quote")
            << QStringLiteral("[REPPROPERTY]\nWIDTH=3\nHEIGHT=5\nMASTER=M.MNAME\nDETAIL=DT.X\n[RECORDSETIN]\n"
                              "M=select mno, mname from M where mno=3\n"
                              "DT=select mno, item, qty from D where mno=(select mno from M where mname='[%MASTERFIELD%]')\n")
            << mdCells << QStringList{}
            << QStringList{"A3=3", "B3=O'Neil", "B4=c", "C4=3", "A5=完", "rows 5"} << QStringList{} << QString();
        // The first DT would fail, but only the last set named DT is used as the detail, so no
        // warning appears.
        QTest::newRow("of two detail sets of one name the last counts")
            << md + QStringLiteral("M=select mno, mname from M where mno=1\nDT=select * from nosuch\n"
                                   "DT=select mno, item, qty from D where mno=[%MASTERFIELD%] order by item\n")
            << mdCells << QStringList{} << QStringList{"A3=1", "B4=a", "B5=b", "A6=完", "rows 6"} << QStringList{}
            << QString();
        // Record set names are upper-cased, but the master alias "m" keeps its case and so matches
        // no set.
        QTest::newRow("master alias in lower case names no record set")
            << QStringLiteral("[REPPROPERTY]\nWIDTH=3\nHEIGHT=5\nMASTER=m.mno\nDETAIL=DT.MNO\n[RECORDSETIN]\n"
                              "M=select * from M\nDT=select * from D\n")
            << mdCells << QStringList{} << QStringList{} << QStringList{}
            << QStringLiteral("报表文件错误,找不到对应的SQL别名");
        // The detail statement ends in :P and is run without binding it. The driver's mismatch
        // arrives as a DbError message.
        QTest::newRow("detail statement ending in a placeholder stays unbound")
            << md + QStringLiteral("M=select mno, mname from M\nDT=select * from D where mno=[%MASTERFIELD%] and qty>:P\n")
                   + QStringLiteral("[REPPARA]\nP=p TEXT\n")
            << mdCells << QStringList{} << QStringList{} << QStringList{}
            << QStringLiteral("数据库错误: Parameter count mismatch");
        // MASTER and DETAIL are set but no # row exists, so only the @ pass changes the sheet and
        // it keeps its two rows.
        QTest::newRow("master/detail template without # rows")
            << md + QStringLiteral("M=select mno, mname from M\nDT=select * from D\n[CELLDEFINE]\nselect 'x'\n")
            << QStringList{"A1=@", "A2=keep"} << QStringList{} << QStringList{"A1=x", "A2=keep", "rows 2"}
            << QStringList{} << QString();
        // Without [REPPROPERTY] the width and height are 0. No cell is scanned, and the template
        // comes back unchanged without an error.
        QTest::newRow("no properties: nothing is scanned")
            << QStringLiteral("[CELLDEFINE]\nselect 'x'\n") << QStringList{"A1=@", "A2=#Q->1"} << QStringList{}
            << QStringList{"A1=@", "A2=#Q->1"} << QStringList{} << QString();
    }

    void fillCases()
    {
        QFETCH(QString, definition);
        QFETCH(QStringList, cells);
        QFETCH(QStringList, merges);
        QFETCH(QStringList, expected);
        QFETCH(QStringList, messages);
        QFETCH(QString, error);

        test::Recorders rec;
        const Outcome out = fill(definition, cells, merges);
        // The error is compared first. An error row expects that nothing was handed to the shell.
        QCOMPARE(out.error, error);
        QCOMPARE(rec.dialogs->lines(), messages);
        if (!error.isEmpty()) {
            QVERIFY(rec.shell->lines().isEmpty());
            return;
        }
        // On success the filled file is opened exactly once, and it is the target, not the
        // template.
        QCOMPARE(rec.shell->lines(), QStringList{QStringLiteral("open: ") + out.target});

        office::Workbook before, after;
        QVERIFY(before.open(out.templatePath));
        QVERIFY2(after.open(out.target), qPrintable(after.errorString()));
        QCOMPARE(after.sheetName(0), QStringLiteral("报表数据"));
        const office::Sheet &tpl = before.sheet(0);
        const office::Sheet &sheet = after.sheet(0);
        for (const QString &e : expected) {
            // For "rows" and "merge" entries eq is -1 and goes unused.
            const qsizetype eq = e.indexOf(QLatin1Char('='));
            if (e.startsWith(QLatin1String("rows "))) {
                QCOMPARE(sheet.maxRow(), e.mid(5).toInt());
            } else if (e.startsWith(QLatin1String("merge "))) {
                QVERIFY2(sheet.mergedRanges().contains(e.mid(6)), qPrintable(sheet.mergedRanges().join(' ')));
            } else if (e.startsWith(QLatin1String("style "))) {
                const CellName at = cellName(e.mid(6, eq - 6));
                const CellName from = cellName(e.mid(eq + 1));
                // Requiring a nonzero template style keeps a style check from passing merely
                // because both cells have style 0.
                QVERIFY2(tpl.cellStyle(from.row, from.col) != 0, qPrintable(e));
                QCOMPARE(sheet.cellStyle(at.row, at.col), tpl.cellStyle(from.row, from.col));
            } else if (e.startsWith(QLatin1String("formula "))) {
                const CellName at = cellName(e.mid(8, eq - 8));
                QCOMPARE(sheet.cellFormula(at.row, at.col), e.mid(eq + 1));
            } else {
                const CellName at = cellName(e.left(eq));
                QCOMPARE(valueText(sheet.cellValue(at.row, at.col)), e.mid(eq + 1));
            }
        }
    }

    void handOver_data()
    {
        QTest::addColumn<bool>("directPrint");
        QTest::addColumn<bool>("programThere");
        QTest::newRow("shown") << false << true;
        QTest::newRow("printed") << true << true;
        QTest::newRow("nothing opens it") << false << false;
        QTest::newRow("nothing prints it") << true << false;
    }

    void handOver()
    {
        QFETCH(bool, directPrint);
        QFETCH(bool, programThere);
        test::Recorders rec;
        // A desktop without a spreadsheet program refuses both requests.
        struct NoProgram : BatchShell {
            bool openDocument(const QString &) override { return false; }
            bool printFile(const QString &) override { return false; }
        };
        // The failing shell is installed only for the rows without a program; the others keep the
        // recorder's shell.
        if (!programThere)
            Shell::install(new NoProgram);
        const Outcome out = fill(QStringLiteral("[REPPROPERTY]\nWIDTH=1\nHEIGHT=1\n[CELLDEFINE]\nselect 'filled'\n"),
                                 {"A1=@"}, {}, directPrint);
        QCOMPARE(out.error, QString());
        if (programThere) {
            QCOMPARE(rec.shell->lines(),
                     QStringList{(directPrint ? QStringLiteral("print: ") : QStringLiteral("open: ")) + out.target});
            QVERIFY(rec.dialogs->lines().isEmpty());
        } else {
            // Where the report is, and that no program is set for it: no claim that a product is missing.
            QCOMPARE(rec.dialogs->lines(),
                     QStringList{QStringLiteral("warning: 报表已写入：%1\\n本机没有设置%2 .xlsx 文件的程序，请用表格程序打开该文件。")
                                     .arg(QDir::toNativeSeparators(out.target),
                                          directPrint ? QStringLiteral("打印") : QStringLiteral("打开"))});
        }
        // The file handed over (or left for the user) is the filled one.
        office::Workbook book;
        // The target exists and holds the filled value even when no program took it.
        QVERIFY(book.open(out.target));
        QCOMPARE(book.sheet(0).cellValue(1, 1).toString(), QStringLiteral("filled"));
    }

    void typedValues()
    {
        test::Recorders rec;
        // code is text with leading zeros ("007"), amount is a number, and f is a text that begins
        // with "=". The template cell D1 is written as "n:5".
        const Outcome out = fill(QStringLiteral("[REPPROPERTY]\nWIDTH=4\nHEIGHT=1\n[RECORDSETIN]\n"
                                                "T=select code, amount, '=1+2' as f, id from Q where id=7\n"),
                                 {"A1=#T->1", "B1=#T->2", "C1=#T->3", "D1=n:5"});
        QCOMPARE(out.error, QString());
        office::Workbook book;
        QVERIFY(book.open(out.target));
        const office::Sheet &sheet = book.sheet(0);
        // Codes keep their zeros, numbers stay numbers, a text is never a formula.
        QCOMPARE(sheet.cellValue(1, 1), QVariant(QStringLiteral("007")));
        QCOMPARE(sheet.cellValue(1, 2), QVariant(10.5));
        QCOMPARE(sheet.cellValue(1, 3), QVariant(QStringLiteral("=1+2")));
        QCOMPARE(sheet.cellFormula(1, 3), QString());
        QCOMPARE(sheet.cellValue(1, 4), QVariant(5.0));
    }

    void templateStreamAndTarget()
    {
        test::Recorders rec;
        const QString tpl = m_dir.filePath(QStringLiteral("stream.xlsx"));
        QCOMPARE(test::buildTemplate(tpl, {"A1=@"}), QString());
        QFile file(tpl);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The stream starts at its end, so the export has to read the template from the beginning
        // itself.
        file.seek(file.size()); // read from the start wherever the stream stands
        const QString target = m_dir.filePath(QStringLiteral("out/日报.xlsx"));
        QDir().mkpath(QFileInfo(target).absolutePath());
        {
            QFile stale(target);
            QVERIFY(stale.open(QIODevice::WriteOnly));
            stale.write("stale");
        }
        // The zh*.xlsx files in the temp folder are listed before the export. An equal list
        // afterwards means the run left no such file behind.
        const QStringList tempsBefore = QDir::temp().entryList({QStringLiteral("zh*.xlsx")});
        TExReport report(m_conn.get());
        test::loadDefinition(report, QStringLiteral("[REPPROPERTY]\nWIDTH=1\nHEIGHT=1\n[CELLDEFINE]\nselect 'new'\n"));
        report.OpenQueries(*m_conn);
        report.ExportToExcel(file, target);
        office::Workbook book;
        QVERIFY(book.open(target));
        QCOMPARE(book.sheet(0).cellValue(1, 1).toString(), QStringLiteral("new"));
        QCOMPARE(QDir::temp().entryList({QStringLiteral("zh*.xlsx")}), tempsBefore);

        // A target that cannot be written ends the run instead of showing an old file.
        const QString blocked = m_dir.filePath(QStringLiteral("out/日报.xlsx/x.xlsx"));
        try {
            report.ExportToExcel(file, blocked);
            QFAIL("the run went on without its file");
        } catch (const ReportError &e) {
            QCOMPARE(e.message(), QStringLiteral("无法写入报表文件: ") + blocked);
        }
        // Only the first, successful export reached the shell; the failing one handed nothing
        // over.
        QCOMPARE(rec.shell->lines().size(), 1);
    }
};

QTEST_MAIN(TestReportFill)
#include "tst_report_fill.moc"
