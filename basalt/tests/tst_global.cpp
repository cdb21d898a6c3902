/*
 * Tests INI reading, the shared state kept by the TGlobal singleton, option and receipt-number
 * lookups, and several text helpers of TClientUtils. Tests that need a database run once per
 * backend row and create the option tables first. The singleton outlives each test, so tests that
 * fill its caches clear them or unregister what they added. The receipt-number test starts this
 * same executable twice with a worker argument. main then runs receiptWorker instead of the test
 * runner, and the parent reads each worker's printed numbers.
 */
#include "basalt/clientutils.h"
#include "basalt/connection.h"
#include "basalt/dataset.h"
#include "basalt/dberror.h"
#include "basalt/global.h"
#include "basalt/inifile.h"
#include "basalt/systemoptions.h"
#include "tavro/frame/gbk.h"

#include "mariadbserver.h"
#include "signedinsession.h"
#include "sqlitedb.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <iostream>

using namespace tavro;

namespace {

// Creates the tables that option lookups and receipt numbering query. The numbering test expects
// "0001" for a kind with no row, the same number these defaults (iNext 1, iWidth 4) would give.
void createOptionTables(IConnection &c)
{
    c.ExecSQL(QStringLiteral("CREATE TABLE Sys_Options (vName VARCHAR(50) NOT NULL PRIMARY KEY, vValue VARCHAR(1000), "
                             "vMemo VARCHAR(200))"));
    c.ExecSQL(QStringLiteral("CREATE TABLE Sys_Numbering (vKind VARCHAR(50) NOT NULL PRIMARY KEY, vPrefix VARCHAR(20), "
                             "iNext INTEGER NOT NULL DEFAULT 1, iWidth INTEGER NOT NULL DEFAULT 4, vDateFormat VARCHAR(20))"));
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    // On a failed open, QVERIFY returns only from this helper, so the calling test goes on. QFile
    // closes when it is destroyed, which writes the bytes out before the caller reads the file.
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Holds the cases the INI test checks: a comment line before any section, a value holding '=' and
// '&', a second section whose name differs only in case and carries a trailing comment, a repeated
// key and a key with no '='.
const QString iniText = QStringLiteral("; 说明\n[Dialora]\nURL = http://example.test/api?a=1&b=2\nAreaCode=021\n"
                                       "Count=12\nEnabled=是\n\n[UserloginResult]\n0=登录成功\n-1=密码错误\n"
                                       "[dialora] ; again\nCount=99\nSilent\n");

// Worker mode for the two-process numbering test: takes count numbers and prints one a line.
int receiptWorker(const QString &url, int count)
{
    try {
        // Each worker opens its own connection, so the two processes compete only through the
        // database. std::endl flushes each number so the parent can split the output on '\n'.
        const auto c = SqlConnection::open(url);
        for (int i = 0; i < count; ++i)
            std::cout << TClientUtils::GetReceiptNo(*c, QStringLiteral("并发")).toStdString() << std::endl;
        return 0;
    } catch (const DbError &e) {
        // Exit code 1 and the message on stderr let the parent's QVERIFY2 show why the worker
        // failed.
        std::cerr << e.message().toStdString() << std::endl;
        return 1;
    }
}

} // namespace

class TestGlobal : public QObject {
    Q_OBJECT

private slots:
    // The same text in UTF-8, UTF-8 with a BOM, GBK and GBK with CRLF line ends; every row must
    // give the same results.
    void iniReadsUtf8AndGbk_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("utf-8") << iniText.toUtf8();
        QTest::newRow("utf-8 with bom") << QByteArray("\xEF\xBB\xBF") + iniText.toUtf8();
        QTest::newRow("gbk") << gbk::encode(iniText);
        QTest::newRow("gbk, windows line ends") << gbk::encode(QString(iniText).replace(QStringLiteral("\n"), QStringLiteral("\r\n")));
    }

