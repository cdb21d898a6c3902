// The built client program, black-box: set-up of a database, the list of links, batch runs that
// drive the test module's form, and the exit statuses of the batch contract.

#include "hostoptions.h"
#include "hostprogram.h"

#include "basalt/connection.h"
#include "basalt/dataset.h"
#include "basalt/passwordhash.h"
#include "basalt/schema.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace tavro;

using Run = test::HostRun;

// Each slot runs the built client as a separate process and checks its exit code and output lines.
// All slots share one temporary folder and one database. QtTest runs private slots in the order
// they are declared, so the batch and sign-in slots rely on the demo database that
// initTwiceChangesNothing creates, including the admin/admin login used by batch().
class HostProgramTest : public QObject {
    Q_OBJECT

private:
    // QTemporaryDir deletes the folder and everything in it when the test object is destroyed, so
    // the databases and client folders made here do not outlive the run.
    QTemporaryDir m_dir;
    // A "sqlite:"-prefixed connection string set in initTestCase and passed to both the program
    // and snapshot(); the file itself only appears after the first --init run.
    QString m_db;

    QString program() const { return test::HostProgram::path(); }

    // The user's own data folder stays out of reach of the tests.
    test::HostProgram host() const
    {
        // The temporary folder becomes the program's base folder, and the test modules are loaded
        // before returning, so the test module's links are available in the child.
        test::HostProgram h(m_dir.path());
        h.loadTestModules();
        return h;
    }

    // A fresh host() is built for every call.
    Run run(const QStringList &args) const { return host().run(args); }

    QStringList batch(const QStringList &more) const
    {
        // Fixed prefix for a signed-in batch run; the options in more follow it on the command
        // line. exitStatuses edits the user and password values in this list in place rather than
        // appending a second copy.
        return QStringList{QStringLiteral("--db"), m_db, QStringLiteral("--client-dir"), m_dir.filePath(QStringLiteral("client")),
                           QStringLiteral("--batch"), QStringLiteral("--user"), QStringLiteral("admin"),
                           QStringLiteral("--password"), QStringLiteral("admin")} + more;
    }

    // Row count of every table and view: what a second set-up must leave alone.
    QMap<QString, qint64> snapshot()
    {
        // Opens the database directly in the test process, without going through the program.
        auto connection = SqlConnection::open(m_db);
        QMap<QString, qint64> counts;
        for (const QString &table : Schema::tableNames()) {
            auto rows = connection->OpenQuery(QStringLiteral("SELECT COUNT(*) AS n FROM ") + table);
            // COUNT(*) yields exactly one row, and First() positions on it before the field is
            // read.
            rows->First();
            counts.insert(table, rows->FieldByName(QStringLiteral("n")).AsInteger());
        }
        return counts;
    }

private slots:
    void initTestCase()
    {
        // Every path used below lives in this folder, so nothing can run if it was not created.
        QVERIFY(m_dir.isValid());
        // The message prints the path that was checked, so a missing build shows where the program
        // was expected.
        QVERIFY2(QFile::exists(program()), qPrintable(program()));
        m_db = QStringLiteral("sqlite:") + m_dir.filePath(QStringLiteral("client.sqlite"));
    }

    void initTwiceChangesNothing()
    {
        // The first --init --demo creates the schema and seeds the demo rows.
        const Run first = run({QStringLiteral("--db"), m_db, QStringLiteral("--init"), QStringLiteral("--demo")});
        QCOMPARE(first.exitCode, 0);
        const QMap<QString, qint64> before = snapshot();
        // A non-empty Sys_User proves seeding ran, so the final comparison is not between two
        // empty snapshots.
        QVERIFY(before.value(QStringLiteral("Sys_User")) > 0);
        const Run second = run({QStringLiteral("--db"), m_db, QStringLiteral("--init"), QStringLiteral("--demo")});
        QCOMPARE(second.exitCode, 0);
        // QMap equality compares every key and count, so any added row or added table in the
        // second run fails here.
        QCOMPARE(snapshot(), before);
    }

