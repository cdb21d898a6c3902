// Word documents made by link in-process, as the host drives the Print module: templates stored in
// sys_ExcelReports on a real SQLite file, the record from a statement or a handed-over dataset,
// pictures attached to a flow editor's record fetched by the Document module from a real FTP
// server, and the filled files read back.
#include "../../office/tests/docxreadback.h"

#include "ftptestserver.h"
#include "reportfixture.h"
#include "signedinsession.h"
#include "sqlitedb.h"

#include "basalt/connection.h"
#include "basalt/dataset.h"
#include "basalt/dialogs.h"
#include "basalt/forms/weditorflowfm.h"
#include "basalt/global.h"
#include "basalt/readonlystatement.h"
#include "basalt/schema.h"
#include "basalt/services.h"
#include "basalt/shell.h"
#include "tavro/document/documentclient.h"
#include "tavro/document/documentschema.h"
#include "tavro/frame/gbk.h"
#include "tavro/frame/moduleexports.h"
#include "tavro/office/libreoffice.h"
#include "tavro/office/wordwriter.h"
#include "tavro/report/printschema.h"
#include "tavro/report/xlreportclient.h"

#include <QDir>
#include <QImage>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

using namespace tavro;
using office::test::partText;

namespace {

// Builds one paragraph with a single run and pastes the text in unescaped. Callers therefore write
// markers as &lt;#name&gt;, which the readback sees as <#name>. xml:space="preserve" keeps a lone
// blank or edge blanks in the run.
std::string para(const char *utf8Text)
{
    return "<w:p><w:r><w:t xml:space=\"preserve\">" + std::string(utf8Text) + "</w:t></w:r></w:p>";
}

// Gives an empty array when the file cannot be opened, so a missing file shows up as a failed
// comparison rather than an error.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Parent folders are created first; it succeeds only when every byte was written.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

} // namespace

// One fixture serves every slot: a SQLite file, a client folder, an FTP root, a scratch folder, an
// FTP server serving that root, and the services the Print and Document modules are registered
// with. The recorders are replaced before each slot, so dialog and shell lines describe only the
// current run.
class TestWordReport : public QObject {
    Q_OBJECT

    test::SqliteDb m_db;
    // Client root handed to the session; localFolder() beneath it is where the tests expect
    // downloaded templates, fetched attachments and filled documents.
    QTemporaryDir m_client;
    // Served by m_server; addAttachment writes each attachment here as "<iNo>_<fileName>".
    QTemporaryDir m_ftpRoot;
    QTemporaryDir m_work;
    net::test::FtpTestServer m_server;
    std::unique_ptr<SqlConnection> m_conn;
    std::unique_ptr<test::SignedInSession> m_session;
    HostServices m_services;
    // Replaced by init(); slots that make a second run call init() themselves so the second run's
    // lines stand alone.
    std::unique_ptr<test::Recorders> m_rec;

    QString localFolder() const { return m_client.filePath(QStringLiteral("Local")); }

    // Writes the parts through the real writer and returns the file's bytes, or an empty array if
    // writing fails. The static counter gives t1.docx, t2.docx and so on, so no call overwrites
    // another. The second member becomes the header, as the word/header1.xml checks show.
    QByteArray docx(const office::WordDocumentParts &parts)
    {
        static int n = 0;
        const QString file = m_work.filePath(QStringLiteral("t%1.docx").arg(++n));
        QString error;
        return office::writeWordDocument(file, parts, &error) ? readFile(file) : QByteArray();
    }

    // Deleting by name first keeps at most one row per name, so data rows and repeated runs
    // replace a template instead of adding rows. The name carries the number: FReceiptType=客户单
    // with the default number reads "客户单1".
    void storeTemplate(const QString &name, const QByteArray &bytes)
    {
        m_conn->ExecSQL(QStringLiteral("delete from sys_ExcelReports where vReportName = :n"), {{QStringLiteral("n"), name}});
        m_conn->InsertWithNewKey(QStringLiteral("sys_ExcelReports"), QStringLiteral("iNo"),
                                 {{QStringLiteral("vReportType"), QStringLiteral("单据")},
                                  {QStringLiteral("vReportName"), name},
                                  {QStringLiteral("imgFormats"), bytes}});
    }