    // The expected values show that section and key names match without case. The keys of
    // [dialora] follow those of [Dialora], so "Count" appears twice, yet ReadInteger returns the
    // first value, 12. The non-numeric URL falls back to -5, and "是" reads as true.
    void iniReadsUtf8AndGbk()
    {
        QFETCH(QByteArray, bytes);
        QTemporaryDir dir;
        writeFile(dir.filePath(QStringLiteral("Dialora.ini")), bytes);
        const IniFile ini(dir.filePath(QStringLiteral("Dialora.ini")));
        QCOMPARE(ini.ReadString(QStringLiteral("dialora"), QStringLiteral("url")), QStringLiteral("http://example.test/api?a=1&b=2"));
        QCOMPARE(ini.ReadString(QStringLiteral("UserloginResult"), QStringLiteral("-1")), QStringLiteral("密码错误"));
        QCOMPARE(ini.ReadString(QStringLiteral("Dialora"), QStringLiteral("Missing"), QStringLiteral("默认")), QStringLiteral("默认"));
        QCOMPARE(ini.ReadInteger(QStringLiteral("Dialora"), QStringLiteral("Count")), 12);
        QCOMPARE(ini.SectionKeys(QStringLiteral("Dialora")),
                 QStringList({"URL", "AreaCode", "Count", "Enabled", "Count", "Silent"}));
        QCOMPARE(ini.ReadInteger(QStringLiteral("Dialora"), QStringLiteral("URL"), -5), -5);
        QVERIFY(ini.ReadBool(QStringLiteral("Dialora"), QStringLiteral("Enabled")));
        QCOMPARE(ini.SectionNames(), QStringList({QStringLiteral("Dialora"), QStringLiteral("UserloginResult")}));
        QCOMPARE(ini.SectionKeys(QStringLiteral("USERLOGINRESULT")), QStringList({QStringLiteral("0"), QStringLiteral("-1")}));
        QCOMPARE(ini.SectionValues(QStringLiteral("UserloginResult")).first(), QStringLiteral("0=登录成功"));
        QVERIFY(!ini.SectionExists(QStringLiteral("说明")));

        // A file that does not exist yields defaults rather than an error.
        const IniFile missing(dir.filePath(QStringLiteral("nothing.ini")));
        QCOMPARE(missing.ReadString(QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("d")), QStringLiteral("d"));
    }

    void globalKeepsSharedState()
    {
        QTemporaryDir dir;
        writeFile(dir.filePath(QStringLiteral("setting.ini")), QByteArray("[Down]\nTemp=http://t/Template/\n"));
        TGlobal &g = TGlobal::GetInstance();
        QCOMPARE(&g, &TGlobal::GetInstance());
        // The session is built with the temporary directory, from which the test expects GetMemini
        // to read setting.ini.
        const test::SignedInSession session(nullptr, dir.path());
        IniFile *ini = g.GetMemini(QStringLiteral("setting.ini"));
        QCOMPARE(ini->ReadString(QStringLiteral("Down"), QStringLiteral("Temp")), QStringLiteral("http://t/Template/"));
        // Kept: a changed file is not read again.
        writeFile(dir.filePath(QStringLiteral("setting.ini")), QByteArray("[Down]\nTemp=changed\n"));
        // The same pointer comes back for a name that differs in case, so lookups of the cache
        // ignore case.
        QCOMPARE(g.GetMemini(QStringLiteral("SETTING.INI")), ini);

        g.SetVariables(QStringLiteral("DialoraState"), QStringLiteral("LoginState"));
        QCOMPARE(g.GetVariables(QStringLiteral("dialorastate")).toString(), QStringLiteral("LoginState"));
        QVERIFY(!g.GetVariables(QStringLiteral("nothing")).isValid());

        DataSet a, b;
        // Ids are expected to be positive and distinct. Removing one id leaves the other
        // registered.
        const int ia = g.RegisterDataset(&a);
        const int ib = g.RegisterDataset(&b);
        QVERIFY(ia != ib && ia > 0);
        QCOMPARE(g.GetDataset(ib), &b);
        g.UnRegisterDataset(ib);
        QCOMPARE(g.GetDataset(ib), nullptr);
        QCOMPARE(g.GetDataset(ia), &a);
        // Unregistering before a goes out of scope leaves the singleton no pointer to a destroyed
        // dataset.
        g.UnRegisterDataset(ia);
    }

