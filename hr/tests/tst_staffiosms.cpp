// SMS sending: the batches of a number list, the two lengths of a text, the limit, and sending
// through the procedure and through the gateway outbox on SQLite and MariaDB, including a batch
// the database refuses after the first went out.

#include "staffiofixture.h"
#include "sqlitedb.h"
#include "mariadbserver.h"

#include "tavro/hr/hrsmsfm.h"
#include "tavro/hr/smssender.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

using namespace tavro;
using test::scalar;

namespace {

// Builds count numbers as "1380000" followed by a four-digit, zero-padded index starting at from;
// for example numbers(2, 5) gives 13800000005 and 13800000006.
QStringList numbers(int count, int from = 0)
{
    QStringList list;
    for (int i = 0; i < count; ++i)
        list << QStringLiteral("1380000%1").arg(from + i, 4, 10, QLatin1Char('0'));
    return list;
}

// Reduces the batches to their counts so that a whole split can be compared with one expected
// list.
QList<int> counts(const QList<sms::Batch> &batches)
{
    QList<int> list;
    for (const sms::Batch &b : batches)
        list << b.count;
    return list;
}

// Only updates an existing Sys_Options row, so an option name with no row leaves the table
// unchanged.
void setOption(IConnection &c, const QString &name, const QString &value)
{
    c.ExecSQL(QStringLiteral("UPDATE Sys_Options SET vValue = :v WHERE vName = :n"),
              {{QStringLiteral("v"), value}, {QStringLiteral("n"), name}});
}

} // namespace

class TestStaffioSms : public QObject {
    Q_OBJECT

private:
    // Records the lines of every dialog the forms show; messages() reads them back through the
    // fixture, and init clears them so each test sees only its own.
    BatchDialogs *m_dialogs = new BatchDialogs;
    test::StaffioFixture m_fixture{m_dialogs, this};
    using DemoDb = test::StaffioFixture::DemoDb;

    QStringList messages() const { return m_fixture.messages(); }

private slots:
    void init() { m_dialogs->clearLines(); }
    // Closes the forms a test left open, so windows opened through links do not carry into the
    // next test.
    void cleanup() { test::StaffioFixture::closeForms(); }

