// The module as the host drives it: the client registered with the real services object, the
// document editor and list opened by link over the demo company on SQLite and on the private
// MariaDB server, their files going to a real FTP server on loopback (pyftpdlib, started here),
// the batch dialogs answering file dialogs and questions.

#include "signedinsession.h"
#include "sqlitedb.h"
#include "mariadbserver.h"
#include "ftptestserver.h"

#include "tavro/document/docclientupdatefm.h"
#include "tavro/document/docclientupdatelistfm.h"
#include "tavro/document/documentclient.h"
#include "tavro/document/documentftpfm.h"
#include "tavro/document/documentopener.h"
#include "tavro/document/documentschema.h"
#include "tavro/document/fmftp.h"
#include "tavro/document/ftplistfm.h"

#include "basalt/connection.h"
#include "basalt/dataset.h"
#include "basalt/dialogs.h"
#include "basalt/forms/keldbgrid.h"
#include "basalt/schema.h"
#include "basalt/services.h"
#include "basalt/shell.h"
#include "basalt/widgets/buttonedit.h"
#include "basalt/widgets/datetimeedit.h"
#include "basalt/widgets/kelsuperedit.h"
#include "tavro/frame/gbk.h"
#include "tavro/frame/moduleexports.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include "queries.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace tavro;

namespace {

using test::scalar;

// Reads one of the client's text getters, which fill a char buffer and a length, as a QString
// through test::clientText.
QString text(void (TDocumentClient::*get)(char *, int *), TDocumentClient *client)
{
    return test::clientText(get, client);
}

// Parent folders are made first, so names such as "copy/photo.jpg" can be written. The answer is
// true only when the file opened and every byte was written.
bool writeFile(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    // An unreadable file reads as the marker "<missing>", so a comparison with expected contents
    // fails with a visible value.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Same single-option update as the other test programs: bound name and value, no effect when the
// name has no row.
void setOption(IConnection &c, const char *name, const QString &value)
{
    c.ExecSQL(QStringLiteral("UPDATE Sys_Options SET vValue = :v WHERE vName = :n"),
              {{QStringLiteral("v"), value}, {QStringLiteral("n"), QString::fromLatin1(name)}});
}

} // namespace

// Every test function shares one services object, one set of batch dialogs and shell, one
// registered client and one FTP server. Each function builds its own database through DemoDb, and
// cleanup deletes any editor, list or transfer window left open.
class TestDocumentForms : public QObject {
    Q_OBJECT

private:
    // Created in initTestCase with the test object as parent. Links are opened and rights are set
    // through it.
    HostServices *m_services = nullptr;
    // Installed globally. It queues file choices and answers, and records each message as a line
    // that messages() returns.
    BatchDialogs *m_dialogs = nullptr;
    BatchShell *m_shell = nullptr;
    TDocumentClient *m_client = nullptr;
    // Client folder given to each signed-in session.
    QTemporaryDir m_clientDir;
    // Root of the shared server. serverFile() builds paths inside it to check what an upload left
    // there.
    QTemporaryDir m_ftpRoot;
    // Local files that the queued file dialogs hand to the forms.
    QTemporaryDir m_files;
    net::test::FtpTestServer m_server;

    // The demo company on the current row's backend, signed in as wangfang, with the FTP options
    // pointing at the test server.
    struct DemoDb {
        // The session is built before the body runs, because members initialise in declaration
        // order. The body then installs the schema, points all four FTP options at the shared
        // server's docs/s3cret account, and registers the connection as "main", the name given to
        // SetLoginContext.
        DemoDb(TestDocumentForms &test, IConnection *connection, const QString &login = QStringLiteral("wangfang"))
            : session(connection, test.m_clientDir.path(), test::SignedInSession::user(login))
            , services(*test.m_services)
        {
            Schema::install(*connection, true);
            setOption(*connection, "FTPHost", QStringLiteral("127.0.0.1"));
            setOption(*connection, "FTPPost", QString::number(test.m_server.port()));
            setOption(*connection, "FTPUserName", QStringLiteral("docs"));
            setOption(*connection, "FTPPassword", QStringLiteral("s3cret"));
            services.registerConnection(QStringLiteral("main"), connection);
            // Rights are emptied so that no test has a right it did not grant itself.
            services.setRights({});
        }
        // Registering nullptr under "main" unbinds the connection. Each test declares its DemoDb
        // after its connection, so this runs before that connection goes away.
        ~DemoDb() { services.registerConnection(QStringLiteral("main"), nullptr); }
        test::SignedInSession session;
        HostServices &services;
    };

    // Opens the link through the services, then casts the window opened last. The result is null
    // when that window is not an F, for example after a "Down" link, which opens no editor.
    template <class F>
    F *open(const QString &link)
    {
        m_services->openLink(link);
        return dynamic_cast<F *>(m_services->lastOpenedWindow());
    }
    QStringList messages() const { return m_dialogs->lines(); }
    QString serverFile(const QString &name) const { return m_ftpRoot.path() + QLatin1Char('/') + name; }
    QString file(const QString &name) const { return m_files.path() + QLatin1Char('/') + name; }
    // clientFolder must end in a slash, as sParDir and the folders built in these tests do.
    QString cacheOf(const QString &clientFolder, const QString &remote) const { return clientFolder + QStringLiteral("Local/") + remote; }

