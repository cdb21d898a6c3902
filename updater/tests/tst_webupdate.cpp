#include "httptestserver.h"
#include "ftptestserver.h"
#include "updatesource.h"

#include "webupdate.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace tavro;
using test::readAll;
using test::UpdateSource;

// The component against a real HTTP server on loopback that serves folders the tests fill.
class TestWebUpdate : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void replacesFilesAndUnpacksCab();
    void skipsFilesAlreadyUpToDate();
    void targetListedTwiceGetsTheLastFile();
    void refusesWholeSource_data();
    void refusesWholeSource();
    void unreachableSourceIsLogged();
    void secretsOfAddressesNeverLogged();
    void blockedTargetReplacedAtNextStart();
    void queuedFileCheckedAgainAtNextStart_data();
    void queuedFileCheckedAgainAtNextStart();

private:
    // Every file below the client folder, relative and sorted.
    QStringList clientFiles() const;
    void writeClientFile(const QString &relative, const QByteArray &content);
    QString sourceUrl(const QString &name) const;
    void configure(WebUpdate *update, const QString &url);
    QString logText() const { return QString::fromUtf8(readAll(m_client->filePath(QStringLiteral("WUPDATE.LOG")))); }

    QTemporaryDir m_served;
    std::unique_ptr<QTemporaryDir> m_client;
    std::unique_ptr<UpdateSource> m_source;
    net::test::HttpTestServer m_server;
    int m_sourceCount = 0;
    QStringList m_progress;
};

void TestWebUpdate::initTestCase()
{
    QVERIFY(m_served.isValid());
    QVERIFY(m_server.mount(QStringLiteral("/"), m_served.path()));
    // Four MiB of newlines, sent gzip-encoded (a few kilobytes on the wire) under any name.
    QProcess gzip;
    gzip.start(QStringLiteral("gzip"), {QStringLiteral("-c"), QStringLiteral("-n")});
    QVERIFY(gzip.waitForStarted());
    gzip.write(QByteArray(4 * 1024 * 1024, '\n'));
    gzip.closeWriteChannel();
    QVERIFY(gzip.waitForFinished());
    const std::string bomb = gzip.readAllStandardOutput().toStdString();
    QVERIFY(bomb.size() < 64 * 1024);
    m_server.server().Get(R"(/bomb/.*)", [bomb](const httplib::Request &, httplib::Response &res) {
        res.set_header("Content-Encoding", "gzip");
        res.set_content(bomb, "application/octet-stream");
    });
    QVERIFY(m_server.start());
}

void TestWebUpdate::init()
{
    m_client = std::make_unique<QTemporaryDir>();
    m_source = std::make_unique<UpdateSource>(m_served.filePath(QStringLiteral("src%1").arg(++m_sourceCount)));
    m_progress.clear();
}

QString TestWebUpdate::sourceUrl(const QString &name) const
{
    return m_server.baseUrl() + QStringLiteral("/src%1/").arg(m_sourceCount) + name;
}

void TestWebUpdate::configure(WebUpdate *update, const QString &url)
{
    update->URL = url;
    update->Signature = QStringLiteral("TavroWebUpdate");
    update->TempDirectory = QStringLiteral("Local");
    update->LogFileName = QStringLiteral("WUPDATE.LOG");
    update->Agent = QStringLiteral("TWebUpdate");
    update->setClientFolder(m_client->path());
    update->OnFileProgress = [this](const QString &file, qint64 pos, qint64 size) {
        m_progress << QStringLiteral("%1 %2/%3").arg(file).arg(pos).arg(size);
    };
}

QStringList TestWebUpdate::clientFiles() const
{
    QStringList files;
    QDirIterator it(m_client->path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(m_client->path()).relativeFilePath(it.next());
    files.sort();
    return files;
}

void TestWebUpdate::writeClientFile(const QString &relative, const QByteArray &content)
{
    QFile f(QDir(m_client->path()).filePath(relative));
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(content), content.size());
}