    void dictionaryDatasetsAndDbType()
    {
        test::SqliteDb file;
        const auto c = SqlConnection::open(file.url());
        c->ExecSQL(QStringLiteral("CREATE TABLE Sys_DialoraUser (vUserName VARCHAR(50), vTelNo VARCHAR(50))"));
        c->ExecSQL(QStringLiteral("INSERT INTO Sys_DialoraUser VALUES ('张三', '8001')"));
        TGlobal &g = TGlobal::GetInstance();
        const test::SignedInSession session(c.get());
        // Cleared before and after, because dictionary datasets stay in the singleton across
        // tests.
        g.ClearDictDatasets();
        QCOMPARE(g.GetVariables(QStringLiteral("DBType")).toString(), QStringLiteral("SQLite"));
        const QString sql = QStringLiteral("SELECT vTelNo FROM Sys_DialoraUser WHERE vUserName = :u");
        const QVariantMap params{{QStringLiteral("u"), QStringLiteral("张三")}};
        DataSet *dict = g.GetDictDataset(QStringLiteral("DialoraUser"), sql, params);
        QCOMPARE(dict->FieldAt(0).AsString(), QStringLiteral("8001"));
        c->ExecSQL(QStringLiteral("UPDATE Sys_DialoraUser SET vTelNo = '8002'"));
        // A name that differs in case returns the cached dataset without querying again, so the
        // update is not seen. Only the refresh flag on the next call reruns the query and reads
        // 8002.
        QCOMPARE(g.GetDictDataset(QStringLiteral("dialorauser"), sql, params), dict);
        QCOMPARE(dict->FieldAt(0).AsString(), QStringLiteral("8001"));
        QCOMPARE(g.GetDictDataset(QStringLiteral("DialoraUser"), sql, params, true)->FieldAt(0).AsString(), QStringLiteral("8002"));
        g.ClearDictDatasets();
    }

    void optionsAndItems_data() { test::addBackendRows(); }
    void optionsAndItems()
    {
        TAVRO_OPEN_BACKEND(db, c);
        createOptionTables(*c);
        c->ExecSQL(QStringLiteral("INSERT INTO Sys_Options (vName, vValue) VALUES ('SMSType', 'HTTP'), ('ImportClear', ''), "
                                  "('SMSCharControl', '70')"));
        QCOMPARE(TClientUtils::GetOptionValue(*c, QStringLiteral("SMSType"), QStringLiteral("DB")), QStringLiteral("HTTP"));
        // An empty stored value counts as missing and yields the default. The name with a quote
        // and "--" finds no row and also yields the default.
        QCOMPARE(TClientUtils::GetOptionValue(*c, QStringLiteral("ImportClear"), QStringLiteral("否")), QStringLiteral("否"));
        QCOMPARE(TClientUtils::GetOptionValue(*c, QStringLiteral("Missing'; --"), QStringLiteral("d")), QStringLiteral("d"));

        {
            const test::SignedInSession session(c.get());
            // With a null services pointer, the value is expected to come from the signed-in
            // session's connection.
            QCOMPARE(TClientUtils::GetOptionValue(static_cast<IServicesInterface *>(nullptr), QStringLiteral("SMSType")),
                     QStringLiteral("HTTP"));
        }

        TSystemOptions options(c.get());
        QCOMPARE(options.GetInteger(QStringLiteral("SMSCharControl")), 70);
        c->ExecSQL(QStringLiteral("UPDATE Sys_Options SET vValue = '80' WHERE vName = 'SMSCharControl'"));
        // TSystemOptions reads the table once; later changes show only after Reload.
        QCOMPARE(options.GetInteger(QStringLiteral("SMSCharControl")), 70); // cached
        options.Reload();
        QCOMPARE(options.GetInteger(QStringLiteral("SMSCharControl")), 80);
        options.SetOptionValue(QStringLiteral("RecordIO"), QStringLiteral("导入,导出"));
        QCOMPARE(TClientUtils::GetOptionValue(*c, QStringLiteral("RecordIO")), QStringLiteral("导入,导出"));
        QVERIFY(!options.GetBool(QStringLiteral("Nothing")));

        // The list starts with "old" to show that SetItemsBySQL replaces the items rather than
        // appending. The row whose value is empty (ImportClear) is filtered out, and only the
        // first column is kept, in vName order.
        QStringList items{QStringLiteral("old")};
        TClientUtils::SetItemsBySQL(items, *c, QStringLiteral("SELECT vName, vValue FROM Sys_Options WHERE vValue <> :e ORDER BY vName"),
                                    {{QStringLiteral("e"), QStringLiteral("")}});
        QCOMPARE(items, QStringList({QStringLiteral("RecordIO"), QStringLiteral("SMSCharControl"), QStringLiteral("SMSType")}));
    }

