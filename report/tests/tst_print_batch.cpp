// The built host program in batch mode with the built Print module on a fresh demo database:
// the demo reports run by link, the template editor deletes by link, and a notice of the demo made
// into a Word document with its picture from the demo FTP server.

#include "../../office/tests/docxreadback.h"

#include "ftptestserver.h"
#include "hostprogram.h"
#include "sqlitedb.h"

#include "basalt/connection.h"
#include "basalt/dataset.h"
#include "basalt/schema.h"
#include "tavro/hr/staffioschema.h"
#include "tavro/report/printschema.h"
#include "tavro/office/workbook.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace tavro;

// Runs the built host program in batch mode against a SQLite database. m_conn reads the same
// database directly to check what the runs did.
class TestPrintBatch : public QObject {
    Q_OBJECT

    test::SqliteDb m_db;
    // Opened in initTestCase, before the schema is installed through it.
    std::unique_ptr<SqlConnection> m_conn;

    using Run = test::HostRun;

    // Each call starts a new host process on the database's folder. It returns that process's
    // printed lines and exit code.
    Run tavro(const QStringList &steps)
    {
        test::HostProgram host(m_db.folder());
        return host.batch(m_db.url(), m_db.folder(), steps);
    }

    // The folder where the host writes its report files.
    QString local(const QString &name) const { return m_db.folder() + QStringLiteral("/Local/") + name; }

    // iNo of the report with this group and name, or 0 when no such row exists.
    int reportKey(const QString &group, const QString &name)
    {
        const auto row = m_conn->OpenQuery(
            QStringLiteral("select iNo from sys_ExcelReports where vReportType = :g and vReportName = :n"),
            {{QStringLiteral("g"), group}, {QStringLiteral("n"), name}});
        return row->IsEmpty() ? 0 : int(row->FieldByName(QStringLiteral("iNo")).AsInteger());
    }

private slots:
    void initTestCase()
    {
        // TAVRO_BUILD_DIR must hold the host program and the Print module, or every test would
        // fail for lack of them.
        const QString build = qEnvironmentVariable("TAVRO_BUILD_DIR");
        QVERIFY2(QFile::exists(build + QStringLiteral("/bin/tavro")), "the host program is built with the tests");
        QVERIFY(QFile::exists(build + QStringLiteral("/bin/modules/libPrint.so")));
        m_conn = SqlConnection::open(m_db.url());
        registerPrintSchema();
        registerStaffioSchema(); // the staff reports read the employees
        // Both schemas are registered first, so the install creates their tables.
        Schema::install(*m_conn, true);
    }

    // The list report with its parameters from the link: the roster of those who joined in 2015
    // or later, up to and including the end date.
    void listReportWithParameters()
    {
        // Paras holds "name=value" pairs separated by semicolons; DEPT is left empty.
        const Run run = tavro({QStringLiteral("--open"),
                               QStringLiteral("app://ExecuteReport?ReportName=人事.员工花名册"
                                              "&Paras=BDATE=2015-01-01;EDATE=2030-12-31;DEPT=")});
        // The file is named after vReportName alone, as Execute builds it.
        const QString file = local(QStringLiteral("员工花名册.xlsx"));
        QCOMPARE(run.lines, QStringList{QStringLiteral("open: ") + file});
        QCOMPARE(run.exitCode, 0);
        office::Workbook book;
        QVERIFY(book.open(file));
        const office::Sheet &sheet = book.sheet(0);
        QCOMPARE(sheet.name(), QStringLiteral("报表数据"));
        QCOMPARE(sheet.cellText(1, 1), QStringLiteral("员工花名册"));
        QCOMPARE(sheet.cellText(3, 1), QStringLiteral("工号"));
        // The expected rows are checked only against the start date.
        const auto expected = m_conn->OpenQuery(QStringLiteral(
            "select vCode from HR_Employee where dInDate >= '2015-01-01' order by vCode"));
        QVERIFY(expected->RecordCount() > 0);
        // The title is in row 1 and the column heads in row 3, so data starts in row 4.
        int row = 4;
        for (expected->First(); !expected->Eof(); expected->Next())
            QCOMPARE(sheet.cellText(row++, 1), expected->FieldByName(QStringLiteral("vCode")).AsString());
        // The cell after the last expected row is empty, so the sheet holds no extra rows.
        QCOMPARE(sheet.cellText(row, 1), QString());
    }

    // A date in the link that does not read fails the run with a message naming it; no file is written.
    void invalidDateInTheLink()
    {
        const Run run = tavro({QStringLiteral("--open"),
                               QStringLiteral("app://ExecuteReport?ReportName=人事.员工花名册"
                                              "&Paras=BDATE=2015-13-01;EDATE=2030-12-31;DEPT=")});
        // Month 13 cannot be read; the message names the text, and the exit code is 1.
        QVERIFY2(run.hasLine(QStringLiteral("error: 报表参数日期无效：2015-13-01")), qPrintable(run.lines.join('\n')));
        QCOMPARE(run.exitCode, 1);
    }