void TestWebUpdate::replacesFilesAndUnpacksCab()
{
    QDir client(m_client->path());
    QVERIFY(client.mkpath(QStringLiteral("bin")));
    QFile old(client.filePath(QStringLiteral("bin/tavro")));
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("old program");
    old.close();

    m_source->addFile(QStringLiteral("bin/tavro"), "new program", QStringLiteral("files/tavro.bin"));
    m_source->addText("Executable=1\n\n");
    m_source->addFile(QStringLiteral("模板/合同.docx"), QByteArray(200000, 'w'));
    QVERIFY(m_source->addCab(QStringLiteral("ocx.cab"),
                             {{QStringLiteral("grid.ocx"), "grid"}, {QStringLiteral("sub/图表.ocx"), "chart"}},
                             QStringLiteral("Ocx")));
    QVERIFY(m_source->writeControl(QStringLiteral("update.inf")));

    WebUpdate update;
    configure(&update, sourceUrl(QStringLiteral("update.inf")));
    QVERIFY(update.Connected());
    QVERIFY2(update.DoUpdate(), qPrintable(logText()));
    QCOMPARE(update.replacedCount(), 4);

    QCOMPARE(readAll(client.filePath(QStringLiteral("bin/tavro"))), QByteArray("new program"));
    QVERIFY(QFileInfo(client.filePath(QStringLiteral("bin/tavro"))).isExecutable());
    QCOMPARE(readAll(client.filePath(QStringLiteral("模板/合同.docx"))), QByteArray(200000, 'w'));
    QCOMPARE(readAll(client.filePath(QStringLiteral("Ocx/grid.ocx"))), QByteArray("grid"));
    QCOMPARE(readAll(client.filePath(QStringLiteral("Ocx/sub/图表.ocx"))), QByteArray("chart"));

    // Only the log, the targets and an empty temporary folder remain: no staged copies, no
    // files written beside their targets.
    QCOMPARE(clientFiles(), QStringList({"Ocx/grid.ocx", "Ocx/sub/图表.ocx", "WUPDATE.LOG", "bin/tavro", "模板/合同.docx"}));
    QCOMPARE(QDir(client.filePath(QStringLiteral("Local"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList());

    const QString log = logText();
    QVERIFY(log.contains(QStringLiteral("开始升级: ") + sourceUrl(QStringLiteral("update.inf"))));
    QVERIFY(log.contains(QStringLiteral("已更新 bin/tavro")));
    QVERIFY(log.contains(QStringLiteral("已更新 Ocx/sub/图表.ocx")));
    QVERIFY(log.contains(QStringLiteral("已更新 4 个文件")));
    QVERIFY(QRegularExpression(QStringLiteral("^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2} ")).match(log).hasMatch());

    // Each file reports progress under its own name, up to its full size.
    QVERIFY(m_progress.contains(QStringLiteral("tavro.bin 11/11")));
    QVERIFY(m_progress.contains(QStringLiteral("合同.docx 200000/200000")));
    QVERIFY(std::any_of(m_progress.begin(), m_progress.end(), [](const QString &p) { return p.startsWith(QLatin1String("update.inf ")); }));
}

void TestWebUpdate::skipsFilesAlreadyUpToDate()
{
    m_source->addFile(QStringLiteral("a.dll"), "same");
    m_source->addFile(QStringLiteral("b.dll"), "changed");
    QVERIFY(m_source->writeControl(QStringLiteral("update.inf")));
    QFile a(QDir(m_client->path()).filePath(QStringLiteral("a.dll")));
    QVERIFY(a.open(QIODevice::WriteOnly));
    a.write("same");
    a.close();

    WebUpdate update;
    configure(&update, sourceUrl(QStringLiteral("update.inf")));
    QVERIFY(update.DoUpdate());
    QCOMPARE(update.replacedCount(), 1);
    for (const QString &p : std::as_const(m_progress))
        QVERIFY2(!p.startsWith(QLatin1String("a.dll")), qPrintable(p));
}

void TestWebUpdate::targetListedTwiceGetsTheLastFile()
{
    writeClientFile(QStringLiteral("dup.dll"), "old");
    m_source->addFile(QStringLiteral("dup.dll"), "first");
    m_source->addFile(QStringLiteral("dup.dll"), "second", QStringLiteral("later/dup.dll"));
    QVERIFY(m_source->writeControl(QStringLiteral("update.inf")));

    WebUpdate update;
    configure(&update, sourceUrl(QStringLiteral("update.inf")));
    QVERIFY2(update.DoUpdate(), qPrintable(logText()));
    QCOMPARE(readAll(QDir(m_client->path()).filePath(QStringLiteral("dup.dll"))), QByteArray("second"));
    // The set is complete: nothing waits for the next start.
    QCOMPARE(clientFiles(), QStringList({"WUPDATE.LOG", "dup.dll"}));
}

void TestWebUpdate::refusesWholeSource_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("logged");

    QTest::newRow("wrong hash") << "hash" << "SHA-256 不符";
    QTest::newRow("wrong size") << "size" << "文件大于所列大小";
    QTest::newRow("gzip-encoded file larger than listed once decoded") << "gzip" << "文件大于所列大小";
    QTest::newRow("gzip-encoded control file over its limit once decoded") << "gzipcontrol" << "文件大于所列大小";
    QTest::newRow("cab entry with ../") << "cab" << "CAB 文件中的路径无效: ../evil.txt";
    QTest::newRow("cab unpacking far beyond its size") << "cabbomb" << "CAB 文件解压后超过 1048576 字节";
    QTest::newRow("target outside the client folder") << "target" << "目标路径不在客户端目录内";
    QTest::newRow("target behind a folder link leading out") << "folderlink" << "拒绝写入客户端目录以外: plug/x.dll";
    QTest::newRow("target is a file link leading out") << "filelink" << "拒绝写入客户端目录以外: lib.dll";
    QTest::newRow("another updater is running") << "locked" << "另一个升级程序正在运行";
    QTest::newRow("signed by another key") << "otherkey" << "Ed25519 签名无效";
    QTest::newRow("unsigned while a key is set") << "unsigned" << "没有 Ed25519 签名";
    QTest::newRow("wrong signature text") << "signaturetext" << "控制文件签名不符";
}

void TestWebUpdate::refusesWholeSource()
{
    QFETCH(QString, fault);
    QFETCH(QString, logged);

    QDir client(m_client->path());
    QFile keep(client.filePath(QStringLiteral("keep.dll")));
    QVERIFY(keep.open(QIODevice::WriteOnly));
    keep.write("old");
    keep.close();

    // Where a link planted in the client folder leads, and the lock of an updater running beside.
    QTemporaryDir outside;
    QFile outsideFile(outside.filePath(QStringLiteral("lib.dll")));
    QVERIFY(outsideFile.open(QIODevice::WriteOnly));
    outsideFile.write("outside");
    outsideFile.close();
    QLockFile otherRun(client.filePath(QStringLiteral("Local/wupdate.lock")));

    // A good file first: it must not be put in place when a later one fails.
    m_source->addFile(QStringLiteral("keep.dll"), "new");
    if (fault == QLatin1String("hash")) {
        m_source->addFile(QStringLiteral("b.dll"), "content");
        QVERIFY(m_source->writeFile(QStringLiteral("b.dll"), "CONTENT"));
    } else if (fault == QLatin1String("size")) {
        m_source->addFile(QStringLiteral("b.dll"), "content");
        QVERIFY(m_source->writeFile(QStringLiteral("b.dll"), "content and more"));
    } else if (fault == QLatin1String("cab")) {
        // gcab drops "../" from names, so the stored name is patched to one of the same length.
        QByteArray cab = UpdateSource::makeCab({{QStringLiteral("XXXevil.txt"), "evil"}}, false);
        QVERIFY(cab.contains("XXXevil.txt"));
        cab.replace("XXXevil.txt", "../evil.txt");
        m_source->addFile(QStringLiteral("Ocx"), cab, QStringLiteral("evil.cab"));
    } else if (fault == QLatin1String("cabbomb")) {
        QVERIFY(m_source->addCab(QStringLiteral("bomb.cab"), {{QStringLiteral("big.txt"), QByteArray(8 * 1024 * 1024, 'z')}},
                                 QStringLiteral("Ocx")));
    } else if (fault == QLatin1String("gzip")) {
        m_source->addText("[Bomb]\nSource=/bomb/b.dll\nTarget=b.dll\nSize=1048576\nSHA256=" + QByteArray(64, '0') + "\n");
    } else if (fault == QLatin1String("target")) {
        m_source->addText("[Evil]\nSource=keep.dll\nTarget=../outside.dll\nSize=3\nSHA256=" + QByteArray(64, '0') + "\n");
    } else if (fault == QLatin1String("folderlink")) {
        QVERIFY(QFile::link(outside.path(), client.filePath(QStringLiteral("plug"))));
        m_source->addFile(QStringLiteral("plug/x.dll"), "evil");
    } else if (fault == QLatin1String("filelink")) {
        QVERIFY(QFile::link(outsideFile.fileName(), client.filePath(QStringLiteral("lib.dll"))));
        m_source->addFile(QStringLiteral("lib.dll"), "evil");
    } else if (fault == QLatin1String("locked")) {
        QVERIFY(client.mkpath(QStringLiteral("Local")));
        QVERIFY(otherRun.tryLock(0));
    }

    const auto keys = UpdateSource::makeKeys();
    const bool keyed = fault == QLatin1String("otherkey") || fault == QLatin1String("unsigned");
    const QByteArray signingKey = fault == QLatin1String("otherkey") ? UpdateSource::makeKeys().second : QByteArray();
    QVERIFY(m_source->writeControl(QStringLiteral("update.inf"), signingKey,
                                   fault == QLatin1String("signaturetext") ? QStringLiteral("Other") : QStringLiteral("TavroWebUpdate")));

    WebUpdate update;
    configure(&update, fault == QLatin1String("gzipcontrol") ? m_server.baseUrl() + QStringLiteral("/bomb/update.inf")
                                                             : sourceUrl(QStringLiteral("update.inf")));
    if (keyed)
        update.setPublicKey(QString::fromLatin1(keys.first.toBase64()));
    QVERIFY(!update.DoUpdate());
    QCOMPARE(update.replacedCount(), 0);
    QCOMPARE(readAll(client.filePath(QStringLiteral("keep.dll"))), QByteArray("old"));
    QVERIFY(!QFileInfo::exists(client.filePath(QStringLiteral("b.dll"))));
    QVERIFY(!QFileInfo::exists(QFileInfo(m_client->path()).dir().filePath(QStringLiteral("evil.txt"))));
    QVERIFY(!QFileInfo::exists(client.filePath(QStringLiteral("evil.txt"))));
    QVERIFY(!QFileInfo::exists(client.filePath(QStringLiteral("Ocx/big.txt"))));
    QVERIFY2(logText().contains(logged), qPrintable(logText()));
    QVERIFY(!QFileInfo::exists(client.filePath(QStringLiteral("Local/wupdate.control"))));
    QCOMPARE(readAll(outsideFile.fileName()), QByteArray("outside"));
    QCOMPARE(QDir(outside.path()).entryList(QDir::Files), QStringList{QStringLiteral("lib.dll")});
    // Nothing of the refused run stays behind: no staging folder, no journal, no new or backup files.
    QCOMPARE(QDir(client.filePath(QStringLiteral("Local"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             fault == QLatin1String("locked") ? QStringList{QStringLiteral("wupdate.lock")} : QStringList());
    QCOMPARE(client.entryList({QStringLiteral("*.wupdate-*")}, QDir::Files | QDir::Hidden), QStringList());

    // The same source signed by the configured key is accepted.
    if (keyed) {
        QVERIFY(m_source->writeControl(QStringLiteral("update.inf"), keys.second));
        QVERIFY2(update.DoUpdate(), qPrintable(logText()));
        QCOMPARE(readAll(client.filePath(QStringLiteral("keep.dll"))), QByteArray("new"));
    }
}

void TestWebUpdate::unreachableSourceIsLogged()
{
    WebUpdate update;
    configure(&update, QStringLiteral("http://user:secret@127.0.0.1:%1/update.inf").arg(net::test::FtpTestServer::freePort()));
    QVERIFY(!update.Connected());
    const QString log = logText();
    QVERIFY(log.contains(QStringLiteral("无法连接升级源 http://127.0.0.1:")));
    QVERIFY(!log.contains(QStringLiteral("secret")));

    update.URL.clear();
    QVERIFY(!update.Connected());
}

void TestWebUpdate::secretsOfAddressesNeverLogged()
{
    // A listed file whose size check fails, named by an absolute address with a password and a
    // signed query; then a control file address whose password holds "#" and a token.
    const QString port = QString::number(m_server.port());
    m_source->addFile(QStringLiteral("b.dll"), "content",
                      QStringLiteral("http://user:pw0rdA@127.0.0.1:%1/src%2/b.dll?sig=S1GNB").arg(port).arg(m_sourceCount));
    QVERIFY(m_source->writeFile(QStringLiteral("b.dll"), "cont"));
    QVERIFY(m_source->writeControl(QStringLiteral("update.inf")));

    WebUpdate update;
    configure(&update, sourceUrl(QStringLiteral("update.inf?token=T0KENA")));
    QVERIFY(!update.DoUpdate());
    QVERIFY2(logText().contains(QStringLiteral("文件大小不符 http://127.0.0.1:%1/src%2/b.dll?sig=***").arg(port).arg(m_sourceCount)),
             qPrintable(logText()));
    update.URL = QStringLiteral("http://admin:Qx7#Zk9@127.0.0.1:%1/update.inf?token=T0KENB").arg(port);
    QVERIFY(!update.DoUpdate());

    const QString log = logText();
    for (const char *secret : {"pw0rdA", "S1GNB", "T0KENA", "T0KENB", "Qx7", "Zk9", "admin"})
        QVERIFY2(!log.contains(QLatin1String(secret)), qPrintable(log));
}

void TestWebUpdate::blockedTargetReplacedAtNextStart()
{
    // A folder where the file should go cannot be renamed over, much like a file in use.
    QDir client(m_client->path());
    QVERIFY(client.mkpath(QStringLiteral("busy.dll/inside")));
    m_source->addFile(QStringLiteral("busy.dll"), "fresh");
    QVERIFY(m_source->writeControl(QStringLiteral("update.inf")));

    WebUpdate update;
    configure(&update, sourceUrl(QStringLiteral("update.inf")));
    QVERIFY(update.DoUpdate());
    QCOMPARE(update.replacedCount(), 0);
    QVERIFY(logText().contains(QStringLiteral("将在下次启动时替换")));

    update.applyPending(); // still blocked: stays pending
    QVERIFY(logText().contains(QStringLiteral("仍无法替换")));
    QVERIFY(QDir(client.filePath(QStringLiteral("busy.dll"))).removeRecursively());
    update.applyPending();
    QCOMPARE(readAll(client.filePath(QStringLiteral("busy.dll"))), QByteArray("fresh"));
    QVERIFY(logText().contains(QStringLiteral("已替换上次未能替换的文件 busy.dll")));
    QVERIFY(!QFileInfo::exists(client.filePath(QStringLiteral("Local/wupdate.pending"))));

    // An old file left aside (a program that was running) goes at the next start; a listed path
    // that leaves the client folder is ignored.
    QFile old(client.filePath(QStringLiteral("app.exe.wupdate-old")));
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.close();
    QFile outside(QFileInfo(m_client->path()).dir().filePath(QStringLiteral("outside-%1.txt").arg(m_sourceCount)));
    QVERIFY(outside.open(QIODevice::WriteOnly));
    outside.close();
    QFile list(client.filePath(QStringLiteral("Local/wupdate.pending")));
    QVERIFY(list.open(QIODevice::WriteOnly));
    list.write("-app.exe.wupdate-old\n-../" + QFileInfo(outside).fileName().toUtf8() + "\n");
    list.close();
    update.applyPending();
    QVERIFY(!old.exists());
    QVERIFY(outside.exists());
    QVERIFY(outside.remove());
}

void TestWebUpdate::queuedFileCheckedAgainAtNextStart_data()
{
    QTest::addColumn<QByteArray>("waiting"); // what lies beside the blocked target at the next start
    QTest::addColumn<bool>("applied");

    QTest::newRow("as it was downloaded") << QByteArray("fresh") << true;
    QTest::newRow("changed since") << QByteArray("FRESH") << false;
    QTest::newRow("gone") << QByteArray() << false;
}

void TestWebUpdate::queuedFileCheckedAgainAtNextStart()
{
    QFETCH(QByteArray, waiting);
    QFETCH(bool, applied);

    // busy.dll is blocked by a folder (as by a program that holds it open); a.dll replaces an
    // old file, c.dll is added.
    QDir client(m_client->path());
    writeClientFile(QStringLiteral("a.dll"), "old a");
    QVERIFY(client.mkpath(QStringLiteral("busy.dll/inside")));
    m_source->addFile(QStringLiteral("a.dll"), "new a");
    m_source->addFile(QStringLiteral("busy.dll"), "fresh");
    m_source->addFile(QStringLiteral("c.dll"), "new c");
    QVERIFY(m_source->writeControl(QStringLiteral("update.inf")));

    WebUpdate update;
    configure(&update, sourceUrl(QStringLiteral("update.inf")));
    QVERIFY2(update.DoUpdate(), qPrintable(logText()));
    QCOMPARE(update.replacedCount(), 2);
    QCOMPARE(readAll(client.filePath(QStringLiteral("a.dll"))), QByteArray("new a"));
    // While the set waits, no further set is put in place beside it.
    QVERIFY(!update.DoUpdate());
    QVERIFY2(logText().contains(QStringLiteral("上次升级尚有文件等待替换")), qPrintable(logText()));

    if (waiting.isEmpty())
        QVERIFY(QFile::remove(client.filePath(QStringLiteral("busy.dll.wupdate-new"))));
    else
        writeClientFile(QStringLiteral("busy.dll.wupdate-new"), waiting);
    QVERIFY(QDir(client.filePath(QStringLiteral("busy.dll"))).removeRecursively());
    update.applyPending();

    // The whole set is in place, or none of it: nothing of the set stays beside the targets.
    const QString log = logText();
    if (applied) {
        QVERIFY2(log.contains(QStringLiteral("已替换上次未能替换的文件 busy.dll")), qPrintable(log));
        QCOMPARE(clientFiles(), QStringList({"WUPDATE.LOG", "a.dll", "busy.dll", "c.dll"}));
        QCOMPARE(readAll(client.filePath(QStringLiteral("busy.dll"))), QByteArray("fresh"));
        QCOMPARE(readAll(client.filePath(QStringLiteral("a.dll"))), QByteArray("new a"));
    } else {
        QVERIFY2(log.contains(QStringLiteral("等待替换的文件 busy.dll 与其 SHA-256 不符，已撤销该次升级，3 个文件恢复为升级前的状态")),
                 qPrintable(log));
        QCOMPARE(clientFiles(), QStringList({"WUPDATE.LOG", "a.dll"}));
        QCOMPARE(readAll(client.filePath(QStringLiteral("a.dll"))), QByteArray("old a"));
    }
}

QTEST_GUILESS_MAIN(TestWebUpdate)
#include "tst_webupdate.moc"