    // Looks a customer up by its code through a bound parameter.
    static qint64 customerNo(IConnection &c, const char *code)
    {
        return scalar(c, QStringLiteral("SELECT iCustomerNo FROM Cust_Customer WHERE vCode = :c"),
                      {{QStringLiteral("c"), QString::fromLatin1(code)}})
            .toLongLong();
    }

    // A new document of the customer through the editor, as a user makes it; its number.
    qint64 addDocument(IConnection &c, const QString &localFile, const QString &extra = {})
    {
        // The extra text is appended to the link as it stands, so it must begin with "&".
        auto *form = open<TDocument_FTPFm>(QStringLiteral("app://DocumentFTP?Action=insert&iCustomerNo=%1%2")
                                               .arg(customerNo(c, "KH0001"))
                                               .arg(extra));
        if (!form)
            return 0;
        // The file is queued before the file button is triggered, so the file dialog the button
        // raises takes it.
        m_dialogs->addFile(localFile);
        form->BtnEditFileName->button()->trigger();
        form->BtnSave->trigger();
        // DocExists tells whether the save produced a record. Without one the answer is 0, which
        // callers check with "number > 0".
        const qint64 number = form->DocExists ? form->DocNo : 0;
        // The form is deleted here, so later opens and cleanup do not find it.
        delete form;
        return number;
    }

private slots:
    void initTestCase()
    {
        // The account must match the one every DemoDb writes into the options.
        QVERIFY(m_server.start(m_ftpRoot.path(), QStringLiteral("docs"), QStringLiteral("s3cret")));
        // Runs once, before any DemoDb installs a schema.
        registerDocumentSchema();
        m_dialogs = new BatchDialogs;
        // With echo off, messages are only recorded, for messages() and the shell's lines() to
        // compare.
        m_dialogs->setEcho(false);
        Dialogs::install(m_dialogs);
        m_shell = new BatchShell;
        m_shell->setEcho(false);
        Shell::install(m_shell);
        m_services = new HostServices(this);
        m_client = moduleClient<TDocumentClient>();
        m_client->AddRef();
        // The test object's address serves as the module reference, which
        // clientRegistersItsEntries expects back on every entry.
        m_client->Register(m_services, reinterpret_cast<ModuleRef>(this));
        // The display name is handed over GBK-encoded; the client's decoded LoginText3 is compared
        // with it later.
        m_client->SetLoginContext("main", "wangfang", gbk::encode(QStringLiteral("王芳")).constData(), "0103", "");
    }

    // Each test function's messages() then holds only the lines it caused itself.
    void init() { m_dialogs->clearLines(); }

    // Windows are collected first and deleted afterwards, so the list is not walked while it
    // changes. QPointer turns null for any window already destroyed by an earlier delete, and
    // deleting null does nothing.
    void cleanup()
    {
        QList<QPointer<QWidget>> forms;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (!w->parentWidget() && (dynamic_cast<TApplinkForm *>(w) || dynamic_cast<TFmFTP *>(w)))
                forms << w;
        for (const QPointer<QWidget> &w : forms)
            delete w.data();
    }

    void clientRegistersItsEntries()
    {
        QCOMPARE(text(&TDocumentClient::GetDescription, m_client), QStringLiteral("文档模块[Tavro插件] "));
        QCOMPARE(text(&TDocumentClient::GetVersion, m_client), QStringLiteral("Ver 5.4 最后更新于2014-11-10"));
        QCOMPARE(text(&TDocumentClient::GetHomePage, m_client), QStringLiteral("app://FTPList"));
        // LoginText3 must come back decoded from the GBK bytes given in initTestCase.
        QCOMPARE(m_client->LoginText3, QStringLiteral("王芳"));
        // The order matters: entries are compared as one list. The last field is 1 for list forms
        // and 0 for editors, as the loop below builds it.
        const QStringList expected{"文档管理.客户端升级列表|ClientUpdateList|TDocClientUpdateListfm|1",
                                   "文档管理.客户端升级|ClientUpdate|TDocClientUpdateFm|0",
                                   "文档管理.上传文档列表|FTPList|TFTPListfm|1",
                                   "文档管理.文档上传|DocumentFTP|TDocument_FTPFm|0",
                                   "文档管理.*删除他人文档|DocumentFTP|TDocument_FTPFm|0"};
        QStringList registered;
        for (const ServiceEntry &e : m_services->entries()) {
            // The first value of every entry must be named Applink.
            QCOMPARE(e.values.first().first, QStringLiteral("Applink"));
            QCOMPARE(e.module, reinterpret_cast<ModuleRef>(this));
            registered << QStringLiteral("%1|%2|%3|%4").arg(e.menuPath, e.applink(), QString::fromLatin1(e.cls->className))
                              .arg(e.kind == ClassDescriptor::ListForm ? 1 : 0);
        }
        QCOMPARE(registered, expected);

        // Registering with a second services object and then unregistering must leave it with no
        // entries.
        HostServices other;
        m_client->Register(&other, nullptr);
        m_client->Unregister(&other);
        QCOMPARE(other.entries().size(), 0);
        // Registers again with the shared services, as initTestCase did, after the detour through
        // the second object.
        m_client->Register(m_services, reinterpret_cast<ModuleRef>(this));
    }

