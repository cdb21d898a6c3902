// The built host program in batch mode with the built Dialora module: the phone assistant and
// the seat-user form driven by control names against a recording service on loopback.

#include "dialoraserver.h"
#include "hostprogram.h"
#include "sqlitedb.h"

#include "basalt/connection.h"
#include "basalt/dataset.h"
#include "basalt/schema.h"
#include "tavro/telephony/dialoraschema.h"

#include <QFile>
#include <QTest>

using namespace tavro;
using tavro::test::DialoraServer;

// Each test runs the built host program as a separate process in batch mode. It shares a SQLite
// file with the in-process connection, so rows the program writes can be read back through m_conn.
class TestDialoraBatch : public QObject {
    Q_OBJECT

private:
    test::SqliteDb m_db;
    std::unique_ptr<SqlConnection> m_conn;
    DialoraServer m_server;

    using Run = test::HostRun;

    // Each call starts a fresh process in the database folder. State such as the login survives
    // only between the steps of one call.
    Run tavro(const QStringList &steps)
    {
        test::HostProgram host(m_db.folder());
        return host.batch(m_db.url(), m_db.folder(), steps);
    }

    // The demo settings file as shipped, pointed at the local service.
    bool installIni()
    {
        // Copies the shipped demo file into the database folder, where the host program reads
        // Dialora.ini, and replaces only the value of its URL line.
        QFile demo(qEnvironmentVariable("TAVRO_SOURCE_DIR") + QStringLiteral("/telephony/demo/Dialora.ini"));
        if (!demo.open(QIODevice::ReadOnly))
            return false;
        QByteArray text = demo.readAll();
        const qsizetype at = text.indexOf("\nURL=");
        const qsizetype end = text.indexOf('\n', at + 1);
        // at points at the newline before "URL=", so the replaced span runs from 'U' up to, but
        // not including, the next newline; the rest of the demo file stays as shipped.
        text.replace(at + 1, end - at - 1, "URL=" + m_server.url().toUtf8());
        QFile ini(m_db.folder() + QStringLiteral("/Dialora.ini"));
        return ini.open(QIODevice::WriteOnly) && ini.write(text) == text.size();
    }

private slots:
    void initTestCase()
    {
        const QString build = qEnvironmentVariable("TAVRO_BUILD_DIR");
        // Both the program and the module come from TAVRO_BUILD_DIR, so the tests exercise the
        // built artifacts, not the in-process code.
        QVERIFY2(QFile::exists(build + QStringLiteral("/bin/tavro")), "the host program is built with the tests");
        QVERIFY(QFile::exists(build + QStringLiteral("/bin/modules/libDialora.so")));
        QVERIFY(m_server.start());
        m_conn = SqlConnection::open(m_db.url());
        registerDialoraSchema();
        Schema::install(*m_conn, true);
        // A registered seat with number 8009; the phone assistant later logs in with this number.
        m_conn->ExecSQL(QStringLiteral("INSERT INTO Sys_DialoraUser (vUserName, CUserName, vTelNo, vUserType, bRecording, bRegistered) "
                                       "VALUES ('admin', 'admin', '8009', '4', 1, 1)"));
        QVERIFY(installIni());
    }

    // Clears the request log and the set replies, so each test starts with every page answering
    // "0".
    void init() { m_server.clear(); }

    void registeredEntries()
    {
        // Each line of --list-links holds the menu path, the applink and the form class, separated
        // by tabs.
        const Run r = tavro({QStringLiteral("--list-links")});
        QCOMPARE(r.exitCode, 0);
        QVERIFY(r.lines.contains(QStringLiteral("呼叫中心.呼叫\tCCCall\tTCCCallFm")));
        QVERIFY(r.lines.contains(QStringLiteral("呼叫中心.用户管理\tCCUser\tTCCUserFm")));
    }