    void demoSetUpSeedsClientFolderWithoutReplacing()
    {
        // The expected sample comes from the build tree; without it there is nothing to compare
        // the seeded copy against.
        const QString demoIni = qEnvironmentVariable("TAVRO_BUILD_DIR") + QStringLiteral("/share/tavro/demo/Dialora.ini");
        if (!QFile::exists(demoIni))
            QSKIP("no demo settings in this build");
        // A separate database and client folder keep this slot from touching m_db.
        const QString client = m_dir.filePath(QStringLiteral("seeded"));
        const QStringList init{QStringLiteral("--db"), QStringLiteral("sqlite:") + m_dir.filePath(QStringLiteral("seed.sqlite")),
                               QStringLiteral("--client-dir"), client, QStringLiteral("--init"), QStringLiteral("--demo")};
        // A missing or unreadable file reads as an empty QByteArray.
        const auto contents = [](const QString &path) {
            QFile f(path);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        };

        QCOMPARE(run(init).exitCode, 0);
        // The first set-up copies the sample byte for byte into the new client folder.
        QCOMPARE(contents(client + QStringLiteral("/Dialora.ini")), contents(demoIni));

        // A file the company has put there is never replaced by the sample.
        QFile own(client + QStringLiteral("/Dialora.ini"));
        // Truncate replaces the seeded copy with different content, so keeping it is
        // distinguishable from copying the sample again.
        QVERIFY(own.open(QIODevice::WriteOnly | QIODevice::Truncate));
        own.write("[Dialora]\nURL=http://own\n");
        own.close();
        // The same set-up run a second time must still succeed and leave that file as written.
        QCOMPARE(run(init).exitCode, 0);
        QCOMPARE(contents(client + QStringLiteral("/Dialora.ini")), QByteArray("[Dialora]\nURL=http://own\n"));
    }

    void listLinksShowsRegisteredEntries()
    {
        // No --db is given, so listing links needs no database.
        const Run r = run({QStringLiteral("--list-links")});
        QCOMPARE(r.exitCode, 0);
        // Only the test module's lines are kept, so other modules' links do not affect the
        // comparison. Each line is menu path, link name and class name, separated by tabs, in
        // registration order.
        const QStringList testLines = r.lines.filter(QStringLiteral("测试."));
        QCOMPARE(testLines, (QStringList{
                                QStringLiteral("测试.列表\tTestList\tTTestListFm"),
                                QStringLiteral("测试.编辑\tTestEdit\tTTestEditFm"),
                                QStringLiteral("测试.*目标\tTestTarget\tTTestTargetFm"),
                                QStringLiteral("测试.报表\tTestReport\tTTestReport"),
                            }));
    }

    void batchDrivesTheOpenedForm()
    {
        // Steps run in command-line order against the form opened by the first --open; KeyField
        // and Action reach the form as link parameters.
        const Run r = run(batch({QStringLiteral("--open"), QStringLiteral("app://TestEdit?KeyField=7&Action=Edit"),
                                 QStringLiteral("--get"), QStringLiteral("EditName"),
                                 QStringLiteral("--set"), QStringLiteral("EditName=李四"),
                                 QStringLiteral("--click"), QStringLiteral("BtnGreet"),
                                 QStringLiteral("--get"), QStringLiteral("EditName"),
                                 QStringLiteral("--get"), QStringLiteral("LabelParams"),
                                 QStringLiteral("--get"), QStringLiteral("BtnGreet.enabled"),
                                 QStringLiteral("--get"), QStringLiteral("EditName.visible"),
                                 QStringLiteral("--open"), QStringLiteral("app://TestReport?ReportName=日报")}));
        QCOMPARE(r.exitCode, 0);
        // --set prints nothing. The first --get shows the empty name, and the click prints an info
        // line built from the name just set. LabelParams lists the parameters sorted by name, with
        // Action before KeyField even though the link gives KeyField first. The .enabled and
        // .visible suffixes print true or false. Opening the report object adds its own info line.
        QCOMPARE(r.lines, (QStringList{
                              QStringLiteral("EditName="),
                              QStringLiteral("info: 你好，李四"),
                              QStringLiteral("EditName=李四"),
                              QStringLiteral("LabelParams=Action=Edit;KeyField=7"),
                              QStringLiteral("BtnGreet.enabled=true"),
                              QStringLiteral("EditName.visible=true"),
                              QStringLiteral("info: 报表已执行: ReportName=日报"),
                          }));
    }