    // 57_report.doc: the new document's file goes up under its number; another workstation
    // fetches it into its own cache and opens it, and opens the cached copy the second time;
    // choosing another file deletes the old remote name before the new one goes up.
    void documentFileLifecycle_data() { test::addBackendRows(); }
    void documentFileLifecycle()
    {
        // Opens the connection for the current backend row, SQLite or MariaDB.
        TAVRO_OPEN_BACKEND(db, c);
        const DemoDb demo(*this, c.get());
        QVERIFY(writeFile(file(QStringLiteral("report.doc")), "report body"));
        auto *form = open<TDocument_FTPFm>(QStringLiteral("app://DocumentFTP?Action=insert&iCustomerNo=%1&DocumentKind=%2")
                                               .arg(customerNo(*c, "KH0002"))
                                               .arg(QStringLiteral("报价单")));
        QVERIFY(form);
        // Without a Mainkind in the link or a MainCustomer option, the owner label shows the
        // customer default.
        QCOMPARE(form->LabelMainkind->text(), QStringLiteral("客户"));
        QCOMPARE(form->BtnEditCustomer->text(), QStringLiteral("宁波海川机械制造厂"));
        // The link's DocumentKind selects that kind in the combo box.
        QCOMPARE(form->ComboboxKind->currentText(), QStringLiteral("报价单"));
        QVERIFY(form->IsNewDocument());
        m_dialogs->addFile(file(QStringLiteral("report.doc")));
        form->BtnEditFileName->button()->trigger();
        // The topic is filled from the chosen file's name.
        QCOMPARE(form->EditTopic->text(), QStringLiteral("report.doc"));
        // A first file chosen for a new document does not count as a replacement.
        QVERIFY(!form->IsFileReplaced());
        // With the host's home page open, a saved document refreshes it.
        QWidget homePage;
        // A widget named FmBrowser is set as the browser form. The spy counts the refresh requests
        // the save sends.
        homePage.setObjectName(QStringLiteral("FmBrowser"));
        m_services->setBrowserForm(&homePage);
        QSignalSpy homePageRefreshed(m_services, &HostServices::browserRefreshRequested);
        form->BtnSave->trigger();
        // The browser form is cleared right after the save, so the later save in this test has
        // none. The final count of 1 checks that.
        m_services->setBrowserForm(nullptr);
        QCOMPARE(homePageRefreshed.count(), 1);
        QVERIFY2(form->DocExists, qPrintable(messages().join(QLatin1Char('\n'))));
        const qint64 number = form->DocNo;
        const QString remote = QStringLiteral("%1_report.doc").arg(number);
        QCOMPARE(readFile(serverFile(remote)), QByteArray("report body"));
        // The status bar shows the new number and the signed-in login as publisher.
        QCOMPARE(form->StatusText(0), QStringLiteral("编号：%1").arg(number));
        QCOMPARE(form->StatusText(1), QStringLiteral("发布人：wangfang"));
        const auto row = c->OpenQuery(QStringLiteral("SELECT vFileName, vTableName, vKeyField, vNameField, vMainkind, iCustomerNo, "
                                                     "vKind, vCreator FROM Doc_FTP WHERE iNo = :n"),
                                      {{QStringLiteral("n"), number}});
        QCOMPARE(row->FieldAt(0).AsString(), QStringLiteral("report.doc"));
        QCOMPARE(row->FieldAt(1).AsString(), QStringLiteral("Cust_Customer"));
        QCOMPARE(row->FieldAt(2).AsString(), QStringLiteral("iCustomerNo"));
        QCOMPARE(row->FieldAt(3).AsString(), QStringLiteral("vCustomerName"));
        QCOMPARE(row->FieldAt(4).AsString(), QStringLiteral("客户"));
        QCOMPARE(row->FieldAt(5).AsInteger(), customerNo(*c, "KH0002"));
        QCOMPARE(row->FieldAt(6).AsString(), QStringLiteral("报价单"));
        QVERIFY(messages().isEmpty());
        delete form;

        // Another workstation: its own client folder, so its own cache.
        QTemporaryDir otherClient;
        // The trailing slash matches how sParDir and cacheOf join paths.
        const QString otherFolder = otherClient.path() + QLatin1Char('/');
        // Changing the global client folder gives the opens below a cache of their own, as another
        // workstation would have.
        const QString saved = TGlobal::GetInstance().sParDir;
        TGlobal::GetInstance().sParDir = otherFolder;
        m_shell->setEcho(false);
        const qsizetype before = m_shell->lines().size();
        m_services->openLink(QStringLiteral("app://DocumentFTP?KeyField=%1&Action=Open").arg(number));
        // Each file the module opens adds one "open: path" line to the shell. The first open
        // fetches the file into the other folder's cache.
        QCOMPARE(m_shell->lines().mid(before), QStringList{QStringLiteral("open: ") + cacheOf(otherFolder, remote)});
        QCOMPARE(readFile(cacheOf(otherFolder, remote)), QByteArray("report body"));
        // The second opening reads the cache: the server's copy is not needed.
        QVERIFY(QFile::rename(serverFile(remote), serverFile(QStringLiteral("kept"))));
        m_services->openLink(QStringLiteral("app://DocumentFTP?KeyField=%1&Action=Open").arg(number));
        QCOMPARE(m_shell->lines().size(), before + 2);
        QVERIFY(messages().isEmpty());
        // The server copy is renamed back, so the edit below finds the old remote name to delete.
        QVERIFY(QFile::rename(serverFile(QStringLiteral("kept")), serverFile(remote)));
        TGlobal::GetInstance().sParDir = saved;

        // Another file for the same document.
        QVERIFY(writeFile(file(QStringLiteral("other.txt")), "second version"));
        // The action is given in upper case; the form still opens ready for editing, with Save
        // enabled.
        form = open<TDocument_FTPFm>(QStringLiteral("app://DocumentFTP?KeyField=%1&Action=EDIT").arg(number));
        QVERIFY(form);
        QVERIFY(form->BtnSave->isEnabled());
        m_dialogs->addFile(file(QStringLiteral("other.txt")));
        form->BtnEditFileName->button()->trigger();
        // Choosing a different file for an existing document counts as a replacement.
        QVERIFY(form->IsFileReplaced());
        form->BtnSave->trigger();
        // The old remote name is gone, and the new one is number_other.txt.
        QVERIFY(!QFile::exists(serverFile(remote)));
        QCOMPARE(readFile(serverFile(QStringLiteral("%1_other.txt").arg(number))), QByteArray("second version"));
        QCOMPARE(scalar(*c, QStringLiteral("SELECT vFileName FROM Doc_FTP WHERE iNo = :n"), {{QStringLiteral("n"), number}}).toString(),
                 QStringLiteral("other.txt"));
        QCOMPARE(homePageRefreshed.count(), 1); // no home page open, nothing asked of it
    }

