// The report definition: parsing, parameters and defaults, user macros, and opening the record
// sets with bound parameters on a real SQLite file.

#include "reportfixture.h"
#include "signedinsession.h"
#include "sqlitedb.h"

#include "basalt/connection.h"
#include "basalt/dberror.h"
#include "basalt/dialogs.h"
#include "basalt/global.h"
#include "tavro/frame/gbk.h"
#include "tavro/report/exreport.h"
#include "tavro/report/reporterror.h"

#include <QBuffer>
#include <QDate>
#include <QTemporaryDir>
#include <QtTest>

using namespace tavro;

namespace {

// One line per parsed item, so a whole definition is checked in one comparison.
QStringList describe(const TExReport &r)
{
    QStringList out;
    // kind is ReportKind, and 0x0 kind 0 is what a definition without properties yields.
    out << QStringLiteral("size %1x%2 kind %3").arg(r.Width).arg(r.Height).arg(r.ReportKind);
    // The master line appears only when a master alias or field was parsed.
    if (!r.MasterAlias.isEmpty() || !r.MasterField.isEmpty())
        out << QStringLiteral("master %1|%2 detail %3|%4").arg(r.MasterAlias, r.MasterField, r.DetailAlias, r.DetailField);
    if (!r.ConnectString.isEmpty())
        out << QStringLiteral("connect ") + r.ConnectString;
    for (const TReportParam &p : r.Params)
        out << QStringLiteral("param %1|%2|%3|%4").arg(p.Name, p.Caption).arg(p.ParamType).arg(p.DefaultValue);
    for (const TBaseQuery &q : r.InputSets)
        out << QStringLiteral("in %1=%2").arg(q.Name, q.SQL);
    for (const TBaseQuery &q : r.OutputSets)
        out << QStringLiteral("out %1=%2").arg(q.Name, q.SQL);
    for (const TCellDefine &c : r.CellDefines)
        out << QStringLiteral("cell %1|%2").arg(c.Expression, c.Remark);
    return out;
}

} // namespace

// One signed-in session whose login and display name both contain a quote lasts for the whole test
// case, so quoting in macros and defaults shows in the results.
class TestReportModel : public QObject {
    Q_OBJECT

    std::unique_ptr<test::SignedInSession> m_session;

private slots:
    void initTestCase()
    {
        SessionInfo user = test::SignedInSession::user(QStringLiteral("zhang'3"));
        user.displayName = QStringLiteral("张三'");
        m_session = std::make_unique<test::SignedInSession>(nullptr, QString(), user);
    }

    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("expected");
        const QString size0 = QStringLiteral("size 0x0 kind 0");