    void exitStatuses_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("line");
        // Exit code 3 covers sign-in failures. A wrong password, an unknown user and a blank user
        // all produce the same error line.
        QTest::newRow("wrong password") << QStringList{QStringLiteral("--password"), QStringLiteral("wrong")} << 3
                                        << QStringLiteral("error: 用户名或密码错误");
        QTest::newRow("unknown user") << QStringList{QStringLiteral("--user"), QStringLiteral("nobody")} << 3
                                      << QStringLiteral("error: 用户名或密码错误");
        QTest::newRow("blank user") << QStringList{QStringLiteral("--user"), QStringLiteral(" ")} << 3
                                    << QStringLiteral("error: 用户名或密码错误");
        // Exit code 2 covers control-step errors. The --get after the failing --set is there so
        // exitStatuses can check that the run stopped before reaching it.
        QTest::newRow("unknown control")
            << QStringList{QStringLiteral("--open"), QStringLiteral("app://TestEdit"), QStringLiteral("--set"),
                           QStringLiteral("EditMissing=1"), QStringLiteral("--get"), QStringLiteral("EditName")}
            << 2 << QStringLiteral("error: 找不到控件: EditMissing");
        QTest::newRow("no form open") << QStringList{QStringLiteral("--click"), QStringLiteral("BtnGreet")} << 2
                                      << QStringLiteral("error: 没有打开的窗体，找不到控件: BtnGreet");
        QTest::newRow("no checked state")
            << QStringList{QStringLiteral("--open"), QStringLiteral("app://TestEdit"), QStringLiteral("--get"),
                           QStringLiteral("EditName.checked")}
            << 2 << QStringLiteral("error: 控件 EditName 没有选中状态");
        // An unregistered link gives exit code 1 and a warning line rather than an error.
        QTest::newRow("unknown link") << QStringList{QStringLiteral("--open"), QStringLiteral("app://Nowhere")} << 1
                                      << QStringLiteral("warning: 未注册的链接: app://Nowhere");
    }
    void exitStatuses()
    {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QString, line);
        // Later options override the defaults of batch() (user and password).
        QStringList all = batch({});
        // Walks args in option/value pairs; the i + 1 bound drops a trailing element that has no
        // value.
        for (int i = 0; i + 1 < args.size(); i += 2) {
            const int at = all.indexOf(args.at(i));
            // Only --user and --password replace the default found in batch(). Every other option,
            // including --open, is appended, so the command line ends up with a single user and a
            // single password.
            if ((args.at(i) == QLatin1String("--user") || args.at(i) == QLatin1String("--password")) && at >= 0)
                all[at + 1] = args.at(i + 1);
            else
                all << args.at(i) << args.at(i + 1);
        }
        const Run r = run(all);
        QCOMPARE(r.exitCode, exitCode);
        // On failure, the full output is printed to show which line was missing.
        QVERIFY2(r.lines.contains(line), qPrintable(r.lines.join(QLatin1Char('\n'))));
        // A run stops at the failing control step.
        QVERIFY(r.lines.filter(QStringLiteral("EditName=")).isEmpty());
    }

    void disabledUserCannotSignIn()
    {
        {
            // The inner block ends the connection's lifetime before the child process opens the
            // same database.
            auto connection = SqlConnection::open(m_db);
            // The row carries a valid hash of "secret", so only bDisabled = 1 stands between it
            // and a successful sign-in.
            connection->ExecSQL(QStringLiteral("INSERT INTO Sys_User (vLogin, vName, vPasswordHash, bAdmin, bDisabled) "
                                               "VALUES ('ghost', '离职员工', :hash, 0, 1)"),
                                {{QStringLiteral("hash"), PasswordHash::hash(QStringLiteral("secret"))}});
        }
        const QStringList login{QStringLiteral("--user"), QStringLiteral("ghost"), QStringLiteral("--password"),
                                QStringLiteral("secret")};
        QStringList args = batch({});
        // The ghost login comes after the admin defaults. The exit code changes to 0 once
        // bDisabled is cleared, which shows that the later --user and --password are the ones the
        // program uses.
        args << login;
        Run r = run(args);
        QCOMPARE(r.exitCode, 3);
        // A disabled account gets the same single line as a wrong password.
        QCOMPARE(r.lines, QStringList{QStringLiteral("error: 用户名或密码错误")});
        SqlConnection::open(m_db)->ExecSQL(QStringLiteral("UPDATE Sys_User SET bDisabled = 0 WHERE vLogin = 'ghost'"));
        r = run(args);
        QCOMPARE(r.exitCode, 0);
        // A batch run with no steps exits 0 and prints nothing.
        QVERIFY(r.lines.isEmpty());
    }

    void databaseMustExistUnlessCreated()
    {
        // This file is never created beforehand.
        const QString missing = QStringLiteral("sqlite:") + m_dir.filePath(QStringLiteral("missing.sqlite"));
        const Run r = run({QStringLiteral("--db"), missing, QStringLiteral("--batch"), QStringLiteral("--user"),
                           QStringLiteral("admin"), QStringLiteral("--password"), QStringLiteral("admin")});
        // Exit code 1 with exactly one error line, and the file is not created: without --init, a
        // missing database is not made on the fly.
        QCOMPARE(r.exitCode, 1);
        QCOMPARE(r.lines.filter(QStringLiteral("error: ")).size(), 1);
        QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("missing.sqlite"))));
    }

    void withoutDisplayTheDesktopRefuses()
    {
        // Works on a copy of host() with the display variables removed, so the child has no
        // display to open a window on.
        test::HostProgram noDisplay = host();
        for (const char *name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
            noDisplay.unsetEnv(QLatin1String(name));
        // Without --batch the program would start its desktop window; here it must exit with 2 and
        // mention --batch on its error output.
        const Run r = noDisplay.run({QStringLiteral("--db"), m_db});
        QCOMPARE(r.exitCode, 2);
        QVERIFY(r.errors.contains(QStringLiteral("--batch")));
    }

    void commandLineIsParsedInOrder()
    {
        // Parses in-process; no program is run.
        HostOptions o;
        QString error;
        // --answer accepts both a separate value and the --answer=VALUE form, and "NO" is stored
        // lower-case. --set splits at the first '=' only, so the value keeps "a=b". --file and
        // --answer are collected separately, so only --open, --set and --click count as steps.
        QVERIFY(HostOptions::parse({QStringLiteral("--answer"), QStringLiteral("yes"), QStringLiteral("--batch"),
                                    QStringLiteral("--open"), QStringLiteral("app://A?x=1"), QStringLiteral("--file"),
                                    QStringLiteral("/a"), QStringLiteral("--set"), QStringLiteral("EditX=a=b"),
                                    QStringLiteral("--answer=NO"), QStringLiteral("--click"), QStringLiteral("BtnY")},
                                   o, error));
        QCOMPARE(o.answers, (QStringList{QStringLiteral("yes"), QStringLiteral("no")}));
        QCOMPARE(o.files, QStringList{QStringLiteral("/a")});
        QCOMPARE(o.steps.size(), 3);
        QCOMPARE(o.steps.at(1).name, QStringLiteral("EditX"));
        QCOMPARE(o.steps.at(1).value, QStringLiteral("a=b"));
        QCOMPARE(o.steps.at(2).kind, HostOptions::Step::Click);

        // Every list must be rejected with a non-empty error, among them --db with no value and an
        // unknown option.
        const QList<QStringList> bad{{QStringLiteral("--answer"), QStringLiteral("maybe")},
                                     {QStringLiteral("--demo")},
                                     {QStringLiteral("--set"), QStringLiteral("NoValue"), QStringLiteral("--batch")},
                                     {QStringLiteral("--click"), QStringLiteral("BtnX")},
                                     {QStringLiteral("--db")},
                                     {QStringLiteral("--frobnicate")},
                                     // tokens sign batch runs in, alone, and are issued by a run of their own
                                     {QStringLiteral("--token-file"), QStringLiteral("/t")},
                                     {QStringLiteral("--batch"), QStringLiteral("--token-stdin"), QStringLiteral("--user"), QStringLiteral("a")},
                                     {QStringLiteral("--batch"), QStringLiteral("--token-stdin"), QStringLiteral("--token-file"), QStringLiteral("/t")},
                                     {QStringLiteral("--db"), QStringLiteral("sqlite:x"), QStringLiteral("--issue-token"), QStringLiteral("a"), QStringLiteral("--batch")},
                                     {QStringLiteral("--db"), QStringLiteral("sqlite:x"), QStringLiteral("--issue-token"), QStringLiteral("a"), QStringLiteral("--password"), QStringLiteral("p")},
                                     {QStringLiteral("--db"), QStringLiteral("sqlite:x"), QStringLiteral("--issue-token"), QStringLiteral(" ")},
                                     {QStringLiteral("--token-name"), QStringLiteral("cron")}};
        for (const QStringList &args : bad) {
            // A fresh HostOptions for each list, so fields filled by an earlier parse cannot carry
            // over.
            HostOptions rejected;
            QVERIFY2(!HostOptions::parse(args, rejected, error), qPrintable(args.join(QLatin1Char(' '))));
            QVERIFY(!error.isEmpty());
        }
    }
};

// Creates the application object and runs the private slots in declaration order.
QTEST_MAIN(HostProgramTest)
#include "tst_hostprogram.moc"
