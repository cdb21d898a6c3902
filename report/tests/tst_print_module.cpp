// The report module in-process on a real SQLite database: its registration, running stored
// reports by link, and the template list and editor.

#include "mariadbserver.h"
#include "signedinsession.h"
#include "reportfixture.h"
#include "sqlitedb.h"

#include "basalt/connection.h"
#include "basalt/dataset.h"
#include "basalt/dialogs.h"
#include "basalt/global.h"
#include "basalt/schema.h"
#include "tavro/hr/staffioschema.h"
#include "tavro/report/printschema.h"
#include "basalt/services.h"
#include "basalt/shell.h"
#include "basalt/style.h"
#include "basalt/widgets/buttonedit.h"
#include "tavro/frame/gbk.h"
#include "tavro/office/workbook.h"
#include "tavro/report/reporteditform.h"
#include "tavro/report/xlreportclient.h"
#include "tavro/report/xlreportlistfm.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

using namespace tavro;

namespace {

// A definition in the module's section format. Parameter N has the default 3 and is bound into Q's
// statement, and the cell definition selects a constant. With Paras N=2, only ids 1 and 2 are
// read.
const QString kDefinition = QStringLiteral("[REPPROPERTY]\nWIDTH=2\nHEIGHT=2\n[REPPARA]\nN=行数 TEXT DEFAULT=3\n"
                                           "[RECORDSETIN]\nQ=select id, name from Q where id <= :N order by id\n"
                                           "[CELLDEFINE]\nselect '清单'\n");

// Calls one of the client's buffer-filling getters through a member pointer. The zeroed 256-byte
// buffer goes in with its capacity in length, length comes back holding the count written, and
// those bytes are decoded from GBK.
QString clientText(void (TXLReportClient::*get)(char *, int *))
{
    char buffer[256] = {};
    int length = sizeof buffer;
    (TXLReportClient::instance()->*get)(buffer, &length);
    return gbk::decode(QByteArray(buffer, length));
}

// Creates the missing parent folders first, and returns true only when every byte was written.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Returns an empty array when the file cannot be opened, so a comparison with expected contents
// then fails.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// As in the other fixture, the database and client folder persist across tests. Rows added earlier
// stay unless a test deletes them, as listRunsReportOnDoubleClick does before it counts.
class TestPrintModule : public QObject {
    Q_OBJECT

    test::SqliteDb m_db;
    QTemporaryDir m_client;
    std::unique_ptr<SqlConnection> m_conn;
    std::unique_ptr<test::SignedInSession> m_session;
    HostServices m_services;
    // The bytes of the workbook built once in initTestCase, stored as the format of every report
    // the tests add.
    QByteArray m_template;

    // The folder where executed reports leave their filled workbooks, named after the report, such
    // as Local/周报.xlsx.
    QString local(const QString &name) const { return m_client.filePath(QStringLiteral("Local/") + name); }

    // Inserts a report row under a new iNo and returns that key. The stored file names point into
    // a src folder that is never created here, while the blobs carry the actual contents.
    int addReport(const QString &group, const QString &name, const QByteArray &definition)
    {
        return m_conn
            ->InsertWithNewKey(QStringLiteral("sys_ExcelReports"), QStringLiteral("iNo"),
                               {{QStringLiteral("vReportType"), group},
                                {QStringLiteral("vReportName"), name},
                                {QStringLiteral("vDataFileName"), m_client.filePath(QStringLiteral("src/") + name + ".txt")},
                                {QStringLiteral("vFormatFileName"), m_client.filePath(QStringLiteral("src/") + name + ".xlsx")},
                                {QStringLiteral("imgDatas"), definition},
                                {QStringLiteral("imgFormats"), m_template}})
            .toInt();
    }

    // Sets the MG_DirectPrint option that execution consults. Execute resets it to 否 afterwards,
    // so later tests see the default.
    void setDirectPrintOption(const QString &value)
    {
        m_conn->ExecSQL(QStringLiteral("update Sys_Options set vValue = :v where vName = 'MG_DirectPrint'"),
                        {{QStringLiteral("v"), value}});
    }

    // Reads one column of the sys_ExcelReports row with this key, or returns an invalid QVariant
    // once the row is gone. deleteAsks relies on that invalid value.
    QVariant column(int key, const QString &name)
    {
        const auto row = m_conn->OpenQuery(QStringLiteral("select * from sys_ExcelReports where iNo = :k"),
                                           {{QStringLiteral("k"), key}});
        return row->IsEmpty() ? QVariant() : row->FieldByName(name).Value();
    }