    // Login, call and hang-up in one run, then a recording played in the next opening.
    void phoneAssistant()
    {
        // The uqid of the webcall reply becomes the call id, and the second opening asks for the
        // recording of that id.
        m_server.setReply(QStringLiteral("webcall0.jsp"), "[{\"uqid\":\"U9\",\"svcaller\":\"8009\",\"svcalled\":\"057188886666\"}]");
        m_server.setReply(QStringLiteral("getCallRecords.jsp"), "{\"svmixfilename\":\"2014/U9.mp3\"}");
        // The --get steps print "name=value" lines in step order, which is what expectedStart
        // relies on: buttons before the call, after it and after the hang-up.
        const Run r = tavro({"--open", "app://CCCall?Phone=88886666,13900001111", "--get", "W7BtnCall.enabled", "--get",
                             "W7BtnHook.enabled", "--click", "W7BtnCall", "--get", "W7BtnCall.enabled", "--get",
                             "W7BtnHook.enabled", "--get", "LabelOutPhone", "--click", "W7BtnHook", "--get",
                             "W7BtnCall.enabled", "--get", "W7BtnHook.enabled", "--get", "MemoRes", "--get", "LabelStatus",
                             "--open", "app://CCCall?Phone=88886666&CallID=U9"});
        QCOMPARE(r.exitCode, 0);
        const QString base = m_server.url();
        const QStringList expectedStart{QStringLiteral("W7BtnCall.enabled=true"), QStringLiteral("W7BtnHook.enabled=false"),
                                        QStringLiteral("W7BtnCall.enabled=false"), QStringLiteral("W7BtnHook.enabled=true"),
                                        QStringLiteral("LabelOutPhone=去电号码：057188886666"),
                                        QStringLiteral("W7BtnCall.enabled=true"), QStringLiteral("W7BtnHook.enabled=false")};
        QCOMPARE(r.lines.mid(0, expectedStart.size()), expectedStart);
        const QString memo = r.lines.value(expectedStart.size());
        // The memo prints its lines joined by a literal "\\n" and shows the login address with the
        // password masked.
        QVERIFY2(memo.startsWith(QStringLiteral("MemoRes=") + base + QStringLiteral("login.jsp?telNo=8009&passwd=***&key=")), qPrintable(memo));
        // mid(8) drops the 8 characters of "MemoRes=". The five entries are the login address, the
        // webcall address, the call id line, the hang-up address and the hang-up message.
        const QStringList log = memo.mid(8).split(QStringLiteral("\\n"));
        QCOMPARE(log.size(), 5);
        QCOMPARE(log.at(2), QStringLiteral("CallID:U9"));
        QCOMPARE(log.at(4), QStringLiteral("挂机成功"));
        // The demo file's password must not appear in any printed line.
        QVERIFY(!r.lines.join(QLatin1Char('\n')).contains(QStringLiteral("demo-pass")));
        QCOMPARE(r.lines.value(expectedStart.size() + 1), QStringLiteral("LabelStatus=登录成功"));
        // The playback address comes from PlayURL in the shipped ini, not from the loopback
        // service.
        QCOMPARE(r.lines.value(expectedStart.size() + 2), QStringLiteral("open: http://127.0.0.1:8088/record/2014/U9.mp3"));
        QCOMPARE(r.lines.size(), expectedStart.size() + 3);

        // The second opening of the run did not log in again.
        QStringList pages;
        for (const test::ServiceRequest &req : m_server.requests())
            pages << req.page;
        // Exactly four requests: the second opening fetched the recording but did not log in
        // again.
        QCOMPARE(pages, (QStringList{"login.jsp", "webcall0.jsp", "hang_up.jsp", "getCallRecords.jsp"}));
    }

    void recordingNotFound()
    {
        // "-1" is shown as a message, and no open line follows because nothing is played.
        m_server.setReply(QStringLiteral("getCallRecords.jsp"), "-1");
        const Run r = tavro({"--open", "app://CCCall?CallID=17"});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.lines, QStringList{QStringLiteral("info: 无通话记录！")});
    }

    // The seat-user form registers a seat and stores it only once the service accepted it.
    void seatRegistration()
    {
        m_server.setReply(QStringLiteral("adduser.jsp"), "0");
        // Setting "zhangwei|张伟" and then clicking the field keeps the part before '|', which is
        // why the stored vUserName is "zhangwei".
        const Run r = tavro({"--open", "app://CCUser", "--click", "BtnNew", "--set", "btnEditvUserName=zhangwei|张伟",
                             "--click", "btnEditvUserName", "--set", "EditvTelNo=8010", "--set", "EditCUserName=zw",
                             "--click", "bitbtnAddUser", "--click", "actShowURL", "--get", "EditURL.visible", "--get",
                             "CheckReg.checked", "--get", "bitbtnAddUser"});
        QCOMPARE(r.exitCode, 0);
        QVERIFY2(r.lines.contains(QStringLiteral("info: 注册成功")), qPrintable(r.lines.join('\n')));
        QVERIFY(r.lines.contains(QStringLiteral("EditURL.visible=true")));
        QVERIFY(r.lines.contains(QStringLiteral("CheckReg.checked=true")));
        // Getting a button without a property prints its text, which turns to the change label
        // once the seat is registered.
        QVERIFY(r.lines.contains(QStringLiteral("bitbtnAddUser=修改")));
        auto row = m_conn->OpenQuery(QStringLiteral("SELECT * FROM Sys_DialoraUser WHERE vTelNo = '8010'"));
        QCOMPARE(row->RecordCount(), 1);
        QCOMPARE(row->FieldByName(QStringLiteral("vUserName")).AsString(), QStringLiteral("zhangwei"));
        QVERIFY(row->FieldByName(QStringLiteral("bRegistered")).AsBoolean());
        // The service's userName is the seat name field (CUserName), not the system user.
        QCOMPARE(m_server.last().params.value(QStringLiteral("userName")), QStringLiteral("zw"));
    }
};

QTEST_GUILESS_MAIN(TestDialoraBatch)
#include "tst_dialora_batch.moc"
