// Reports against the outside world: a filled workbook read by LibreOffice, a legacy .xls
// template, and a master/detail report on a private MariaDB server.

#include "mariadbserver.h"
#include "reportfixture.h"
#include "sqlitedb.h"

#include "basalt/connection.h"
#include "basalt/dialogs.h"
#include "basalt/global.h"
#include "tavro/office/libreoffice.h"
#include "tavro/office/workbook.h"
#include "tavro/report/exreport.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace tavro;

// Every slot writes into the one temporary directory m_dir under its own file names (清单.xlsx and
// the xls/csv folders, md.xlsx, ro.xlsx), so slots never overwrite each other's files.
class TestReportExternal : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    // The test is skipped only when no LibreOffice program is found and the CI variable is unset.
    // On CI a missing program is not skipped, and the conversion below then fails the test.
    static void requireLibreOffice()
    {
        if (office::libreOfficeProgram().isEmpty() && !qEnvironmentVariableIsSet("CI"))
            QSKIP("LibreOffice is not installed");
    }

private slots:
    // A legacy template is converted, filled, and the result opens in LibreOffice with its values.
    void legacyTemplateOpensInLibreOffice()
    {
        requireLibreOffice();
        // The recorders collect dialog lines, which the MariaDB slots read back through
        // rec.dialogs.
        test::Recorders rec;
        test::SqliteDb db;
        auto conn = SqlConnection::open(db.url());
        test::createSampleTables(*conn);

        // buildTemplate writes .xlsx, so LibreOffice turns it into a legacy .xls first. A1 takes
        // the cell definition, row 3 is a list row over Q whose literal C3 repeats per record, and
        // A4 is a trailer below it.
        const QString xlsx = m_dir.filePath(QStringLiteral("清单.xlsx"));
        // buildTemplate returns an empty string on success and error text otherwise.
        QCOMPARE(test::buildTemplate(xlsx, {"A1=@", "A3=#Q->1", "B3=#Q->2", "C3=元", "A4=合计"}), QString());
        const office::ConversionResult xls = office::convertWithLibreOffice(xlsx, QStringLiteral("xls"), m_dir.filePath("xls"));
        QVERIFY2(xls.ok, qPrintable(xls.error));
        // This confirms the conversion produced a real legacy file, so the report reads an .xls
        // template and not an .xlsx under another name.
        QCOMPARE(office::spreadsheetKind(xls.outputPath), office::SpreadsheetKind::LegacyXls);

        TExReport report(conn.get());
        test::loadDefinition(report, QStringLiteral("[REPPROPERTY]\nWIDTH=3\nHEIGHT=4\n[RECORDSETIN]\n"
                                                    "Q=select id, name from Q where id<=3 order by id\n"
                                                    "[CELLDEFINE]\nselect '销售清单'\n"));
        report.OpenQueries(*conn);
        QFile file(xls.outputPath);
        const QString target = m_dir.filePath(QStringLiteral("Local/销售清单.xlsx"));
        // The template is the legacy .xls while the target ends in .xlsx. The check below requires
        // the written file to be xlsx whatever the template's format.
        report.ExportToExcel(file, target);
        report.CloseQueries();
        QCOMPARE(office::spreadsheetKind(target), office::SpreadsheetKind::Xlsx);

        // The filter options ask for comma-separated output in UTF-8, which is why the bytes are
        // decoded with fromUtf8.
        const office::ConversionResult csv = office::convertWithLibreOffice(
            target, QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76"), m_dir.filePath("csv"));
        QVERIFY2(csv.ok, qPrintable(csv.error));
        QFile out(csv.outputPath);
        QVERIFY(out.open(QIODevice::ReadOnly));
        // SkipEmptyParts only drops the final empty piece, because an empty sheet row still gives
        // ",,". Index 0 is row 1, so row 3 (index 2) is the first of Q's three records (ids 1 to
        // 3, rows 3 to 5), and the trailer moves from row 4 to row 6 (index 5).
        const QStringList lines = QString::fromUtf8(out.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.value(0).trimmed(), QStringLiteral("销售清单,,"));
        QCOMPARE(lines.value(2).trimmed(), QStringLiteral("1,名称1,元"));
        QCOMPARE(lines.value(4).trimmed(), QStringLiteral("3,名称3,元"));
        QCOMPARE(lines.value(5).trimmed(), QStringLiteral("合计,,"));
    }

    // Statements as MariaDB runs them: bound values, the detail statement per master record, and
    // user macros whose values need more than doubled quotes there.
    void masterDetailOnMariaDb()
    {
        TAVRO_REQUIRE_MARIADB(server);
        auto conn = SqlConnection::open(server->createDatabase(QStringLiteral("report_md")));
        test::createSampleTables(*conn);
        TGlobal::GetInstance().CurrentUserCode = QStringLiteral("a\\' or 1=1 -- ");
        test::Recorders rec;

        const QString tpl = m_dir.filePath(QStringLiteral("md.xlsx"));
        QCOMPARE(test::buildTemplate(tpl, {"A1=@", "A2=#M->1", "B2=#M->2", "B3=#DT->2", "C3=#DT->3"}), QString());
        TExReport report(conn.get());
        // [%MASTERFIELD%] takes each master record's MNO in turn, :LIMIT is bound from parameter
        // 0, and the cell definition inserts the user code macro into a quoted literal.
        test::loadDefinition(report, QStringLiteral(
            "[REPPROPERTY]\nWIDTH=3\nHEIGHT=3\nMASTER=M.MNO\nDETAIL=DT.MNO\n"
            "[REPPARA]\nLIMIT=上限 TEXT\n"
            "[RECORDSETIN]\nM=select mno, mname from M where mno<=:LIMIT order by mno\n"
            "DT=select mno, item, qty from D where mno=[%MASTERFIELD%] order by item\n"
            "[CELLDEFINE]\nselect '[%用户代码%]'\n"));
        // Parameter 0 is LIMIT; "3" keeps masters 1 to 3.
        report.SetParamValue(0, QStringLiteral("3"));
        report.OpenQueries(*conn);
        QFile file(tpl);
        const QString target = m_dir.filePath(QStringLiteral("Local/md.xlsx"));
        report.ExportToExcel(file, target);
        report.CloseQueries();
        // No dialog lines means every statement, including the one carrying the macro, ran without
        // an SQL error.
        QCOMPARE(rec.dialogs->lines(), QStringList());

        office::Workbook book;
        QVERIFY(book.open(target));
        const office::Sheet &s = book.sheet(0);
        auto text = [&](int r, int c) { return s.cellValue(r, c).toString(); };
        QCOMPARE(text(1, 1), QStringLiteral("a\\' or 1=1 -- "));
        // Expected layout: row 2 is master 1 and rows 3 and 4 are its two details. Master 2 has no
        // details, so its detail row vanishes and it sits on row 5. Master 3 is on row 6 and its
        // single detail on row 7.
        const QStringList rows{text(2, 1) + text(2, 2), text(3, 2) + text(3, 3), text(4, 2) + text(4, 3),
                               text(5, 1) + text(5, 2), text(6, 1) + text(6, 2), text(7, 2) + text(7, 3)};
        QCOMPARE(rows, (QStringList{"1甲", "a1", "b2", "2乙", "3O'Neil", "c3"}));
        // A last row of 7 shows that no template row was left behind after the expansion.
        QCOMPARE(s.maxRow(), 7);
    }

    // MariaDB would run a second statement after the first: a stored one that writes changes nothing.
    void storedStatementsOnlyReadOnMariaDb()
    {
        TAVRO_REQUIRE_MARIADB(server);
        auto conn = SqlConnection::open(server->createDatabase(QStringLiteral("report_ro")));
        test::createSampleTables(*conn);
        test::Recorders rec;
        const QString tpl = m_dir.filePath(QStringLiteral("ro.xlsx"));
        QCOMPARE(test::buildTemplate(tpl, {"A1=@", "A2=@"}), QString());
        TExReport report(conn.get());
        // The W record set and the first cell definition each carry a second statement that
        // writes.
        test::loadDefinition(report, QStringLiteral("[REPPROPERTY]\nWIDTH=1\nHEIGHT=2\n"
                                                    "[RECORDSETIN]\nW=select mno from M; delete from D\n"
                                                    "[CELLDEFINE]\nselect 1; delete from M\nselect count(*) from M\n"));
        report.OpenQueries(*conn);
        QFile file(tpl);
        report.ExportToExcel(file, m_dir.filePath(QStringLiteral("Local/ro.xlsx")));
        report.CloseQueries();
        // Both texts with a second statement are refused with a warning and nothing else. Record
        // sets warn with "SQLError:", cell definitions with "SQLERROR:" and a position. The plain
        // count still fills A2.
        QCOMPARE(rec.dialogs->lines(), (QStringList{"warning: SQLError:select mno from M; delete from D",
                                                    "warning: SQLERROR:select 1; delete from M  Position0"}));
        // D and M still hold their three sample rows each, so neither delete ran.
        QCOMPARE(conn->OpenQuery(QStringLiteral("SELECT COUNT(*) FROM D"))->FieldAt(0).AsInteger(), 3);
        QCOMPARE(conn->OpenQuery(QStringLiteral("SELECT COUNT(*) FROM M"))->FieldAt(0).AsInteger(), 3);
    }
};

QTEST_MAIN(TestReportExternal)
#include "tst_report_external.moc"
