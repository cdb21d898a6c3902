// The report module's tables as the installer makes them once the module registered them: the
// same catalog as older installations, on SQLite, MariaDB and in the SQL Server definitions; the
// list view and the other spellings of the report table show what is written through the table;
// the demo reports go in once.
#include "tavro/report/printschema.h"

#include "basalt/connection.h"
#include "basalt/dataset.h"
#include "basalt/schema.h"

#include "catalog.h"
#include "mariadbserver.h"
#include "sqlitedb.h"

#include <QtTest>

using namespace tavro;

class TestPrintSchema : public QObject {
    Q_OBJECT

private slots:
    // Registers the module's schema before any slot installs, so Schema::install and
    // Schema::tableNames include the report tables.
    void initTestCase() { registerPrintSchema(); }

    void installedAsBefore_data() { test::addBackendRows(); }
    void installedAsBefore()
    {
        // Runs once per backend row; the macro provides the database, the connection c and the
        // backend value passed to checkInstalled.
        TAVRO_OPEN_BACKEND(db, c);
        // Installing without demo data leaves the report table empty, which is why each spelling
        // below counts exactly the one inserted row.
        Schema::install(*c, false);
        const QString difference = test::Catalog::checkInstalled(*c, backend, test::Catalog::component(QStringLiteral("Print")));
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
        const QStringList tables = Schema::tableNames();
        // The list view is a registered table name; the upper-case spelling of the report table is
        // not, and is reached only by query.
        QVERIFY(tables.contains(QStringLiteral("view_EXCELReports")));
        QVERIFY(!tables.contains(QStringLiteral("Sys_EXCELReports")));

        c->ExecSQL(QStringLiteral("INSERT INTO sys_ExcelReports (vReportType, vReportName, imgFormats) VALUES (:t, :n, :f)"),
                   {{QStringLiteral("t"), QStringLiteral("销售")}, {QStringLiteral("n"), QStringLiteral("月报")},
                    {QStringLiteral("f"), QByteArray("xls-bytes")}});
        const auto listed = c->OpenQuery(QStringLiteral("SELECT vReportName, iFormatSize FROM view_EXCELReports WHERE vReportType = :t"),
                                         {{QStringLiteral("t"), QStringLiteral("销售")}});
        QCOMPARE(listed->FieldByName(QStringLiteral("vReportName")).AsString(), QStringLiteral("月报"));
        // iFormatSize is the byte length of the stored format: "xls-bytes" is 9 bytes.
        QCOMPARE(listed->FieldByName(QStringLiteral("iFormatSize")).AsInteger(), 9);
        for (const char *spelling : {"Sys_ExcelReports", "Sys_EXCELReports"})
            QCOMPARE(c->OpenQuery(QStringLiteral("SELECT COUNT(*) FROM ") + QLatin1String(spelling))->FieldAt(0).AsInteger(), 1);
    }

    void demoReportsOnce_data() { test::addBackendRows(); }
    void demoReportsOnce()
    {
        TAVRO_OPEN_BACKEND(db, c);
        // Installing twice with demo data must still leave each of the five demo reports once, in
        // iNo order.
        Schema::install(*c, true);
        Schema::install(*c, true);
        const auto reports = c->OpenQuery(QStringLiteral("SELECT vReportName FROM sys_ExcelReports ORDER BY iNo"));
        QStringList names;
        for (reports->First(); !reports->Eof(); reports->Next())
            names << reports->FieldByName(QStringLiteral("vReportName")).AsString();
        QCOMPARE(names, QStringList({QStringLiteral("员工花名册"), QStringLiteral("部门员工"), QStringLiteral("客户清单"),
                                     QStringLiteral("客户单1"), QStringLiteral("公告1")}));
        // The first demo report carries a non-empty format blob.
        QVERIFY(!c->LoadBlob(QStringLiteral("sys_ExcelReports"), QStringLiteral("imgFormats"), QStringLiteral("iNo = 1")).isEmpty());
    }

    void sqlServerDefinitionsAsBefore()
    {
        // Needs no connection: the SQL Server definitions are compared without a server.
        const QString difference = test::Catalog::checkSqlServer(test::Catalog::component(QStringLiteral("Print")));
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }
};

QTEST_GUILESS_MAIN(TestPrintSchema)
#include "tst_print_schema.moc"
