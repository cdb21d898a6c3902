#include "httptestserver.h"
#include "testcertificates.h"
#include "updatesource.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <thread>

using tavro::test::readAll;
using tavro::test::UpdateSource;

// The real program, copied into a client folder of its own (it reads setup.ini beside itself),
// run with --batch against an HTTPS update source on loopback.
class TestUpdaterProgram : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void updatesRegistersAndStarts();
    void slowSourceIsSkipped_data();
    void slowSourceIsSkipped();
    void startLineHidesPasswords();
    void missingSetupIni();
    void killedWhileReplacing_data();
    void killedWhileReplacing();

private:
    void start(QProcess *p, const QString &pauseAfterFiles = QString());
    int run(QStringList *lines);
    void write(const QString &relative, const QByteArray &content);

    QTemporaryDir m_served;
    tavro::net::test::TestCertificates m_certs;
    std::unique_ptr<tavro::net::test::HttpTestServer> m_server;
    std::unique_ptr<QTemporaryDir> m_client;
};

void TestUpdaterProgram::initTestCase()
{
    QVERIFY2(m_certs.make(m_served.path()), qPrintable(m_certs.error));
    m_server = std::make_unique<tavro::net::test::HttpTestServer>(m_certs.certFile, m_certs.keyFile);
    QVERIFY(m_server->mount(QStringLiteral("/"), m_served.path()));
    // A source that sends a byte every 200 ms, for 20 s at most, and stops as soon as the client
    // hangs up.
    m_server->server().Get(R"(/slow/.*)", [](const httplib::Request &, httplib::Response &res) {
        res.set_chunked_content_provider("text/plain", [](size_t offset, httplib::DataSink &sink) {
            if (offset >= 100) {
                sink.done();
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            return sink.write("\n", 1);
        });
    });
    QVERIFY(m_server->start());
}

void TestUpdaterProgram::init()
{
    m_client = std::make_unique<QTemporaryDir>();
    const QString program = m_client->filePath(QStringLiteral("tavro-updater"));
    QVERIFY(QFile::copy(QStringLiteral(TAVRO_UPDATER_BINARY), program));
}

void TestUpdaterProgram::write(const QString &relative, const QByteArray &content)
{
    const QString path = m_client->filePath(relative);
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(content);
}

void TestUpdaterProgram::start(QProcess *p, const QString &pauseAfterFiles)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_client->filePath(QStringLiteral("config")));
    env.remove(QStringLiteral("QT_QPA_PLATFORM")); // --batch must manage without a display on its own
    env.remove(QStringLiteral("TAVRO_TEST_PAUSE_AFTER_FILES"));
    if (!pauseAfterFiles.isEmpty())
        env.insert(QStringLiteral("TAVRO_TEST_PAUSE_AFTER_FILES"), pauseAfterFiles);
    p->setProcessEnvironment(env);
    p->start(m_client->filePath(QStringLiteral("tavro-updater")), {QStringLiteral("--batch")});
}

