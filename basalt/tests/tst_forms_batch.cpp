// The base forms driven from outside: the built host program in batch mode loads the forms test
// module and works a document through list, editor, list with panel, sign-off and overview by
// control names, against a SQLite file prepared here.

#include "formsmodule/testforms.h"

#include "hostprogram.h"
#include "sqlitedb.h"

#include "basalt/connection.h"
#include "basalt/schema.h"

#include <QFile>
#include <QTest>

using namespace tavro;

// Every call to tavro builds a new HostProgram, so controls never carry state from one call to the
// next. Only the SQLite file carries data across calls, and across test slots, which run in
// declaration order.
class TestFormsBatch : public QObject {
    Q_OBJECT

private:
    // The database folder is also the host's working folder, which is why centreOpensItsTiles
    // writes its ini file there.
    test::SqliteDb m_db;
    // Opened in initTestCase and used to seed, clear and read back the table directly, outside the
    // host runs.
    std::unique_ptr<SqlConnection> m_conn;

    using Run = test::HostRun;

    // Steps are command-line flags taken in order: --open a URL, --set a control, --click a
    // button, --get a property, and --answer a question in advance. The result holds the exit code
    // and the output lines checked against.
    Run tavro(const QStringList &steps)
    {
        test::HostProgram host(m_db.folder());
        host.loadTestModules();
        return host.batch(m_db.url(), m_db.folder(), steps);
    }

    // Runs a new query on every call, so rows written by a finished host run are seen. Ordering by
    // iNo makes the first record the earliest one stored.
    std::unique_ptr<DataSet> orders()
    {
        return m_conn->OpenQuery(QStringLiteral("SELECT * FROM Test_Order ORDER BY iNo"));
    }

private slots:
    void initTestCase()
    {
        // Stops the whole case at once when the executable is missing, instead of failing every
        // slot with an unclear error.
        QVERIFY2(QFile::exists(qEnvironmentVariable("TAVRO_BUILD_DIR") + QStringLiteral("/bin/tavro")),
                 "the host program is built with the tests");
        m_conn = SqlConnection::open(m_db.url());
        // The schema must exist before the test module's own tables are created on top of it.
        Schema::install(*m_conn, true);
        testforms::createTables(*m_conn);
    }

    void editorLifecycle()
    {
        // A save refused by the input check stores nothing.
        Run r = tavro({"--open", "app://TestOrder?Action=insert", "--click", "BtnSave"});
        // On failure, the joined host output becomes the message, so the refusing step can be
        // seen.
        QVERIFY2(r.exitCode == 0, qPrintable(r.lines.join(QLatin1Char('\n'))));
        QVERIFY(r.lines.contains(QStringLiteral("warning: 主题不能为空！")));
        QCOMPARE(orders()->RecordCount(), 0);

        // The amount carries a thousands separator and is expected to be stored as 5000.0. Into an
        // empty table, the first order gets the code CS0001.
        r = tavro({"--open", "app://TestOrder?Action=insert", "--set", "EditTopic=批处理单据", "--set", "EditAmount=5,000",
                   "--set", "CheckUrgent=true", "--click", "BtnSave", "--get", "BtnEdit.enabled", "--get", "StatusPanel0"});
        QVERIFY2(r.exitCode == 0, qPrintable(r.lines.join(QLatin1Char('\n'))));
        auto rows = orders();
        QCOMPARE(rows->RecordCount(), 1);
        QCOMPARE(rows->FieldByName(QStringLiteral("vCode")).AsString(), QStringLiteral("CS0001"));
        QCOMPARE(rows->FieldByName(QStringLiteral("fAmount")).AsFloat(), 5000.0);
        QVERIFY(rows->FieldByName(QStringLiteral("bUrgent")).AsBoolean());
        // The key is kept as text because it is spliced into each later URL.
        const QString key = rows->FieldByName(QStringLiteral("iNo")).AsString();
        QVERIFY(r.lines.contains(QStringLiteral("BtnEdit.enabled=true")));
        QVERIFY(r.lines.contains(QStringLiteral("StatusPanel0=编号：") + key));

        // A second host run opens the stored record by key and overwrites only the topic.
        r = tavro({"--open", "app://TestOrder?KeyField=" + key + "&Action=EDIT", "--set", "EditTopic=改过的单据", "--click",
                   "BtnSave"});
        QVERIFY2(r.exitCode == 0, qPrintable(r.lines.join(QLatin1Char('\n'))));
        QCOMPARE(orders()->FieldByName(QStringLiteral("vTopic")).AsString(), QStringLiteral("改过的单据"));

        // The delete check refuses an amount over 1000 before any question.
        r = tavro({"--answer", "yes", "--open", "app://TestOrder?KeyField=" + key + "&Action=Delete"});
        QVERIFY(r.lines.contains(QStringLiteral("warning: 金额超过1000的单据不能删除！")));
        QCOMPARE(orders()->RecordCount(), 1);

        // Lowers the amount under the 1000 limit directly in the database, so the next delete gets
        // past the check and reaches the question.
        m_conn->ExecSQL(QStringLiteral("UPDATE Test_Order SET fAmount = 10"));
        r = tavro({"--answer", "no", "--open", "app://TestOrder?KeyField=" + key + "&Action=Delete"});
        // The question prints its line break as the two characters backslash and n, so the
        // expected text escapes it.
        QVERIFY(r.lines.contains(QStringLiteral("question: 确定要删除当前记录吗？\\n测试单据，编号：") + key));
        QCOMPARE(orders()->RecordCount(), 1);
        r = tavro({"--answer", "yes", "--open", "app://TestOrder?KeyField=" + key + "&Action=Delete"});
        QVERIFY2(r.exitCode == 0, qPrintable(r.lines.join(QLatin1Char('\n'))));
        QCOMPARE(orders()->RecordCount(), 0);
    }