    // An editor opened by link as the host would: ApplinkInit with the show flag.
    std::unique_ptr<TReportEditForm> editor(const QString &params, bool *shown = nullptr)
    {
        // Delete-on-close is turned off so the unique_ptr alone owns the form.
        auto form = std::make_unique<TReportEditForm>();
        form->setAttribute(Qt::WA_DeleteOnClose, false);
        bool show = true;
        // ApplinkInit may set show to false; the delete action does so once its question is
        // answered.
        form->ApplinkInit(params, show);
        if (shown)
            *shown = show;
        return form;
    }

private slots:
    void initTestCase()
    {
        m_conn = SqlConnection::open(m_db.url());
        registerPrintSchema();
        registerStaffioSchema(); // the staff reports read the employees
        Schema::install(*m_conn, false);
        // The sample tables give the Q statement in kDefinition rows to read.
        test::createSampleTables(*m_conn, 5);
        const QString templ = m_client.filePath(QStringLiteral("template.xlsx"));
        // A1 takes the constant cell, and row 2 takes Q's first and second columns for each
        // record. An empty string from buildTemplate means it succeeded.
        QCOMPARE(test::buildTemplate(templ, {"A1=@", "A2=#Q->1", "B2=#Q->2"}), QString());
        m_template = readFile(templ);

        // Only the module's own connection may serve it.
        m_session = std::make_unique<test::SignedInSession>(nullptr, m_client.path());
        m_services.registerConnection(QStringLiteral("报表库"), m_conn.get());
        // The connection key registered just above is the one the login context names as its first
        // text.
        TXLReportClient *client = moduleClient<TXLReportClient>();
        client->AddRef();
        client->SetLoginContext(gbk::encode(QStringLiteral("报表库")).constData(), "t2", "t3", "t4", "t5");
        client->Register(&m_services, nullptr);
    }

    // Checks the client's fixed texts and its login context. It then checks the five registered
    // entries in order (list, editor, execution, Word export and print form), each with its menu
    // path, link, class and kind, and each owned by this client.
    void clientAndRegistration()
    {
        TXLReportClient *client = TXLReportClient::instance();
        QCOMPARE(clientText(&TXLReportClient::GetDescription), QStringLiteral("打印模块[Tavro插件] "));
        QCOMPARE(clientText(&TXLReportClient::GetVersion), QStringLiteral("Ver 3.0 最后更新于2011-05-21"));
        QCOMPARE(clientText(&TXLReportClient::GetHomePage), QStringLiteral("app://FastReport"));
        // ConnectionKey is the first login text decoded from GBK.
        QCOMPARE(client->ConnectionKey, QStringLiteral("报表库"));
        QCOMPARE((QStringList{client->LoginText2, client->LoginText3, client->LoginText4, client->LoginText5}),
                 (QStringList{"t2", "t3", "t4", "t5"}));
        QCOMPARE(client->GetConnection(), m_conn.get());

        QStringList rows;
        for (const ServiceEntry &e : m_services.entries())
            rows << QStringLiteral("%1|%2|%3|%4").arg(e.menuPath, e.applink(), QString::fromUtf8(e.cls->className)).arg(e.kind);
        QCOMPARE(rows, (QStringList{
                           QStringLiteral("打印管理.Excel报表列表|EXReportList|TXLReportListfm|%1").arg(ClassDescriptor::ListForm),
                           QStringLiteral("打印管理.报表编辑|EXReportEdit|TReportEditForm|%1").arg(ClassDescriptor::Form),
                           QStringLiteral("打印管理.报表执行|ExecuteReport|TXLReportExecuteObject|%1").arg(ClassDescriptor::Object),
                           QStringLiteral("打印管理.导出Word|WordReport|TWordReport|%1").arg(ClassDescriptor::Object),
                           QStringLiteral("打印管理.单据打印|FastReport|TFastReport|%1").arg(ClassDescriptor::Object)}));
        for (const ServiceEntry &e : m_services.entries())
            QCOMPARE(e.module, static_cast<ModuleRef>(static_cast<IModuleClient *>(client)));
    }