    // The documents handed to the desktop by the last run.
    QStringList opened() const
    {
        // Every shell line is taken to start with "open: "; the prefix's length is cut off
        // whatever the line says.
        QStringList files;
        for (const QString &line : m_rec->shell->lines())
            files << line.mid(QStringLiteral("open: ").size());
        return files;
    }

    office::test::Parts result() const
    {
        // Reads the package only when exactly one document was opened; otherwise it returns empty
        // parts, so bodyText() yields an empty string.
        return opened().size() == 1 ? office::test::readZip(opened().front()) : office::test::Parts{};
    }

    QString bodyText() const
    {
        const office::test::Parts parts = result();
        // Every paragraph in the text ends with '|'. The five paragraphs of 客户单1 read
        // "客户：张三|金额：1234.5|日期：2025-03-08|备注：第一行\n第二行| |"; the last " |" is the picture marker left
        // as a blank.
        return parts.count("word/document.xml") ? partText(parts.at("word/document.xml")).text : QString();
    }

    qint64 addAttachment(qint64 customer, const QString &kind, const QString &fileName, const QByteArray &content)
    {
        // The row ties the file to one customer through vTableName, vKeyField and iCustomerNo.
        // vKind is the kind a <#Pic=kind> marker asks for.
        const qint64 no = m_conn
                              ->InsertWithNewKey(QStringLiteral("Doc_FTP"), QStringLiteral("iNo"),
                                                 {{QStringLiteral("vMainkind"), QStringLiteral("客户")},
                                                  {QStringLiteral("vTableName"), QStringLiteral("Cust_Customer")},
                                                  {QStringLiteral("vKeyField"), QStringLiteral("iCustomerNo")},
                                                  {QStringLiteral("iCustomerNo"), customer},
                                                  {QStringLiteral("vKind"), kind},
                                                  {QStringLiteral("vTopic"), fileName},
                                                  {QStringLiteral("vFileName"), fileName}})
                              .toLongLong();
        // Row 7 holding 签名.JPG is stored as "7_签名.JPG"; the same name is expected in localFolder()
        // once fetched. The write result is not checked.
        writeFile(m_ftpRoot.filePath(QStringLiteral("%1_%2").arg(no).arg(fileName)), content);
        return no;
    }

    // Document kind 客户卡 makes the editor's command look for the template "客户卡1".
    static void customerEditor(TWEditorFlowFm &editor)
    {
        editor.DocKind = QStringLiteral("客户卡");
        editor.MasterTable = QStringLiteral("Cust_Customer");
        editor.MasterKey = QStringLiteral("iCustomerNo");
    }

    // A solid image encoded in the given format. Its bytes are later compared with the document's
    // media, so the tests expect the picture to be embedded byte for byte.
    QByteArray picture(int width, int height, const char *format)
    {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(Qt::blue);
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, format);
        return buffer.data();
    }

