#include "ftptestserver.h"

#include "tavro/net/ftpclient.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace tavro::net;

class TestFtpClient : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void roundTrip_data();
    void roundTrip();
    void removeAndMissingFiles();
    void abortedUploadFails();
    void refusedLoginHidesPassword();
    void lineBreaksInNamesRefused();

private:
    FtpSettings settings() const;

    QTemporaryDir m_root;
    QTemporaryDir m_local;
    tavro::net::test::FtpTestServer m_server;
    const QString m_password = QStringLiteral("pw-") + QString::number(QDateTime::currentMSecsSinceEpoch());
};

FtpSettings TestFtpClient::settings() const
{
    FtpSettings s;
    s.host = QStringLiteral("127.0.0.1");
    s.port = m_server.port();
    s.user = QStringLiteral("tavro");
    s.password = m_password;
    return s;
}

void TestFtpClient::initTestCase()
{
    QVERIFY(m_root.isValid() && m_local.isValid());
    QVERIFY2(m_server.start(m_root.path(), QStringLiteral("tavro"), m_password), qPrintable(m_server.error()));
}

void TestFtpClient::roundTrip_data()
{
    QTest::addColumn<QString>("remote");
    QTest::addColumn<int>("bytes");

    QTest::newRow("plain") << "plain.txt" << 10;
    QTest::newRow("chinese name in new folders") << "合同/2024年/劳动合同.docx" << 300000;
    QTest::newRow("empty file") << "empty.bin" << 0;
}

void TestFtpClient::roundTrip()
{
    QFETCH(QString, remote);
    QFETCH(int, bytes);

    QByteArray data(bytes, '\0');
    for (int i = 0; i < bytes; ++i)
        data[i] = char(i * 7 + 3);
    const QString source = m_local.filePath(QStringLiteral("source.bin"));
    QFile f(source);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(data);
    f.close();

    FtpClient client;
    client.setSettings(settings());
    QVERIFY2(client.connectToServer(), qPrintable(client.errorString()));
    qint64 lastDone = -1;
    client.setProgressCallback([&](qint64 done, qint64) { lastDone = done; return true; });
    QVERIFY2(client.upload(source, remote), qPrintable(client.errorString()));
    if (bytes > 0)
        QCOMPARE(lastDone, qint64(bytes));
    // The server keeps the name as UTF-8, so the file must be on its disk under the same name.
    QCOMPARE(QFileInfo(QDir(m_root.path()).filePath(remote)).size(), qint64(bytes));
    QCOMPARE(client.size(remote), qint64(bytes));

    const int slash = int(remote.lastIndexOf(QLatin1Char('/')));
    QVERIFY(client.list(slash < 0 ? QString() : remote.left(slash)).contains(remote.mid(slash + 1)));

    const QString back = m_local.filePath(QStringLiteral("back.bin"));
    QVERIFY2(client.download(remote, back), qPrintable(client.errorString()));
    QFile b(back);
    QVERIFY(b.open(QIODevice::ReadOnly));
    QCOMPARE(b.readAll(), data);

    // Uploading again replaces the remote file.
    QBuffer shorter;
    shorter.setData("short");
    shorter.open(QIODevice::ReadOnly);
    QVERIFY(client.upload(&shorter, 5, remote));
    QCOMPARE(client.size(remote), qint64(5));
}

void TestFtpClient::removeAndMissingFiles()
{
    FtpClient client;
    client.setSettings(settings());
    QBuffer one;
    one.setData("1");
    one.open(QIODevice::ReadOnly);
    QVERIFY(client.upload(&one, 1, QStringLiteral("删除/目标.txt")));

    QVERIFY2(client.remove(QStringLiteral("删除/目标.txt")), qPrintable(client.errorString()));
    QVERIFY(!QFile::exists(QDir(m_root.path()).filePath(QStringLiteral("删除/目标.txt"))));
    QCOMPARE(client.size(QStringLiteral("删除/目标.txt")), qint64(-1));
    QVERIFY(client.errorString().isEmpty()); // "not there" is an answer, not a failure
    QVERIFY(!client.remove(QStringLiteral("删除/目标.txt")));

    const QString local = m_local.filePath(QStringLiteral("never.bin"));
    QVERIFY(!client.download(QStringLiteral("nothing-here.txt"), local));
    QVERIFY(!QFile::exists(local));
}

void TestFtpClient::abortedUploadFails()
{
    FtpClient client;
    client.setSettings(settings());
    client.setProgressCallback([](qint64 done, qint64) { return done < 100000; });
    QBuffer big;
    big.setData(QByteArray(2000000, 'a'));
    big.open(QIODevice::ReadOnly);
    QVERIFY(!client.upload(&big, big.size(), QStringLiteral("aborted.bin")));
    QVERIFY(client.aborted());
}

void TestFtpClient::refusedLoginHidesPassword()
{
    FtpClient client;
    FtpSettings s = settings();
    s.password = QStringLiteral("wrong-secret-1234");
    client.setSettings(s);
    QVERIFY(!client.connectToServer());
    QVERIFY(!client.isConnected());
    QVERIFY(!client.errorString().contains(s.password));
    QVERIFY2(client.errorString().startsWith(QStringLiteral("服务器拒绝登录，请检查用户名和密码（详细信息：")),
             qPrintable(client.errorString()));
}

void TestFtpClient::lineBreaksInNamesRefused()
{
    FtpClient client;
    client.setSettings(settings());
    QVERIFY(client.connectToServer());
    QVERIFY(!client.remove(QStringLiteral("x\r\nDELE other.txt")));
    QCOMPARE(client.size(QStringLiteral("a\nb")), qint64(-1));
    QVERIFY(!client.errorString().isEmpty());
}

QTEST_GUILESS_MAIN(TestFtpClient)
#include "tst_ftpclient.moc"