int TestUpdaterProgram::run(QStringList *lines)
{
    QProcess p;
    start(&p);
    if (!p.waitForFinished(120000))
        return -1;
    *lines = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

void TestUpdaterProgram::updatesRegistersAndStarts()
{
    const auto keys = UpdateSource::makeKeys();
    UpdateSource source(m_served.filePath(QStringLiteral("client")));
    source.addFile(QStringLiteral("bin/tavro.dat"), QByteArray(300000, 'd'));
    QVERIFY(source.addCab(QStringLiteral("controls.cab"), {{QStringLiteral("grid.ocx"), "grid"}}, QStringLiteral("Ocx")));
    QVERIFY(source.writeControl(QStringLiteral("tavro.inf"), keys.second));

    write(QStringLiteral("bin/tavro.dat"), "old");
    write(QStringLiteral("setup.ini"),
          "[MainApp]\nAppName=tavro\nParam=-u admin\n"
          "[WebUpdate]\nURL=" + (m_server->baseUrl() + QStringLiteral("/client/tavro.inf")).toUtf8()
              + "\nURLCustom=\nPublicKey=" + keys.first.toBase64() + "\nCAFile=" + m_certs.caFile.toUtf8()
              + "\n[Ocx]\nRegisterCommand=register-control /s\n");
    write(QStringLiteral("tavro"), "#!/bin/sh\n");

    QStringList lines;
    QCOMPARE(run(&lines), 0);
    const QString folder = QDir(m_client->path()).absolutePath();
    QVERIFY2(lines.contains(QStringLiteral("progress: tavro.dat 100")), qPrintable(lines.join('\n')));
    QVERIFY(lines.contains(QStringLiteral("progress: controls.cab 100")));
    QVERIFY(!lines.join('\n').contains(QLatin1String("tavro.inf")));
    // The freshly unpacked control is registered, then the main program started, in that order.
    QCOMPARE(lines.filter(QRegularExpression(QStringLiteral("^start: "))),
             QStringList({QStringLiteral("start: register-control /s Ocx/grid.ocx"),
                          QStringLiteral("start: %1/tavro -u admin").arg(folder)}));
    QCOMPARE(readAll(m_client->filePath(QStringLiteral("bin/tavro.dat"))), QByteArray(300000, 'd'));
    QCOMPARE(readAll(m_client->filePath(QStringLiteral("Ocx/grid.ocx"))), QByteArray("grid"));
    const QString log = QString::fromUtf8(readAll(m_client->filePath(QStringLiteral("WUPDATE.LOG"))));
    QVERIFY2(log.contains(QStringLiteral("已更新 2 个文件")), qPrintable(log));

    // A second run finds everything in place: no download shown, no registration again.
    QCOMPARE(run(&lines), 0);
    QCOMPARE(lines.filter(QRegularExpression(QStringLiteral("^start: "))),
             QStringList({QStringLiteral("start: %1/tavro -u admin").arg(folder)}));
    QVERIFY(!lines.contains(QStringLiteral("progress: tavro.dat 100")));
    const QString again = QString::fromUtf8(readAll(m_client->filePath(QStringLiteral("WUPDATE.LOG"))));
    QVERIFY2(again.endsWith(QStringLiteral("已更新 0 个文件\n")), qPrintable(again));
}

void TestUpdaterProgram::slowSourceIsSkipped_data()
{
    QTest::addColumn<QByteArray>("limits");

    QTest::newRow("below the lowest speed") << QByteArray("LowSpeedLimit=100\nLowSpeedTime=1\n");
    QTest::newRow("over the time for the whole source") << QByteArray("LowSpeedLimit=1\nLowSpeedTime=60\nTimeout=1\n");
}

void TestUpdaterProgram::slowSourceIsSkipped()
{
    QFETCH(QByteArray, limits);

    UpdateSource fine(m_served.filePath(QStringLiteral("fine")));
    fine.addFile(QStringLiteral("fresh.dat"), "fresh");
    QVERIFY(fine.writeControl(QStringLiteral("tavro.inf")));
    write(QStringLiteral("setup.ini"),
          "[MainApp]\nAppName=tavro\n"
          "[WebUpdate]\nURL=" + (m_server->baseUrl() + QStringLiteral("/slow/tavro.inf")).toUtf8()
              + "\nURLCustom=" + (m_server->baseUrl() + QStringLiteral("/fine/tavro.inf")).toUtf8()
              + "\nCAFile=" + m_certs.caFile.toUtf8() + "\n" + limits);
    write(QStringLiteral("tavro"), "#!/bin/sh\n");

    QStringList lines;
    QCOMPARE(run(&lines), 0);
    // The slow source is given up and logged, the next one still updates, the program starts.
    const QString log = QString::fromUtf8(readAll(m_client->filePath(QStringLiteral("WUPDATE.LOG"))));
    QVERIFY2(log.contains(QStringLiteral("/slow/tavro.inf: 传输过慢或超时，已跳过本升级源")), qPrintable(log));
    QCOMPARE(readAll(m_client->filePath(QStringLiteral("fresh.dat"))), QByteArray("fresh"));
    QCOMPARE(lines.filter(QRegularExpression(QStringLiteral("^start: "))),
             QStringList({QStringLiteral("start: %1/tavro").arg(QDir(m_client->path()).absolutePath())}));
}

void TestUpdaterProgram::startLineHidesPasswords()
{
    write(QStringLiteral("setup.ini"),
          "[MainApp]\nAppName=tavro\n"
          "Param=-u admin --password \"Pw 1\" -p Pw2 password=Pw3 --PWD=Pw4 --db=http://u:Pw5@h/x?token=Pw6 -ppp\n");
    write(QStringLiteral("tavro"), "#!/bin/sh\n");

    QStringList lines;
    QCOMPARE(run(&lines), 0);
    QCOMPARE(lines.filter(QRegularExpression(QStringLiteral("^start: "))),
             QStringList({QStringLiteral("start: %1/tavro -u admin --password *** -p *** password=*** --PWD=*** "
                                         "--db=http://h/x?token=*** -ppp")
                              .arg(QDir(m_client->path()).absolutePath())}));
}

void TestUpdaterProgram::missingSetupIni()
{
    QStringList lines;
    QCOMPARE(run(&lines), 1);
    QCOMPARE(lines, QStringList{QStringLiteral("error: 未找到配置文件 setup.ini")});
    QVERIFY(!QFileInfo::exists(m_client->filePath(QStringLiteral("Ocx"))));
}

void TestUpdaterProgram::killedWhileReplacing_data()
{
    QTest::addColumn<int>("replacedBeforeKill");

    QTest::newRow("before the first file") << 0;
    QTest::newRow("after the first file") << 1;
    QTest::newRow("after the second file") << 2;
}

void TestUpdaterProgram::killedWhileReplacing()
{
    QFETCH(int, replacedBeforeKill);

    // Two files replace old ones, the third is new in a new folder.
    const QMap<QString, QByteArray> newFiles{
        {QStringLiteral("a.dat"), QByteArray(70000, 'A')}, {QStringLiteral("b.dat"), "new b"}, {QStringLiteral("sub/c.dat"), "new c"}};
    const QMap<QString, QByteArray> oldFiles{{QStringLiteral("a.dat"), "old a"}, {QStringLiteral("b.dat"), "old b"}};
    UpdateSource source(m_served.filePath(QStringLiteral("kill%1").arg(replacedBeforeKill)));
    for (auto it = newFiles.begin(); it != newFiles.end(); ++it)
        source.addFile(it.key(), it.value());
    QVERIFY(source.writeControl(QStringLiteral("tavro.inf")));
    for (auto it = oldFiles.begin(); it != oldFiles.end(); ++it)
        write(it.key(), it.value());
    const QByteArray withSource = "[MainApp]\nAppName=tavro\n[WebUpdate]\nURL="
        + (m_server->baseUrl() + QStringLiteral("/kill%1/tavro.inf").arg(replacedBeforeKill)).toUtf8() + "\nCAFile="
        + m_certs.caFile.toUtf8() + "\n";
    write(QStringLiteral("setup.ini"), withSource);
    write(QStringLiteral("tavro"), "#!/bin/sh\n");
    // The files of the set that differ from expected (where a file missing from expected must not exist).
    const auto differing = [this, &newFiles](const QMap<QString, QByteArray> &expected) {
        QStringList names;
        for (const QString &name : newFiles.keys()) {
            const QString path = m_client->filePath(name);
            if (expected.contains(name) ? readAll(path) != expected.value(name) : QFileInfo::exists(path))
                names << name;
        }
        return names;
    };

    QProcess killed;
    killed.setReadChannel(QProcess::StandardError);
    start(&killed, QString::number(replacedBeforeKill));
    QByteArray said;
    while (!said.contains("TAVRO_TEST_PAUSED") && killed.waitForReadyRead(60000))
        said += killed.readAllStandardError();
    QVERIFY2(said.contains("TAVRO_TEST_PAUSED"), said.constData());
    killed.kill();
    QVERIFY(killed.waitForFinished());
    // The kill came half-way: exactly the first files are new, and the staging folder is left.
    QCOMPARE(differing(newFiles).size(), newFiles.size() - replacedBeforeKill);
    const QDir local(m_client->filePath(QStringLiteral("Local")));
    QCOMPARE(local.entryList({QStringLiteral("wupdate-*")}, QDir::Dirs).size(), 1);

    // The next start, with no source to update from, puts the old files back.
    write(QStringLiteral("setup.ini"), "[MainApp]\nAppName=tavro\n");
    QStringList lines;
    QCOMPARE(run(&lines), 0);
    QCOMPARE(differing(oldFiles), QStringList());
    const QString log = QString::fromUtf8(readAll(m_client->filePath(QStringLiteral("WUPDATE.LOG"))));
    QVERIFY2(log.contains(QStringLiteral("上次升级在替换文件时中断，已撤销该次升级，3 个文件恢复为升级前的状态")), qPrintable(log));
    QCOMPARE(local.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
    QCOMPARE(QDir(m_client->path()).entryList({QStringLiteral("*.wupdate-*")}, QDir::Files | QDir::Hidden), QStringList());

    // The start after that updates the whole set again.
    write(QStringLiteral("setup.ini"), withSource);
    QCOMPARE(run(&lines), 0);
    QCOMPARE(differing(newFiles), QStringList());
    QCOMPARE(local.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
}

QTEST_GUILESS_MAIN(TestUpdaterProgram)
#include "tst_updaterprogram.moc"