    // "FTPLimit" is in units of 1,000,000 bytes: a file of exactly the limit goes, one byte more
    // is refused and the earlier choice stays.
    void sizeLimitBoundary()
    {
        test::SqliteDb db;
        auto c = SqlConnection::open(db.url());
        const DemoDb demo(*this, c.get());
        // The limit is in units of 1,000,000 bytes. With 1, a file of 1,000,000 bytes is allowed
        // and one of 1,000,001 is not.
        setOption(*c, "FTPLimit", QStringLiteral("1"));
        QVERIFY(writeFile(file(QStringLiteral("exact.bin")), QByteArray(1000000, 'x')));
        QVERIFY(writeFile(file(QStringLiteral("over.bin")), QByteArray(1000001, 'x')));
        auto *form = open<TDocument_FTPFm>(QStringLiteral("app://DocumentFTP?Action=insert"));
        QVERIFY(form);
        m_dialogs->addFile(file(QStringLiteral("exact.bin")));
        form->BtnEditFileName->button()->trigger();
        // The exact-size file is accepted without any message.
        QCOMPARE(form->BtnEditFileName->text(), QStringLiteral("exact.bin"));
        QVERIFY(messages().isEmpty());
        m_dialogs->addFile(file(QStringLiteral("over.bin")));
        form->BtnEditFileName->button()->trigger();
        // The oversize file gives exactly one warning.
        QCOMPARE(messages(), QStringList{QStringLiteral("warning: 文件大小不允许超过1M!")});
        QCOMPARE(form->BtnEditFileName->text(), QStringLiteral("exact.bin"));
        // Both the shown name and the local path stay with the earlier choice.
        QCOMPARE(form->LocalFile(), file(QStringLiteral("exact.bin")));
    }

    // The owner: the link's names win over the option "MainCustomer", which wins over the
    // customer default; an owner kind without kinds offers "资料"; a name that is no identifier
    // never reaches a statement.
    void ownerContext_data()
    {
        // The option value has the form "label:table". An empty value stands for the default row.
        QTest::addColumn<QString>("mainCustomer");
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QStringList>("kinds");
        QTest::addColumn<QString>("message");
        // The kinds the default customer owner offers, in combo-box order.
        const QStringList customerKinds{"合同", "报价单", "资料", "图片"};
        QTest::newRow("default") << "" << "" << "客户" << "Cust_Customer" << customerKinds << "";
        // The option's own owner kind has no kinds of its own, so only "资料" is offered.
        QTest::newRow("option") << "往来单位:Cust_Customer" << "" << "往来单位" << "Cust_Customer" << QStringList{"资料"} << "";
        QTest::newRow("link over option") << "往来单位:Other_Table" << "&Mainkind=客户&TableName=Cust_Customer" << "客户"
                                          << "Cust_Customer" << customerKinds << "";
        // The owner table reports the raw text, but the form gives an identifier error instead of
        // running a statement with it. The unchanged document count confirms this.
        QTest::newRow("bad table name") << "" << "&TableName=Cust_Customer;DELETE FROM Doc_FTP" << "客户"
                                        << "Cust_Customer;DELETE FROM Doc_FTP" << customerKinds << "error: 非法的标识符: Cust_Customer;DELETE FROM Doc_FTP";
    }
    void ownerContext()
    {
        QFETCH(QString, mainCustomer);
        QFETCH(QString, link);
        QFETCH(QString, label);
        QFETCH(QString, table);
        QFETCH(QStringList, kinds);
        QFETCH(QString, message);
        test::SqliteDb db;
        auto c = SqlConnection::open(db.url());
        const DemoDb demo(*this, c.get());
        setOption(*c, "MainCustomer", mainCustomer);
        // The count before opening is compared at the end, showing that opening an insert form
        // writes no document row in any case.
        const int documents = scalar(*c, QStringLiteral("SELECT COUNT(*) FROM Doc_FTP")).toInt();
        auto *form = open<TDocument_FTPFm>(
            QStringLiteral("app://DocumentFTP?Action=insert&iCustomerNo=%1").arg(customerNo(*c, "KH0003")) + link);
        QVERIFY(form);
        QCOMPARE(form->LabelMainkind->text(), label);
        QCOMPARE(form->OwnerTable(), table);
        // The combo box and customer name are checked only in rows that expect no error.
        if (message.isEmpty()) {
            QStringList items;
            for (int i = 0; i < form->ComboboxKind->count(); ++i)
                items << form->ComboboxKind->itemText(i);
            QCOMPARE(items, kinds);
            // The first offered kind is selected.
            QCOMPARE(form->ComboboxKind->currentIndex(), 0);
            QCOMPARE(form->BtnEditCustomer->text(), QStringLiteral("上海启航信息技术有限公司"));
            QVERIFY(messages().isEmpty());
        } else {
            QVERIFY2(messages().contains(message), qPrintable(messages().join(QLatin1Char('\n'))));
        }
        QCOMPARE(scalar(*c, QStringLiteral("SELECT COUNT(*) FROM Doc_FTP")).toInt(), documents);
    }

