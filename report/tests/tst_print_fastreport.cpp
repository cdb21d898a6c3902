// Print forms by link on a real SQLite database with the demo data: the stored form's row, the
// local file, the preview's PDF in a batch run, designing and writing back, and the failures.

#include "reportfixture.h"
#include "signedinsession.h"
#include "sqlitedb.h"

#include "basalt/connection.h"
#include "basalt/dataset.h"
#include "basalt/dialogs.h"
#include "basalt/schema.h"
#include "basalt/services.h"
#include "tavro/frame/applink.h"
#include "tavro/frame/gbk.h"
#include "tavro/hr/staffioschema.h"
#include "tavro/report/fastreport.h"
#include "tavro/report/printform.h"
#include "tavro/report/printformjob.h"
#include "tavro/report/printschema.h"
#include "tavro/report/reporterror.h"
#include "tavro/report/xlreportclient.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace tavro;

namespace {

const QString kOrderLink = QStringLiteral("app://FastReport?FReceiptType=SO&FTBMain=SO_Order&KeyField=iNo&FTBDetail=SO_OrderLine"
                                          "&FieldDRNo=iOrderNo&ID=");

// Returns the PDF's text with every space removed, so a check matches a phrase however pdftotext
// spaces the laid-out glyphs. Callers check first that the tool exists; if it produces nothing,
// the result is an empty string.
QString pdfText(const QString &path)
{
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
    // The process gets up to 60 seconds, and the wait's result is not checked, so a slow run
    // yields only the output that arrived in time.
    process.waitForFinished(60000);
    return QString::fromUtf8(process.readAllStandardOutput()).remove(QLatin1Char(' '));
}

} // namespace

// One fixture object serves every test function. The SQLite database, the client folder and the
// output folder live for the whole run, so rows and files written by one test (DB1 in
// designWritesBack, for example) are still there for the tests that follow.
class TestPrintFastReport : public QObject {
    Q_OBJECT

    test::SqliteDb m_db;
    // The session is handed this folder as the client folder, and requests place each form's local
    // copy under its ZHIni subfolder.
    QTemporaryDir m_client;
    // The batch preview exports its PDFs here, one file per data row, named after the row's tag.
    QTemporaryDir m_out;
    std::unique_ptr<SqlConnection> m_conn;
    std::unique_ptr<test::SignedInSession> m_session;
    // The module client registers its paths here, and the tests drive every request through
    // openLink rather than calling the module directly.
    HostServices m_services;

    // Reads one column of the sys_FrReports row whose vReportName is name, or returns an invalid
    // QVariant when no row matches, so a missing row compares unequal to any stored value.
    QVariant formColumn(const QString &name, const QString &column)
    {
        const auto row = m_conn->OpenQuery(QStringLiteral("select * from sys_FrReports where vReportName = :n"), {{QStringLiteral("n"), name}});
        return row->IsEmpty() ? QVariant() : row->FieldByName(column).Value();
    }
    // Counts the rows with this name; firstRequestInsertsRow uses it to prove that a repeated
    // request adds no second row.
    int formRows(const QString &name)
    {
        return m_conn->OpenQuery(QStringLiteral("select iNo from sys_FrReports where vReportName = :n"), {{QStringLiteral("n"), name}})->RecordCount();
    }
    // Builds the path where requests keep the local file of a form, for example zhini("SO1.fr3")
    // for form SO1.
    QString zhini(const QString &file) const { return m_client.filePath(QStringLiteral("ZHIni/") + file); }

private slots:
    // The order matters. Both schemas are registered before install creates the tables, the
    // session and its client folder exist before the module registers, and the connection is
    // registered under the same key that the login context names next, so the module finds this
    // database.
    void initTestCase()
    {
        m_conn = SqlConnection::open(m_db.url());
        registerPrintSchema();
        registerStaffioSchema();
        Schema::install(*m_conn, true);
        m_session = std::make_unique<test::SignedInSession>(nullptr, m_client.path());
        m_services.registerConnection(QStringLiteral("报表库"), m_conn.get());
        TXLReportClient *client = moduleClient<TXLReportClient>();
        // Takes a reference on the module client that this file does not release.
        client->AddRef();
        // The connection key is passed as GBK bytes, because the client's login interface takes C
        // strings in that encoding.
        client->SetLoginContext(gbk::encode(QStringLiteral("报表库")).constData(), "t2", "t3", "t4", "t5");
        client->Register(&m_services, nullptr);
    }

    // Clears any designer override before every test, so an EDIT request runs the module's own
    // designer unless the test installs one.
    void init() { TFastReport::setDesigner({}); }

