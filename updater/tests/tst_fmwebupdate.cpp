/*
 * Qt Test cases for TFmWebUpdate, driven end to end against a local HTTP server that serves
 * m_served. init gives each test a fresh client folder for its setup.ini. Per-user settings go to
 * a test folder, and both persist across tests, so m_runs makes folder and file names unique.
 * runBatch runs the form with a BatchUpdaterShell and returns its printed lines. The other tests
 * use the desktop shell and check widgets, the log file or the files left by scripts that really
 * ran.
 */
#include "ftptestserver.h"
#include "httptestserver.h"
#include "updatesource.h"

#include "fmwebupdate.h"
#include "updatershell.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

using namespace tavro;
using test::readAll;
using test::UpdateSource;

// The updater's run as the form drives it, in a temporary client folder with its own setup.ini.
class TestFmWebUpdate : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void missingSetupIniDoesNothing();
    void sourcesInOrder_data();
    void sourcesInOrder();
    void controlFileNeverShowsWindow_data();
    void controlFileNeverShowsWindow();
    void progressOfLargeFile();
    void controlsRegisteredOnceAndAgainWhenMoved();
    void mainProgram_data();
    void mainProgram();
    void startsProgramsForReal();

private:
    void writeSetup(const QByteArray &text);
    void writeClientFile(const QString &relative, const QByteArray &content);
    QStringList runBatch(int *exitCode = nullptr);
    QStringList linesStartingWith(const QStringList &lines, const QString &prefix) const;
    QString servedUrl(const QString &relative) const { return m_server.baseUrl() + QLatin1Char('/') + relative; }

    QTemporaryDir m_settings;
    QTemporaryDir m_served;
    std::unique_ptr<QTemporaryDir> m_client;
    net::test::HttpTestServer m_server;
    int m_runs = 0;
};

void TestFmWebUpdate::initTestCase()
{
    // The per-user record of registered controls goes to a folder of this test.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settings.path());
    // Serves the whole m_served folder at the root of the server.
    QVERIFY(m_server.mount(QStringLiteral("/"), m_served.path()));
    QVERIFY(m_server.start());
}

void TestFmWebUpdate::init()
{
    // Replacing the pointer deletes the previous test's client folder.
    m_client = std::make_unique<QTemporaryDir>();
    QVERIFY(m_client->isValid());
}

void TestFmWebUpdate::writeSetup(const QByteArray &text)
{
    writeClientFile(QStringLiteral("setup.ini"), text);
}

void TestFmWebUpdate::writeClientFile(const QString &relative, const QByteArray &content)
{
    const QString path = m_client->filePath(relative);
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    // On failure QVERIFY returns from this helper and marks the test failed.
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(content);
}