    void listOpensTheEditor()
    {
        // Clears rows left by earlier slots, so the list shows a count of zero.
        m_conn->ExecSQL(QStringLiteral("DELETE FROM Test_Order"));
        Run r = tavro({"--open", "app://TestOrderList", "--get", "StatusPanel0", "--click", "BtnNew", "--set",
                       "EditTopic=从列表新建", "--click", "BtnSave"});
        QVERIFY2(r.exitCode == 0, qPrintable(r.lines.join(QLatin1Char('\n'))));
        QVERIFY(r.lines.contains(QStringLiteral("StatusPanel0=共 0 条记录")));
        auto rows = orders();
        QCOMPARE(rows->RecordCount(), 1);
        QCOMPARE(rows->FieldByName(QStringLiteral("vTopic")).AsString(), QStringLiteral("从列表新建"));
        // Only the prefix is checked, because codes used in earlier slots can move the number.
        QVERIFY(rows->FieldByName(QStringLiteral("vCode")).AsString().startsWith(QStringLiteral("CS")));

        r = tavro({"--open", "app://TestOrderList", "--get", "StatusPanel0"});
        QVERIFY(r.lines.contains(QStringLiteral("StatusPanel0=共 1 条记录")));
    }

    void listEditAndSignOff()
    {
        m_conn->ExecSQL(QStringLiteral("DELETE FROM Test_Order"));
        // The list-with-panel form reports its count in StatusPanel1, not StatusPanel0.
        Run r = tavro({"--open", "app://TestOrderListEdit", "--click", "BtnNew", "--set", "EditTopic=面板新建", "--click",
                       "BtnSave", "--get", "StatusPanel1"});
        QVERIFY2(r.exitCode == 0, qPrintable(r.lines.join(QLatin1Char('\n'))));
        QVERIFY(r.lines.contains(QStringLiteral("StatusPanel1=共 1 条记录")));
        const QString key = orders()->FieldByName(QStringLiteral("iNo")).AsString();

        // The pre-given yes answers any question the sign step asks.
        r = tavro({"--answer", "yes", "--open", "app://TestOrderFlow?KeyField=" + key, "--click", "BtnSign", "--get",
                   "LabelSignState"});
        QVERIFY2(r.exitCode == 0, qPrintable(r.lines.join(QLatin1Char('\n'))));
        QVERIFY(r.lines.contains(QStringLiteral("LabelSignState=审批状态：已审批")));
        auto rows = orders();
        QCOMPARE(rows->FieldByName(QStringLiteral("vSignState")).AsString(), QStringLiteral("已审批"));
        // The signer is the signed-in user as the host names it in TGlobal.
        QVERIFY(!rows->FieldByName(QStringLiteral("vSigner")).AsString().isEmpty());

        // This refusal follows from the signed state set just above.
        r = tavro({"--answer", "yes", "--open", "app://TestOrderFlow?KeyField=" + key + "&Action=Delete"});
        QVERIFY(r.lines.contains(QStringLiteral("warning: 单据已审批，不能删除！")));
        QCOMPARE(orders()->RecordCount(), 1);
    }

    void centreOpensItsTiles()
    {
        // The centre form reads its tiles from this file: each key in [TestItems] becomes a tile
        // caption, and its value holds the URL that the tile opens.
        QFile ini(m_db.folder() + QStringLiteral("/TestCentre.ini"));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[TestItems]\n新建单据=app://TestOrder?Action=insert,new\n");
        ini.close();
        // Clicking the tile opens the insert editor, whose save button must then be enabled.
        const Run r = tavro({"--open", "app://TestOrderCentre", "--get", "BtnItem1", "--click", "BtnItem1", "--get",
                             "BtnSave.enabled"});
        QVERIFY2(r.exitCode == 0, qPrintable(r.lines.join(QLatin1Char('\n'))));
        QVERIFY(r.lines.contains(QStringLiteral("BtnItem1=新建单据")));
        QVERIFY(r.lines.contains(QStringLiteral("BtnSave.enabled=true")));
    }
};

// Because the Q_OBJECT class sits in this .cpp file, the generated moc file has to be included at
// its end.
QTEST_MAIN(TestFormsBatch)
#include "tst_forms_batch.moc"