    // The expected value joins name, DocId, MainTable, KeyField, DetailTable, DetailKeyField and
    // designRequested with '|'. FReceiptType=RK with FrNo=2 gives the name RK2; without FrNo the
    // number is 1 and DocId is 0, as in CK1|0.
    void parameters_data()
    {
        QTest::addColumn<QString>("params");
        QTest::addColumn<QString>("expected");
        QTest::newRow("defaults") << QStringLiteral("FReceiptType=CK") << QStringLiteral("CK1|0|||||0");
        // A key present with an empty value behaves as if it were absent, so FrNo, ID and Action
        // keep their defaults.
        QTest::newRow("empty values keep defaults") << QStringLiteral("FReceiptType=CK&FrNo=&ID=&Action=") << QStringLiteral("CK1|0|||||0");
        QTest::newRow("all") << QStringLiteral("&FReceiptType=RK&FrNo=2&FTBMain=M&KeyField=k&FTBDetail=D&FieldDRNo=d&ID=9&Action=edit")
                             << QStringLiteral("RK2|9|M|k|D|d|1");
        // Action compares case-insensitively against edit only, so eDiT requests design while
        // EDITOR previews. With no FReceiptType the name is just the number, 1.
        QTest::newRow("edit in any case") << QStringLiteral("Action=eDiT") << QStringLiteral("1|0|||||1");
        QTest::newRow("other action previews") << QStringLiteral("Action=EDITOR") << QStringLiteral("1|0|||||0");
    }

    void parameters()
    {
        QFETCH(QString, params);
        QFETCH(QString, expected);
        // Only the parsed fields of the job are compared; the link itself is never opened here.
        PrintFormJob job(*m_conn);
        job.readParams(ApplinkParams(params));
        QCOMPARE(QStringList({job.name(), job.DocId, job.MainTable, job.KeyField, job.DetailTable, job.DetailKeyField,
                              QString::number(job.designRequested())})
                     .join(QLatin1Char('|')),
                 expected);
    }

    // A new document type gets its row on the first request, even for a preview, which then
    // reports the missing form; a second request adds no row.
    void firstRequestInsertsRow()
    {
        // The link runs twice with type 退货单 and number 3. Both runs must show the same single
        // notice, and the row inserted by the first run must be the one the second finds.
        for (int run = 0; run < 2; ++run) {
            test::Recorders rec;
            QVERIFY(m_services.openLink(QStringLiteral("app://FastReport?FReceiptType=退货单&FrNo=3")));
            QCOMPARE(rec.dialogs->lines(), QStringList{QStringLiteral("info: 尚未设置打印模板！")});
        }
        // The row's name is the type followed by the number, 退货单 plus 3, while vLoadType holds the
        // type alone.
        QCOMPARE(formRows(QStringLiteral("退货单3")), 1);
        QCOMPARE(formColumn(QStringLiteral("退货单3"), QStringLiteral("vLoadType")).toString(), QStringLiteral("退货单"));
        // Blank.fr3 is placed in the client's ZHIni folder even though only a preview was asked
        // for.
        QVERIFY(QFile::exists(zhini(QStringLiteral("Blank.fr3"))));
    }