    // Each row gives a link suffix, the option value and the expected hand-over to the shell.
    // DirectPrint=TRUE prints while yes opens even with the option set to 是, so a DirectPrint in
    // the link takes precedence over the option.
    void execute_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("handOver");
        QTest::newRow("shown by default") << QString() << QStringLiteral("否") << QStringLiteral("open");
        QTest::newRow("printed by the link") << QStringLiteral("&DirectPrint=TRUE") << QStringLiteral("否")
                                             << QStringLiteral("print");
        QTest::newRow("printed by the option") << QString() << QStringLiteral("是") << QStringLiteral("print");
        QTest::newRow("link overrides the option") << QStringLiteral("&DirectPrint=yes") << QStringLiteral("是")
                                                   << QStringLiteral("open");
    }

    // The row is found by group "." name, the parameters from the link reach the statement, and the
    // filled workbook lands in the local folder.
    void execute()
    {
        QFETCH(QString, link);
        QFETCH(QString, option);
        QFETCH(QString, handOver);
        test::Recorders rec;
        // The static counter gives each data row a fresh name (日报1, 日报2 and so on), because rows
        // persist between data rows. missingReport later relies on 日报1 existing under 销售.
        static int run = 0;
        const QString name = QStringLiteral("日报%1").arg(++run);
        addReport(QStringLiteral("销售"), name, gbk::encode(kDefinition));
        // The same name in another group must not be taken.
        addReport(QStringLiteral("财务"), name, QByteArrayLiteral("[REPPARA]\nBAD\n"));
        setDirectPrintOption(option);

        // ReportName is group, dot, name, and Paras=N=2 replaces the default 3 for N.
        QVERIFY(m_services.openLink(QStringLiteral("app://ExecuteReport?ReportName=销售.") + name
                                    + QStringLiteral("&Paras=N=2") + link));
        QCOMPARE(rec.dialogs->lines(), QStringList());
        const QString file = local(name + QStringLiteral(".xlsx"));
        // The shell records a single line, open or print, followed by the path of the workbook.
        QCOMPARE(rec.shell->lines(), QStringList{handOver + QStringLiteral(": ") + file});
        office::Workbook book;
        QVERIFY(book.open(file));
        const office::Sheet &sheet = book.sheet(0);
        // Row 1 holds the constant, rows 2 and 3 hold the names for ids 1 and 2, and row 4 stays
        // empty because N=2 stopped the statement there.
        QCOMPARE(sheet.cellText(1, 1), QStringLiteral("清单"));
        QCOMPARE(sheet.cellText(2, 2), QStringLiteral("名称1"));
        QCOMPARE(sheet.cellText(3, 2), QStringLiteral("名称2"));
        QCOMPARE(sheet.cellText(4, 2), QString());
        // Restores the default option for the tests that follow.
        setDirectPrintOption(QStringLiteral("否"));
    }

    // Each name must fail the lookup with the not-loaded notice and no hand-over. The cases are an
    // unknown group, a name without its group (日报1 exists only as 销售.日报1), a quote appended to an
    // existing name, and no name at all.
    void missingReport_data()
    {
        QTest::addColumn<QString>("reportName");
        QTest::newRow("unknown") << QStringLiteral("无.此报表");
        QTest::newRow("without group") << QStringLiteral("日报1");
        QTest::newRow("quote in the name") << QStringLiteral("销售.日报1' or '1'='1");
        QTest::newRow("absent") << QString();
    }

    void missingReport()
    {
        QFETCH(QString, reportName);
        test::Recorders rec;
        QVERIFY(m_services.openLink(QStringLiteral("app://ExecuteReport?ReportName=") + reportName));
        QCOMPARE(rec.dialogs->lines(), QStringList{QStringLiteral("info: 尚未加载模板！")});
        QCOMPARE(rec.shell->lines(), QStringList());
    }

    // A stored name is a file name in the local folder, never a way out of it.
    void reportNameStaysInLocalFolder()
    {
        test::Recorders rec;
        // The stored name carries a parent-folder part. In the link, the group ends at the first
        // dot, so 坏.../逃逸 finds group 坏 and name ../逃逸.
        addReport(QStringLiteral("坏"), QStringLiteral("../逃逸"), gbk::encode(kDefinition));
        QVERIFY(m_services.openLink(QStringLiteral("app://ExecuteReport?ReportName=坏.../逃逸&Paras=N=1")));
        // The row is found and the run ends with one error, not with the not-loaded notice, and
        // nothing is handed to the shell.
        QCOMPARE(rec.dialogs->errorCount(), 1);
        QCOMPARE(rec.shell->lines(), QStringList());
        // No workbook appears in the client folder above Local.
        QVERIFY(!QFile::exists(m_client.filePath(QStringLiteral("逃逸.xlsx"))));
    }