    void directPrintFromLink()
    {
        // DirectPrint=true in the link overrides the option, so the host prints instead of opening
        // the file.
        const Run run = tavro({QStringLiteral("--open"),
                               QStringLiteral("app://ExecuteReport?ReportName=人事.部门员工&DirectPrint=true")});
        QCOMPARE(run.lines, QStringList{QStringLiteral("print: ") + local(QStringLiteral("部门员工.xlsx"))});
        QCOMPARE(run.exitCode, 0);
    }

    void unknownReport()
    {
        // An unknown report gives only the notice line.
        const Run run = tavro({QStringLiteral("--open"), QStringLiteral("app://ExecuteReport?ReportName=人事.无此报表")});
        QCOMPARE(run.lines, QStringList{QStringLiteral("info: 尚未加载模板！")});
    }

    // The demo's Word template filled from a customer: header, table and the picture marker (a
    // blank, as no flow editor lends attachments to a link from the command line).
    void wordDocumentOfTheDemo()
    {
        // The run looks up the Word template for receipt type 客户单 and fills it from the row that
        // the SQL selects.
        const Run run = tavro({QStringLiteral("--open"),
                               QStringLiteral("app://WordReport?FReceiptType=客户单&SQL=select * from Cust_Customer "
                                              "where vCode = 'KH0001'")});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.lines.size(), 1);
        // The path follows the "open: " prefix of the only line.
        const QString file = run.lines.front().mid(QStringLiteral("open: ").size());
        // The result carries the template name "客户单1" and a stamp of its own, as newResultFile
        // makes it.
        QVERIFY2(file.startsWith(local(QStringLiteral("客户单1_"))) && file.endsWith(QStringLiteral(".docx")),
                 qPrintable(run.lines.front()));
        const auto customer = m_conn->OpenQuery(QStringLiteral("select * from Cust_Customer where vCode = 'KH0001'"));
        const QString name = customer->FieldByName(QStringLiteral("vCustomerName")).AsString();
        const office::test::Parts parts = office::test::readZip(file);
        QCOMPARE(office::test::partText(parts.at("word/header1.xml")).text, name + QStringLiteral("（KH0001）|"));
        const QString body = office::test::partText(parts.at("word/document.xml")).text;
        for (const QString &column : {QStringLiteral("vCode"), QStringLiteral("vCustomerName"), QStringLiteral("vTel")})
            QVERIFY2(body.contains(customer->FieldByName(column).AsString() + QLatin1Char('|')), qPrintable(body));
        // No "<#" is left, so every marker in the body was replaced.
        QVERIFY2(!body.contains(QStringLiteral("<#")), qPrintable(body));
    }

    // The documentation's command on the demo as the host makes it, with the start script's sample
    // files on an FTP server: the holiday notice's editor exports it, and the document holds the
    // notice's values and the picture attached to it.
    void noticeWithPictureOnTheDemo()
    {
        // A separate home and FTP root keep this demo database apart from m_db.
        QTemporaryDir home;
        QTemporaryDir ftpRoot;
        const QString file = home.filePath(QStringLiteral("demo.sqlite"));
        const QString db = QStringLiteral("sqlite:") + file;
        test::HostProgram host(home.path());
        QCOMPARE(host.run({QStringLiteral("--db"), db, QStringLiteral("--init"), QStringLiteral("--demo")}).exitCode, 0);
        QProcess samples;
        // The script puts the demo's sample files into the FTP root; it gets 60 seconds.
        samples.start(QStringLiteral("python3"), {qEnvironmentVariable("TAVRO_SOURCE_DIR") + QStringLiteral("/scripts/demo-ftp-files.py"),
                                                  file, ftpRoot.path()});
        QVERIFY(samples.waitForFinished(60000));
        QCOMPARE(samples.exitCode(), 0);
        net::test::FtpTestServer server;
        QVERIFY2(server.start(ftpRoot.path(), QStringLiteral("demo"), QStringLiteral("demo-ftp")), qPrintable(server.error()));
        auto c = SqlConnection::open(db);
        // The FTPPost option is pointed at the port of the test server that was just started.
        c->ExecSQL(QStringLiteral("update Sys_Options set vValue = :p where vName = 'FTPPost'"), {{QStringLiteral("p"), server.port()}});

        // Opens notice 1 in its editor and clicks the button that exports it.
        const Run run = host.batch(db, home.path(),
                                   {QStringLiteral("--open"), QStringLiteral("app://HRNotice?KeyField=1"), QStringLiteral("--click"),
                                    QStringLiteral("BtnWord")});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.lines.size(), 1);
        const QString document = run.lines.front().mid(QStringLiteral("open: ").size());
        QVERIFY2(run.lines.front().startsWith(QStringLiteral("open: ") + home.filePath(QStringLiteral("Local/公告1_"))),
                 qPrintable(run.lines.front()));

        const auto notice = c->OpenQuery(QStringLiteral("select * from HR_Notice where iNo = 1"));
        QCOMPARE(notice->FieldByName(QStringLiteral("vTopic")).AsString(), QStringLiteral("关于春节放假安排的通知"));
        // Exactly one attachment of kind 图片 belongs to notice 1.
        const auto attached = c->OpenQuery(QStringLiteral("select iNo, vFileName from Doc_FTP where vTableName = 'HR_Notice' "
                                                          "and iCustomerNo = 1 and vKind = :k"),
                                           {{QStringLiteral("k"), QStringLiteral("图片")}});
        QCOMPARE(attached->RecordCount(), 1);
        // On the server the file is named "<iNo>_<vFileName>", the same pattern that
        // attachmentPath uses locally.
        QFile picture(QDir(ftpRoot.path()).filePath(attached->FieldAt(0).AsString() + QLatin1Char('_') + attached->FieldAt(1).AsString()));
        QVERIFY(picture.open(QIODevice::ReadOnly));

        const office::test::Parts parts = office::test::readZip(document);
        QCOMPARE(office::test::partText(parts.at("word/header1.xml")).text, QStringLiteral("通知：关于春节放假安排的通知|"));
        const office::test::PartText body = office::test::partText(parts.at("word/document.xml"));
        for (const QString &column : {QStringLiteral("vTopic"), QStringLiteral("dDate"), QStringLiteral("iValidity"),
                                      QStringLiteral("vUserName"), QStringLiteral("vText")})
            QVERIFY2(body.text.contains(notice->FieldByName(column).AsString() + QLatin1Char('|')), qPrintable(column + body.text));
        QVERIFY2(!body.text.contains(QStringLiteral("<#")), qPrintable(body.text));
        // One drawing, and the document's only media is byte for byte the attached picture.
        QCOMPARE(body.drawings, 1);
        QCOMPARE(office::test::media(parts), QByteArrayList{picture.readAll()});
    }

    // The demo's sales order through its print form: the preview is a modal dialog, and the queued
    // file answers its export, so the run writes the PDF; its text is the order's.
    void salesOrderToPdf()
    {
        // The queued file answers the preview's export, so the run writes this PDF.
        const QString pdf = m_db.folder() + QStringLiteral("/so.pdf");
        const Run run = tavro({QStringLiteral("--open"),
                               QStringLiteral("app://FastReport?FReceiptType=SO&FTBMain=SO_Order&KeyField=iNo&FTBDetail=SO_OrderLine"
                                              "&FieldDRNo=iOrderNo&ID=2"),
                               QStringLiteral("--file"), pdf});
        QCOMPARE(run.exitCode, 0);
        // The only line is the preview dialog, titled with order number SO1.
        QCOMPARE(run.lines, QStringList{QStringLiteral("dialog: 打印预览 - SO1")});
        QProcess text;
        // Needs pdftotext on the path; "-" sends the text to standard output.
        text.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
        QVERIFY(text.waitForFinished(30000));
        const QString printed = QString::fromUtf8(text.readAllStandardOutput());
        const auto order = m_conn->OpenQuery(QStringLiteral("select vOrderNo, vCustomer from SO_Order where iNo = 2"));
        QVERIFY(!order->IsEmpty());
        for (const QString &value : {order->FieldAt(0).AsString(), order->FieldAt(1).AsString(), QStringLiteral("销售订单")})
            QVERIFY2(printed.contains(value), qPrintable(value + QLatin1Char('\n') + printed));
    }

    // Rows run in the order added. "no" must come first, because after "yes" the report row is
    // gone and the key check fails.
    void deleteByLink_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::newRow("no keeps the row") << QStringLiteral("no");
        QTest::newRow("yes deletes it") << QStringLiteral("yes");
    }

    void deleteByLink()
    {
        QFETCH(QString, answer);
        const int key = reportKey(QStringLiteral("客户"), QStringLiteral("客户清单"));
        QVERIFY(key > 0);
        const Run run = tavro({QStringLiteral("--open"), QStringLiteral("app://EXReportEdit?Action=delete&KeyField=%1").arg(key),
                               QStringLiteral("--answer"), answer});
        QStringList expected{QStringLiteral("question: 确定删除报表模板?")};
        if (answer == QLatin1String("yes"))
            expected << QStringLiteral("info: 删除成功！");
        // Only the leading lines are compared, as many as are expected.
        QCOMPARE(run.lines.mid(0, expected.size()), expected);
        // The row is still there exactly when the answer was no.
        QCOMPARE(reportKey(QStringLiteral("客户"), QStringLiteral("客户清单")) == key, answer == QLatin1String("no"));
        // Another report is untouched either way.
        QVERIFY(reportKey(QStringLiteral("人事"), QStringLiteral("员工花名册")) > 0);
    }
};

QTEST_MAIN(TestPrintBatch)
#include "tst_print_batch.moc"