QStringList TestFmWebUpdate::runBatch(int *exitCode)
{
    QString output;
    QTextStream out(&output);
    BatchUpdaterShell shell(&out);
    TFmWebUpdate form(m_client->path(), &shell);
    QSignalSpy finished(&form, &TFmWebUpdate::runFinished);
    form.StartApp();
    // QCOMPARE and QVERIFY return from the function they sit in, so wrapping them in lambdas lets
    // runBatch still return the output when they fail.
    [&] { QCOMPARE(finished.size(), 1); }();
    [&] { QVERIFY(!form.isVisible()); }();
    if (exitCode)
        *exitCode = finished.isEmpty() ? -1 : finished.first().first().toInt();
    return output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QStringList TestFmWebUpdate::linesStartingWith(const QStringList &lines, const QString &prefix) const
{
    QStringList out;
    for (const QString &l : lines) {
        if (l.startsWith(prefix))
            out << l;
    }
    return out;
}

void TestFmWebUpdate::missingSetupIniDoesNothing()
{
    int exitCode = 0;
    // The missing setup.ini is reported as a single error line, with exit code 1.
    QCOMPARE(runBatch(&exitCode), QStringList{QStringLiteral("error: 未找到配置文件 setup.ini")});
    QCOMPARE(exitCode, 1);
    // Nothing was set up either: no "Ocx" folder, no log.
    QCOMPARE(QDir(m_client->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

void TestFmWebUpdate::sourcesInOrder_data()
{
    QTest::addColumn<QString>("first");  // "good", "bad" (refused), "down" (unreachable), "" (empty)
    QTest::addColumn<QString>("second");
    QTest::addColumn<QByteArray>("result");

    // The second source runs after the first, so its file is the one left in place.
    QTest::newRow("both, second wins") << "good" << "good" << QByteArray("from 2");
    QTest::newRow("first refused") << "bad" << "good" << QByteArray("from 2");
    QTest::newRow("first unreachable") << "down" << "good" << QByteArray("from 2");
    QTest::newRow("first empty") << "" << "good" << QByteArray("from 2");
    // An unreachable second source leaves the first source's file.
    QTest::newRow("second unreachable") << "good" << "down" << QByteArray("from 1");
}

void TestFmWebUpdate::sourcesInOrder()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(QByteArray, result);

    // Folder names carry the run number because m_served keeps the folders of earlier rows.
    const int run = ++m_runs;
    auto makeSource = [&](const QString &kind, int n) -> QString {
        if (kind.isEmpty())
            return QString();
        if (kind == QLatin1String("down"))
            return QStringLiteral("http://127.0.0.1:%1/update.inf").arg(net::test::FtpTestServer::freePort());
        const QString folder = QStringLiteral("order%1-%2").arg(run).arg(n);
        UpdateSource source(m_served.filePath(folder));
        source.addFile(QStringLiteral("shared.dll"), "from " + QByteArray::number(n));
        source.writeControl(QStringLiteral("update.inf"), QByteArray(),
                            kind == QLatin1String("bad") ? QStringLiteral("Wrong") : QStringLiteral("TavroWebUpdate"));
        return servedUrl(folder + QStringLiteral("/update.inf"));
    };
    const QString url1 = makeSource(first, 1);
    const QString url2 = makeSource(second, 2);
    // The first source goes in URL and the second in URLCustom; an empty AppName starts no
    // program.
    writeSetup("[MainApp]\nAppName=\n[WebUpdate]\nURL=" + url1.toUtf8() + "\nURLCustom=" + url2.toUtf8() + "\n");
    runBatch();

    QCOMPARE(readAll(m_client->filePath(QStringLiteral("shared.dll"))), result);
    // The log tells the story in the order of the sources.
    const QString log = QString::fromUtf8(readAll(m_client->filePath(QStringLiteral("WUPDATE.LOG"))));
    // Each source's line must come after the previous one. Served sources log "开始升级:" and
    // unreachable ones "无法连接升级源"; an empty URL logs nothing and is skipped.
    qsizetype at = -1;
    for (const QString &url : {url1, url2}) {
        if (url.isEmpty())
            continue;
        const QString line = url.contains(QLatin1String("/order")) ? QStringLiteral("开始升级: ") + url
                                                                    : QStringLiteral("无法连接升级源 ") + url;
        const qsizetype found = log.indexOf(line);
        QVERIFY2(found > at, qPrintable(log));
        at = found;
    }
}

void TestFmWebUpdate::controlFileNeverShowsWindow_data()
{
    QTest::addColumn<QString>("controlName");
    QTest::addColumn<bool>("newFile");

    QTest::newRow("nothing new, .inf") << "update.inf" << false;
    // The upper-case name checks that ".INF" is matched without case.
    QTest::newRow("nothing new, .INF") << "UPDATE.INF" << false;
    QTest::newRow("a new file") << "update.inf" << true;
}

void TestFmWebUpdate::controlFileNeverShowsWindow()
{
    QFETCH(QString, controlName);
    QFETCH(bool, newFile);

    const QString folder = QStringLiteral("window%1").arg(++m_runs);
    UpdateSource source(m_served.filePath(folder));
    source.addFile(QStringLiteral("same.dll"), "same");
    // The client already holds an identical same.dll, so it needs no download.
    writeClientFile(QStringLiteral("same.dll"), "same");
    if (newFile)
        source.addFile(QStringLiteral("新文件.dll"), QByteArray(1000, 'n'));
    QVERIFY(source.writeControl(controlName));
    writeSetup("[WebUpdate]\nURL=" + servedUrl(folder + QLatin1Char('/') + controlName).toUtf8() + "\n");

    DesktopUpdaterShell shell;
    TFmWebUpdate form(m_client->path(), &shell);
    bool shownDuringControlFile = false;
    // The form's own handler is kept and called first, then visibility is checked while the
    // control file (".inf") downloads.
    const auto original = form.WebUpdateTavro.OnFileProgress;
    form.WebUpdateTavro.OnFileProgress = [&](const QString &file, qint64 pos, qint64 size) {
        original(file, pos, size);
        if (file.endsWith(QLatin1String(".inf"), Qt::CaseInsensitive) && form.isVisible())
            shownDuringControlFile = true;
    };
    form.StartApp();
    QVERIFY(!shownDuringControlFile);
    // The window appears only once a listed file is downloaded.
    QCOMPARE(form.isVisible(), newFile);
    if (newFile) {
        QCOMPARE(form.LabelFileName->text(), QStringLiteral("新文件.dll"));
        QCOMPARE(form.W7ProgressBar1->value(), 100);
    } else {
        // With no file shown, the label and the bar keep their starting values, "文件名" and 10.
        QCOMPARE(form.LabelFileName->text(), QStringLiteral("文件名"));
        QCOMPARE(form.W7ProgressBar1->value(), 10);
    }
}

void TestFmWebUpdate::progressOfLargeFile()
{
    DesktopUpdaterShell shell;
    TFmWebUpdate form(m_client->path(), &shell);
    QCOMPARE(form.windowTitle(), QStringLiteral("Tavro升级程序"));
    QCOMPARE(form.size(), QSize(660, 300));
    QCOMPARE(form.W7ProgressBar1->maximum(), 100);

    // Progress of a control file does not show the form.
    form.WebUpdateTavroFileProgress(QStringLiteral("http://x/tavro.inf"), 10, 20);
    QVERIFY(!form.isVisible());
    // 15 MiB of 30 MiB gives 50, and the label shows only the file name, without its folder.
    form.WebUpdateTavroFileProgress(QStringLiteral("Local/big.dat"), qint64(15) * 1024 * 1024, qint64(30) * 1024 * 1024);
    QVERIFY(form.isVisible());
    QCOMPARE(form.W7ProgressBar1->value(), 50);
    QCOMPARE(form.LabelFileName->text(), QStringLiteral("big.dat"));
    // A size of 0 is shown as complete, 100.
    form.WebUpdateTavroFileProgress(QStringLiteral("empty.dat"), 0, 0);
    QCOMPARE(form.W7ProgressBar1->value(), 100);
}

void TestFmWebUpdate::controlsRegisteredOnceAndAgainWhenMoved()
{
    writeSetup("[Ocx]\nRegisterCommand=register-control --quiet\n");
    // No "Ocx" folder: it is made, nothing is registered.
    QCOMPARE(linesStartingWith(runBatch(), QStringLiteral("start:")), QStringList());
    QVERIFY(QFileInfo(m_client->filePath(QStringLiteral("Ocx"))).isDir());

    const QString tag = QString::number(++m_runs);
    // The tag keeps control names apart across runs, because the per-user record persists.
    writeClientFile(QStringLiteral("Ocx/a%1.ocx").arg(tag), "a");
    writeClientFile(QStringLiteral("Ocx/sub/b%1.OCX").arg(tag), "b");
    // Only .ocx files, matched without case and found in subfolders too, are registered;
    // readme.txt is not.
    writeClientFile(QStringLiteral("Ocx/readme.txt"), "not a control");
    const QStringList expected{
        QStringLiteral("start: register-control --quiet Ocx/a%1.ocx").arg(tag),
        QStringLiteral("start: register-control --quiet Ocx/sub/b%1.OCX").arg(tag),
    };
    QCOMPARE(linesStartingWith(runBatch(), QStringLiteral("start:")), expected);
    // A second run registers nothing, because both controls are now recorded.
    QCOMPARE(linesStartingWith(runBatch(), QStringLiteral("start:")), QStringList());

    QSettings record(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Tavro"));
    // The record is keyed by the control's file name and holds its full path.
    const QString key = QStringLiteral("a%1.ocx/FullPath").arg(tag);
    QCOMPARE(record.value(key).toString(), m_client->filePath(QStringLiteral("Ocx/a%1.ocx").arg(tag)));
    // The client moved: the stored path no longer matches, so the control is registered again.
    record.setValue(key, QStringLiteral("/old/place/Ocx/a%1.ocx").arg(tag));
    record.sync();
    // Only the control whose stored path no longer matches is registered again.
    QCOMPARE(linesStartingWith(runBatch(), QStringLiteral("start:")), expected.mid(0, 1));
    record.sync();
    QCOMPARE(record.value(key).toString(), m_client->filePath(QStringLiteral("Ocx/a%1.ocx").arg(tag)));
}

void TestFmWebUpdate::mainProgram_data()
{
    QTest::addColumn<QByteArray>("setup");
    QTest::addColumn<QString>("started"); // "" = nothing; %1 = the client folder

    QTest::newRow("empty AppName starts nothing") << QByteArray("[MainApp]\nAppName=\nParam=-x\n") << "";
    QTest::newRow("no section starts nothing") << QByteArray("[WebUpdate]\nURL=\n") << "";
    // The quoted "张 三" stays one argument; the batch line prints it with a plain space.
    QTest::newRow("program beside the updater")
        << QByteArray("[MainApp]\nAppName=tavro\nParam=--user \"张 三\" -q\n") << "start: %1/tavro --user 张 三 -q";
    QTest::newRow("program as written") << QByteArray("[MainApp]\nAppName=/opt/other/run\n") << "start: /opt/other/run";
}

void TestFmWebUpdate::mainProgram()
{
    QFETCH(QByteArray, setup);
    QFETCH(QString, started);

    writeSetup(setup);
    // A "tavro" file exists in the client folder, so a bare AppName resolves beside the updater.
    writeClientFile(QStringLiteral("tavro"), "#!/bin/sh\n");
    const QStringList starts = linesStartingWith(runBatch(), QStringLiteral("start:"));
    if (started.isEmpty())
        QCOMPARE(starts, QStringList());
    else
        QCOMPARE(starts, QStringList{QString(started).replace(QLatin1String("%1"), QDir(m_client->path()).absolutePath())});
}

void TestFmWebUpdate::startsProgramsForReal()
{
    // Both programs write their arguments and working folder to files, so the test sees that
    // they ran, with the arguments unsplit by any shell.
    const QString script = QStringLiteral("#!/bin/sh\npwd > \"$0.out\"\nfor a in \"$@\"; do echo \"$a\" >> \"$0.out\"; done\n");
    writeClientFile(QStringLiteral("tavro"), script.toUtf8());
    writeClientFile(QStringLiteral("register.sh"), script.toUtf8());
    for (const QString &name : {QStringLiteral("tavro"), QStringLiteral("register.sh")})
        QVERIFY(QFile::setPermissions(m_client->filePath(name), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    writeClientFile(QStringLiteral("Ocx/real.ocx"), "x");
    // The ";" inside the second argument shows that no shell splits or runs it.
    writeSetup("[MainApp]\nAppName=tavro\nParam=\"a b\" \"c;rm -rf x\"\n[Ocx]\nRegisterCommand=\"" + m_client->filePath(QStringLiteral("register.sh")).toUtf8() + "\" /s\n");

    DesktopUpdaterShell shell;
    TFmWebUpdate form(m_client->path(), &shell);
    form.StartApp();
    QVERIFY(!form.isVisible());

    const QString mainOut = m_client->filePath(QStringLiteral("tavro.out"));
    const QString registerOut = m_client->filePath(QStringLiteral("register.sh.out"));
    // Waits up to 20 seconds until each output file has three lines: the folder and two arguments.
    QTRY_VERIFY_WITH_TIMEOUT(readAll(mainOut).count('\n') == 3 && readAll(registerOut).count('\n') == 3, 20000);
    const QStringList mainLines = QString::fromUtf8(readAll(mainOut)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The first line, the main program's working folder, is not compared.
    QCOMPARE(mainLines.mid(1), QStringList({"a b", "c;rm -rf x"}));
    const QStringList registerLines = QString::fromUtf8(readAll(registerOut)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Registration runs in the client folder (canonical path), with "/s" followed by the control's
    // relative path.
    QCOMPARE(registerLines, QStringList({QDir(m_client->path()).canonicalPath(), "/s", "Ocx/real.ocx"}));

    // Programs that cannot be started are logged; the control stays unrecorded and is tried again.
    writeClientFile(QStringLiteral("Ocx/second.ocx"), "x");
    // Both programs now point to paths that do not exist.
    writeSetup("[MainApp]\nAppName=/nonexistent/tavro\n[Ocx]\nRegisterCommand=/nonexistent/register\n");
    TFmWebUpdate again(m_client->path(), &shell);
    again.StartApp();
    const QString log = QString::fromUtf8(readAll(m_client->filePath(QStringLiteral("WUPDATE.LOG"))));
    QVERIFY(log.contains(QStringLiteral("无法启动控件注册命令 /nonexistent/register")));
    QVERIFY(log.contains(QStringLiteral("无法启动主程序 /nonexistent/tavro")));
    // A control whose registration could not start gets no FullPath, so the next run tries it
    // again.
    QCOMPARE(QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Tavro")).value(QStringLiteral("second.ocx/FullPath")).toString(), QString());
}

QTEST_MAIN(TestFmWebUpdate)
#include "tst_fmwebupdate.moc"