    void receiptNumbers_data() { test::addBackendRows(); }
    void receiptNumbers()
    {
        TAVRO_OPEN_BACKEND(db, c);
        createOptionTables(*c);
        c->ExecSQL(QStringLiteral("INSERT INTO Sys_Numbering VALUES ('员工', 'YG', 7, 5, ''), ('导入', 'DR', 1, 4, 'yyyyMMdd')"));
        // Prefix plus iNext padded to iWidth: "YG", 7 and width 5 give YG00007, and the next call
        // gives YG00008. For 导入 the date in yyyyMMdd form sits between "DR" and the four-digit
        // number 0001.
        QCOMPARE(TClientUtils::GetReceiptNo(*c, QStringLiteral("员工")), QStringLiteral("YG00007"));
        QCOMPARE(TClientUtils::GetReceiptNo(*c, QStringLiteral("员工")), QStringLiteral("YG00008"));
        const QString day = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
        QCOMPARE(TClientUtils::GetReceiptNo(*c, QStringLiteral("导入")), QStringLiteral("DR") + day + QStringLiteral("0001"));
        // A kind without a rule starts one.
        QCOMPARE(TClientUtils::GetReceiptNo(*c, QStringLiteral("新种类")), QStringLiteral("0001"));
        QCOMPARE(TClientUtils::GetReceiptNo(*c, QStringLiteral("新种类")), QStringLiteral("0002"));
        // Numbering must not leave a transaction open on the caller's connection.
        QVERIFY(!c->InTransaction());

        // Two processes at once: every number once, each process's numbers increasing.
        const int perProcess = 40;
        QList<QProcess *> workers;
        for (int i = 0; i < 2; ++i) {
            // Parented to the test object; each process is deleted once its output has been read.
            auto *p = new QProcess(this);
            p->start(QCoreApplication::applicationFilePath(),
                     {QStringLiteral("--receipt-worker"), db.url(), QString::number(perProcess)});
            workers << p;
        }
        QSet<QString> all;
        for (QProcess *p : workers) {
            QVERIFY(p->waitForFinished(120000));
            QVERIFY2(p->exitCode() == 0, p->readAllStandardError().constData());
            const QStringList got = QString::fromUtf8(p->readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            QCOMPARE(got.size(), perProcess);
            for (int i = 1; i < got.size(); ++i)
                QVERIFY2(got[i].toInt() > got[i - 1].toInt(), qPrintable(got.join(QLatin1Char(','))));
            for (const QString &n : got)
                all.insert(n);
            delete p;
        }
        // 80 distinct strings means no number was handed out twice. Both workers started from 1,
        // so the next call must give 81, padded to "0081".
        QCOMPARE(all.size(), 2 * perProcess);
        QCOMPARE(TClientUtils::GetReceiptNo(*c, QStringLiteral("并发")),
                 QStringLiteral("%1").arg(2 * perProcess + 1, 4, 10, QLatin1Char('0')));
    }

    void intersectStr_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("shared");
        // Items are split on ',' or ';', trimmed and compared whole. Empty items never match, so
        // ",," against "" and "a,,b" against ",c" share nothing.
        QTest::newRow("comma lists") << "财务,人事" << "销售,人事" << true;
        QTest::newRow("semicolons and blanks") << " 财务 ; 人事 " << "人事;" << true;
        QTest::newRow("no common item") << "财务,人事" << "销售" << false;
        QTest::newRow("part of a name is no match") << "人事部" << "人事" << false;
        QTest::newRow("empty lists") << "" << ",," << false;
        QTest::newRow("empty items do not match") << "a,,b" << ",c" << false;
    }