    // "Down" never shows the editor: the file lands in the cache (where a Word report looks
    // for it) and a copy goes where the save dialog says; cancelling the dialog keeps the cache.
    void downFillsTheCacheThenOffersACopy()
    {
        test::SqliteDb db;
        auto c = SqlConnection::open(db.url());
        const DemoDb demo(*this, c.get());
        QVERIFY(writeFile(file(QStringLiteral("photo.jpg")), "jpeg bytes"));
        const qint64 number = addDocument(*c, file(QStringLiteral("photo.jpg")));
        QVERIFY(number > 0);
        const QString cache = cacheOf(TGlobal::GetInstance().sParDir, QStringLiteral("%1_photo.jpg").arg(number));
        // addDocument uploads without caching, so before the first Down the cache is empty.
        QVERIFY(!QFile::exists(cache));

        // openLink answers true even though no editor window results.
        QVERIFY(m_services->openLink(QStringLiteral("app://DocumentFTP?KeyField=%1&Action=Down").arg(number)));
        QVERIFY(!dynamic_cast<TDocument_FTPFm *>(m_services->lastOpenedWindow()));
        QCOMPARE(readFile(cache), QByteArray("jpeg bytes"));

        // The queued file answers the save dialog the second Down raises. Its folder is made
        // before the link is opened.
        m_dialogs->addFile(file(QStringLiteral("copy/photo.jpg")));
        QVERIFY(QDir().mkpath(file(QStringLiteral("copy"))));
        // The cache already holds the file, yet Down still offers the copy and writes it.
        QVERIFY(m_services->openLink(QStringLiteral("app://DocumentFTP?KeyField=%1&Action=Down").arg(number)));
        QCOMPARE(readFile(file(QStringLiteral("copy/photo.jpg"))), QByteArray("jpeg bytes"));
        QVERIFY(!dynamic_cast<TDocument_FTPFm *>(m_services->lastOpenedWindow()));
    }

    // Deleting another user's document takes the right; the file goes from the server with the
    // record, and a file already gone is no error.
    void deleteRight_data() { test::addBackendRows(); }
    void deleteRight()
    {
        TAVRO_OPEN_BACKEND(db, c);
        const DemoDb demo(*this, c.get());
        QVERIFY(writeFile(file(QStringLiteral("mine.txt")), "mine"));
        const qint64 number = addDocument(*c, file(QStringLiteral("mine.txt")));
        QVERIFY(number > 0);
        const QString remote = serverFile(QStringLiteral("%1_mine.txt").arg(number));
        QVERIFY(QFile::exists(remote));
        // The demo's documents are zhangwei's and lina's.
        const qint64 others = scalar(*c, QStringLiteral("SELECT MIN(iNo) FROM Doc_FTP WHERE vCreator = 'zhangwei'")).toLongLong();
        m_dialogs->clearLines();

        // Refused before the question is asked.
        m_services->openLink(QStringLiteral("app://DocumentFTP?KeyField=%1&Action=Delete").arg(others));
        // Without the right, the refusal is the only line and no question is asked. No answer is
        // queued, and the row stays.
        QCOMPARE(messages(), QStringList{QStringLiteral("warning: 不是本人上传的的文档!")});
        QCOMPARE(scalar(*c, QStringLiteral("SELECT COUNT(*) FROM Doc_FTP WHERE iNo = :n"), {{QStringLiteral("n"), others}}).toInt(), 1);

        // The right is granted by the same menu path the client registers for deleting other
        // users' documents.
        m_services->setRights({QStringLiteral("文档管理.*删除他人文档")});
        m_dialogs->clearLines();
        // The Yes answers the delete confirmation.
        m_dialogs->addAnswer(BatchDialogs::Yes);
        m_services->openLink(QStringLiteral("app://DocumentFTP?KeyField=%1&Action=Delete").arg(others));
        QCOMPARE(scalar(*c, QStringLiteral("SELECT COUNT(*) FROM Doc_FTP WHERE iNo = :n"), {{QStringLiteral("n"), others}}).toInt(), 0);
        // The demo document's file was never uploaded, yet its deletion gives no warning.
        QCOMPARE(messages().filter(QStringLiteral("warning")), QStringList{}); // its file was never on the server
        // Rights are emptied again: deleting one's own document needs no right.
        m_services->setRights({});

        m_dialogs->addAnswer(BatchDialogs::Yes);
        m_services->openLink(QStringLiteral("app://DocumentFTP?KeyField=%1&Action=Delete").arg(number));
        QCOMPARE(scalar(*c, QStringLiteral("SELECT COUNT(*) FROM Doc_FTP WHERE iNo = :n"), {{QStringLiteral("n"), number}}).toInt(), 0);
        // Deleting one's own document also removes its file from the shared server.
        QVERIFY(!QFile::exists(remote));
    }