    // Each row holds a link, the texts that must appear in the exported PDF, and the texts that
    // must not.
    void previewWritesPdf_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QStringList>("absent");
        // Order 1 with its detail table joined on iOrderNo prints 12 lines on one page. Line codes
        // ending in -013 and the other customer's name belong to other orders, so they must be
        // absent.
        QTest::newRow("order with lines") << kOrderLink + QStringLiteral("1")
                                          << QStringList{QStringLiteral("杭州明达贸易有限公司"), QStringLiteral("文件柜-001"), QStringLiteral("会议桌-012"),
                                                         QStringLiteral("共12行"), QStringLiteral("第1页共1页")}
                                          << QStringList{QStringLiteral("上海启航"), QStringLiteral("文件柜-013")};
        // Without FTBDetail only the header prints, so neither the price heading nor any line code
        // appears; the key here is the text column vOrderNo.
        QTest::newRow("header only") << QStringLiteral("app://FastReport?FReceiptType=SO&FTBMain=SO_Order&KeyField=vOrderNo&ID=SO-0003")
                                     << QStringList{QStringLiteral("苏州锦绣纺织品有限公司"), QStringLiteral("2024年4月2日")}
                                     << QStringList{QStringLiteral("单价"), QStringLiteral("-001")};
        // The quoted condition arrives as the ID value and matches no document, so only the form's
        // fixed caption prints and no customer name does.
        QTest::newRow("no such document") << kOrderLink + QStringLiteral("'x' or 1=1")
                                          << QStringList{QStringLiteral("销售订单")} << QStringList{QStringLiteral("有限公司")};
    }

    // In a batch run the preview prints its caption and a queued file answers its export.
    void previewWritesPdf()
    {
        QFETCH(QString, link);
        QFETCH(QStringList, present);
        QFETCH(QStringList, absent);
        test::Recorders rec;
        // The PDF is named after the data tag with spaces turned into underscores, so "order with
        // lines" becomes order_with_lines.pdf. Queuing it on the batch dialogs makes it the answer
        // to the preview's export prompt.
        const QString pdf = m_out.filePath(QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_')) + QStringLiteral(".pdf"));
        rec.dialogs->addFile(pdf);
        QVERIFY(m_services.openLink(link));
        // Every row uses type SO without FrNo, so each previews form SO1 from the local copy
        // SO1.fr3.
        QCOMPARE(rec.dialogs->lines(), QStringList{QStringLiteral("dialog: 打印预览 - SO1")});
        QVERIFY(QFile::exists(zhini(QStringLiteral("SO1.fr3"))));
        // The text checks need pdftotext; without it the test is skipped after the dialog and file
        // checks have passed.
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QSKIP("pdftotext (poppler-utils) is not installed");
        const QString text = pdfText(pdf);
        for (const QString &t : present)
            QVERIFY2(text.contains(t), qPrintable(t + QLatin1Char('\n') + text));
        for (const QString &t : absent)
            QVERIFY2(!text.contains(t), qPrintable(t));
    }

    // Names taken from the link are checked before use. A table name with a statement appended and
    // a key field holding a condition are both refused as illegal identifiers, an unknown table is
    // reported by its name, and a type containing path parts is refused as a file name.
    void failures_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("message");
        QTest::newRow("bad table name") << QStringLiteral("app://FastReport?FReceiptType=SO&FTBMain=SO_Order;delete from SO_Order&KeyField=iNo&ID=1")
                                        << QStringLiteral("非法的标识符");
        QTest::newRow("bad column name") << QStringLiteral("app://FastReport?FReceiptType=SO&FTBMain=SO_Order&KeyField=1=1 or iNo&ID=1")
                                         << QStringLiteral("非法的标识符");
        QTest::newRow("unknown table") << QStringLiteral("app://FastReport?FReceiptType=SO&FTBMain=SO_Nothing&KeyField=iNo&ID=1")
                                       << QStringLiteral("SO_Nothing");
        QTest::newRow("path as type") << QStringLiteral("app://FastReport?FReceiptType=../../x&Action=EDIT")
                                      << QStringLiteral("打印模板名称不能用作文件名");
    }

    // The request ends with the error and nothing is previewed or written.
    void failures()
    {
        QFETCH(QString, link);
        QFETCH(QString, message);
        test::Recorders rec;
        QVERIFY(m_services.openLink(link));
        // Exactly one error is reported per failing request.
        QCOMPARE(rec.dialogs->errorCount(), 1);
        QVERIFY2(rec.dialogs->lines().join(QLatin1Char('\n')).contains(message), qPrintable(rec.dialogs->lines().join(QLatin1Char('\n'))));
        // Neither a preview nor a designer dialog opened.
        QVERIFY(!rec.dialogs->lines().join(QString()).contains(QStringLiteral("dialog:")));
        // SO_Order still holds its 3 demo rows, so the statement appended to the table name never
        // ran.
        QCOMPARE(m_conn->OpenQuery(QStringLiteral("select count(*) from SO_Order"))->FieldAt(0).AsInteger(), 3);
    }

    void damagedStoredForm()
    {
        // Stores form BAD1 with XML that stops after the opening page element. The request for
        // type BAD must then report the damaged form as its first line and its only error.
        m_conn->ExecSQL(QStringLiteral("insert into sys_FrReports (vReportName, vLoadType, imgFormats) values ('BAD1', 'BAD', :f)"),
                        {{QStringLiteral("f"), QByteArray("<TfrxReport><TfrxReportPage>")}});
        test::Recorders rec;
        QVERIFY(m_services.openLink(QStringLiteral("app://FastReport?FReceiptType=BAD")));
        QCOMPARE(rec.dialogs->errorCount(), 1);
        QVERIFY2(rec.dialogs->lines().first().startsWith(QStringLiteral("error: 打印模板文件已损坏")), qPrintable(rec.dialogs->lines().first()));
    }

    // EDIT loads the form (a new one from Blank.fr3), runs the designer (the module's own unless
    // another is installed) and writes the local file back, saved or not; the next preview prints
    // what the designer saved.
    void designWritesBack()
    {
        {
            // The first request links no table. The module's own designer shows its dialog, and
            // because nothing changes, the stored imgFormats equals the blank form written out.
            test::Recorders rec;
            QVERIFY(m_services.openLink(QStringLiteral("app://FastReport?FReceiptType=DB&Action=Edit")));
            QCOMPARE(rec.dialogs->lines(), QStringList{QStringLiteral("dialog: 打印模板设计 - DB1")});
            QCOMPARE(formColumn(QStringLiteral("DB1"), QStringLiteral("imgFormats")).toByteArray(), printform::writePrintForm(printform::PrintForm::blank()));
        }
        QString designedFile;
        // The override receives the local file and the datasets. With FTBMain and ID but no detail
        // table, master holds exactly order SO-0002 and detail is null. It adds a title band with
        // a memo bound to vCustomer and saves the file.
        TFastReport::setDesigner([&](const QString &file, const DataSet *master, const DataSet *detail) {
            designedFile = file;
            QVERIFY(master && master->RecordCount() == 1);
            QVERIFY(!detail);
            printform::PrintForm form;
            QVERIFY(printform::readPrintFormFile(file, form, nullptr));
            printform::Band band;
            band.kind = printform::Band::Kind::ReportTitle;
            band.height = 30;
            printform::ReportObject memo;
            memo.width = 300;
            memo.height = 20;
            memo.text = QStringLiteral("设计后：[frxdbm.\"vCustomer\"]");
            band.objects << memo;
            form.pages.first().bands << band;
            QVERIFY(printform::writePrintFormFile(file, form, nullptr));
        });
        test::Recorders rec;
        QVERIFY(m_services.openLink(QStringLiteral("app://FastReport?FReceiptType=DB&Action=EDIT&FTBMain=SO_Order&KeyField=vOrderNo&ID=SO-0002")));
        // With the override installed, the request adds no dialog line.
        QCOMPARE(rec.dialogs->lines(), QStringList());
        // The designer edits the local copy DB1.fr3 in the client's ZHIni folder.
        QCOMPARE(QDir::cleanPath(designedFile), QDir::cleanPath(zhini(QStringLiteral("DB1.fr3"))));
        QFile file(designedFile);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // After the designer returns, the row holds exactly the bytes now in the local file.
        QCOMPARE(formColumn(QStringLiteral("DB1"), QStringLiteral("imgFormats")).toByteArray(), file.readAll());

        const QString pdf = m_out.filePath(QStringLiteral("designed.pdf"));
        rec.dialogs->addFile(pdf);
        // The next preview of DB1 for the same order prints the added memo, filled with that
        // order's customer.
        QVERIFY(m_services.openLink(QStringLiteral("app://FastReport?FReceiptType=DB&FTBMain=SO_Order&KeyField=vOrderNo&ID=SO-0002")));
        if (!QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QVERIFY(pdfText(pdf).contains(QStringLiteral("设计后：上海启航信息技术有限公司")));
    }

    // The shipped empty form is put in place when missing and never over the client's own.
    void blankForm()
    {
        // A fresh client folder has no ZHIni subfolder, so load cannot find Blank.fr3 there.
        QTemporaryDir client;
        PrintFormJob job(*m_conn);
        job.ReceiptType = QStringLiteral("NEWTYPE");
        // For a type with no stored row, checkTemplate sets TemplateMissing, and load then needs
        // the blank form from the client folder.
        job.checkTemplate();
        QVERIFY(job.TemplateMissing);
        try {
            job.load(client.path());
            QFAIL("a missing Blank.fr3 must end the request");
        } catch (const ReportError &e) {
            QVERIFY2(e.message().startsWith(QStringLiteral("找不到空白打印模板")), qPrintable(e.message()));
        }
        // installBlank writes the shipped empty form, which reads back equal to
        // PrintForm::blank().
        QVERIFY(PrintFormJob::installBlank(client.path()));
        const QString blank = QDir(client.path()).filePath(QStringLiteral("ZHIni/Blank.fr3"));
        printform::PrintForm form;
        QVERIFY(printform::readPrintFormFile(blank, form, nullptr));
        QCOMPARE(form, printform::PrintForm::blank());

        // Replaces the blank file with the client's own version, with its page renamed OwnPage.
        // The second installBlank still returns true but leaves the file as it is, and load builds
        // from it.
        QFile own(blank);
        QVERIFY(own.open(QIODevice::WriteOnly | QIODevice::Truncate));
        own.write(printform::writePrintForm(printform::PrintForm::blank()).replace("Page1", "OwnPage"));
        own.close();
        QVERIFY(PrintFormJob::installBlank(client.path()));
        QVERIFY(printform::readPrintFormFile(blank, form, nullptr));
        QCOMPARE(form.pages.first().name, QStringLiteral("OwnPage"));
        QCOMPARE(job.load(client.path()).pages.first().name, QStringLiteral("OwnPage"));
    }
};

QTEST_MAIN(TestPrintFastReport)
#include "tst_print_fastreport.moc"
