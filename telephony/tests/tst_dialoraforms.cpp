// The module as the host drives it: the client registered with the real services object, the
// seat-user form and the phone assistant opened by link over a real SQLite database, talking to
// a recording service on loopback, with the batch dialogs and shell answering.

#include "dialoraserver.h"
#include "signedinsession.h"
#include "sqlitedb.h"

#include "tavro/telephony/ccclient.h"
#include "tavro/telephony/cccallfm.h"
#include "tavro/telephony/ccuserfm.h"

#include "basalt/connection.h"
#include "basalt/dataset.h"
#include "basalt/dialogs.h"
#include "basalt/forms/keldbgrid.h"
#include "basalt/forms/listmodel.h"
#include "basalt/forms/listpanel.h"
#include "basalt/global.h"
#include "basalt/schema.h"
#include "tavro/telephony/dialoraschema.h"
#include "basalt/services.h"
#include "basalt/shell.h"
#include "basalt/widgets/buttonedit.h"
#include "tavro/frame/gbk.h"
#include "queries.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTcpServer>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

using namespace tavro;
using tavro::test::DialoraServer;
using tavro::test::md5Hex;

namespace {

// Written into the test ini by writeIni and used again by md5Hex to recompute the digests the
// service should receive.
const QString Key = QStringLiteral("k3y");
const QString Password = QStringLiteral("secret9");

// Reads a string from a client getter of the (char *, int *) form through test::clientText.
QString text(void (TCCClient::*get)(char *, int *), TCCClient *client)
{
    return test::clientText(get, client);
}

} // namespace

// Batch answers, and the title each titled warning would carry on the desktop.
class TitleDialogs : public BatchDialogs {
public:
    // Records each title before the batch handling, so tests can check titles that batch output
    // does not print; init clears the list.
    void warningTitled(const QString &title, const QString &text) override
    {
        titles.append(title);
        BatchDialogs::warningTitled(title, text);
    }
    QStringList titles;
};

// Drives the module inside the test process. Forms open through HostServices::openLink with the
// client registered once in initTestCase. Each test starts with an empty seat table, an empty
// DialoraState and cleared logs.
class TestDialoraForms : public QObject {
    Q_OBJECT

private:
    test::SqliteDb m_db;
    std::unique_ptr<SqlConnection> m_conn;
    std::unique_ptr<test::SignedInSession> m_session;
    DialoraServer m_server;
    HostServices *m_services = nullptr;
    TitleDialogs *m_dialogs = nullptr;
    BatchShell *m_shell = nullptr;
    TCCClient *m_client = nullptr;