    // Without an FTP account the user is told once, and the record stays saved as it was typed.
    void noAccountSavesTheRecordAndSaysSo()
    {
        test::SqliteDb db;
        auto c = SqlConnection::open(db.url());
        const DemoDb demo(*this, c.get());
        // Empty account options make the connection to the FTP server fail.
        setOption(*c, "FTPUserName", QString());
        setOption(*c, "FTPPassword", QString());
        QVERIFY(writeFile(file(QStringLiteral("a.txt")), "a"));
        // addDocument still gets a number, because the record is saved despite the failed
        // transfer.
        const qint64 number = addDocument(*c, file(QStringLiteral("a.txt")));
        QVERIFY(number > 0);
        QCOMPARE(messages(), QStringList{QStringLiteral("warning: 连接FTP服务器失败,请与管理员联系！")});
    }

    // A download that cannot even begin is told with its reason and leaves nothing behind: the
    // local folder cannot be made (a file stands in its way), or the server cannot answer for the
    // file's size (it went away after the window connected, or refuses the name's folder). A
    // delete whose size query fails so is told the same way: the record is gone, its file may not be.
    void transferFailuresAreTold_data()
    {
        // A row either deletes a remote name or downloads it to a target under the local files
        // folder. A server that is stopped after the window connected, and the expected reason
        // text, complete each case.
        QTest::addColumn<bool>("deleting");
        QTest::addColumn<QString>("remote");
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("serverGone");
        QTest::addColumn<QString>("reason");
        // A plain file named "blocker" is written by the test, so the folder "blocker/sub" cannot
        // be made. The reason quotes that folder's full path.
        QTest::newRow("file in the folder's way") << false << "5_plan.txt" << "blocker/sub/5_plan.txt" << false
                                                  << QStringLiteral("无法创建文件夹：%1").arg(file(QStringLiteral("blocker/sub")));
        QTest::newRow("server gone after connecting") << false << "5_plan.txt" << "gone/5_plan.txt" << true << "无法连接到服务器";
        // The remote name lies in a folder the server root lacks, so the size query is refused.
        QTest::newRow("folder the server lacks") << false << "no-such-folder/5_plan.txt" << "lacks/5_plan.txt" << false
                                                 << "服务器拒绝访问";
        QTest::newRow("delete, server gone after connecting") << true << "5_plan.txt" << "" << true << "无法连接到服务器";
        QTest::newRow("delete, folder the server lacks") << true << "no-such-folder/5_plan.txt" << "" << false
                                                         << "服务器拒绝访问";
    }
    void transferFailuresAreTold()
    {
        QFETCH(bool, deleting);
        QFETCH(QString, remote);
        QFETCH(QString, target);
        QFETCH(bool, serverGone);
        QFETCH(QString, reason);
        test::SqliteDb db;
        auto c = SqlConnection::open(db.url());
        const DemoDb demo(*this, c.get());
        // Each row has its own server and root, so stopping one leaves the shared server running.
        // The port option is pointed at the new server.
        QTemporaryDir root;
        net::test::FtpTestServer server;
        QVERIFY(server.start(root.path(), QStringLiteral("docs"), QStringLiteral("s3cret")));
        setOption(*c, "FTPPost", QString::number(server.port()));
        // The remote file exists for the rows that name it directly.
        QVERIFY(writeFile(root.path() + QStringLiteral("/5_plan.txt"), "plan"));
        // The file that blocks the folder in the first row.
        QVERIFY(writeFile(file(QStringLiteral("blocker")), "a file, not a folder"));
        QString local = file(target);

        TFmFTP dialog(m_services);
        // The window connects when it is built, before any stop. The failure therefore comes at
        // the size query, not at connecting.
        QVERIFY(dialog.engine().isConnected());
        if (serverGone)
            server.stop();
        // Both the static delete and the download take the transfer window and must answer false.
        if (deleting)
            QVERIFY(!TDocument_FTPFm::DeleteServerFile(dialog, remote));
        else
            QVERIFY(!DocumentOpener::download(dialog, remote, local));
        // The batch dialogs write the message's line break as a backslash and an "n".
        const QString told = deleting ? QStringLiteral("warning: 删除服务器上的文档失败，文件可能仍在服务器上。\\n原因：")
                                      : QStringLiteral("warning: 下载文档失败，文件未保存。\\n原因：");
        // Exactly one message per failure. It starts with the warning text and the reason; the
        // rest of the line is not checked.
        QCOMPARE(messages().size(), 1);
        QVERIFY2(messages().first().startsWith(told + reason), qPrintable(messages().first()));
        // In every row the server's file survives unchanged.
        QCOMPARE(readFile(root.path() + QStringLiteral("/5_plan.txt")), QByteArray("plan"));
        if (deleting)
            return;
        // A failed download leaves neither the target nor its ".part" file behind.
        QVERIFY(!QFile::exists(local));
        QVERIFY(!QFile::exists(local + QStringLiteral(".part")));
        // The blocking file is not touched either.
        QCOMPARE(readFile(file(QStringLiteral("blocker"))), QByteArray("a file, not a folder"));
    }

