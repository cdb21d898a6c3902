// Document transfers against a real FTP server on loopback (pyftpdlib, started here): streaming
// both ways, the workstation cache, deleting, aborting, a server that goes away, bad accounts,
// and the messages the user gets.

#include "tavro/document/documentfiles.h"
#include "tavro/document/documentftp.h"

#include "basalt/messages.h"
#include "ftptestserver.h"
#include "testcertificates.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace tavro;

namespace {

// Keeps what the user would have been told.
class RecordedMessages : public Messages {
public:
    // Each entry is the message kind and its text joined, such as "warning: " plus the text, so a
    // test can compare what the user would have seen against constants like kConnectFailed in a
    // single QStringList comparison.
    QStringList lines;
    void information(const QString &text) override { lines << QStringLiteral("information: ") + text; }
    void warning(const QString &text) override { lines << QStringLiteral("warning: ") + text; }
    void error(const QString &text) override { lines << QStringLiteral("error: ") + text; }
    // Every question is answered as declined: the yes/no prompt returns false and the three-way
    // prompt returns Cancel, so no test depends on a prompt being accepted.
    bool question(const QString &) override { return false; }
    int questionYesNoCancel(const QString &) override { return Cancel; }
    bool isBatch() const override { return true; }
};

// Builds deterministic test content of the given size, with an empty array for size 0. Adding i /
// 251 to i * 7 makes a block shifted by whole bytes compare unequal: byte 1 is 7, and byte 251 is
// (1757 + 1) & 0xff = 222.
QByteArray pattern(qint64 size)
{
    QByteArray data(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i)
        data[i] = char((i * 7 + i / 251) & 0xff);
    return data;
}

// Succeeds only if the file opens and every byte is written. WriteOnly truncates an existing file,
// and empty data counts as written because write returns 0.
bool writeFile(const QString &path, const QByteArray &data)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

// A file that cannot be opened reads as "<missing>", so a file that was never created can't
// compare equal to the expected empty content in the "empty" upload row.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// These are the only texts the tests expect. Each carries the "warning: " prefix that
// RecordedMessages adds, so they are compared exactly against its lines.
const QString kConnectFailed = QStringLiteral("warning: 连接FTP服务器失败,请与管理员联系！");
const QString kUploadFailed = QStringLiteral("warning: 上传文档失败,请与管理员联系!");
const QString kNotFound = QStringLiteral("warning: 未找到该文件!");

} // namespace

// One loopback server and one recorder serve every test function. Tests that need TLS or need to
// stop a server start their own server.
class TestDocumentFtp : public QObject {
    Q_OBJECT

private:
    // The credentials match those given to m_server.start in initTestCase. The port is read on
    // every call, so the account is only usable after the server has started.
    FtpAccount account() const
    {
        FtpAccount a;
        a.host = QStringLiteral("127.0.0.1");
        a.port = m_server.port();
        a.user = QStringLiteral("docs");
        a.password = QStringLiteral("s3cret");
        return a;
    }
    // Paths under the served root let a test check directly on disk what the server stored, or
    // plant files for it to serve.
    QString serverFile(const QString &name) const { return m_root.path() + QLatin1Char('/') + name; }
    QString local(const QString &name) const { return m_work.path() + QLatin1Char('/') + name; }

    QTemporaryDir m_root;
    QTemporaryDir m_work;
    // Declared after both temporary directories, so the server object is destroyed before the
    // directories it uses are removed.
    net::test::FtpTestServer m_server;
    RecordedMessages m_messages;

private slots:
    void initTestCase()
    {
        QVERIFY(m_root.isValid() && m_work.isValid());
        QVERIFY2(m_server.start(m_root.path(), QStringLiteral("docs"), QStringLiteral("s3cret")), qPrintable(m_server.error()));
        // Messages shown during any test land in m_messages. init() empties it before each test
        // function and each data row, so every comparison sees only that run's messages.
        Messages::setCurrent(&m_messages);
    }
    void init() { m_messages.lines.clear(); }