    // A definition that does not load ends the run with its message; nothing is handed over.
    void brokenDefinitionEndsRun()
    {
        test::Recorders rec;
        // A parameter line with no caption makes the definition fail to load.
        addReport(QStringLiteral("坏"), QStringLiteral("格式"), QByteArrayLiteral("[REPPARA]\nX=nocaption\n"));
        QVERIFY(m_services.openLink(QStringLiteral("app://ExecuteReport?ReportName=坏.格式")));
        QCOMPARE(rec.dialogs->lines(), QStringList{QStringLiteral("error: 文件格式错误！")});
        QCOMPARE(rec.shell->lines(), QStringList());
    }

    void listRunsReportOnDoubleClick()
    {
        test::Recorders rec;
        // Deletes every earlier row, so the list shows only the report added next.
        m_conn->ExecSQL(QStringLiteral("delete from sys_ExcelReports"));
        addReport(QStringLiteral("销售"), QStringLiteral("周报"), gbk::encode(kDefinition));
        TXLReportListfm list;
        list.InitForm();
        QCOMPARE(list.BtnEdit->text(), QStringLiteral("上传"));
        QCOMPARE(list.BtnDetail->text(), QStringLiteral("下载"));
        // Icons are compared by their rendered 24-pixel images, because QIcon has no equality.
        const auto looksLike = [](const QIcon &icon, const QString &name) {
            return !icon.isNull() && icon.pixmap(24).toImage() == Style::icon(name).pixmap(24).toImage();
        };
        QVERIFY(looksLike(list.BtnEdit->icon(), QStringLiteral("upload")));
        QVERIFY(looksLike(list.BtnDetail->icon(), QStringLiteral("download")));
        QCOMPARE(list.EditorApplink, QStringLiteral("EXReportEdit"));
        QCOMPARE(list.DataSetList->RecordCount(), 1);
        // Double-clicking runs the current row.
        list.KELDBGridListDblClick();
        // The link names no parameters, so the dialog asks them (the batch dialogs confirm it).
        QCOMPARE(rec.dialogs->lines(), QStringList{QStringLiteral("dialog: 请输入参数")});
        QCOMPARE(rec.shell->lines(), QStringList{QStringLiteral("open: ") + local(QStringLiteral("周报.xlsx"))});
    }

    // Without a key, or with Action=insert, the editor opens in insert mode with editable fields
    // and OK. A key alone, or a key with an empty Action, views the row with only download.
    // Action=edit edits with upload. %1 stands for the key of the row added by the test.
    void editorModes_data()
    {
        QTest::addColumn<QString>("params");
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("editsEnabled");
        QTest::addColumn<bool>("okShown");
        QTest::addColumn<bool>("downShown");
        QTest::addColumn<bool>("uploadShown");
        QTest::addColumn<QString>("name");
        QTest::newRow("no parameters") << QString() << int(TReportEditForm::Insert) << true << true << false << false
                                       << QString();
        QTest::newRow("insert") << QStringLiteral("&Action=insert") << int(TReportEditForm::Insert) << true << true
                                << false << false << QString();
        QTest::newRow("view") << QStringLiteral("KeyField=%1") << int(TReportEditForm::View) << false << false << true
                              << false << QStringLiteral("模式");
        QTest::newRow("empty action with a key") << QStringLiteral("KeyField=%1&Action=") << int(TReportEditForm::View)
                                                 << false << false << true << false << QStringLiteral("模式");
        QTest::newRow("edit") << QStringLiteral("KeyField=%1&Action=edit") << int(TReportEditForm::Edit) << true
                              << false << false << true << QStringLiteral("模式");
    }

    void editorModes()
    {
        QFETCH(QString, params);
        QFETCH(int, mode);
        QFETCH(bool, editsEnabled);
        QFETCH(bool, okShown);
        QFETCH(bool, downShown);
        QFETCH(bool, uploadShown);
        QFETCH(QString, name);
        test::Recorders rec;
        // Every data row adds its own 模式 row, and view and edit modes load that name from it.
        const int key = addReport(QStringLiteral("组"), QStringLiteral("模式"), gbk::encode(kDefinition));
        const auto form = editor(params.contains(QLatin1String("%1")) ? params.arg(key) : params);
        QCOMPARE(form->EditMode, mode);
        QCOMPARE(form->EditReportName->text(), name);
        QCOMPARE(form->EditReportName->isEnabled(), editsEnabled);
        QCOMPARE(form->EditButtonFormats->isEnabled(), editsEnabled);
        // isHidden is used rather than isVisible because the form is never shown.
        QCOMPARE(!form->BitBtnOK->isHidden(), okShown);
        QCOMPARE(!form->ButtonDown->isHidden(), downShown);
        QCOMPARE(!form->ButtonUpload->isHidden(), uploadShown);
        QCOMPARE(rec.dialogs->lines(), QStringList());
    }