    // Expected counts per batch: the first batch holds 101 numbers and the later ones 100, so 250
    // numbers split into 101, 100 and 49. Blank or space-only lines are not numbers: trailing
    // blanks add nothing, and a list of only blanks gives no batch at all.
    void batches_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QList<int>>("sizes");
        QTest::newRow("250 numbers") << numbers(250) << QList<int>{101, 100, 49};
        QTest::newRow("101 numbers") << numbers(101) << QList<int>{101};
        QTest::newRow("102 numbers") << numbers(102) << QList<int>{101, 1};
        QStringList blank100 = numbers(250);
        blank100[100] = QStringLiteral("  ");
        QTest::newRow("blank line at index 100") << blank100 << QList<int>{200, 49};
        QTest::newRow("ends with blank lines") << numbers(3) + QStringList{"", " "} << QList<int>{3};
        QTest::newRow("only blanks") << QStringList{"", " "} << QList<int>{};
    }
    // Each batch's numbers string carries one comma per number, so every number, the last
    // included, is followed by a comma. The first batch begins with the first line trimmed.
    void batches()
    {
        QFETCH(QStringList, lines);
        QFETCH(QList<int>, sizes);
        const QList<sms::Batch> made = sms::batches(lines);
        QCOMPARE(counts(made), sizes);
        for (const sms::Batch &b : made)
            QCOMPARE(b.numbers.count(QLatin1Char(',')), b.count);
        if (!made.isEmpty())
            QVERIFY(made.first().numbers.startsWith(lines.first().trimmed() + QLatin1Char(',')));
    }

    void lengths_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("actual");
        QTest::addColumn<QString>("computed");
        QTest::newRow("abc") << "abc" << "实际字数：2" << "计算字数：3";
        QTest::newRow("two Chinese") << "短信" << "实际字数：2" << "计算字数：2";
        QTest::newRow("empty") << "" << "实际字数：0" << "计算字数：0";
    }
    // The two labels are read straight after setPlainText, so they must update when the text
    // changes, with no button pressed.
    void lengths()
    {
        QFETCH(QString, text);
        QFETCH(QString, actual);
        QFETCH(QString, computed);
        THR_SMSFm form;
        form.EditText->setPlainText(text);
        QCOMPARE(form.LabelCharCount->text(), actual);
        QCOMPARE(form.LabelWideCount->text(), computed);
    }

    // Both paths send 250 numbers in batches of 101, 100 and 49: procedure rows per number,
    // outbox rows per batch.
    void sendsInBatches_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("type");
        for (const QString &backend : {QStringLiteral("sqlite"), QStringLiteral("mariadb")})
            for (const QString &type : {QStringLiteral("DB"), QStringLiteral("HTTP")})
                QTest::newRow(qPrintable(backend + QLatin1Char(' ') + type)) << backend << type;
    }
    // The text holds a quote and an SQL fragment. The test checks that it is stored exactly as
    // typed and that Sys_User still has rows afterwards, so the text must reach the database as a
    // value and not as SQL.
    void sendsInBatches()
    {
        TAVRO_OPEN_BACKEND(db, c);
        const DemoDb demo(m_fixture, c.get());
        QFETCH(QString, type);
        setOption(*c, QStringLiteral("SMSType"), type);
        // The limit is counted in computed characters; 70 keeps the test text within it.
        setOption(*c, QStringLiteral("SMSCharControl"), QStringLiteral("70"));
        // Empties the outbox so the counts below come from this send alone.
        c->ExecSQL(QStringLiteral("DELETE FROM Sys_SMSOutbox"));
        const QString text = QStringLiteral("通知：O'Brien; DROP TABLE Sys_User; --");
        // The link's vText parameter fills the editor's text, which is checked before sending.
        QVERIFY(m_fixture.services().openLink(QStringLiteral("app://HRSMS?vText=") + text));
        auto *form = dynamic_cast<THR_SMSFm *>(m_fixture.services().lastOpenedWindow());
        QVERIFY(form);
        QCOMPARE(form->EditText->toPlainText(), text);
        // The trailing newline adds a blank line that must not count, so the label still shows
        // 250.
        form->MemoMobile->setPlainText(numbers(250).join(QLatin1Char('\n')) + QLatin1Char('\n'));
        QCOMPARE(form->LabelMobileCount->text(), QStringLiteral("发送条数：250"));
        form->BtnConfirm->click();
        QVERIFY(!form->BtnConfirm->isEnabled());
        // The DB path writes one outbox row per number, 250 rows with the same content. The HTTP
        // path writes one row per batch, with its size in iCount, and its message also reports the
        // last batch's 49.
        if (type == QLatin1String("DB")) {
            QCOMPARE(messages(), QStringList{QStringLiteral("info: 已提交短信250条！")});
            QCOMPARE(scalar(*c, QStringLiteral("SELECT COUNT(*) FROM Sys_SMSOutbox")).toInt(), 250);
            QCOMPARE(scalar(*c, QStringLiteral("SELECT COUNT(*) FROM Sys_SMSOutbox WHERE vContent = :t"),
                            {{QStringLiteral("t"), text}}).toInt(), 250);
        } else {
            QCOMPARE(messages(), QStringList{QStringLiteral("info: 已提交短信250条！结果：已提交49条。")});
            const auto rows = c->OpenQuery(QStringLiteral("SELECT iCount, vText FROM Sys_SMSOutbox ORDER BY iNo"));
            QList<int> sizes;
            for (rows->First(); !rows->Eof(); rows->Next()) {
                sizes << int(rows->FieldByName(QStringLiteral("iCount")).AsInteger());
                QCOMPARE(rows->FieldByName(QStringLiteral("vText")).AsString(), text);
            }
            QCOMPARE(sizes, (QList<int>{101, 100, 49}));
        }
        QVERIFY(scalar(*c, QStringLiteral("SELECT COUNT(*) FROM Sys_User")).toInt() > 0);
        // After a send the confirm button stays disabled until a new message is started, which
        // resets both counters to 0.
        form->BtnNewClick();
        QVERIFY(form->BtnConfirm->isEnabled());
        QCOMPARE(form->LabelMobileCount->text(), QStringLiteral("发送条数：0"));
        QCOMPARE(form->LabelWideCount->text(), QStringLiteral("计算字数：0"));
    }

    // A second batch that the database or the gateway outbox refuses (a trigger on one marked
    // number): the first stays sent, the rest is not, and the user learns how many went out.
    void failingBatchIsReported_data() { sendsInBatches_data(); }
    // The marked number sits at index 150, inside the second batch (indices 101 to 200). The first
    // batch of 101 is stored, the trigger refuses the second, and the third is never sent, so
    // exactly 101 numbers reach the outbox.
    void failingBatchIsReported()
    {
        TAVRO_OPEN_BACKEND(db, c);
        const DemoDb demo(m_fixture, c.get());
        QFETCH(QString, type);
        setOption(*c, QStringLiteral("SMSType"), type);
        setOption(*c, QStringLiteral("SMSCharControl"), QStringLiteral("70"));
        c->ExecSQL(QStringLiteral("DELETE FROM Sys_SMSOutbox"));
        const QString marker = QStringLiteral("13999999999");
        // Both paths' columns: one number per row (vMobile) or a batch per row (vMobiles).
        const QString marked = QStringLiteral("(COALESCE(NEW.vMobile, '') LIKE '%%1%' OR COALESCE(NEW.vMobiles, '') LIKE '%%1%')")
                                   .arg(marker);
        // SQLite refuses the row with RAISE(ABORT) under a WHEN clause, and MariaDB with SIGNAL
        // SQLSTATE '45000'. Either way the condition's LIKE pattern matches the marker anywhere in
        // either column.
        c->ExecSQL(backend == QLatin1String("sqlite")
                       ? QStringLiteral("CREATE TRIGGER refuse_marked BEFORE INSERT ON Sys_SMSOutbox WHEN %1 "
                                        "BEGIN SELECT RAISE(ABORT, 'refused'); END").arg(marked)
                       : QStringLiteral("CREATE TRIGGER refuse_marked BEFORE INSERT ON Sys_SMSOutbox FOR EACH ROW "
                                        "BEGIN IF %1 THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'refused'; END IF; END")
                             .arg(marked));
        THR_SMSFm form;
        QStringList list = numbers(250);
        list[150] = marker;
        form.MemoMobile->setPlainText(list.join(QLatin1Char('\n')));
        form.EditText->setPlainText(QStringLiteral("abc"));
        form.BtnConfirm->click();
        // Drops the trigger before any check, so a failing comparison cannot leave it on the
        // shared outbox.
        c->ExecSQL(QStringLiteral("DROP TRIGGER refuse_marked"));
        QCOMPARE(messages().size(), 1);
        QVERIFY2(messages().first().startsWith(QStringLiteral("warning: 已提交短信101条，其余号码未发送！")),
                 qPrintable(messages().first()));
        // The DB path stores one row per number, so rows are counted; the HTTP path stores one row
        // per batch, so the batch sizes are summed.
        const QString sent = type == QLatin1String("DB") ? QStringLiteral("SELECT COUNT(*) FROM Sys_SMSOutbox")
                                                         : QStringLiteral("SELECT SUM(iCount) FROM Sys_SMSOutbox");
        QCOMPARE(scalar(*c, sent).toInt(), 101);
        QVERIFY(!form.BtnConfirm->isEnabled());
    }

    // At a limit of 70, seventy Chinese characters and seventy letters both pass, and 71 of either
    // is refused. Whitespace-only numbers or text count as missing.
    void refusals_data()
    {
        QTest::addColumn<QString>("mobiles");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::newRow("no numbers") << " \n " << "abc" << "warning: 未输入手机号码！";
        QTest::newRow("no text") << "13800000001" << "  " << "warning: 未输入发送内容！";
        QTest::newRow("70 Chinese pass") << "13800000001" << QString(70, QChar(0x77ED)) << "info: 已提交短信1条！";
        QTest::newRow("70 letters pass") << "13800000001" << QString(70, QLatin1Char('a')) << "info: 已提交短信1条！";
        QTest::newRow("71 Chinese refused") << "13800000001" << QString(71, QChar(0x77ED)) << "warning: 计算字数超过上限：70";
        QTest::newRow("71 letters refused") << "13800000001" << QString(71, QLatin1Char('a')) << "warning: 计算字数超过上限：70";
    }
    // The option is set before the form is built, and Limit() then reports 70.
    void refusals()
    {
        QFETCH(QString, mobiles);
        QFETCH(QString, text);
        QFETCH(QString, message);
        test::TestDatabase db(QStringLiteral("sqlite"));
        auto c = db.open();
        const DemoDb demo(m_fixture, c.get());
        setOption(*c, QStringLiteral("SMSCharControl"), QStringLiteral("70"));
        THR_SMSFm form;
        QCOMPARE(form.Limit(), 70);
        form.MemoMobile->setPlainText(mobiles);
        form.EditText->setPlainText(text);
        form.BtnConfirm->click();
        QCOMPARE(messages(), QStringList{message});
    }

    // Without a limit every text is refused; a limit that is no number says so and counts as 0.
    void limitOption_data()
    {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QStringList>("atOpening");
        QTest::newRow("empty") << "" << QStringList();
        QTest::newRow("no number") << "七十" << QStringList{"warning: “七十”不是有效的整数"};
    }
    // An empty option opens silently and a non-numeric one warns once at opening; in both cases
    // the limit is 0, so even a one-letter text is refused.
    void limitOption()
    {
        QFETCH(QString, option);
        QFETCH(QStringList, atOpening);
        test::TestDatabase db(QStringLiteral("sqlite"));
        auto c = db.open();
        const DemoDb demo(m_fixture, c.get());
        setOption(*c, QStringLiteral("SMSCharControl"), option);
        THR_SMSFm form;
        QCOMPARE(messages(), atOpening);
        QCOMPARE(form.Limit(), 0);
        // Drops the opening warning, so only the send's own message is compared.
        m_dialogs->clearLines();
        form.MemoMobile->setPlainText(QStringLiteral("13800000001"));
        form.EditText->setPlainText(QStringLiteral("a"));
        form.BtnConfirm->click();
        QCOMPARE(messages(), QStringList{QStringLiteral("warning: 计算字数超过上限：0")});
    }
};

QTEST_MAIN(TestStaffioSms)
#include "tst_staffiosms.moc"