    void optionsWithDefaults_data()
    {
        QTest::addColumn<QVariantMap>("options");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        // With no options, the host falls back to the default passed to fromOptions and the port
        // to 21. The key is spelled "FTPPost" as the options table stores it.
        QTest::newRow("none") << QVariantMap{} << "db.example" << 21;
        QTest::newRow("all") << QVariantMap{{"FTPHost", "ftp.example"}, {"FTPPost", "2121"}, {"FTPUserName", "u"}}
                             << "ftp.example" << 2121;
        // A port that does not parse as a number falls back to 21 instead of becoming 0.
        QTest::newRow("port not a number") << QVariantMap{{"FTPPost", "abc"}} << "db.example" << 21;
    }
    void optionsWithDefaults()
    {
        QFETCH(QVariantMap, options);
        QFETCH(QString, host);
        QFETCH(int, port);
        // The lambda stands in for the option reader: it takes a name and a default and returns
        // the stored value, or the default when the name is absent.
        const FtpAccount a = FtpAccount::fromOptions(
            [&](const QString &name, const QString &def) { return options.value(name, def).toString(); },
            QStringLiteral("db.example"));
        QCOMPARE(a.host, host);
        QCOMPARE(a.port, port);
        // When FTPUserName is absent, an invalid QVariant converts to an empty string, so the user
        // name must then be empty.
        QCOMPARE(a.user, options.value(QStringLiteral("FTPUserName")).toString());
        QVERIFY(a.password.isEmpty());
    }