private slots:
    void initTestCase()
    {
        // The same user name and password go into Sys_Options below, so the Document module
        // reaches this server.
        QVERIFY(m_server.start(m_ftpRoot.path(), QStringLiteral("docs"), QStringLiteral("s3cret")));
        m_conn = SqlConnection::open(m_db.url());
        // Both schemas are registered before install, so sys_ExcelReports, Doc_FTP and
        // Cust_Customer exist.
        registerPrintSchema();
        registerDocumentSchema();
        Schema::install(*m_conn, true);
        // An update, not an insert: the option rows must already exist after install. Names and
        // values go in as parameters.
        for (const auto &[name, value] : std::initializer_list<std::pair<const char *, QString>>{
                 {"FTPHost", QStringLiteral("127.0.0.1")},
                 {"FTPPost", QString::number(m_server.port())},
                 {"FTPUserName", QStringLiteral("docs")},
                 {"FTPPassword", QStringLiteral("s3cret")}})
            m_conn->ExecSQL(QStringLiteral("update Sys_Options set vValue = :v where vName = :n"),
                            {{QStringLiteral("v"), value}, {QStringLiteral("n"), QString::fromLatin1(name)}});
        // Row 1 has a CJK name, a fractional amount and a note with a line feed. Row 2 has a
        // quote, an ampersand, angle brackets and an empty note, so escaping and empty values are
        // both checked.
        m_conn->ExecSQL(QStringLiteral("create table Q (iNo integer, vName varchar(20), fAmount real, dDate date, vNote varchar(200))"));
        m_conn->ExecSQL(QStringLiteral("insert into Q values (1, '张三', 1234.5, '2025-03-08', '第一行' || char(10) || '第二行'), "
                                       "(2, 'O''Neil & <Co>', 7, '2025-12-31', '')"));

        m_session = std::make_unique<test::SignedInSession>(m_conn.get(), m_client.path() + QLatin1Char('/'));
        m_services.registerConnection(QStringLiteral("main"), m_conn.get());
        m_services.setRights({});
        // Forms built later without their own services, such as the flow editors, use m_services.
        TWBaseFm::SetDefaultService(&m_services);
        for (IModuleClient *client : {static_cast<IModuleClient *>(moduleClient<TXLReportClient>()),
                                      static_cast<IModuleClient *>(moduleClient<TDocumentClient>())}) {
            client->AddRef();
            client->SetLoginContext("main", "tester", "tester", "", "");
            client->Register(&m_services, nullptr);
        }
        // FAMOUNT against the column fAmount checks that markers match fields whatever their case.
        // The header carries vName as well.
        storeTemplate(QStringLiteral("客户单1"),
                      docx({para("客户：&lt;#vName&gt;") + para("金额：&lt;#FAMOUNT&gt;") + para("日期：&lt;#dDate&gt;") +
                                para("备注：&lt;#vNote&gt;") + para("&lt;#Pic=签名&gt;"),
                            para("页眉&lt;#vName&gt;"), {}, {}}));
    }

    void init() { m_rec = std::make_unique<test::Recorders>(); }

    // Without a document type nothing is done; without data only the template is fetched.
    void nothingWithoutTypeOrData_data()
    {
        QTest::addColumn<QString>("params");
        QTest::addColumn<bool>("fetched");
        // Without FReceiptType nothing is fetched and localFolder() stays empty. The two other
        // rows download the template but open nothing.
        QTest::newRow("no type") << QStringLiteral("WordNo=1&SQL=select * from Q") << false;
        QTest::newRow("no ID or SQL") << QStringLiteral("FReceiptType=客户单") << true;
        QTest::newRow("no record") << QStringLiteral("FReceiptType=客户单&SQL=select * from Q where iNo = 0") << true;
    }

    void nothingWithoutTypeOrData()
    {
        QFETCH(QString, params);
        QFETCH(bool, fetched);
        // Cleared so the listing shows only this run's download, saved as "客户单1.doc".
        QDir(localFolder()).removeRecursively();
        QVERIFY(m_services.openLink(QStringLiteral("app://WordReport?") + params));
        QCOMPARE(m_rec->dialogs->lines(), QStringList());
        QCOMPARE(m_rec->shell->lines(), QStringList());
        QCOMPARE(QDir(localFolder()).entryList(QDir::Files), fetched ? QStringList{QStringLiteral("客户单1.doc")} : QStringList());
    }

    void missingTemplate_data()
    {
        QTest::addColumn<QString>("params");
        QTest::addColumn<QString>("name");
        // The name looked up is type plus number. WordNo=2 asks for 客户单2. An empty WordNo falls
        // back to 1, so 空模板 reads 空模板1. The quoted type is taken as literal text, so the message
        // names "客户单1' or ''='1".
        QTest::newRow("no row") << QStringLiteral("FReceiptType=无此单&SQL=select * from Q") << QStringLiteral("无此单1");
        QTest::newRow("other number") << QStringLiteral("FReceiptType=客户单&WordNo=2&ID=1") << QStringLiteral("客户单2");
        QTest::newRow("empty file") << QStringLiteral("FReceiptType=空模板&WordNo=&SQL=select * from Q") << QStringLiteral("空模板1");
        QTest::newRow("quote in the type") << QStringLiteral("FReceiptType=客户单1' or ''='&SQL=select * from Q")
                                           << QStringLiteral("客户单1' or ''='1");
    }

    void missingTemplate()
    {
        QFETCH(QString, params);
        QFETCH(QString, name);
        // Stored before every row, so "empty file" finds a row whose bytes are empty and still
        // gets the not-set message.
        storeTemplate(QStringLiteral("空模板1"), QByteArray());
        QVERIFY(m_services.openLink(QStringLiteral("app://WordReport?") + params));
        QCOMPARE(m_rec->dialogs->lines(), QStringList{QStringLiteral("info: 未设置《%1》模板！").arg(name)});
        QCOMPARE(m_rec->shell->lines(), QStringList());
    }

    // The first record of the statement fills every marker, as the framework shows the values.
    void fillsFromStatement()
    {
        QVERIFY(m_services.openLink(QStringLiteral("app://WordReport?FReceiptType=客户单&SQL=select * from Q order by iNo")));
        QCOMPARE(m_rec->dialogs->lines(), QStringList());
        QCOMPARE(opened().size(), 1);
        const QString file = opened().front();
        // The result lands in localFolder(), named after the template plus an underscore.
        QCOMPARE(QFileInfo(file).absolutePath(), QFileInfo(localFolder()).absoluteFilePath());
        QVERIFY(QFileInfo(file).fileName().startsWith(QStringLiteral("客户单1_")));
        // Row 1 only: 1234.5 keeps its fraction, the date reads 2025-03-08, and the note's line
        // feed survives. With no flow editor the picture marker becomes a blank.
        QCOMPARE(bodyText(), QStringLiteral("客户：张三|金额：1234.5|日期：2025-03-08|备注：第一行\n第二行| |"));
        QCOMPARE(partText(result().at("word/header1.xml")).text, QStringLiteral("页眉张三|"));

        // A second run never writes over the first document (the user may have it open).
        init();
        // Same link again with fresh recorders.
        QVERIFY(m_services.openLink(QStringLiteral("app://WordReport?FReceiptType=客户单&SQL=select * from Q order by iNo")));
        QCOMPARE(opened().size(), 1);
        QVERIFY(opened().front() != file);
        // The first document must still exist beside the second.
        QVERIFY(QFile::exists(file));
    }

    // Only a statement that reads runs; the message says why and the data stays as it was.
    void statementsThatChangeData_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::newRow("delete") << QStringLiteral("delete from Q");
        // A statement that starts as a select but carries a second statement is refused too.
        QTest::newRow("select then delete") << QStringLiteral("select * from Q; delete from Q");
        QTest::newRow("update") << QStringLiteral("update Q set vName = 'x'");
    }

    void statementsThatChangeData()
    {
        QFETCH(QString, sql);
        QVERIFY(m_services.openLink(QStringLiteral("app://WordReport?FReceiptType=客户单&SQL=") + sql));
        // One error dialog carrying the refusal text from readonlystatement.h, and no document
        // opened.
        QCOMPARE(m_rec->dialogs->lines(), QStringList{QStringLiteral("error: ") + readOnlyRefusal()});
        QCOMPARE(m_rec->shell->lines(), QStringList());
        // The 张三 row is still there, so neither the delete nor the update ran.
        QCOMPARE(m_conn->OpenQuery(QStringLiteral("select count(*) from Q where vName = '张三'"))->FieldAt(0).AsInteger(), 1);
    }

    // A handed-over dataset fills from its current record only.
    void fillsFromRegisteredDataset()
    {
        std::unique_ptr<DataSet> rows = m_conn->OpenQuery(QStringLiteral("select * from Q order by iNo"));
        // Moves to row 2, so a fill from the current record differs from the statement case.
        rows->Last();
        // The returned number is what the link passes as ID.
        const int id = TGlobal::GetInstance().RegisterDataset(rows.get());
        QVERIFY(m_services.openLink(QStringLiteral("app://WordReport?FReceiptType=客户单&ID=%1").arg(id)));
        // Unregistered right after the run, so the second link below finds no dataset and warns
        // instead.
        TGlobal::GetInstance().UnRegisterDataset(id);
        QCOMPARE(m_rec->dialogs->lines(), QStringList());
        // The quote, ampersand and angle brackets come back as literal text. 7 shows with no
        // fraction, and the empty note leaves "备注：".
        QCOMPARE(bodyText(), QStringLiteral("客户：O'Neil & <Co>|金额：7|日期：2025-12-31|备注：| |"));
        // Filling does not move the dataset off its current record.
        QCOMPARE(rows->RecNo(), 2);

        QVERIFY(m_services.openLink(QStringLiteral("app://WordReport?FReceiptType=客户单&ID=%1").arg(id)));
        QCOMPARE(m_rec->dialogs->lines(), QStringList{QStringLiteral("warning: 未找到编号为%1的数据集！").arg(id)});
    }

    void damagedTemplate_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // Three unreadable templates: plain text, a package cut to its first 200 bytes, and a
        // binary header followed by 1024 filler bytes. Each gives the same warning and no
        // document.
        QTest::newRow("text") << QByteArray("<#vName>");
        QTest::newRow("cut package") << docx({para("x"), {}, {}, {}}).left(200);
        QTest::newRow("damaged binary") << QByteArray::fromHex("D0CF11E0A1B11AE1") + QByteArray(1024, '\x07');
    }

    void damagedTemplate()
    {
        QFETCH(QByteArray, bytes);
        // Each row replaces 坏模板1 before the link asks for 坏模板.
        storeTemplate(QStringLiteral("坏模板1"), bytes);
        QVERIFY(m_services.openLink(QStringLiteral("app://WordReport?FReceiptType=坏模板&SQL=select * from Q")));
        QCOMPARE(m_rec->dialogs->lines(), QStringList{QStringLiteral("warning: 创建word对象失败，请检查您安装的Office版本！")});
        QCOMPARE(m_rec->shell->lines(), QStringList());
    }

    // A template kept in the binary format is converted once; the copy beside the download serves
    // the next runs.
    void legacyTemplate()
    {
        // The conversion needs the office program, so the slot is skipped without it.
        if (office::libreOfficeProgram().isEmpty())
            QSKIP("the office suite is not installed");
        const QString source = m_work.filePath(QStringLiteral("legacy.docx"));
        QString error;
        QVERIFY(office::writeWordDocument(source, {para("旧版：&lt;#vName&gt;，&lt;#fAmount&gt;"), {}, {}, {}}, &error));
        const office::ConversionResult doc = office::convertWithLibreOffice(source, QStringLiteral("doc"), m_work.filePath(QStringLiteral("doc")));
        QVERIFY2(doc.ok, qPrintable(doc.error));
        // The stored template must be in the binary format, with the same four leading bytes the
        // damaged case starts with.
        QCOMPARE(readFile(doc.outputPath).left(4), QByteArray::fromHex("D0CF11E0"));
        storeTemplate(QStringLiteral("旧单1"), readFile(doc.outputPath));

        const QString link = QStringLiteral("app://WordReport?FReceiptType=旧单&SQL=select * from Q order by iNo");
        QVERIFY(m_services.openLink(link));
        QCOMPARE(m_rec->dialogs->lines(), QStringList());
        QVERIFY2(bodyText().contains(QStringLiteral("旧版：张三，1234.5")), qPrintable(bodyText()));
        // The converted copy sits beside the download as "旧单1.<something>.docx"; exactly one must
        // exist.
        const QStringList cached = QDir(localFolder()).entryList({QStringLiteral("旧单1.*.docx")});
        QCOMPARE(cached.size(), 1);
        // Its time is kept; an unchanged time after the second run shows the copy was reused, not
        // converted again.
        const QDateTime converted = QFileInfo(QDir(localFolder()).filePath(cached.front())).lastModified();

        init();
        QVERIFY(m_services.openLink(link));
        QVERIFY(bodyText().contains(QStringLiteral("旧版：张三")));
        QCOMPARE(QDir(localFolder()).entryList({QStringLiteral("旧单1.*.docx")}), cached);
        QCOMPARE(QFileInfo(QDir(localFolder()).filePath(cached.front())).lastModified(), converted);
    }

    // A flow editor lends its attachments: the first picture of each kind is fetched from the FTP
    // server (no question asked) and placed; other files and kinds without a picture are not.
    void picturesFromFlowEditor()
    {
        // Relies on install leaving at least one customer, which the next line checks.
        const qint64 customer = m_conn->OpenQuery(QStringLiteral("select min(iCustomerNo) from Cust_Customer"))->FieldAt(0).AsInteger();
        QVERIFY(customer > 0);
        const QByteArray sign = picture(200, 100, "JPEG");
        const QByteArray photo = picture(3000, 1500, "PNG");
        // Kind 签名 gets a PDF, then the JPEG, then a PNG. Only the JPEG may be placed: the PDF is
        // no picture, and 签名2.png comes after the first picture.
        const qint64 pdf = addAttachment(customer, QStringLiteral("签名"), QStringLiteral("签名.pdf"), "%PDF-1.4");
        const qint64 jpg = addAttachment(customer, QStringLiteral("签名"), QStringLiteral("签名.JPG"), sign);
        addAttachment(customer, QStringLiteral("签名"), QStringLiteral("签名2.png"), photo);
        addAttachment(customer, QStringLiteral("照片"), QStringLiteral("照片.png"), photo);
        addAttachment(customer, QStringLiteral("印章"), QStringLiteral("印章.txt"), "seal");
        // Five paragraphs: three picture markers, a field, and a closing <#PicEnd>. 印章 has only a
        // text file.
        storeTemplate(QStringLiteral("图片单1"),
                      docx({para("&lt;#Pic=签名&gt;") + para("&lt;#vName&gt;") + para("&lt;#Pic=照片&gt;") +
                                para("&lt;#Pic=印章&gt;") + para("&lt;#PicEnd&gt;"),
                            {}, {}, {}}));

        // The document is not loaded; DocNo and DocExists are set by hand so RefreshFTPData can
        // list this customer's attachments.
        TWEditorFlowFm editor;
        editor.MasterTable = QStringLiteral("Cust_Customer");
        editor.MasterKey = QStringLiteral("iCustomerNo");
        editor.DocNo = customer;
        editor.DocExists = true;
        editor.RefreshFTPData();
        QCOMPARE(editor.DataSetFTP->RecordCount(),
                 int(m_conn->OpenQuery(QStringLiteral("select count(*) from Doc_FTP where iCustomerNo = :c"),
                                       {{QStringLiteral("c"), customer}})->FieldAt(0).AsInteger()));
        // Passing the editor as the calling form is how its attachments reach the Print module.
        QVERIFY(m_services.openLink(QStringLiteral("app://WordReport?FReceiptType=图片单&SQL=select * from Q order by iNo"),
                                    static_cast<IModuleForm *>(&editor)));
        QCOMPARE(m_rec->dialogs->lines(), QStringList());
        const office::test::Parts parts = result();
        const office::test::PartText body = partText(parts.at("word/document.xml"));
        // "|张三|| | |" splits into signature picture "", name, photo picture "", seal blank " ",
        // and PicEnd "".
        QCOMPARE(body.text, QStringLiteral("|张三|| | |")); // the seal has no picture: a blank
        QCOMPARE(body.drawings, 2);
        // The PDF is never fetched, while the JPEG lands locally under its FTP name with unchanged
        // bytes.
        QVERIFY(!QFile::exists(QDir(localFolder()).filePath(QStringLiteral("%1_签名.pdf").arg(pdf))));
        QCOMPARE(readFile(QDir(localFolder()).filePath(QStringLiteral("%1_签名.JPG").arg(jpg))), sign);
        QByteArrayList media = office::test::media(parts);
        QByteArrayList expected{sign, photo};
        const auto bySize = [](const QByteArray &x, const QByteArray &y) { return x.size() < y.size(); };
        // Media order is not fixed, so both lists are sorted by size; this relies on the two
        // pictures having different sizes.
        std::sort(media.begin(), media.end(), bySize);
        std::sort(expected.begin(), expected.end(), bySize);
        QCOMPARE(media, expected);

        // A picture that is no picture ends the request with a message naming it; no document.
        const qint64 bad = addAttachment(customer, QStringLiteral("照片"), QStringLiteral("坏照片.jpg"), "not a picture");
        // Removing the good photo leaves the bad file as the first of kind 照片. The refresh makes
        // the editor see the change.
        m_conn->ExecSQL(QStringLiteral("delete from Doc_FTP where vFileName = '照片.png'"));
        editor.RefreshFTPData();
        init();
        QVERIFY(m_services.openLink(QStringLiteral("app://WordReport?FReceiptType=图片单&SQL=select * from Q"),
                                    static_cast<IModuleForm *>(&editor)));
        // The message names the local copy, so the bad file was downloaded before reading it
        // failed.
        QCOMPARE(m_rec->dialogs->lines(), QStringList{QStringLiteral("error: 无法读取图片文件：%1")
                                                     .arg(QDir(localFolder()).filePath(QStringLiteral("%1_坏照片.jpg").arg(bad)))});
        QCOMPARE(m_rec->shell->lines(), QStringList());
    }

    // The flow editor's own command lends its stored record and its attachments: the template of its
    // document kind gets the record's values, the picture of the kind asked for, and a blank where the
    // record has no picture of a kind.
    void flowEditorExportsItsRecord()
    {
        // The last customer, so its record differs from the one the other slots use when there are
        // several.
        const qint64 customer = m_conn->OpenQuery(QStringLiteral("select max(iCustomerNo) from Cust_Customer"))->FieldAt(0).AsInteger();
        const auto record = m_conn->OpenQuery(QStringLiteral("select vCode, vCustomerName from Cust_Customer where iCustomerNo = :c"),
                                              {{QStringLiteral("c"), customer}});
        QVERIFY(!record->IsEmpty());
        const QString code = record->FieldAt(0).AsString();
        const QString name = record->FieldAt(1).AsString();
        const QByteArray stamp = picture(120, 240, "JPEG");
        // A blank before the name stays in the cached copy's name, as the document module writes it.
        const qint64 jpg = addAttachment(customer, QStringLiteral("盖章"), QStringLiteral(" 公章.JPG"), stamp);
        // The 签字 kind has only a PDF, so its marker becomes a blank.
        addAttachment(customer, QStringLiteral("签字"), QStringLiteral("签字.pdf"), "%PDF-1.4");
        storeTemplate(QStringLiteral("客户卡1"),
                      docx({para("&lt;#vCustomerName&gt;（&lt;#VCODE&gt;）") + para("&lt;#Pic=盖章&gt;") +
                                para("&lt;#Pic=签字&gt;") + para("&lt;#PicEnd&gt;"),
                            para("&lt;#vCode&gt;"), {}, {}}));

        TWEditorFlowFm editor;
        customerEditor(editor);
        // Loading the stored record is what shows and enables the Word command checked next.
        QVERIFY(editor.LoadDocument(customer));
        QVERIFY(editor.BtnWord->isVisible() && editor.BtnWord->isEnabled());
        DataSet probe;
        // Registering and dropping a probe reveals the last number handed out. The editor's lend
        // is then expected to take the next one.
        const int lastId = TGlobal::GetInstance().RegisterDataset(&probe);
        TGlobal::GetInstance().UnRegisterDataset(lastId);
        // Runs the command through its action, as a user click would.
        editor.BtnWord->trigger();

        QCOMPARE(m_rec->dialogs->lines(), QStringList());
        QVERIFY2(QFileInfo(opened().value(0)).fileName().startsWith(QStringLiteral("客户卡1_")), qPrintable(opened().join('|')));
        const office::test::Parts parts = result();
        const office::test::PartText body = partText(parts.at("word/document.xml"));
        // Paragraphs: name（code), stamp picture "", 签字 blank " ", PicEnd "". VCODE matches vCode
        // despite its case.
        QCOMPARE(body.text, QStringLiteral("%1（%2）|| | |").arg(name, code));
        QCOMPARE(body.drawings, 1);
        // The header gets vCode from the same record.
        QCOMPARE(partText(parts.at("word/header1.xml")).text, code + QLatin1Char('|'));
        QCOMPARE(office::test::media(parts), QByteArrayList{stamp});
        // The cached name keeps the leading blank: "<iNo>_ 公章.JPG".
        QCOMPARE(readFile(QDir(localFolder()).filePath(QStringLiteral("%1_ 公章.JPG").arg(jpg))), stamp);
        // Lent for the call only: the number it had leads nowhere once the editor may be gone.
        QCOMPARE(TGlobal::GetInstance().GetDataset(lastId + 1), nullptr);
    }

    // The command is there only where the Print module answers the link, and works only on a stored
    // record that is not being edited.
    void wordCommandState_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<bool>("linked");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QStringList>("messages");
        // The message a disabled command gives when it is clicked anyway.
        const QStringList saveFirst{QStringLiteral("info: 请先保存单据！")};
        QTest::newRow("stored") << QStringLiteral("stored") << true << true << QStringList();
        QTest::newRow("being edited") << QStringLiteral("edit") << true << false << saveFirst;
        QTest::newRow("new record") << QStringLiteral("new") << true << false << saveFirst;
        // A hidden command cannot be triggered either.
        QTest::newRow("no Word link") << QStringLiteral("stored") << false << false << QStringList();
    }

    void wordCommandState()
    {
        QFETCH(QString, state);
        QFETCH(bool, linked);
        QFETCH(bool, enabled);
        QFETCH(QStringList, messages);
        // Services with nothing registered; forms built while it is the default see no module
        // answering the Word link.
        HostServices bare;
        TWBaseFm::SetDefaultService(linked ? &m_services : &bare);
        // Restores m_services even when a failed check returns early, so later slots still reach
        // the modules.
        const auto restore = qScopeGuard([this] { TWBaseFm::SetDefaultService(&m_services); });
        // Stored so the "stored" row has a template to fill and opens one document.
        storeTemplate(QStringLiteral("客户卡1"), docx({para("&lt;#vCode&gt;"), {}, {}, {}}));
        TWEditorFlowFm editor;
        customerEditor(editor);
        QVERIFY(editor.LoadDocument(m_conn->OpenQuery(QStringLiteral("select min(iCustomerNo) from Cust_Customer"))->FieldAt(0).AsInteger()));
        // Editing the loaded record or starting a new one is what disables the command.
        if (state == QLatin1String("edit"))
            editor.BtnEditClick();
        else if (state == QLatin1String("new"))
            editor.BtnNewClick();
        QCOMPARE(editor.BtnWord->isVisible(), linked);
        QCOMPARE(editor.BtnWord->isEnabled(), enabled);
        // A hidden command is not clicked at all.
        if (!linked)
            return;
        // The handler is called directly, bypassing the disabled state, to show that it checks the
        // state itself and asks for a save.
        editor.BtnWordClick();
        QCOMPARE(m_rec->dialogs->lines(), messages);
        // Exactly one document when no message was shown, none otherwise.
        QCOMPARE(opened().size(), messages.isEmpty() ? 1 : 0);
    }

    void cleanupTestCase()
    {
        // Releases the reference each module client got in initTestCase.
        for (IModuleClient *client : {static_cast<IModuleClient *>(TXLReportClient::instance()),
                                      static_cast<IModuleClient *>(TDocumentClient::instance())})
            client->Release();
    }
};

// Runs every private slot in declaration order, each data-driven slot once per row.
QTEST_MAIN(TestWordReport)
#include "tst_word_report.moc"