        // TEXT gives parameter kind 1, and a missing default stays empty.
        QTest::newRow("no properties") << QStringLiteral("[REPPARA]\nA=甲 TEXT\n")
                                       << QStringList{size0, QStringLiteral("param A|甲|1|")};
        QTest::newRow("heads without case and with blanks")
            << QStringLiteral("[RepPara]\nA=甲 TEXT\n  [REPPARA]  \nB=乙 TIME\n")
            << QStringList{size0, QStringLiteral("param A|甲|1|"), QStringLiteral("param B|乙|3|")};
        // "[REPPARA]x" and "[OTHER]" are not known heads, so A and B are skipped and only the cell
        // section is read.
        QTest::newRow("unknown head skips to the next known one")
            << QStringLiteral("[REPPARA]x\nA=甲 TEXT\n[OTHER]\nB=乙 TEXT\n[CELLDEFINE]\nQ->1\n")
            << QStringList{size0, QStringLiteral("cell Q->1|")};
        QTest::newRow("date parameter with default")
            << QStringLiteral("[REPPARA]\nBDATE=开始日期 DATE DEFAULT=[STATION_DATE]")
            << QStringList{size0, QStringLiteral("param BDATE|开始日期|2|[STATION_DATE]")};
        // Only the first four characters of the kind are compared, without case: DATETIME counts
        // as DATE (2), and Text as TEXT (1). "x  DATE" has two blanks and gives kind 0. The
        // default keeps its case.
        QTest::newRow("only four characters name the kind")
            << QStringLiteral("[REPPARA]\nENDDATE=截止 DATETIME\nX=x  DATE\nY=y Text default=AbC")
            << QStringList{size0, QStringLiteral("param ENDDATE|截止|2|"), QStringLiteral("param X|x|0|"),
                           QStringLiteral("param Y|y|1|AbC")};
        // Names are upper-cased and cut to 10 characters (CUSTOMERCO). Captions are cut to 20 GBK
        // bytes, two per Chinese character: ten characters, or "ab" plus nine. Defaults stop at 50
        // characters, and the unknown kind X gives 0.
        QTest::newRow("names cut to 10 characters, captions to 20 GBK bytes, defaults to 50")
            << QStringLiteral("[REPPARA]\ncustomercode=一二三四五六七八九十十一 TEXT\nP=ab一二三四五六七八九十 X DEFAULT=")
                   + QString(60, QLatin1Char('d'))
            << QStringList{size0, QStringLiteral("param CUSTOMERCO|一二三四五六七八九十|1|"),
                           QStringLiteral("param P|ab一二三四五六七八九|0|") + QString(50, QLatin1Char('d'))};
        // Keys are read without case and values are trimmed. The line "WIDTH = 99" leaves the
        // width at 5, and CONNECTSTRING keeps everything after its first '='.
        QTest::newRow("properties")
            << QStringLiteral("[REPPROPERTY]\nwidth=5\nHEIGHT= 7\nTYPE=2\nCONNECTSTRING=a=b\nWIDTH = 99\n"
                              "MASTER=M.MNO\nDETAIL=D.MNO\n")
            << QStringList{QStringLiteral("size 5x7 kind 2"), QStringLiteral("master M|MNO detail D|MNO"),
                           QStringLiteral("connect a=b")};
        // A lower-case alias is kept as written. DETAIL without a dot becomes a field with an
        // empty alias.
        QTest::newRow("lower-case master alias and a master without a dot")
            << QStringLiteral("[REPPROPERTY]\nMASTER=m.id\nDETAIL=DD\n")
            << QStringList{size0, QStringLiteral("master m|id detail |DD")};
        // The second section resets master and detail and sets only the master, while the earlier
        // width of 3 stays.
        QTest::newRow("a later property section overwrites, master and detail start empty")
            << QStringLiteral("[REPPROPERTY]\nWIDTH=3\nMASTER=M.A\nDETAIL=D.A\n[REPPROPERTY]\nMASTER=N.B\n")
            << QStringList{QStringLiteral("size 3x0 kind 0"), QStringLiteral("master N|B detail |")};
        // Set names are upper-cased and a line without '=' is dropped. An output set given a bare
        // table name becomes " select * from Q". Macros in statements double the quote in both the
        // login and the display name.
        QTest::newRow("record sets")
            << QStringLiteral("[RECORDSETIN]\nq=select id from Q where id=1\nno equals sign\n[RECORDSETOUT]\no=Q\n"
                              "[RECORDSETIN]\nmine=select '[%用户名%]','[%用户代码%]','[%用户姓名%]','[%用户名称%]'\n")
            << QStringList{size0, QStringLiteral("in Q=select id from Q where id=1"),
                           QStringLiteral("in MINE=select 'zhang''3','zhang''3','张三''','张三'''"),
                           QStringLiteral("out O= select * from Q")};
        // CRLF and a lone CR both end lines, and an empty line is kept as an empty definition.
        // Leading blanks go. The expression stops at # or @; a remark runs from # to @ and one
        // after @ is dropped. [END] closes the section, so Q->9 is ignored.
        QTest::newRow("cell definitions keep empty lines and cut at @ and #")
            << QStringLiteral("[CELLDEFINE]\r\nQ->1\r\n\r\n  select 1 # remark @ x\rQ.name#备注\nA@B\n[END]\nQ->9\n")
            << QStringList{size0, QStringLiteral("cell Q->1|"), QStringLiteral("cell |"),
                           QStringLiteral("cell select 1 | remark"), QStringLiteral("cell Q.name|备注"),
                           QStringLiteral("cell A|")};
    }

    // The name macros give the person's name, the code macros the login; the framework's user
    // name stays the login.
    void userMacros_data()
    {
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("admin");
        QTest::addColumn<QString>("shown");
        QTest::newRow("named user") << "li4" << "李四" << false << "李四";
        QTest::newRow("administrator") << "admin" << "系统管理员" << true << "系统管理员";
        // An administrator without a display name shows a fixed caption; a plain user without one
        // shows the login.
        QTest::newRow("administrator without a name") << "root" << "" << true << "系统管理员";
        QTest::newRow("user without a name") << "wang5" << "" << false << "wang5";
    }
    void userMacros()
    {
        QFETCH(QString, login);
        QFETCH(QString, name);
        QFETCH(bool, admin);
        QFETCH(QString, shown);
        SessionInfo user = test::SignedInSession::user(login);
        user.displayName = name;
        user.admin = admin;
        test::SignedInSession session(nullptr, QString(), user);
        TExReport report;
        // The [REG_ZBR] default yields the same shown name as the name macros.
        test::loadDefinition(report, QStringLiteral("[REPPARA]\nA=a TEXT DEFAULT=[REG_ZBR]\n"));
        QCOMPARE(report.GetParamDefault(0), shown);
        QCOMPARE(report.ReplaceUserMacros(QStringLiteral("[%用户姓名%]|[%用户名称%]|[%用户名%]|[%用户代码%]"), nullptr),
                 QStringList({shown, shown, login, login}).join(QLatin1Char('|')));
        QCOMPARE(TGlobal::GetInstance().CurrentUserName, login);
    }

    void parse()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, expected);
        TExReport report;
        test::loadDefinition(report, text);
        QCOMPARE(describe(report), expected);
    }

    void encodings()
    {
        const QString text = QStringLiteral("[REPPARA]\nA=开始日期 DATE\n");
        TExReport gbkReport;
        // The load with the flag set and the UTF-8 stream with a byte order mark below must both
        // yield the same caption.
        test::loadDefinition(gbkReport, text, true);
        QCOMPARE(gbkReport.GetParam(0).Caption, QStringLiteral("开始日期"));

        QByteArray bom = QByteArray("\xEF\xBB\xBF") + text.toUtf8();
        QBuffer buffer(&bom);
        TExReport utf8Report;
        utf8Report.LoadFromStream(buffer);
        QCOMPARE(utf8Report.GetParam(0).Caption, QStringLiteral("开始日期"));
    }

    void loadFailures_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        // A parameter line with no blank between caption and kind fails the whole load.
        QTest::newRow("parameter without blank") << QStringLiteral("[REPPARA]\nA=开始日期\n")
                                                 << QStringLiteral("文件格式错误！");
        QTest::newRow("width not an integer") << QStringLiteral("[REPPROPERTY]\nWIDTH=12a\n")
                                              << QStringLiteral("“12a”不是有效的整数值");
    }

    void loadFailures()
    {
        QFETCH(QString, text);
        QFETCH(QString, message);
        TExReport report;
        try {
            test::loadDefinition(report, text);
            QFAIL("the load went through");
        } catch (const ReportError &e) {
            QCOMPARE(e.message(), message);
        }
    }

    void parameters()
    {
        TExReport report;
        test::loadDefinition(report, QStringLiteral("[REPPARA]\nA=a TEXT DEFAULT=[station_date]\nB=b TEXT DEFAULT=[Reg_ZBR]\n"
                                                    "C=c TEXT DEFAULT=[%用户代码%]/[%用户姓名%]\nD=d TEXT DEFAULT=x[STATION_DATE]\n"));
        QCOMPARE(report.ParamCount(), 4);
        // Default macros match without case; [station_date] gives today's date as yyyy-MM-dd. A
        // macro only counts as the whole default, so "x[STATION_DATE]" stays.
        QCOMPARE(report.GetParamDefault(0), QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
        QCOMPARE(report.GetParamDefault(1), QStringLiteral("张三'"));
        // In a default the macro values go in as they are, quotes not doubled.
        QCOMPARE(report.GetParamDefault(2), QStringLiteral("zhang'3/张三'"));
        QCOMPARE(report.GetParamDefault(3), QStringLiteral("x[STATION_DATE]"));

        // Values are cut to 50 characters, as defaults are.
        report.SetParamValue(1, QString(60, QLatin1Char('v')));
        QCOMPARE(report.GetParam(1).Value, QString(50, QLatin1Char('v')));
        report.GetParam(1).Value.clear(); // a copy
        QCOMPARE(report.GetParam(1).Value.size(), 50);

        // 4 equals ParamCount, so both -1 and 4 lie outside the range, and each of the three
        // accessors must refuse them.
        for (int bad : {-1, 4}) {
            for (int op = 0; op < 3; ++op) {
                try {
                    if (op == 0)
                        report.GetParam(bad);
                    else if (op == 1)
                        report.SetParamValue(bad, QStringLiteral("x"));
                    else
                        report.GetParamDefault(bad);
                    QFAIL("an index out of range was accepted");
                } catch (const ReportError &e) {
                    QCOMPARE(e.message(), QStringLiteral("非法引用参数"));
                }
            }
        }
    }

    void openQueries()
    {
        test::Recorders rec;
        test::SqliteDb db;
        auto conn = SqlConnection::open(db.url());
        test::createSampleTables(*conn);

        TExReport report;
        // Parameters A, AB and N are indexes 0, 1 and 2. PAIR uses :a in lower case and still
        // binds A. TWICE uses :N twice, and M excludes mno 3.
        test::loadDefinition(report, QStringLiteral(
            "[REPPROPERTY]\nMASTER=M.MNO\nDETAIL=DT.MNO\n"
            "[REPPARA]\nA=a TEXT\nAB=ab TEXT\nN=n TEXT\n"
            "[RECORDSETIN]\n"
            "PAIR=select id from Q where id=:a or id=:AB order by id\n"
            "TWICE=select id from Q where id=:N or id=:N +1 order by id\n"
            "INJECT=select id from Q where name=:A \n"
            "BAD=select * from nosuch where id=:A\n"
            "M=select * from M where mno<>:AB\n"
            "DT=select * from D where mno=[%MASTERFIELD%]\n"
            "[RECORDSETOUT]\nOUT=E\n"));
        report.SetParamValue(0, QStringLiteral("1"));
        report.SetParamValue(1, QStringLiteral("3"));
        report.SetParamValue(2, QStringLiteral("5"));
        report.OpenQueries(*conn);

        auto ids = [&](const QString &name) {
            QStringList out;
            for (const TBaseQuery &q : report.InputSets) {
                if (q.Name == name && q.DataSet && q.DataSet->Active())
                    for (int r = 0; r < q.DataSet->RecordCount(); ++r)
                        out << q.DataSet->Value(r, 0).toString();
            }
            return out;
        };
        // :A and :AB bound separately, :AB at the very end recognised thanks to the added blank.
        QCOMPARE(ids(QStringLiteral("PAIR")), (QStringList{"1", "3"}));
        QCOMPARE(ids(QStringLiteral("TWICE")), (QStringList{"5", "6"}));
        // M holds masters 1 to 3, and :AB = 3 removes the last.
        QCOMPARE(ids(QStringLiteral("M")), (QStringList{"1", "2"}));
        // The new value only takes effect after closing and reopening the record sets.
        report.SetParamValue(0, QStringLiteral("名称1' or '1'='1"));
        report.CloseQueries();
        report.OpenQueries(*conn);
        // A value is data, never statement text.
        QCOMPARE(ids(QStringLiteral("INJECT")), QStringList());
        // Index 5 is the sixth input set, DT. It is not opened here because its statement depends
        // on a master record.
        QCOMPARE(report.InputSets[5].Name, QStringLiteral("DT"));
        QVERIFY(!report.InputSets[5].DataSet);
        // OUT=E was expanded to a select over E and opened with the input sets.
        QVERIFY(report.OutputSets[0].DataSet && report.OutputSets[0].DataSet->Active());
        QCOMPARE(report.Connection, conn.get());

        // The failing set is reported once per opening and the others open all the same.
        const QString sqlError = QStringLiteral("warning: SQLError:select * from nosuch where id=:A");
        // BAD fails at both openings, so its warning appears twice.
        QCOMPARE(rec.dialogs->lines(), (QStringList{sqlError, sqlError}));

        report.CloseQueries();
        // Closing resets every DataSet to null.
        for (const TBaseQuery &q : report.InputSets)
            QVERIFY(!q.DataSet);
        QVERIFY(!report.OutputSets[0].DataSet);
    }

    void failingOutputSetEndsTheRun()
    {
        test::Recorders rec;
        test::SqliteDb db;
        auto conn = SqlConnection::open(db.url());
        TExReport report;
        test::loadDefinition(report, QStringLiteral("[RECORDSETOUT]\nOUT=nosuch\n"));
        // Unlike a failing input set, which only warns, a failing output set throws DbError out of
        // OpenQueries.
        QVERIFY_THROWS_EXCEPTION(DbError, report.OpenQueries(*conn));
    }
};

QTEST_MAIN(TestReportModel)
#include "tst_report_model.moc"