    // A new document's file goes up under its remote name; another workstation fetches it into
    // its own cache; an empty file is a file too.
    void uploadThenDownloadIntoAnotherCache_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::newRow("empty") << qint64(0);
        QTest::newRow("small") << qint64(1234);
        QTest::newRow("5 MB") << qint64(5000000);
    }
    void uploadThenDownloadIntoAnotherCache()
    {
        QFETCH(qint64, size);
        const QByteArray data = pattern(size);
        QVERIFY(writeFile(local(QStringLiteral("report.doc")), data));
        // Document number 57 and the local file name give the remote name; the server-side check
        // expects "57_report.doc".
        const QString remote = DocumentFiles::remoteName(57, local(QStringLiteral("report.doc")));

        DocumentFtp first(account());
        QList<int> percents;
        first.setObserver([&](qint64 done, qint64 total) { percents << DocumentFtp::percent(done, total); });
        QVERIFY(first.upload(local(QStringLiteral("report.doc")), remote, size));
        QCOMPARE(readFile(serverFile(QStringLiteral("57_report.doc"))), data);
        // Only non-empty transfers are required to finish at 100, since an empty file may report
        // no progress at all.
        if (size > 0)
            QCOMPARE(percents.last(), 100);

        // The trailing slash matters: cachePath puts the file under "Local/" inside this folder,
        // as checked below.
        const QString otherClient = local(QStringLiteral("ws2/"));
        const QString cache = DocumentFiles::cachePath(otherClient, remote);
        DocumentFtp second(account());
        QVERIFY(second.download(remote, cache));
        QCOMPARE(cache, otherClient + QStringLiteral("Local/57_report.doc"));
        QCOMPARE(readFile(cache), data);
        QVERIFY(second.done());
        // A successful download must leave no leftover ".part" file beside the cached copy.
        QVERIFY(!QFile::exists(cache + QStringLiteral(".part")));
        QVERIFY(m_messages.lines.isEmpty());
    }

    void percentIn64Bits()
    {
        // Zero total gives 0, not a division by zero.
        QCOMPARE(DocumentFtp::percent(0, 0), 0);
        QCOMPARE(DocumentFtp::percent(2500000, 5000000), 50);
        QCOMPARE(DocumentFtp::percent(5000000, 5000000), 100);
        // big is 12884901888 bytes, and a quarter of it is 3221225472. Multiplying that by 100
        // needs more than 32 bits, so a correct 25 shows the arithmetic stays in 64 bits.
        const qint64 big = qint64(3) << 32; // over 4 GB: done x 100 overflows 32 bits
        QCOMPARE(DocumentFtp::percent(big / 4, big), 25);
    }

    void missingRemoteFile()
    {
        DocumentFtp ftp(account());
        const QString target = local(QStringLiteral("nothing.txt"));
        // A missing remote file produces exactly one kNotFound warning and creates no local file.
        QVERIFY(!ftp.download(QStringLiteral("999_nothing.txt"), target));
        QCOMPARE(m_messages.lines, QStringList{kNotFound});
        QVERIFY(!QFile::exists(target));

        // Deleting it is no failure and tells nobody.
        m_messages.lines.clear();
        // Deleting a file that isn't there still returns true and emits no message.
        QVERIFY(ftp.deleteRemoteFile(QStringLiteral("999_nothing.txt")));
        QVERIFY(m_messages.lines.isEmpty());
    }

    void deleteRemovesTheFile()
    {
        QVERIFY(writeFile(serverFile(QStringLiteral("12_old.txt")), "old"));
        DocumentFtp ftp(account());
        QVERIFY(ftp.deleteRemoteFile(QStringLiteral("12_old.txt")));
        QVERIFY(!QFile::exists(serverFile(QStringLiteral("12_old.txt"))));
    }

    // Aborting from the progress (as the dialog's button does) stops the transfer; a download
    // leaves the good copy that was there and no partial file.
    void abortMidTransfer()
    {
        // At 20 MB the transfer spans many progress callbacks, so an abort raised from the first
        // one arrives while data is still flowing.
        const QByteArray data = pattern(20000000);
        QVERIFY(writeFile(local(QStringLiteral("big.bin")), data));
        DocumentFtp ftp(account());
        // abort() is called from inside the progress callback, the same way the dialog's cancel
        // button reaches it.
        ftp.setObserver([&](qint64 done, qint64) {
            if (done > 0)
                ftp.abort();
        });
        QVERIFY(!ftp.upload(local(QStringLiteral("big.bin")), QStringLiteral("1_big.bin"), data.size()));
        // An aborted upload reports kUploadFailed, while the aborted download below reports
        // nothing.
        QCOMPARE(m_messages.lines, QStringList{kUploadFailed});

        QVERIFY(writeFile(serverFile(QStringLiteral("2_big.bin")), data));
        const QString cache = local(QStringLiteral("cache/2_big.bin"));
        QVERIFY(QDir().mkpath(local(QStringLiteral("cache"))));
        // Planting an older copy in the cache checks that an aborted download neither overwrites
        // nor deletes it.
        QVERIFY(writeFile(cache, "the good copy"));
        m_messages.lines.clear();
        QVERIFY(!ftp.download(QStringLiteral("2_big.bin"), cache));
        QVERIFY(m_messages.lines.isEmpty());
        QCOMPARE(readFile(cache), QByteArray("the good copy"));
        QVERIFY(!QFile::exists(cache + QStringLiteral(".part")));

        // The same object transfers again once the abort is over.
        ftp.setObserver({});
        QVERIFY(ftp.download(QStringLiteral("2_big.bin"), cache));
        QCOMPARE(readFile(cache).size(), data.size());
    }

    void badAccounts_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("serverThere");
        QTest::newRow("wrong password") << "docs" << "wrong" << true;
        QTest::newRow("no user name") << "" << "" << true;
        QTest::newRow("nobody listening") << "docs" << "s3cret" << false;
    }
    void badAccounts()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(bool, serverThere);
        FtpAccount a = account();
        a.user = user;
        a.password = password;
        // A free port has no listener, so the connection itself fails, not the login.
        if (!serverThere)
            a.port = net::test::FtpTestServer::freePort();
        QVERIFY(writeFile(local(QStringLiteral("a.txt")), "a"));
        DocumentFtp ftp(a);
        QVERIFY(!ftp.connectToServer());
        QVERIFY(!ftp.upload(local(QStringLiteral("a.txt")), QStringLiteral("1_a.txt"), 1));
        QVERIFY(!ftp.download(QStringLiteral("1_a.txt"), local(QStringLiteral("b.txt"))));
        // Each of the three calls fails on its own and warns once, giving three identical lines.
        // The upload and download do not stop silently just because the earlier connection failed.
        QCOMPARE(m_messages.lines, QStringList(3, kConnectFailed));
        // The error text must never carry the password.
        QVERIFY(!ftp.errorString().contains(QStringLiteral("s3cret")));
    }

    // A server that requires TLS gets it at login and on the data connections; its certificate
    // is checked against the deployment's CA file, and without one against the system's store,
    // which does not know it.
    void explicitTlsWhenOffered()
    {
        // This test uses its own root, certificates and TLS server, so the shared plain server and
        // its files are untouched.
        QTemporaryDir root;
        QTemporaryDir certFolder;
        net::test::TestCertificates certificates;
        QVERIFY2(certificates.make(certFolder.path()), qPrintable(certificates.error));
        net::test::FtpTestServer server;
        QVERIFY2(server.startTls(root.path(), QStringLiteral("docs"), QStringLiteral("s3cret"), certificates.certFile,
                                 certificates.keyFile),
                 qPrintable(server.error()));
        FtpAccount a = account();
        a.port = server.port();
        // The test CA is the only trust anchor that can verify the server's certificate.
        a.caFile = certificates.caFile;
        {
            // The trusted connection lives only inside this block, so it is gone before the
            // untrusted attempt below.
            DocumentFtp ftp(a);
            QVERIFY2(ftp.connectToServer(), qPrintable(ftp.errorString()));
            const QByteArray data = pattern(3000000);
            QVERIFY(writeFile(local(QStringLiteral("tls.bin")), data));
            QVERIFY2(ftp.upload(local(QStringLiteral("tls.bin")), QStringLiteral("8_tls.bin"), data.size()),
                     qPrintable(ftp.errorString()));
            QCOMPARE(readFile(root.path() + QStringLiteral("/8_tls.bin")), data);
            QVERIFY2(ftp.download(QStringLiteral("8_tls.bin"), local(QStringLiteral("tls-back.bin"))),
                     qPrintable(ftp.errorString()));
            QCOMPARE(readFile(local(QStringLiteral("tls-back.bin"))), data);
            QVERIFY(ftp.deleteRemoteFile(QStringLiteral("8_tls.bin")));
            QVERIFY(!QFile::exists(root.path() + QStringLiteral("/8_tls.bin")));
        }
        QVERIFY2(m_messages.lines.isEmpty(), qPrintable(m_messages.lines.join(QLatin1Char('|'))));

        // With no CA file, verification falls back to the system store, which does not contain the
        // test CA, so connecting must fail with one kConnectFailed.
        a.caFile.clear();
        DocumentFtp untrusted(a);
        QVERIFY(!untrusted.connectToServer());
        QCOMPARE(m_messages.lines, QStringList{kConnectFailed});
    }

    // The server going away in the middle of a transfer ends it at once: an upload says it
    // failed, a download leaves no file.
    void serverGoneMidTransfer_data()
    {
        QTest::addColumn<bool>("upload");
        QTest::newRow("upload") << true;
        QTest::newRow("download") << false;
    }
    void serverGoneMidTransfer()
    {
        QFETCH(bool, upload);
        QTemporaryDir root;
        net::test::FtpTestServer server;
        QVERIFY(server.start(root.path(), QStringLiteral("docs"), QStringLiteral("s3cret")));
        // At 30 MB the transfer is still under way when the first progress callback stops the
        // server.
        const QByteArray data = pattern(30000000);
        QVERIFY(writeFile(root.path() + QStringLiteral("/3_big.bin"), data));
        QVERIFY(writeFile(local(QStringLiteral("3_big.bin")), data));
        FtpAccount a = account();
        a.port = server.port();
        DocumentFtp ftp(a);
        QVERIFY(ftp.connectToServer());
        bool stopped = false;
        // The flag makes sure stop() runs only once, even though progress callbacks may keep
        // arriving while the transfer winds down.
        ftp.setObserver([&](qint64 done, qint64) {
            if (done > 0 && !stopped) {
                stopped = true;
                server.stop();
            }
        });
        const QString target = local(QStringLiteral("gone/3_big.bin"));
        if (upload) {
            QVERIFY(!ftp.upload(local(QStringLiteral("3_big.bin")), QStringLiteral("4_big.bin"), data.size()));
            QCOMPARE(m_messages.lines, QStringList{kUploadFailed});
        } else {
            QVERIFY(!ftp.download(QStringLiteral("3_big.bin"), target));
            // As with an abort, a failed download tells the user nothing, while a failed upload
            // warns.
            QVERIFY(m_messages.lines.isEmpty());
        }
        QVERIFY(stopped);
        QVERIFY(!QFile::exists(target));
        QVERIFY(!QFile::exists(target + QStringLiteral(".part")));
    }
};

// Runs with a QCoreApplication, so no display is needed to run the tests.
QTEST_GUILESS_MAIN(TestDocumentFtp)
#include "tst_documentftp.moc"
