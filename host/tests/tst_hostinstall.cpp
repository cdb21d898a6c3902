// The installed tree on its own: the build installed into a temporary prefix, then the installed
// program sets up a demo database and runs batch requests that each need one of the modules, found
// where the installed program looks for them, with the libraries found from the installed binaries.

#include "hostprogram.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

using namespace tavro;

namespace {

QByteArray contents(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class HostInstallTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_prefix;
    QTemporaryDir m_home;
    QString m_db;
    std::unique_ptr<test::HostProgram> m_host;

    QString installed(const QString &path) const { return m_prefix.filePath(path); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_prefix.isValid() && m_home.isValid());
        QProcess install;
        install.start(qEnvironmentVariable("TAVRO_CMAKE"),
                      {QStringLiteral("--install"), qEnvironmentVariable("TAVRO_BUILD_DIR"), QStringLiteral("--prefix"),
                       m_prefix.path()});
        QVERIFY(install.waitForFinished(120000));
        QVERIFY2(install.exitStatus() == QProcess::NormalExit && install.exitCode() == 0,
                 install.readAllStandardError().constData());
        m_host = std::make_unique<test::HostProgram>(m_home.path());
        m_host->setProgram(installed(QStringLiteral("bin/tavro")));
        m_db = QStringLiteral("sqlite:") + m_home.filePath(QStringLiteral("company.sqlite"));
        const test::HostRun init = m_host->run({QStringLiteral("--db"), m_db, QStringLiteral("--init"), QStringLiteral("--demo")});
        QVERIFY2(init.exitCode == 0, qPrintable(init.errors));
    }

    // One request per module: each fails unless its plug-in was installed where the program looks
    // and loads with the installed libraries.
    void batchRequestPerModule_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("lines"); // "{client}" stands for the client folder
        QTest::addColumn<QString>("written");   // a file the request writes, below the client folder
        QTest::newRow("Staffio") << QStringList{"--open", "app://HRAddresslist", "--get", "StatusPanel0"}
                                 << QStringList{"StatusPanel0=编号：1"} << "";
        QTest::newRow("Dialora") << QStringList{"--open", "app://CCUser", "--get", "StatusPanel0"}
                                 << QStringList{"StatusPanel0=编号：1"} << "";
        QTest::newRow("Document") << QStringList{"--open", "app://FTPList", "--get", "StatusPanel0"}
                                  << QStringList{"StatusPanel0=共 4 条记录"} << "";
        QTest::newRow("Print") << QStringList{"--open", "app://ExecuteReport?ReportName=客户.客户清单"}
                               << QStringList{"open: {client}/Local/客户清单.xlsx"} << "Local/客户清单.xlsx";
        QTest::newRow("Tabulo") << QStringList{"--file", "{client}/用户.xlsx", "--open",
                                               "app://XLSExport?SQLExport=SELECT vName FROM Sys_User"}
                                << QStringList{} << "用户.xlsx";
    }
    void batchRequestPerModule()
    {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, lines);
        QFETCH(QString, written);
        const QString client = m_home.filePath(QStringLiteral("client-") + QString::fromUtf8(QTest::currentDataTag()));
        steps.replaceInStrings(QStringLiteral("{client}"), client);
        lines.replaceInStrings(QStringLiteral("{client}"), client);
        const test::HostRun r = m_host->batch(m_db, client, steps);
        QVERIFY2(r.exitCode == 0, qPrintable(r.errors + r.lines.join(QLatin1Char('\n'))));
        QCOMPARE(r.lines, lines);
        if (!written.isEmpty())
            QVERIFY2(QFileInfo(QDir(client).filePath(written)).size() > 0, qPrintable(written));
    }

    // Without --db the installed program makes the demo database and seeds the client folder with
    // the demo's sample settings, which it finds in the installed tree.
    void demoSettingsSeededFromTheInstalledTree()
    {
        const QString client = m_home.filePath(QStringLiteral("seeded"));
        const test::HostRun r = m_host->run(
            {QStringLiteral("--client-dir"), client, QStringLiteral("--init"), QStringLiteral("--demo")});
        QVERIFY2(r.exitCode == 0, qPrintable(r.errors));
        const QString source = qEnvironmentVariable("TAVRO_SOURCE_DIR");
        for (const char *sample : {"telephony/demo/Dialora.ini", "hr/demo/ItemStaffio.ini"}) {
            const QByteArray expected = contents(QDir(source).filePath(QString::fromUtf8(sample)));
            QVERIFY(!expected.isEmpty());
            QCOMPARE(contents(QDir(client).filePath(QFileInfo(QString::fromUtf8(sample)).fileName())), expected);
        }
    }

    // The launcher entry starts the installed program and shows an installed icon.
    void launcherEntryNamesInstalledFiles()
    {
        QSettings entry(installed(QStringLiteral("share/applications/tavro.desktop")), QSettings::IniFormat);
        entry.beginGroup(QStringLiteral("Desktop Entry"));
        const QString exec = entry.value(QStringLiteral("Exec")).toString();
        const QString icon = entry.value(QStringLiteral("Icon")).toString();
        QVERIFY(!exec.isEmpty() && !icon.isEmpty());
        QVERIFY2(QFileInfo(installed(QStringLiteral("bin/") + exec.section(QLatin1Char(' '), 0, 0))).isExecutable(),
                 qPrintable(exec));
        QVERIFY2(QFile::exists(installed(QStringLiteral("share/icons/hicolor/scalable/apps/") + icon + QStringLiteral(".svg"))),
                 qPrintable(icon));
    }
};

QTEST_MAIN(HostInstallTest)
#include "tst_hostinstall.moc"