    // "中止" stops a running upload: the window answers while the transfer runs.
    void abortButtonStopsTheTransfer()
    {
        test::SqliteDb db;
        auto c = SqlConnection::open(db.url());
        const DemoDb demo(*this, c.get());
        // 50,000,000 bytes: large enough that the upload is still running when the abort button is
        // clicked.
        QVERIFY(writeFile(file(QStringLiteral("large.bin")), QByteArray(50000000, 'z')));
        TFmFTP dialog(m_services);
        int progressSeen = 0;
        // A zero single-shot runs only once events are processed, which happens inside UploadFile
        // here. Adding 1 to the bar's value makes even a reading of 0 count as seen: 0 becomes 1,
        // and the check is greater than 0.
        QTimer::singleShot(0, &dialog, [&] {
            progressSeen = dialog.ProgressBar1->value() + 1;
            dialog.BtnAbort->click();
        });
        // The aborted upload answers false.
        QVERIFY(!dialog.UploadFile(file(QStringLiteral("large.bin")), QStringLiteral("9_large.bin"), 50000000));
        QVERIFY(progressSeen > 0);
        // The file label was filled before the abort.
        QVERIFY(dialog.LabelFileName->text().startsWith(QStringLiteral("文件：")));
        // Aborting gives the upload-failed warning once.
        QCOMPARE(messages(), QStringList{QStringLiteral("warning: 上传文档失败,请与管理员联系!")});
    }

    // The list opens a row's file from the cache, fetched when missing.
    void listDoubleClickOpensTheFile()
    {
        test::SqliteDb db;
        auto c = SqlConnection::open(db.url());
        const DemoDb demo(*this, c.get());
        QVERIFY(writeFile(file(QStringLiteral("list.txt")), "from the list"));
        const qint64 number = addDocument(*c, file(QStringLiteral("list.txt")));
        auto *list = open<TFTPListfm>(QStringLiteral("app://FTPList"));
        QVERIFY(list);
        QCOMPARE(list->ListTable, QStringLiteral("View_Doc_FTP"));
        QCOMPARE(list->EditorApplink, QStringLiteral("DocumentFTP"));
        // RefreshData fills DataSetList. The loop then walks it in dataset order, counting the
        // index of the row whose iNo is the new number, and uses that index as the grid row.
        list->RefreshData();
        int target = -1;
        int row = 0;
        for (list->DataSetList->First(); !list->DataSetList->Eof(); list->DataSetList->Next(), ++row)
            if (list->DataSetList->FieldByName(QStringLiteral("iNo")).AsInteger() == number)
                target = row;
        QVERIFY(target >= 0);
        list->KELDBGridList->setCurrentRow(target);
        // Selecting the grid row makes CurrentKey the document's number.
        QCOMPARE(list->CurrentKey(), QString::number(number));
        const qsizetype before = m_shell->lines().size();
        // The double click goes through the same open path as the editor's Open. The file is
        // missing from the cache, so it is fetched first and then opened from there.
        list->KELDBGridListDblClick();
        const QString cache = cacheOf(TGlobal::GetInstance().sParDir, QStringLiteral("%1_list.txt").arg(number));
        QCOMPARE(m_shell->lines().mid(before), QStringList{QStringLiteral("open: ") + cache});
        QCOMPARE(readFile(cache), QByteArray("from the list"));
    }

