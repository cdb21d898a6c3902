// Requests to the telephony service: templates, check digests, time stamps, masking, and the
// reading of replies, against a real HTTP and HTTPS server on loopback.

#include "dialoraserver.h"
#include "testcertificates.h"

#include "tavro/telephony/dialoraservice.h"

#include "basalt/inifile.h"

#include <QFile>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

using namespace tavro;
using tavro::test::DialoraServer;
using tavro::test::md5Hex;

namespace {

const QString Key = QStringLiteral("密钥K9");
const QString Password = QStringLiteral("p&ss=1");

QByteArray iniText(const QString &url)
{
    return (QStringLiteral("[Dialora]\nURL=%1\nAgentid=AG01\nPasswd=%2\nKey=%3\nAreaCode=0571\n"
                           "[Action]\nUserlogin=login.jsp?telNo=%s&passwd=%s&key=%s\nPlayURL=http://play.test/rec/\n"
                           "[CheckUserResult]\n-1=座席不存在\n")
                .arg(url, Password, Key))
        .toUtf8();
}

} // namespace

class TestDialoraService : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    DialoraServer m_server;
    std::unique_ptr<IniFile> m_ini;

    std::unique_ptr<IniFile> writeIni(const QByteArray &text)
    {
        const QString path = m_dir.filePath(QStringLiteral("Dialora.ini"));
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            return nullptr;
        f.write(text);
        f.close();
        return std::make_unique<IniFile>(path);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(m_server.start());
        m_ini = writeIni(iniText(m_server.url()));
        QVERIFY(m_ini);
    }

    void init() { m_server.clear(); }

    void checkDigest_data()
    {
        QTest::addColumn<QStringList>("parts");
        QTest::addColumn<QString>("digest");
        QTest::newRow("empty") << QStringList() << QStringLiteral("d41d8cd98f00b204e9800998ecf8427e");
        QTest::newRow("joined without separator") << QStringList{"a", "bc"} << QStringLiteral("900150983cd24fb0d6963f7d28e17f72");
        QTest::newRow("GBK bytes of Chinese") << QStringList{Key, "8001"} << md5Hex(Key + QStringLiteral("8001"));
    }
    void checkDigest()
    {
        QFETCH(QStringList, parts);
        QFETCH(QString, digest);
        QCOMPARE(TDialoraService::checkDigest(parts), digest);
    }

    void digestFollowsEveryDigit()
    {
        QVERIFY(TDialoraService::checkDigest({Key, "8001"}) != TDialoraService::checkDigest({Key, "8002"}));
        // UTF-8 bytes would give another digest: the service checks the ANSI code page.
        QVERIFY(TDialoraService::checkDigest({Key}) != QString::fromLatin1(QCryptographicHash::hash(Key.toUtf8(), QCryptographicHash::Md5).toHex()));
    }

    void timeStamp()
    {
        const QDateTime t(QDate(2014, 1, 2), QTime(9, 5, 3, 7));
        QCOMPARE(TDialoraService::timeStamp(t), QStringLiteral("140102090503007"));
        QCOMPARE(TDialoraService::timeStamp(QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59, 999))), QStringLiteral("261231235959999"));
    }

    void fill_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QVariantList>("values");
        QTest::addColumn<QString>("filled");
        QTest::newRow("text and number") << "a=%s&b=%d" << QVariantList{"x", 4} << "a=x&b=4";
        QTest::newRow("percent sign") << "p=100%%&v=%s" << QVariantList{"y"} << "p=100%&v=y";
        QTest::newRow("value cannot start a parameter") << "u=%s&k=%s" << QVariantList{"a&key=1", "z"} << "u=a%26key%3D1&k=z";
        QTest::newRow("plus and blank escaped") << "n=%s" << QVariantList{"a+b c"} << "n=a%2Bb%20c";
        QTest::newRow("Chinese left to the client") << "n=%s" << QVariantList{"张三"} << "n=张三";
        QTest::newRow("numeric call id beyond 32 bits") << "id=%d" << QVariantList{"98765432109876"} << "id=98765432109876";
        QTest::newRow("text call id stays text") << "id=%d" << QVariantList{"ab-12"} << "id=ab-12";
        QTest::newRow("text call id escaped") << "id=%d&key=%s" << QVariantList{"1&x=2", "k"} << "id=1%26x%3D2&key=k";
        QTest::newRow("missing values are empty") << "a=%s&b=%d" << QVariantList{} << "a=&b=0";
        QTest::newRow("other percent kept") << "a=%x%s" << QVariantList{"v"} << "a=%xv";
    }
    void fill()
    {
        QFETCH(QString, pattern);
        QFETCH(QVariantList, values);
        QFETCH(QString, filled);
        QList<TDialoraService::Arg> args;
        for (const QVariant &v : values)
            args.append({v});
        QCOMPARE(TDialoraService::fill(pattern, args), filled);
    }

    void replies_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("success");
        QTest::addColumn<bool>("errorCode");
        QTest::addColumn<QString>("uqid");
        QTest::newRow("zero with blanks and breaks") << QByteArray(" \r\n0\t\r\n") << "0" << true << false << "";
        QTest::newRow("error code") << QByteArray("-3\n") << "-3" << false << true << "";
        QTest::newRow("object") << QByteArray(R"({"uqid":"77","svcaller":"8001"})") << R"({"uqid":"77","svcaller":"8001"})" << false << false << "77";
        QTest::newRow("object in brackets") << QByteArray(" [{\"uqid\":\"77\"}]\n") << "[{\"uqid\":\"77\"}]" << false << false << "77";
        QTest::newRow("number field as text") << QByteArray(R"({"uqid":12345678901234})") << R"({"uqid":12345678901234})" << false << false << "12345678901234";
        QTest::newRow("missing field") << QByteArray(R"({"other":1})") << R"({"other":1})" << false << false << "";
        QTest::newRow("not JSON") << QByteArray("[oops]") << "[oops]" << false << false << "";
        QTest::newRow("GBK body") << QByteArray(QStringEncoder("GBK").encode(QStringLiteral("{\"uqid\":\"号\"}"))) << "{\"uqid\":\"号\"}" << false << false << "号";
        QTest::newRow("empty") << QByteArray(" \n ") << "" << false << false << "";
    }
    void replies()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, text);
        QFETCH(bool, success);
        QFETCH(bool, errorCode);
        QFETCH(QString, uqid);
        const DialoraReply r = DialoraReply::fromBody(body);
        QCOMPARE(r.text(), text);
        QCOMPARE(r.isSuccess(), success);
        QCOMPARE(r.isErrorCode(), errorCode);
        QCOMPARE(r.field(QStringLiteral("uqid")), uqid);
    }

    void replyMessages()
    {
        TDialoraService s;
        s.setIni(m_ini.get());
        QCOMPARE(s.replyMessage(QStringLiteral("CheckUserResult"), DialoraReply(QStringLiteral(" -1\n"))), QStringLiteral("座席不存在"));
        QCOMPARE(s.replyMessage(QStringLiteral("CheckUserResult"), DialoraReply(QStringLiteral("-9"))), QString());
        QCOMPARE(s.replyMessage(QStringLiteral("NoSuchSection"), DialoraReply(QStringLiteral("0"))), QString());
    }

    // Every action reaches its page with its parameters and the digest over its own values.
    void actions_data()
    {
        QTest::addColumn<int>("action");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QStringList>("params"); // name=value pairs expected at the server
        const QString pw = Password;
        const QString d8001 = md5Hex(Key + QStringLiteral("8001"));
        QTest::newRow("AddUser") << 0 << "adduser.jsp"
                                 << QStringList{"userName=张三 z", "telNo=8001", "agentid=AG01", "userType=5", "passwd=" + pw,
                                                "key=" + d8001, "recording=1"};
        QTest::newRow("EditUser") << 1 << "update_user.jsp"
                                  << QStringList{"telNo=8001", "key=" + d8001, "passwd=" + pw, "userName=张三 z", "userType=5",
                                                 "agentid=AG01"};
        QTest::newRow("CheckUser") << 2 << "checkUser.jsp" << QStringList{"telNo=8001", "key=" + d8001};
        QTest::newRow("DeleteUser") << 3 << "deleteUser.jsp" << QStringList{"telNo=8001", "key=" + d8001};
        QTest::newRow("Userlogin") << 4 << "login.jsp"
                                   << QStringList{"telNo=8001", "passwd=" + pw, "key=" + md5Hex(Key + "8001" + pw)};
        QTest::newRow("Webcall") << 5 << "webcall0.jsp"
                                 << QStringList{"userid=8001", "called=057112345678",
                                                "enckey=" + md5Hex(Key + "8001057112345678"), "key=140102090503007"};
        QTest::newRow("Record") << 6 << "getCallRecords.jsp" << QStringList{"id=4711", "key=" + md5Hex(Key + "4711")};
        QTest::newRow("Hangup") << 7 << "hang_up.jsp" << QStringList{"telNo=8001", "key=" + d8001};
    }
    void actions()
    {
        QFETCH(int, action);
        QFETCH(QString, page);
        QFETCH(QStringList, params);
        TDialoraService s;
        s.setIni(m_ini.get());
        const QString seat = QStringLiteral("8001");
        const QString name = QStringLiteral("张三 z");
        const QDateTime stamp(QDate(2014, 1, 2), QTime(9, 5, 3, 7));
        const DialoraRequest requests[] = {s.addUser(name, seat, 5, true), s.editUser(seat, name, 5), s.checkUser(seat),
                                           s.deleteUser(seat), s.userLogin(seat),
                                           s.webcall(seat, QStringLiteral("057112345678"), stamp),
                                           s.record(QStringLiteral("4711")), s.hangup(seat)};
        const DialoraRequest &request = requests[action];
        QVERIFY(request.address.startsWith(m_server.url() + page + QLatin1Char('?')));
        // The password never shows; the check key never travels.
        QVERIFY(!request.shownAddress.contains(QStringLiteral("p&ss")));
        QVERIFY(!request.address.contains(Key));
        QCOMPARE(request.shownAddress.contains(QStringLiteral("passwd=***")), request.address.contains(QStringLiteral("passwd=")));

        DialoraReply reply;
        QVERIFY2(s.send(request, &reply), qPrintable(s.errorString()));
        QVERIFY(reply.isSuccess());
        const test::ServiceRequest got = m_server.last();
        QCOMPARE(got.page, page);
        QMap<QString, QString> expected;
        for (const QString &p : params)
            expected.insert(p.section(QLatin1Char('='), 0, 0), p.section(QLatin1Char('='), 1));
        QCOMPARE(got.params, expected);
        QCOMPARE(got.userAgent, QStringLiteral("Mozilla/3.0 (compatible; Indy Library)"));
        QCOMPARE(got.accept, QStringLiteral("text/html, */*"));
    }

    // Missing settings read as empty: no login template sends to the base address alone; a
    // template from the file replaces the default.
    void templatesFromSettings()
    {
        const auto ini = writeIni(QStringLiteral("[Dialora]\nURL=%1\nKey=K\n[Action]\nRecord=rec.jsp?id=%s&key=%s\n")
                                      .arg(m_server.url())
                                      .toUtf8());
        TDialoraService s;
        s.setIni(ini.get());
        QCOMPARE(s.userLogin(QStringLiteral("8001")).address, m_server.url());
        DialoraReply reply;
        QVERIFY(s.send(s.userLogin(QStringLiteral("8001")), &reply));
        QCOMPARE(m_server.last().page, QString());
        QCOMPARE(s.record(QStringLiteral("ab c")).address,
                 m_server.url() + QStringLiteral("rec.jsp?id=ab%20c&key=") + md5Hex(QStringLiteral("Kab c")));
        TDialoraService unset;
        QCOMPARE(unset.checkUser(QStringLiteral("1")).address,
                 QStringLiteral("checkUser.jsp?telNo=1&key=") + md5Hex(QStringLiteral("1")));
    }

    // A password or token in the service address of the settings never shows.
    void serviceAddressSecretsNeverShown_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("shownBase");
        QTest::newRow("user and password") << "http://agent:Sec9ret@10.1.1.1:8088/api/" << "http://10.1.1.1:8088/api/";
        QTest::newRow("password with # and @") << "http://agent:Sec#9@ret@10.1.1.1/api/" << "http://10.1.1.1/api/";
        QTest::newRow("token in the query") << "https://cc.example.com/api/?token=Sec9ret&" << "https://cc.example.com/api/?token=***&";
    }
    void serviceAddressSecretsNeverShown()
    {
        QFETCH(QString, url);
        QFETCH(QString, shownBase);
        const auto ini = writeIni(iniText(url));
        TDialoraService s;
        s.setIni(ini.get());
        const DialoraRequest request = s.userLogin(QStringLiteral("8001"));
        QVERIFY(request.address.startsWith(url));
        QVERIFY2(request.shownAddress.startsWith(shownBase + QStringLiteral("login.jsp?telNo=8001&passwd=***&key=")),
                 qPrintable(request.shownAddress));
        for (const QString &secret : {QStringLiteral("Sec"), QStringLiteral("agent"), QStringLiteral("ret")})
            QVERIFY2(!request.shownAddress.contains(secret), qPrintable(request.shownAddress));
    }

    void playbackAddress()
    {
        TDialoraService s;
        s.setIni(m_ini.get());
        QCOMPARE(s.playbackAddress(QStringLiteral("20140102/a.mp3")), QStringLiteral("http://play.test/rec/20140102/a.mp3"));
    }

    // Cookies the service sets come back with the same object's requests, not with another's.
    void cookiesPerClient()
    {
        TDialoraService first, second;
        first.setIni(m_ini.get());
        second.setIni(m_ini.get());
        DialoraReply reply;
        QVERIFY(first.send(first.checkUser(QStringLiteral("1")), &reply));
        QVERIFY(first.send(first.checkUser(QStringLiteral("1")), &reply));
        QVERIFY(second.send(second.checkUser(QStringLiteral("1")), &reply));
        const auto got = m_server.requests();
        QCOMPARE(got.size(), 3);
        QCOMPARE(got.at(0).cookie, QString());
        QCOMPARE(got.at(1).cookie, QStringLiteral("JSESSIONID=s1"));
        QCOMPARE(got.at(2).cookie, QString());
    }

    void failures_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QByteArray>("serverReply");
        QTest::newRow("HTTP error") << QString() << QByteArray("HTTP500");
        QTest::newRow("nobody listening") << QStringLiteral("closed") << QByteArray("0");
        QTest::newRow("empty URL setting") << QStringLiteral("none") << QByteArray("0");
    }
    void failures()
    {
        QFETCH(QString, url);
        QFETCH(QByteArray, serverReply);
        m_server.setReply(QStringLiteral("checkUser.jsp"), serverReply);
        QString base = m_server.url();
        if (url == QLatin1String("closed")) {
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost));
            base = QStringLiteral("http://127.0.0.1:%1/").arg(probe.serverPort());
            probe.close();
        } else if (url == QLatin1String("none")) {
            base.clear();
        }
        const auto ini = writeIni(iniText(base));
        TDialoraService s;
        s.setIni(ini.get());
        DialoraReply reply(QStringLiteral("stale"));
        QVERIFY(!s.send(s.checkUser(QStringLiteral("8001")), &reply));
        QVERIFY(reply.isEmpty());
        QVERIFY(!s.errorString().isEmpty());
        QVERIFY(!s.errorString().contains(QStringLiteral("p&ss")));
        // The same object works again once the service answers.
        m_server.setReply(QStringLiteral("checkUser.jsp"), "0");
        s.setIni(m_ini.get());
        QVERIFY(s.send(s.checkUser(QStringLiteral("8001")), &reply));
        QVERIFY(reply.isSuccess());
    }

    // HTTPS is verified: trusted with the test authority, refused without it.
    void httpsVerified()
    {
        net::test::TestCertificates certs;
        QVERIFY2(certs.make(m_dir.path()), qPrintable(certs.error));
        DialoraServer tls(certs.certFile, certs.keyFile);
        QVERIFY(tls.start());
        QVERIFY(tls.url().startsWith(QLatin1String("https://")));
        tls.setReply(QStringLiteral("hang_up.jsp"), "[{\"r\":\"ok\"}]");
        const auto ini = writeIni(iniText(tls.url()));
        TDialoraService s;
        s.setIni(ini.get());
        DialoraReply reply;
        TDialoraService::setCaFile(QString());
        QVERIFY(!s.send(s.hangup(QStringLiteral("8001")), &reply));
        QVERIFY(tls.requests().isEmpty());
        TDialoraService::setCaFile(certs.caFile);
        QVERIFY2(s.send(s.hangup(QStringLiteral("8001")), &reply), qPrintable(s.errorString()));
        TDialoraService::setCaFile(QString());
        QCOMPARE(reply.field(QStringLiteral("r")), QStringLiteral("ok"));
        QCOMPARE(tls.last().params.value(QStringLiteral("key")), md5Hex(Key + QStringLiteral("8001")));
    }
};

QTEST_GUILESS_MAIN(TestDialoraService)
#include "tst_dialoraservice.moc"