    // The editor checks the name, the group, the format file and the data file, in that order.
    // Each row fails exactly one check, and the expected notice names that check.
    void editorValidation_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("group");
        QTest::addColumn<bool>("formatExists");
        QTest::addColumn<QString>("dataFile");
        QTest::addColumn<QString>("message");
        QTest::newRow("no name") << QString() << QStringLiteral("组") << true << QStringLiteral("d.txt")
                                 << QStringLiteral("报表名称不能为空！");
        QTest::newRow("no group") << QStringLiteral("名") << QString() << true << QStringLiteral("d.txt")
                                  << QStringLiteral("所属组不能为空！");
        QTest::newRow("no format file") << QStringLiteral("名") << QStringLiteral("组") << false
                                        << QStringLiteral("d.txt") << QStringLiteral("格式文件不存在！");
        QTest::newRow("no data file") << QStringLiteral("名") << QStringLiteral("组") << true
                                      << QStringLiteral("missing.txt") << QStringLiteral("数据文件不存在！");
    }

    // Every failing check refuses the add and stores nothing.
    void editorValidation()
    {
        QFETCH(QString, name);
        QFETCH(QString, group);
        QFETCH(bool, formatExists);
        QFETCH(QString, dataFile);
        QFETCH(QString, message);
        test::Recorders rec;
        QTemporaryDir dir;
        // d.txt always exists and missing.txt never does, so only the no-data-file row fails on
        // the data file.
        QVERIFY(writeFile(dir.filePath(QStringLiteral("d.txt")), "[REPPROPERTY]\n"));
        if (formatExists)
            QVERIFY(writeFile(dir.filePath(QStringLiteral("f.xlsx")), m_template));
        // The row count before the attempt, compared afterwards to show that nothing was stored.
        const int before = m_conn->OpenQuery(QStringLiteral("select * from sys_ExcelReports"))->RecordCount();

        const auto form = editor(QString());
        form->EditReportName->setText(name);
        form->EditReportGroup->setText(group);
        form->EditButtonFormats->setText(dir.filePath(QStringLiteral("f.xlsx")));
        form->EditButtonDatas->setText(dir.filePath(dataFile));
        form->BitBtnOK->click();
        QCOMPARE(rec.dialogs->lines(), QStringList{QStringLiteral("info: ") + message});
        QCOMPARE(m_conn->OpenQuery(QStringLiteral("select * from sys_ExcelReports"))->RecordCount(), before);
    }

    // Both files go into the row and come back byte for byte to the paths they came from, with
    // the missing folders made again.
    void addThenDownload()
    {
        test::Recorders rec;
        QTemporaryDir dir;
        const QString data = dir.filePath(QStringLiteral("src/周报.txt"));
        const QString format = dir.filePath(QStringLiteral("src/周报.xlsx"));
        const QByteArray definition = gbk::encode(kDefinition);
        QVERIFY(writeFile(data, definition));
        QVERIFY(writeFile(format, m_template));

        auto form = editor(QString());
        form->EditReportGroup->setText(QStringLiteral("往返"));
        form->EditReportName->setText(QStringLiteral("周报"));
        form->EditButtonFormats->setText(format);
        form->EditButtonDatas->setText(data);
        form->BitBtnOK->click();
        QCOMPARE(rec.dialogs->lines(), QStringList{QStringLiteral("info: 添加成功！")});
        const auto row = m_conn->OpenQuery(QStringLiteral("select iNo from sys_ExcelReports where vReportType = '往返'"));
        QCOMPARE(row->RecordCount(), 1);
        const int key = row->FieldByName(QStringLiteral("iNo")).AsInteger();
        // The definition is stored byte for byte, still GBK-encoded, next to the template and the
        // source path.
        QCOMPARE(column(key, QStringLiteral("imgDatas")).toByteArray(), definition);
        QCOMPARE(column(key, QStringLiteral("imgFormats")).toByteArray(), m_template);
        QCOMPARE(column(key, QStringLiteral("vDataFileName")).toString(), data);

        // Removing src proves that download recreates the folders before it writes.
        QVERIFY(QDir(dir.filePath(QStringLiteral("src"))).removeRecursively());
        rec.dialogs->clearLines();
        form = editor(QStringLiteral("KeyField=%1").arg(key));
        form->ButtonDown->click();
        // The notice contains literal backslash-n sequences rather than newlines, followed by the
        // format path and then the data path, both in native separators.
        QCOMPARE(rec.dialogs->lines(), QStringList{QStringLiteral("info: 下载成功！\\n文件保存在：\\n%1\\n%2")
                                                       .arg(QDir::toNativeSeparators(format), QDir::toNativeSeparators(data))});
        QCOMPARE(readFile(data), definition);
        QCOMPARE(readFile(format), m_template);

        // The folder button opens the folder the files were downloaded to.
        form->BitBtnFolder->click();
        QCOMPARE(rec.shell->lines(), QStringList{QStringLiteral("open: ") + dir.filePath(QStringLiteral("src"))});
    }

    // A Word template has no data file: the row is stored with an empty definition.
    void wordTemplateWithoutDataFile()
    {
        test::Recorders rec;
        QTemporaryDir dir;
        const QString format = dir.filePath(QStringLiteral("合同.docx"));
        QVERIFY(writeFile(format, "PK word"));
        // The data file edit is never filled; the add still succeeds, and an empty definition is
        // stored.
        const auto form = editor(QStringLiteral("&Action=insert"));
        form->EditReportGroup->setText(QStringLiteral("合同"));
        form->EditReportName->setText(QStringLiteral("合同1"));
        form->EditButtonFormats->setText(format);
        form->BitBtnOK->click();
        QCOMPARE(rec.dialogs->lines(), QStringList{QStringLiteral("info: 添加成功！")});
        const auto row = m_conn->OpenQuery(QStringLiteral("select iNo from sys_ExcelReports where vReportType = '合同'"));
        QCOMPARE(row->RecordCount(), 1);
        const int key = row->FieldByName(QStringLiteral("iNo")).AsInteger();
        QVERIFY(column(key, QStringLiteral("imgDatas")).toByteArray().isEmpty());
        QCOMPARE(column(key, QStringLiteral("imgFormats")).toByteArray(), QByteArray("PK word"));
    }

    void uploadReplacesFiles()
    {
        test::Recorders rec;
        QTemporaryDir dir;
        const int key = addReport(QStringLiteral("上传"), QStringLiteral("旧"), "old definition");
        const QString data = dir.filePath(QStringLiteral("新.txt"));
        const QString format = dir.filePath(QStringLiteral("新.xlsx"));

        // Edit mode on the stored key. Uploading paths that do not exist yet is refused, and the
        // stored name stays 旧.
        auto form = editor(QStringLiteral("KeyField=%1&Action=EDIT").arg(key));
        form->EditReportName->setText(QStringLiteral("新"));
        form->EditButtonDatas->setText(data);
        form->EditButtonFormats->setText(format);
        form->ButtonUpload->click();
        QCOMPARE(rec.dialogs->lines(), QStringList{QStringLiteral("info: 目标文件不存在，不能更新！")});
        QCOMPARE(column(key, QStringLiteral("vReportName")).toString(), QStringLiteral("旧"));

        rec.dialogs->clearLines();
        // Once both files exist, upload stores the new name, the new paths and both blobs.
        QVERIFY(writeFile(data, "new definition"));
        QVERIFY(writeFile(format, "new template"));
        form->ButtonUpload->click();
        QCOMPARE(rec.dialogs->lines(), QStringList{QStringLiteral("info: 上传成功！")});
        QCOMPARE(column(key, QStringLiteral("vReportName")).toString(), QStringLiteral("新"));
        QCOMPARE(column(key, QStringLiteral("vFormatFileName")).toString(), format);
        QCOMPARE(column(key, QStringLiteral("imgDatas")).toByteArray(), QByteArray("new definition"));
        QCOMPARE(column(key, QStringLiteral("imgFormats")).toByteArray(), QByteArray("new template"));

        // Without a data file the stored definition would be replaced by nothing.
        rec.dialogs->clearLines();
        // Only the format file changes and the data path is cleared, so the refusal must keep both
        // blobs and the stored data path.
        QVERIFY(writeFile(format, "newer template"));
        form->EditButtonDatas->clear();
        form->ButtonUpload->click();
        QCOMPARE(rec.dialogs->lines(), QStringList{QStringLiteral("info: 目标文件不存在，不能更新！")});
        QCOMPARE(column(key, QStringLiteral("imgDatas")).toByteArray(), QByteArray("new definition"));
        QCOMPARE(column(key, QStringLiteral("imgFormats")).toByteArray(), QByteArray("new template"));
        QCOMPARE(column(key, QStringLiteral("vDataFileName")).toString(), data);

        // Outside edit mode there is no stored row to replace: nothing is stored and nothing claimed.
        rec.dialogs->clearLines();
        // In view mode the upload click shows nothing and stores nothing.
        auto viewer = editor(QStringLiteral("KeyField=%1").arg(key));
        viewer->EditButtonDatas->setText(data);
        viewer->EditButtonFormats->setText(format);
        viewer->ButtonUpload->click();
        QCOMPARE(rec.dialogs->lines(), QStringList());
        QCOMPARE(column(key, QStringLiteral("imgFormats")).toByteArray(), QByteArray("new template"));
    }

    // Paths stored relative or with a drive letter land below the client folder, never in the
    // folder the program was started from, and the message says where.
    void downloadBelowClientFolder_data()
    {
        // The stored format path and where it must land below the client folder. A relative path
        // is kept as it is, a drive letter is dropped, and leading parent parts are dropped, so
        // ../../周报.xlsx becomes 周报.xlsx.
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("local"); // below the client folder
        QTest::newRow("relative") << "Reports/周报.xlsx" << "Reports/周报.xlsx";
        QTest::newRow("drive letter") << "C:\\报表\\周报.xlsx" << "报表/周报.xlsx";
        QTest::newRow("climbing out") << "../../周报.xlsx" << "周报.xlsx";
    }
    void downloadBelowClientFolder()
    {
        QFETCH(QString, stored);
        QFETCH(QString, local);
        test::Recorders rec;
        // The row has an empty data file name, so the notice lists only the format file's path.
        const int key = m_conn
                            ->InsertWithNewKey(QStringLiteral("sys_ExcelReports"), QStringLiteral("iNo"),
                                               {{QStringLiteral("vReportType"), QStringLiteral("下载")},
                                                {QStringLiteral("vReportName"), QStringLiteral("位置")},
                                                {QStringLiteral("vDataFileName"), QString()},
                                                {QStringLiteral("vFormatFileName"), stored},
                                                {QStringLiteral("imgFormats"), m_template}})
                            .toInt();
        const QString expected = QDir(m_client.path()).filePath(local);
        // Removes any earlier result so the read that follows proves this download wrote the file.
        QFile::remove(expected);
        const auto form = editor(QStringLiteral("KeyField=%1").arg(key));
        form->ButtonDown->click();
        QCOMPARE(readFile(expected), m_template);
        QCOMPARE(rec.dialogs->lines(),
                 QStringList{QStringLiteral("info: 下载成功！\\n文件保存在：\\n") + QDir::toNativeSeparators(expected)});
        // Nothing was written relative to the working directory.
        QVERIFY(!QFile::exists(QDir::current().filePath(stored)));
        form->BitBtnFolder->click();
        QCOMPARE(rec.shell->lines(), QStringList{QStringLiteral("open: ") + QFileInfo(expected).absolutePath()});
    }

    // In a wide tab the file edits take the width and the buttons sit at the bottom edge.
    void editorUsesTheSpace()
    {
        const auto form = editor(QString());
        form->resize(1200, 700);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QVERIFY(form->EditButtonFormats->width() > 900);
        QVERIFY(form->EditReportName->width() > 900);
        // In a 1200x700 form, Cancel must reach past x 1100 and below y 600, while the group field
        // stays near the top.
        QVERIFY(form->BitBtnCancel->geometry().right() > 1100);
        QVERIFY(form->BitBtnCancel->geometry().bottom() > 600);
        QVERIFY(form->EditReportGroup->geometry().top() < 100);
    }

    void deleteAsks_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::newRow("yes") << true;
        QTest::newRow("no") << false;
    }

    void deleteAsks()
    {
        QFETCH(bool, yes);
        test::Recorders rec;
        // The answer is queued before the editor asks its question.
        rec.dialogs->addAnswer(yes ? BatchDialogs::Yes : BatchDialogs::No);
        const int key = addReport(QStringLiteral("删"), QStringLiteral("除"), "x");
        // A second row in the same group must survive the delete.
        const int other = addReport(QStringLiteral("删"), QStringLiteral("留"), "x");
        bool shown = true;
        // The form is discarded at once; only the dialogs, the show flag and the rows are checked.
        editor(QStringLiteral("Action=delete&KeyField=%1").arg(key), &shown);
        QStringList expected{QStringLiteral("question: 确定删除报表模板?")};
        if (yes)
            expected << QStringLiteral("info: 删除成功！");
        QCOMPARE(rec.dialogs->lines(), expected);
        QVERIFY(!shown); // answered either way, there is nothing left to show
        // iNo reads back as valid exactly when the row still exists, that is, when the answer was
        // No.
        QCOMPARE(column(key, QStringLiteral("iNo")).isValid(), !yes);
        QVERIFY(column(other, QStringLiteral("iNo")).isValid());
    }

    void demoReportsOnEachBackend_data()
    {
        // One data row is added for each database backend.
        test::addBackendRows();
    }

    // The demo reports and an added template on each database the client runs on (the lookup
    // joins texts in the backend's own way; blobs go both ways).
    void demoReportsOnEachBackend()
    {
        TAVRO_OPEN_BACKEND(db, conn);
        registerPrintSchema();
        registerStaffioSchema(); // the staff reports read the employees
        // The demo reports run below must exist after this install.
        Schema::install(*conn, true);
        test::Recorders rec;
        const QString key = TXLReportClient::instance()->ConnectionKey;
        m_services.registerConnection(key, conn.get());
        // Re-registers m_conn under the module's key when the test ends, even when a check fails,
        // because QVERIFY returns early.
        struct Restore {
            HostServices &services;
            QString key;
            IConnection *connection;
            ~Restore() { services.registerConnection(key, connection); }
        } restore{m_services, key, m_conn.get()};

        // The staff roster gets a date range and a department, while the other two reports name no
        // parameters and still open no dialog.
        for (const char *link : {"人事.员工花名册&Paras=BDATE=2000-01-01;EDATE=2030-12-31;DEPT=销售部", "人事.部门员工",
                                 "客户.客户清单"})
            QVERIFY(m_services.openLink(QStringLiteral("app://ExecuteReport?ReportName=") + QString::fromUtf8(link)));
        QCOMPARE(rec.dialogs->lines(), QStringList());
        QCOMPARE(rec.shell->lines(), (QStringList{QStringLiteral("open: ") + local(QStringLiteral("员工花名册.xlsx")),
                                                  QStringLiteral("open: ") + local(QStringLiteral("部门员工.xlsx")),
                                                  QStringLiteral("open: ") + local(QStringLiteral("客户清单.xlsx"))}));
        office::Workbook book;
        QVERIFY(book.open(local(QStringLiteral("员工花名册.xlsx"))));
        // The roster's row 4 shows the chosen department, and the row two below it is empty.
        QCOMPARE(book.sheet(0).cellText(4, 3), QStringLiteral("销售部"));
        QCOMPARE(book.sheet(0).cellText(4 + 2, 3), QString());

        QTemporaryDir dir;
        const QString format = dir.filePath(QStringLiteral("模板.xlsx"));
        QVERIFY(writeFile(format, m_template));
        rec.dialogs->clearLines();
        const auto form = editor(QString());
        form->EditReportGroup->setText(QStringLiteral("库"));
        form->EditReportName->setText(QStringLiteral("模板"));
        form->EditButtonFormats->setText(format);
        form->BitBtnOK->click();
        QCOMPARE(rec.dialogs->lines(), QStringList{QStringLiteral("info: 添加成功！")});
        // Reading the template blob back through this backend proves blobs are stored and loaded
        // correctly in both directions.
        QCOMPARE(conn->LoadBlob(QStringLiteral("sys_ExcelReports"), QStringLiteral("imgFormats"),
                                QStringLiteral("vReportName = :n"), {{QStringLiteral("n"), QStringLiteral("模板")}}),
                 m_template);
    }

    // Unregister removes the module's paths but leaves the Word export registered; the print-form
    // path it names is simply absent here.
    void unregisterRemovesEntries()
    {
        // After Unregister, the Word export is the only entry left.
        TXLReportClient::instance()->Unregister(&m_services);
        QCOMPARE(m_services.entries().size(), 1);
        QCOMPARE(m_services.entries().front().menuPath, QStringLiteral("打印管理.导出Word"));
    }

    void cleanupTestCase()
    {
        // Releases the reference taken with AddRef in initTestCase.
        TXLReportClient::instance()->Release();
    }
};

QTEST_MAIN(TestPrintModule)
#include "tst_print_module.moc"