    // Client update files: a new record takes its key and then the file's content under it;
    // "确 定" after Open saves the same record; deleting asks first.
    void clientUpdateRecords_data() { test::addBackendRows(); }
    void clientUpdateRecords()
    {
        TAVRO_OPEN_BACKEND(db, c);
        const DemoDb demo(*this, c.get());
        QVERIFY(writeFile(file(QStringLiteral("tool.exe")), QByteArray(70000, '\x7f')));
        const int before = scalar(*c, QStringLiteral("SELECT COUNT(*) FROM Sys_ClientUpdate")).toInt();

        TDocClientUpdateFm editor;
        bool show = true;
        // A new record: the date picker starts with a value, not null.
        editor.ApplinkInit(QStringLiteral("&Action=insert"), show);
        QCOMPARE(editor.mode(), TDocClientUpdateFm::New);
        QVERIFY(!editor.DateTimePicker1->IsNull());
        // The subject goes to vFilePath as typed, trailing backslash included.
        editor.EditSubject->setText(QStringLiteral("Tools\\"));
        editor.KELSuperEdit1->SetText(QStringLiteral("销售部"));
        m_dialogs->addFile(file(QStringLiteral("tool.exe")));
        // The file button of the masked edit answers the queued file dialog.
        editor.KELMaskEdit1->button()->trigger();
        QCOMPARE(editor.KELMaskEdit1->text(), QStringLiteral("tool.exe"));
        editor.SpeedButtonOK->click();
        QVERIFY2(messages().isEmpty(), qPrintable(messages().join(QLatin1Char('\n'))));
        // The saved record's key is positive once OK has stored it.
        const QString key = editor.RecordKey();
        QVERIFY(key.toLongLong() > 0);
        QCOMPARE(scalar(*c, QStringLiteral("SELECT COUNT(*) FROM Sys_ClientUpdate")).toInt(), before + 1);
        const auto row = c->OpenQuery(QStringLiteral("SELECT vFilePath, vFileName, vDepartment, vOwner, iFileSize FROM View_Sys_ClientUpdate WHERE iNo = :k"),
                                      {{QStringLiteral("k"), key}});
        QCOMPARE(row->FieldAt(0).AsString(), QStringLiteral("Tools\\"));
        QCOMPARE(row->FieldAt(1).AsString(), QStringLiteral("tool.exe"));
        QCOMPARE(row->FieldAt(2).AsString(), QStringLiteral("销售部"));
        QCOMPARE(row->FieldAt(3).AsString(), QStringLiteral("wangfang"));
        // iFileSize is the chosen file's 70,000 bytes, and the stored blob holds exactly those
        // bytes.
        QCOMPARE(row->FieldAt(4).AsInteger(), 70000);
        QCOMPARE(c->LoadBlob(QStringLiteral("Sys_ClientUpdate"), QStringLiteral("imgFile"), QStringLiteral("iNo = :k"), {{QStringLiteral("k"), key}}),
                 QByteArray(70000, '\x7f'));

        // Opened again: a changed memo goes to the same record, the content stays.
        TDocClientUpdateFm second;
        // Opening by key fills the file name and department back in.
        second.ApplinkInit(QStringLiteral("KeyField=%1&Action=Open").arg(key), show);
        QCOMPARE(second.KELMaskEdit1->text(), QStringLiteral("tool.exe"));
        QCOMPARE(second.KELSuperEdit1->Text(), QStringLiteral("销售部"));
        second.EditMemo->setText(QStringLiteral("第二版"));
        second.SpeedButtonOK->click();
        QCOMPARE(scalar(*c, QStringLiteral("SELECT COUNT(*) FROM Sys_ClientUpdate")).toInt(), before + 1);
        QCOMPARE(scalar(*c, QStringLiteral("SELECT vMemo FROM Sys_ClientUpdate WHERE iNo = :k"), {{QStringLiteral("k"), key}}).toString(),
                 QStringLiteral("第二版"));
        // Saving after Open updates the same row: the count is unchanged, the memo is new, and the
        // size is still 70,000.
        QCOMPARE(scalar(*c, QStringLiteral("SELECT iFileSize FROM View_Sys_ClientUpdate WHERE iNo = :k"), {{QStringLiteral("k"), key}}).toInt(), 70000);

        // Delete: "No" keeps it, "Yes" removes it; neither shows the dialog.
        for (const auto answer : {BatchDialogs::No, BatchDialogs::Yes}) {
            // No runs before Yes, since Yes removes the record the No pass needs.
            m_dialogs->clearLines();
            m_dialogs->addAnswer(answer);
            TDocClientUpdateFm remover;
            // show is reset each time because a Delete link sets it to false: the question is
            // asked with no window shown.
            show = true;
            remover.ApplinkInit(QStringLiteral("KeyField=%1&Action=Delete").arg(key), show);
            QVERIFY(!show);
            QCOMPARE(messages(), QStringList{QStringLiteral("question: 确认要删除该文件吗?")});
            // After No one row remains; after Yes none do.
            QCOMPARE(scalar(*c, QStringLiteral("SELECT COUNT(*) FROM Sys_ClientUpdate WHERE iNo = :k"), {{QStringLiteral("k"), key}}).toInt(),
                     answer == BatchDialogs::No ? 1 : 0);
        }
    }

    void clientUpdateStartFolder_data()
    {
        QTest::addColumn<QString>("clientFolder");
        QTest::addColumn<QString>("start");
        // The rows expect the last folder dropped from "/opt/app/bin/" and an empty answer for
        // "/a/".
        QTest::newRow("three letters") << "/opt/app/bin/" << "/opt/app/";
        QTest::newRow("short") << "/a/" << "";
    }
    void clientUpdateStartFolder()
    {
        QFETCH(QString, clientFolder);
        QFETCH(QString, start);
        QCOMPARE(TDocClientUpdateFm::startFolder(clientFolder), start);
    }

    // The list drives the editor by link only.
    void clientUpdateListLinks()
    {
        test::SqliteDb db;
        auto c = SqlConnection::open(db.url());
        const DemoDb demo(*this, c.get());
        auto *list = open<TDocClientUpdateListfm>(QStringLiteral("app://ClientUpdateList"));
        QVERIFY(list);
        QCOMPARE(list->ListTable, QStringLiteral("View_Sys_ClientUpdate"));
        list->RefreshData();
        // The demo data gives the list at least two records.
        QVERIFY(list->DataSetList->RecordCount() >= 2);
        const QString key = list->CurrentKey();
        // No declines the question the list's delete button asks, so the current key stays on the
        // same record.
        m_dialogs->addAnswer(BatchDialogs::No);
        list->BtnDeleteClick();
        QCOMPARE(messages(), QStringList{QStringLiteral("question: 确认要删除该文件吗?")});
        QCOMPARE(list->CurrentKey(), key);
    }
};

// QTEST_MAIN gives a QApplication, which the forms and grabbed widgets need.
QTEST_MAIN(TestDocumentForms)
#include "tst_documentforms.moc"