    // QString::arg replaces only %1 to %4, so the "%s" placeholders of the Userlogin template
    // reach the file intact for the service's fill. The template has to be written here because
    // userLogin has no built-in default. The result sections map reply codes to the messages the
    // tests expect.
    void writeIni(const QString &url, const QString &playUrl = QStringLiteral("http://play.test/rec/"))
    {
        QFile f(m_db.folder() + QStringLiteral("/Dialora.ini"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("[Dialora]\nURL=%1\nAgentid=AG7\nPasswd=%2\nKey=%3\nAreaCode=0571\n"
                               "[Action]\nUserlogin=login.jsp?telNo=%s&passwd=%s&key=%s\nPlayURL=%4\n"
                               "[AddUserResult]\n0=注册成功\n-1=座席已存在\n[EditUserResult]\n0=修改成功\n"
                               "[CheckUserResult]\n-1=座席不存在\n[DeleteUserResult]\n0=注销成功\n-2=座席不存在\n"
                               "[UserloginResult]\n0=登录成功\n-2=密码错误\n[WebcallResult]\n-5=对方忙\n"
                               "[HangupResult]\n0=已挂机\n-1=未通话\n")
                    .arg(url, Password, Key, playUrl)
                    .toUtf8());
        f.close();
        // Called only after close, so the whole new file has been written when ResetMemini runs.
        TGlobal::GetInstance().ResetMemini();
    }
    // Needs the exact line, "info: " or "warning: " prefix included.
    bool saw(const QString &line) const { return m_dialogs->lines().contains(line); }
    std::unique_ptr<DataSet> seats()
    {
        // Ordered by iNo, so the first row is the earliest insert.
        return m_conn->OpenQuery(QStringLiteral("SELECT * FROM Sys_DialoraUser ORDER BY iNo"));
    }
    // Returns null when the link opened no window of type F.
    template <class F>
    F *open(const QString &link)
    {
        m_services->openLink(link);
        return dynamic_cast<F *>(m_services->lastOpenedWindow());
    }
    // The probe stops listening when it is destroyed on return, so the address names a local port
    // with nothing behind it and requests to it fail to connect.
    static QString closedUrl()
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost);
        return QStringLiteral("http://127.0.0.1:%1/").arg(probe.serverPort());
    }
    // The seat-user form on a new row with its fields filled.
    TCCUserFm *newSeat(const QString &user, const QString &telNo, const QString &seatName)
    {
        auto *form = open<TCCUserFm>(QStringLiteral("app://CCUser"));
        if (!form)
            return nullptr;
        form->BtnNew->trigger();
        form->btnEditvUserName->setText(user);
        form->EditvTelNo->setText(telNo);
        form->EditCUserName->setText(seatName);
        return form;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_db.isValid());
        // The server has to be running before writeIni, because its URL includes the port it was
        // given.
        QVERIFY(m_server.start());
        m_conn = SqlConnection::open(m_db.url());
        registerDialoraSchema();
        Schema::install(*m_conn, false);
        m_session = std::make_unique<test::SignedInSession>(m_conn.get(), m_db.folder());
        writeIni(m_server.url());
        m_dialogs = new TitleDialogs;
        m_dialogs->setEcho(false);
        // Batch dialogs and shell with echo off collect their lines for the tests instead of
        // printing them.
        Dialogs::install(m_dialogs);
        m_shell = new BatchShell;
        m_shell->setEcho(false);
        Shell::install(m_shell);

        m_services = new HostServices(this);
        m_services->registerConnection(QStringLiteral("main"), m_conn.get());
        m_client = moduleClient<TCCClient>();
        m_client->AddRef();
        m_client->Register(m_services, nullptr);
        // "main" matches the connection key registered above, which the forms then use.
        m_client->SetLoginContext("main", "", "", "", "");
    }

    void init()
    {
        m_server.clear();
        m_dialogs->clearLines();
        m_dialogs->titles.clear();
        m_conn->ExecSQL(QStringLiteral("DELETE FROM Sys_DialoraUser"));
        // Clearing DialoraState makes each phone assistant log in again; with it set to the login
        // state, an opening skips the login request.
        TGlobal::GetInstance().SetVariables(QStringLiteral("DialoraState"), QString());
    }

    // Gathers the forms as QPointers first, so that a form already deleted along with an earlier
    // one turns null and its delete does nothing.
    void cleanup()
    {
        QList<QPointer<QWidget>> forms;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (!w->parentWidget() && (dynamic_cast<TCCUserFm *>(w) || dynamic_cast<TCCCallFm *>(w)))
                forms << w;
        for (const QPointer<QWidget> &w : forms)
            delete w.data();
    }

    void clientRegistersItsEntries()
    {
        QCOMPARE(text(&TCCClient::GetDescription, m_client), QStringLiteral("呼叫中心模块[Tavro插件] "));
        QCOMPARE(text(&TCCClient::GetVersion, m_client), QStringLiteral("Ver 5.0 最后更新于2014-04-01"));
        QCOMPARE(text(&TCCClient::GetHomePage, m_client), QStringLiteral("app://CCUser"));
        QCOMPARE(m_client->ConnectionKey, QStringLiteral("main"));
        const QList<ServiceEntry> &entries = m_services->entries();
        // Exactly two entries: the call form as a Form and the seat list as a ListForm.
        QCOMPARE(entries.size(), 2);
        QCOMPARE(entries.at(0).menuPath, QStringLiteral("呼叫中心.呼叫"));
        QCOMPARE(entries.at(0).kind, ClassDescriptor::Form);
        QCOMPARE(QString::fromLatin1(entries.at(0).cls->className), QStringLiteral("TCCCallFm"));
        QCOMPARE(entries.at(0).values, (QList<QPair<QString, QString>>{{"Applink", "CCCall"}}));
        QCOMPARE(entries.at(1).menuPath, QStringLiteral("呼叫中心.用户管理"));
        QCOMPARE(entries.at(1).kind, ClassDescriptor::ListForm);
        QCOMPARE(QString::fromLatin1(entries.at(1).cls->className), QStringLiteral("TCCUserFm"));
        QCOMPARE(entries.at(1).applink(), QStringLiteral("CCUser"));
        // The module names its client as the owner of its entries.
        QCOMPARE(entries.at(0).module, static_cast<ModuleRef>(static_cast<IModuleClient *>(m_client)));
        auto *form = open<TCCUserFm>(QStringLiteral("app://CCUser"));
        QVERIFY(form);
        QCOMPARE(form->GetConnection(), m_conn.get());
        QCOMPARE(form->GetService(), static_cast<IServicesInterface *>(m_services));
        QCOMPARE(form->windowTitle(), QStringLiteral("呼叫中心用户管理"));
        QVERIFY(!form->BtnCopy->isVisible());
    }

    void inputChecks_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("telNo");
        QTest::addColumn<QString>("seatName");
        QTest::addColumn<QString>("message");
        // A blank user counts as missing, so the text is trimmed before the check. The last row
        // shows that only the first failing check is reported.
        QTest::newRow("no user") << " " << "8001" << "zs" << "系统用户尚未选定！";
        QTest::newRow("no number") << "tester" << "" << "zs" << "绑定号码尚未填写！";
        QTest::newRow("no seat name") << "tester" << "8001" << "  " << "座席名尚未填写！";
        QTest::newRow("first failure only") << "" << "" << "" << "系统用户尚未选定！";
    }
    void inputChecks()
    {
        QFETCH(QString, user);
        QFETCH(QString, telNo);
        QFETCH(QString, seatName);
        QFETCH(QString, message);
        TCCUserFm *form = newSeat(user, telNo, seatName);
        QVERIFY(form);
        // All three actions run the same checks, so three identical titled warnings appear and no
        // request is sent.
        for (QPushButton *b : {form->bitbtnAddUser, form->BitBtnCheckUser, form->BitBtnDeleteUser})
            b->click();
        QCOMPARE(m_dialogs->lines(), QStringList(3, QStringLiteral("warning: ") + message));
        QCOMPARE(m_dialogs->titles, QStringList(3, QStringLiteral("错误提示")));
        QVERIFY(m_server.requests().isEmpty());
    }

    // A registration the service refuses stores nothing; an accepted one stores the row as
    // registered, and the next press changes the seat instead.
    void registerThenChange()
    {
        TCCUserFm *form = newSeat(QStringLiteral("tester"), QStringLiteral("8001"), QStringLiteral("zs"));
        QVERIFY(form);
        // A new row starts in register mode with recording on and the first user type chosen.
        QCOMPARE(form->bitbtnAddUser->text(), QStringLiteral("注册"));
        QVERIFY(form->CheckRecording->isChecked());
        QVERIFY(form->RadioUserType1->isChecked());

        // "-1\r\n" is trimmed to "-1" before the lookup in AddUserResult.
        m_server.setReply(QStringLiteral("adduser.jsp"), "-1\r\n");
        form->bitbtnAddUser->click();
        QVERIFY(saw(QStringLiteral("info: 座席已存在")));
        QCOMPARE(seats()->RecordCount(), 0);
        QVERIFY(!form->CheckReg->isChecked());
        QVERIFY(form->isEnabled());

        m_server.setReply(QStringLiteral("adduser.jsp"), "0");
        // The second user type is sent and stored as code "5", and recording off is sent as "0".
        form->RadioUserType2->setChecked(true);
        form->CheckRecording->setChecked(false);
        form->bitbtnAddUser->click();
        QVERIFY(saw(QStringLiteral("info: 注册成功")));
        auto rows = seats();
        QCOMPARE(rows->RecordCount(), 1);
        QVERIFY(rows->FieldByName(QStringLiteral("bRegistered")).AsBoolean());
        QCOMPARE(rows->FieldByName(QStringLiteral("vUserType")).AsString(), QStringLiteral("5"));
        QVERIFY(!rows->FieldByName(QStringLiteral("bRecording")).AsBoolean());
        QCOMPARE(rows->FieldByName(QStringLiteral("vTelNo")).AsString(), QStringLiteral("8001"));
        const test::ServiceRequest add = m_server.last();
        QCOMPARE(add.page, QStringLiteral("adduser.jsp"));
        QCOMPARE(add.params.value(QStringLiteral("userType")), QStringLiteral("5"));
        QCOMPARE(add.params.value(QStringLiteral("recording")), QStringLiteral("0"));
        QCOMPARE(add.params.value(QStringLiteral("agentid")), QStringLiteral("AG7"));
        QCOMPARE(add.params.value(QStringLiteral("key")), md5Hex(Key + QStringLiteral("8001")));
        // EditURL shows the display address, never the real one.
        QVERIFY(form->EditURL->text().contains(QStringLiteral("passwd=***")));
        QVERIFY(!form->EditURL->text().contains(Password));
        QCOMPARE(form->bitbtnAddUser->text(), QStringLiteral("修改"));

        // The same button now sends update_user.jsp, because the row is stored as registered.
        form->bitbtnAddUser->click();
        QCOMPARE(m_server.last().page, QStringLiteral("update_user.jsp"));
        QVERIFY(saw(QStringLiteral("info: 修改成功")));
        rows = seats();
        QCOMPARE(rows->RecordCount(), 1);
        QVERIFY(rows->FieldByName(QStringLiteral("bRegistered")).AsBoolean());

        // A new row registers even though the row shown before was registered.
        form->BtnNew->trigger();
        form->btnEditvUserName->setText(QStringLiteral("admin"));
        form->EditvTelNo->setText(QStringLiteral("8002"));
        form->EditCUserName->setText(QStringLiteral("ad"));
        form->bitbtnAddUser->click();
        QCOMPARE(m_server.last().page, QStringLiteral("adduser.jsp"));
        QCOMPARE(seats()->RecordCount(), 2);
    }

    void checkSeat_data()
    {
        QTest::addColumn<QByteArray>("reply");
        // An empty expected line means no dialog is shown at all.
        QTest::addColumn<QString>("line"); // empty: nothing shown
        QTest::newRow("error code") << QByteArray("-1") << "info: 座席不存在";
        // An unlisted code still gives an info line, with empty text.
        QTest::newRow("unlisted code") << QByteArray("-7") << "info: ";
        QTest::newRow("object") << QByteArray("{\"userName\":\"zs\"}") << "info: 座席名：zs";
        QTest::newRow("wrapped object") << QByteArray("\n[{\"userName\":\"zs\"}]\n") << "info: 座席名：zs";
        // A reply that is not JSON gives an empty field, so the seat name label appears with
        // nothing after it.
        QTest::newRow("not JSON") << QByteArray("oops") << "info: 座席名：";
        // "  " trims to an empty reply, and an empty reply shows nothing.
        QTest::newRow("empty") << QByteArray("  ") << "";
    }
    void checkSeat()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QString, line);
        m_server.setReply(QStringLiteral("checkUser.jsp"), reply);
        TCCUserFm *form = newSeat(QStringLiteral("tester"), QStringLiteral("8001"), QStringLiteral("zs"));
        QVERIFY(form);
        form->BitBtnCheckUser->click();
        QCOMPARE(m_server.last().page, QStringLiteral("checkUser.jsp"));
        QCOMPARE(m_dialogs->lines(), line.isEmpty() ? QStringList() : QStringList{line});
        QCOMPARE(seats()->RecordCount(), 0);
    }

    // Unreachable service: registration stays silent, check and unregistration show the error;
    // the form is usable afterwards.
    void unreachableService()
    {
        // Points the module at a closed port; the last line points it back at the loopback service
        // for later tests.
        writeIni(closedUrl());
        TCCUserFm *form = newSeat(QStringLiteral("tester"), QStringLiteral("8001"), QStringLiteral("zs"));
        QVERIFY(form);
        form->bitbtnAddUser->click();
        QVERIFY(m_dialogs->lines().isEmpty());
        form->BitBtnCheckUser->click();
        form->BitBtnDeleteUser->click();
        QCOMPARE(m_dialogs->lines().size(), 2);
        for (const QString &l : m_dialogs->lines()) {
            QVERIFY(l.startsWith(QStringLiteral("warning: ")));
            // "warning: " is 9 characters, so more than 10 means the error text has at least two
            // characters.
            QVERIFY(l.size() > 10);
        }
        QVERIFY(form->isEnabled());
        QCOMPARE(seats()->RecordCount(), 0);
        writeIni(m_server.url());
    }

    // The row keeps the number and seat name exactly as the service got them: the phone assistant
    // signs later with the stored number.
    void seatStoredAsSent()
    {
        // Surrounding blanks are trimmed once, and the same trimmed values are both sent and
        // stored, so later digests over the stored number match.
        TCCUserFm *form = newSeat(QStringLiteral("tester"), QStringLiteral(" 8020 "), QStringLiteral(" zs "));
        QVERIFY(form);
        form->bitbtnAddUser->click();
        const test::ServiceRequest add = m_server.last();
        QCOMPARE(add.params.value(QStringLiteral("telNo")), QStringLiteral("8020"));
        QCOMPARE(add.params.value(QStringLiteral("userName")), QStringLiteral("zs"));
        auto rows = seats();
        QCOMPARE(rows->RecordCount(), 1);
        QCOMPARE(rows->FieldByName(QStringLiteral("vTelNo")).AsString(), QStringLiteral("8020"));
        QCOMPARE(rows->FieldByName(QStringLiteral("CUserName")).AsString(), QStringLiteral("zs"));
    }

    // While a slow service has not answered, the window keeps handling events, shows that it
    // waits, and the form neither takes input nor closes; afterwards all is back.
    void slowServiceKeepsWindowAlive()
    {
        TCCUserFm *form = newSeat(QStringLiteral("tester"), QStringLiteral("8001"), QStringLiteral("zs"));
        QVERIFY(form);
        m_server.setReply(QStringLiteral("checkUser.jsp"), "{\"userName\":\"zs\"}");
        // The server waits up to five seconds for release, so a client that blocks does not hang
        // the suite.
        m_server.hold(QStringLiteral("checkUser.jsp"));
        bool ranWhileWaiting = false;
        bool busyCursor = false;
        bool formLocked = false;
        bool closeRefused = false;
        // A zero timer runs only when an event loop turns. If the click blocked without processing
        // events, the lambda would run after the reply was already shown, leaving ranWhileWaiting
        // false. It also calls release, which lets the held request finish.
        QTimer::singleShot(0, form, [&] {
            ranWhileWaiting = m_dialogs->lines().isEmpty(); // the reply has not been shown yet
            busyCursor = QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor;
            formLocked = !form->isEnabled();
            // close returns false when the form refuses to close.
            closeRefused = !form->close();
            m_server.release();
        });
        form->BitBtnCheckUser->click();
        QVERIFY(ranWhileWaiting);
        QVERIFY(busyCursor);
        QVERIFY(formLocked);
        QVERIFY(closeRefused);
        QCOMPARE(m_dialogs->lines(), QStringList{QStringLiteral("info: 座席名：zs")});
        // The wait cursor must be removed once the reply has been handled.
        QVERIFY(!QApplication::overrideCursor());
        QVERIFY(form->isEnabled());
    }

    // Unregistering stores the row as unregistered; a registered row cannot be deleted.
    void unregisterAndDelete()
    {
        m_conn->ExecSQL(QStringLiteral("INSERT INTO Sys_DialoraUser (vUserName, CUserName, vTelNo, vUserType, bRecording, bRegistered) "
                                       "VALUES ('tester', 'zs', '8001', '4', 1, 1)"));
        auto *form = open<TCCUserFm>(QStringLiteral("app://CCUser"));
        QVERIFY(form);
        QVERIFY(form->DocExists);
        QVERIFY(form->CheckReg->isChecked());
        // The registration box of a stored registered row cannot be edited by hand.
        QVERIFY(!form->CheckReg->isEnabled());
        QCOMPARE(form->bitbtnAddUser->text(), QStringLiteral("修改"));
        QVERIFY(form->RadioUserType1->isChecked());

        // Deleting a registered row is refused before any request or confirmation.
        form->BtnDelete->trigger();
        QVERIFY(saw(QStringLiteral("warning: 不能直接删除已注册坐席，请先注销！")));
        QCOMPARE(seats()->RecordCount(), 1);

        // A failed unregistration ("-2") shows its message and keeps the row registered.
        m_server.setReply(QStringLiteral("deleteUser.jsp"), "-2");
        form->BitBtnDeleteUser->click();
        QVERIFY(saw(QStringLiteral("info: 座席不存在")));
        QVERIFY(seats()->FieldByName(QStringLiteral("bRegistered")).AsBoolean());

        m_server.setReply(QStringLiteral("deleteUser.jsp"), "0");
        form->BitBtnDeleteUser->click();
        // Unregistration signs key + number, the same as registration.
        QCOMPARE(m_server.last().params.value(QStringLiteral("key")), md5Hex(Key + QStringLiteral("8001")));
        QVERIFY(saw(QStringLiteral("info: 注销成功")));
        QVERIFY(!seats()->FieldByName(QStringLiteral("bRegistered")).AsBoolean());
        QVERIFY(!form->CheckReg->isChecked());
        QCOMPARE(form->bitbtnAddUser->text(), QStringLiteral("注册"));

        // Queues the answer to the delete confirmation; the row is deleted only now that it is
        // unregistered.
        m_dialogs->addAnswer(BatchDialogs::Yes);
        form->BtnDelete->trigger();
        QCOMPARE(seats()->RecordCount(), 0);
    }

    // The list names the user type, as the radio buttons do, instead of showing its code.
    void listShowsUserTypeTexts()
    {
        m_conn->ExecSQL(QStringLiteral("INSERT INTO Sys_DialoraUser (vUserName, CUserName, vTelNo, vUserType, bRecording, bRegistered) "
                                       "VALUES ('tester', 'zs', '8001', '4', 1, 0), ('admin', 'ad', '8002', '5', 1, 0), "
                                       "('other', 'ot', '8003', '9', 1, 0)"));
        auto *form = open<TCCUserFm>(QStringLiteral("app://CCUser"));
        QVERIFY(form);
        TListModel *model = form->ListPanel->Model;
        const int column = model->rows().FieldIndex(QStringLiteral("vUserType"));
        QVERIFY(column >= 0);
        QStringList shown;
        for (int row = 0; row < model->rowCount(); ++row)
            shown << model->data(model->index(row, column)).toString();
        // Sorted because the row order of the list is not fixed; "9" sorts before the Chinese
        // texts.
        shown.sort();
        QCOMPARE(shown, (QStringList{"9", "座席", "班长"}));
    }

    void showUrlAndUserChoice()
    {
        auto *form = open<TCCUserFm>(QStringLiteral("app://CCUser"));
        QVERIFY(form);
        QCOMPARE(form->actShowURL->shortcut(), QKeySequence(QStringLiteral("Ctrl+U")));
        QVERIFY(form->EditURL->isHidden() && form->LblURL->isHidden());
        form->actShowURL->trigger();
        QVERIFY(!form->EditURL->isHidden() && !form->LblURL->isHidden());
        form->actShowURL->trigger();
        QVERIFY(form->EditURL->isHidden() && form->LblURL->isHidden());

        form->BtnNew->trigger();
        form->btnEditvUserName->setText(QStringLiteral("admin|管理员"));
        // Triggering the field's button keeps only the part before '|'.
        form->btnEditvUserName->button()->trigger();
        QCOMPARE(form->btnEditvUserName->text(), QStringLiteral("admin"));
    }

    // Login, call and hang-up, with the buttons following the call.
    void callAndHangUp()
    {
        m_conn->ExecSQL(QStringLiteral("INSERT INTO Sys_DialoraUser (vUserName, CUserName, vTelNo, vUserType, bRecording, bRegistered) "
                                       "VALUES ('tester', 'zs', '8001', '4', 1, 1)"));
        m_server.setReply(QStringLiteral("webcall0.jsp"), "[{\"uqid\":\"U77\",\"svcaller\":\"8001\",\"svcalled\":\"057188886666\"}]");
        // "-1" maps to its message in HangupResult, and that message is the last log line.
        m_server.setReply(QStringLiteral("hang_up.jsp"), "-1");
        auto *form = open<TCCCallFm>(QStringLiteral("app://CCCall?Phone=88886666,13900001111,057187654321"));
        QVERIFY(form);
        QCOMPARE(form->windowTitle(), QStringLiteral("Tavro 电话助手"));
        QCOMPARE(form->ListboxPhone->count(), 3);
        QCOMPARE(form->ListboxPhone->currentRow(), 0);
        // The first number gets the area code from the ini in front of it: "0571" + "88886666" =
        // "057188886666".
        QCOMPARE(form->numberToDial(), QStringLiteral("057188886666"));
        QCOMPARE(form->seatPhone(), QStringLiteral("8001"));
        // The login request is sent while the form opens.
        const test::ServiceRequest login = m_server.last();
        QCOMPARE(login.page, QStringLiteral("login.jsp"));
        QCOMPARE(login.params.value(QStringLiteral("key")), md5Hex(Key + QStringLiteral("8001") + Password));
        QCOMPARE(form->LabelStatus->text(), QStringLiteral("登录成功"));
        QVERIFY(form->W7BtnCall->isEnabled());
        QVERIFY(!form->W7BtnHook->isEnabled());
        // The login state is global, so every later assistant of the run sees it.
        QCOMPARE(TGlobal::GetInstance().GetVariables(QStringLiteral("DialoraState")).toString(), QStringLiteral("LoginState"));

        form->W7BtnCall->click();
        const test::ServiceRequest call = m_server.last();
        QCOMPARE(call.page, QStringLiteral("webcall0.jsp"));
        QCOMPARE(call.params.value(QStringLiteral("called")), QStringLiteral("057188886666"));
        // enckey signs key + seat + called number: the MD5 of the key followed by
        // "8001057188886666".
        QCOMPARE(call.params.value(QStringLiteral("enckey")), md5Hex(Key + QStringLiteral("8001057188886666")));
        // The "key" parameter is the 15-character timestamp.
        QCOMPARE(call.params.value(QStringLiteral("key")).size(), 15);
        QCOMPARE(form->LabelSeatPhone->text(), QStringLiteral("接听话机：8001"));
        QCOMPARE(form->LabelOutPhone->text(), QStringLiteral("去电号码：057188886666"));
        QVERIFY(!form->W7BtnCall->isEnabled());
        QVERIFY(form->W7BtnHook->isEnabled());
        // The uqid of the webcall reply is stored as the global CallID.
        QCOMPARE(TGlobal::GetInstance().GetVariables(QStringLiteral("CallID")).toString(), QStringLiteral("U77"));

        form->W7BtnHook->click();
        QCOMPARE(m_server.last().page, QStringLiteral("hang_up.jsp"));
        QVERIFY(form->W7BtnCall->isEnabled());
        QVERIFY(!form->W7BtnHook->isEnabled());
        // Five lines: login address, webcall address, call id, hang-up address, hang-up message.
        const QStringList log = form->MemoRes->toPlainText().split(QLatin1Char('\n'));
        QCOMPARE(log.size(), 5);
        QVERIFY(log.at(0).startsWith(m_server.url() + QStringLiteral("login.jsp?telNo=8001&passwd=***&key=")));
        QVERIFY(log.at(1).startsWith(m_server.url() + QStringLiteral("webcall0.jsp?userid=8001&called=057188886666")));
        QCOMPARE(log.at(2), QStringLiteral("CallID:U77"));
        QVERIFY(log.at(3).startsWith(m_server.url() + QStringLiteral("hang_up.jsp?telNo=8001")));
        QCOMPARE(log.at(4), QStringLiteral("未通话"));

        // Chosen from the list: the next number goes out as it is.
        form->ListboxPhone->setCurrentRow(1);
        form->ListboxPhoneClick();
        // A mobile number is dialled without the area code.
        QCOMPARE(form->numberToDial(), QStringLiteral("13900001111"));

        // A second opening in the same run does not log in again.
        m_server.clear();
        // The login state is already set, so no request is sent and the CallID left by the first
        // call is cleared.
        auto *second = open<TCCCallFm>(QStringLiteral("app://CCCall?Phone=88886666"));
        QVERIFY(second);
        QVERIFY(m_server.requests().isEmpty());
        QCOMPARE(second->LabelStatus->text(), QStringLiteral("登录成功"));
        QVERIFY(second->W7BtnCall->isEnabled());
        QCOMPARE(TGlobal::GetInstance().GetVariables(QStringLiteral("CallID")).toString(), QString());
    }

    void callRefusals_data()
    {
        QTest::addColumn<QByteArray>("reply");
        // "*" means any non-empty text after the address, since the transport error text is not
        // fixed.
        QTest::addColumn<QString>("logLine"); // last line of the log; empty: no line after the address
        QTest::newRow("error code") << QByteArray("-5") << "对方忙";
        // An empty uqid counts as a failed call, with no log line and the buttons unchanged.
        QTest::newRow("empty call id") << QByteArray("{\"uqid\":\"\",\"svcaller\":\"8001\"}") << "";
        QTest::newRow("empty reply") << QByteArray("\r\n") << "";
        QTest::newRow("HTTP error") << QByteArray("HTTP500") << "*";
    }
    void callRefusals()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QString, logLine);
        // With the login state preset, the webcall is the only request the opening and the click
        // send.
        TGlobal::GetInstance().SetVariables(QStringLiteral("DialoraState"), TCCCallFm::LoginState);
        m_server.setReply(QStringLiteral("webcall0.jsp"), reply);
        auto *form = open<TCCCallFm>(QStringLiteral("app://CCCall?Phone=88886666"));
        QVERIFY(form);
        form->W7BtnCall->click();
        const QStringList log = form->MemoRes->toPlainText().split(QLatin1Char('\n'));
        QVERIFY(log.at(0).contains(QStringLiteral("webcall0.jsp")));
        if (logLine == QLatin1String("*"))
            QVERIFY(log.size() == 2 && !log.at(1).isEmpty());
        else
            QCOMPARE(log.mid(1), logLine.isEmpty() ? QStringList() : QStringList{logLine});
        QVERIFY(form->W7BtnCall->isEnabled());
        QVERIFY(!form->W7BtnHook->isEnabled());
        // The seat phone label is filled only when a call goes through.
        QCOMPARE(form->LabelSeatPhone->text(), QStringLiteral("接听话机："));
    }

    void loginFailures()
    {
        // No seat row: the request goes out with an empty seat phone and the code tells why.
        m_server.setReply(QStringLiteral("login.jsp"), "-2");
        auto *form = open<TCCCallFm>(QStringLiteral("app://CCCall"));
        QVERIFY(form);
        // With no seat row, the login still goes out, carrying an empty telNo.
        QCOMPARE(m_server.last().params.value(QStringLiteral("telNo")), QString());
        QCOMPARE(form->LabelStatus->text(), QStringLiteral("密码错误"));
        QVERIFY(!form->W7BtnCall->isEnabled());
        QCOMPARE(form->ListboxPhone->count(), 0);
        // A failed login leaves the global state unset.
        QCOMPARE(TGlobal::GetInstance().GetVariables(QStringLiteral("DialoraState")).toString(), QString());

        // The same link would bring the open assistant forward: this one starts anew.
        form->close();
        writeIni(closedUrl());
        auto *offline = open<TCCCallFm>(QStringLiteral("app://CCCall"));
        QVERIFY(offline);
        QCOMPARE(offline->LabelStatus->text(), QStringLiteral("正在登录，请稍候……"));
        // When the service cannot be reached, the status keeps its logging-in text and the log
        // holds two lines, the address and the error.
        QCOMPARE(offline->MemoRes->toPlainText().split(QLatin1Char('\n')).size(), 2);
        QVERIFY(offline->isEnabled());
        writeIni(m_server.url());

        // Without a number, placing a call is refused before anything is sent.
        TGlobal::GetInstance().SetVariables(QStringLiteral("DialoraState"), TCCCallFm::LoginState);
        offline->close();
        auto *empty = open<TCCCallFm>(QStringLiteral("app://CCCall"));
        // Cleared after opening, so only what the click sends is counted.
        m_server.clear();
        empty->W7BtnCall->click();
        QVERIFY(saw(QStringLiteral("warning: 未选择呼叫号码！")));
        QVERIFY(m_server.requests().isEmpty());
    }

    void recording_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("playUrl");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("opened");
        // Empty columns mean no message, no open line or no warning.
        QTest::addColumn<QString>("refused"); // the warning when the recording cannot be opened
        QTest::newRow("found") << QByteArray("[{\"svmixfilename\":\"2014/a.mp3\"}]") << "http://play.test/rec/" << ""
                               << "http://play.test/rec/2014/a.mp3" << "";
        QTest::newRow("https") << QByteArray("{\"svmixfilename\":\"a.mp3\"}") << "https://play.test/" << ""
                               << "https://play.test/a.mp3" << "";
        QTest::newRow("blank in file name") << QByteArray("{\"svmixfilename\":\"2014/rec 01.wav\"}")
                                            << "http://play.test/rec/" << "" << "http://play.test/rec/2014/rec%2001.wav" << "";
        QTest::newRow("reserved characters") << QByteArray("{\"svmixfilename\":\"a#1?.wav\"}") << "http://play.test/"
                                             << "" << "http://play.test/a%231%3F.wav" << "";
        QTest::newRow("no record") << QByteArray("-1") << "http://play.test/rec/" << "无通话记录！" << "" << "";
        QTest::newRow("bad parameters") << QByteArray("-3") << "http://play.test/rec/" << "参数有误！" << "" << "";
        QTest::newRow("no file name") << QByteArray("{\"x\":1}") << "http://play.test/rec/" << "" << "" << "";
        // A local file address is not opened; a warning naming it appears instead.
        QTest::newRow("local address not opened") << QByteArray("{\"svmixfilename\":\"a.mp3\"}") << "file:///tmp/" << ""
                                                  << "" << "无法打开录音：file:///tmp/a.mp3";
        // Without PlayURL the address is the bare file name, which cannot be opened.
        QTest::newRow("no play address") << QByteArray("{\"svmixfilename\":\"a.mp3\"}") << "" << "" << ""
                                         << "无法打开录音：a.mp3";
    }
    void recording()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QString, playUrl);
        QFETCH(QString, message);
        QFETCH(QString, opened);
        QFETCH(QString, refused);
        writeIni(m_server.url(), playUrl);
        m_server.setReply(QStringLiteral("getCallRecords.jsp"), reply);
        // Only shell lines added by this row are compared.
        const qsizetype before = m_shell->lines().size();
        auto *form = new TCCCallFm;
        bool show = true;
        // With a CallID, ApplinkInit fetches the recording and sets show to false, so the form is
        // never shown.
        form->ApplinkInit(QStringLiteral("Phone=88886666&CallID=4711"), show);
        QVERIFY(!show);
        const test::ServiceRequest got = m_server.last();
        QCOMPARE(got.page, QStringLiteral("getCallRecords.jsp"));
        QCOMPARE(got.params.value(QStringLiteral("id")), QStringLiteral("4711"));
        QCOMPARE(got.params.value(QStringLiteral("key")), md5Hex(Key + QStringLiteral("4711")));
        QCOMPARE(saw(QStringLiteral("info: ") + message), !message.isEmpty());
        const QStringList shell = m_shell->lines().mid(before);
        QCOMPARE(shell, opened.isEmpty() ? QStringList() : QStringList{QStringLiteral("open: ") + opened});
        if (!opened.isEmpty())
            QVERIFY(QUrl(opened, QUrl::StrictMode).isValid());
        QStringList warnings = m_dialogs->lines().filter(QStringLiteral("warning: "));
        QCOMPARE(warnings, refused.isEmpty() ? QStringList() : QStringList{QStringLiteral("warning: ") + refused});
        delete form;
        writeIni(m_server.url());
    }

    void recordingWithoutCallIdShows()
    {
        auto *form = new TCCCallFm;
        bool show = true;
        // Without a CallID the form asks to be shown.
        form->ApplinkInit(QStringLiteral("Phone=88886666"), show);
        QVERIFY(show);
        delete form;
    }

    void unregisterRemovesBothEntries()
    {
        // Runs last in declaration order, so removing the entries does not affect the tests above.
        m_client->Unregister(m_services);
        QVERIFY(m_services->entries().isEmpty());
    }
};

// QTEST_MAIN creates a full QApplication, which the forms need, unlike the batch test.
QTEST_MAIN(TestDialoraForms)
#include "tst_dialoraforms.moc"