    void intersectStr()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(bool, shared);
        QCOMPARE(TClientUtils::IntersectStr(a, b), shared);
        // The list form gets a split only on commas. For the semicolon row it receives one item
        // holding both names and must still find the match.
        QCOMPARE(TClientUtils::IntersectStr(a.split(QLatin1Char(',')), b), shared);
    }

    void convertPhone_data()
    {
        QTest::addColumn<QString>("area");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("plain");
        QTest::addColumn<QString>("dial");
        // One-argument form: blanks and dashes are removed and a +86 or 0086 prefix is dropped.
        // With an area code, a local number gains the code, with a leading 0 added when the code
        // lacks one ("21" + 61234567 gives 02161234567). Mobile, long-distance and short service
        // numbers stay as they are.
        QTest::newRow("mobile with +86 and blanks") << "021" << "+86 138-0013 8000" << "13800138000" << "13800138000";
        QTest::newRow("0086") << "021" << "0086 13800138000" << "13800138000" << "13800138000";
        QTest::newRow("local number gets area code") << "021" << "6123-4567" << "61234567" << "02161234567";
        QTest::newRow("area code without 0") << "21" << "6123 4567" << "61234567" << "02161234567";
        QTest::newRow("number with area code") << "021" << "010-61234567" << "01061234567" << "01061234567";
        QTest::newRow("service number") << "021" << "95555" << "95555" << "95555";
    }

    void convertPhone()
    {
        QFETCH(QString, area);
        QFETCH(QString, input);
        QFETCH(QString, plain);
        QFETCH(QString, dial);
        QCOMPARE(TClientUtils::ConvertPhone(input), plain);
        QCOMPARE(TClientUtils::ConvertPhone(QString(), area, input, 0), dial);
    }

    void appLinkListValue()
    {
        // Pairs are split on '&' and each is cut at its first '=', so "Condition=x=1" keeps "x=1".
        // The empty piece between "&&" gives no pair, leaving three.
        const auto pairs = TClientUtils::GetAppLinkListValue(QStringLiteral("Code=A01&Condition=x=1&&DSID=3"));
        QCOMPARE(pairs.size(), 3);
        QCOMPARE(pairs[1].first, QStringLiteral("Condition"));
        QCOMPARE(pairs[1].second, QStringLiteral("x=1"));
        QCOMPARE(pairs[2].second, QStringLiteral("3"));
    }
};

int main(int argc, char *argv[])
{
    // Worker mode needs exactly the flag, a URL and a count. It runs without QTest, so the
    // worker's stdout holds only receipt numbers.
    if (argc == 4 && qstrcmp(argv[1], "--receipt-worker") == 0) {
        QCoreApplication app(argc, argv);
        return receiptWorker(QString::fromLocal8Bit(argv[2]), QByteArray(argv[3]).toInt());
    }
    QCoreApplication app(argc, argv);
    TestGlobal test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_global.moc"
