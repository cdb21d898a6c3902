// Work-flow records through their editor on the demo company over SQLite and MariaDB: the span
// in days with fractions, the span and content checks, the creator-only delete, and a link that
// asks to add a record.

#include "staffiofixture.h"
#include "sqlitedb.h"
#include "mariadbserver.h"

#include "tavro/hr/hrworkflowfm.h"
#include "tavro/hr/hrworkflowlistfm.h"
#include "tavro/hr/workflowrules.h"

#include "basalt/widgets/buttonedit.h"
#include "basalt/widgets/datetimeedit.h"
#include "basalt/widgets/treecombobox.h"

#include <QAction>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

using namespace tavro;
using test::scalar;

class TestStaffioWorkflow : public QObject {
    Q_OBJECT

private:
    // Besides recording messages, the dialogs hand out queued answers to questions;
    // creatorOnlyDeletes queues a Yes for the delete confirmation.
    BatchDialogs *m_dialogs = new BatchDialogs;
    test::StaffioFixture m_fixture{m_dialogs, this};
    using DemoDb = test::StaffioFixture::DemoDb;

    QStringList messages() const { return m_fixture.messages(); }

    // The kind is given as "code|name"; on save it is split into vCode and vKind. Start and end
    // each set both the date field and the time field from the same value, since the record's
    // times combine the two.
    static void fill(THR_WorkflowFm &form, const QDateTime &start, const QDateTime &end, const QString &text)
    {
        form.TreecomboKind->SetText(QStringLiteral("01|请假"));
        form.DateStart->SetValue(start);
        form.TimeStart->SetValue(start);
        form.DateEnd->SetValue(end);
        form.TimeEnd->SetValue(end);
        form.MemoText->setPlainText(text);
    }

private slots:
    void init() { m_dialogs->clearLines(); }
    void cleanup() { test::StaffioFixture::closeForms(); }

    // Spans are counted in days of 24 hours: 12 hours gives 0.5. From 28 February 2025 at 00:00 to
    // 2 March at 06:00 is 2 days and 6 hours, since 2025 has no 29 February, which gives 2.25.
    void spanDays_data()
    {
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<QDateTime>("end");
        QTest::addColumn<double>("days");
        const QDate d(2025, 3, 10);
        QTest::newRow("08:00 to 20:00") << QDateTime(d, QTime(8, 0)) << QDateTime(d, QTime(20, 0)) << 0.5;
        QTest::newRow("a day and a half") << QDateTime(d, QTime(8, 0)) << QDateTime(d.addDays(1), QTime(20, 0)) << 1.5;
        QTest::newRow("across a month") << QDateTime(QDate(2025, 2, 28), QTime(0, 0)) << QDateTime(QDate(2025, 3, 2), QTime(6, 0)) << 2.25;
    }
    void spanDays()
    {
        QFETCH(QDateTime, start);
        QFETCH(QDateTime, end);
        QFETCH(double, days);
        QCOMPARE(workflowrules::spanDays(start, end), days);
    }

    // A new record takes the user and department from the session, its creator at the first
    // save, and its span in days from the date and time fields.
    void newRecord_data() { test::addBackendRows(); }
    // In the demo the session user is wangfang of department 0103|行政部. A new record shows both and
    // starts today, and saving fills vCreator with the same user. A save that passes its checks
    // shows no message.
    void newRecord()
    {
        TAVRO_OPEN_BACKEND(db, c);
        const DemoDb demo(m_fixture, c.get());
        THR_WorkflowFm form;
        form.InitForm();
        form.BtnNewClick();
        QCOMPARE(form.EditUserName->text(), QStringLiteral("wangfang"));
        QCOMPARE(form.EditDepartment->text(), QStringLiteral("0103|行政部"));
        QCOMPARE(form.DateStart->Value().date(), QDate::currentDate());
        const QDate d(2025, 4, 1);
        fill(form, QDateTime(d, QTime(8, 0)), QDateTime(d, QTime(20, 0)), QStringLiteral("年假"));
        form.BtnSaveClick();
        QCOMPARE(messages(), QStringList());
        QVERIFY(form.DocExists);
        const auto row = c->OpenQuery(QStringLiteral("SELECT * FROM WF_Record WHERE iNo = :n"), {{QStringLiteral("n"), form.DocNo}});
        QCOMPARE(row->FieldByName(QStringLiteral("fDays")).AsFloat(), 0.5);
        QCOMPARE(row->FieldByName(QStringLiteral("dDate1")).AsDateTime(), QDateTime(d, QTime(8, 0)));
        QCOMPARE(row->FieldByName(QStringLiteral("dDate2")).AsDateTime(), QDateTime(d, QTime(20, 0)));
        QCOMPARE(row->FieldByName(QStringLiteral("vCode")).AsString(), QStringLiteral("01"));
        QCOMPARE(row->FieldByName(QStringLiteral("vKind")).AsString(), QStringLiteral("请假"));
        QCOMPARE(row->FieldByName(QStringLiteral("vDepartCode")).AsString(), QStringLiteral("0103"));
        QCOMPARE(row->FieldByName(QStringLiteral("vDepartment")).AsString(), QStringLiteral("行政部"));
        QCOMPARE(row->FieldByName(QStringLiteral("vUserName")).AsString(), QStringLiteral("wangfang"));
        QCOMPARE(row->FieldByName(QStringLiteral("vCreator")).AsString(), QStringLiteral("wangfang"));

        // Read back as stored.
        THR_WorkflowFm again;
        again.InitForm();
        QVERIFY(again.LoadDocument(form.DocNo));
        QCOMPARE(again.TreecomboKind->Text(), QStringLiteral("01|请假"));
        QCOMPARE(again.StartTime(), QDateTime(d, QTime(8, 0)));
        QCOMPARE(again.EndTime(), QDateTime(d, QTime(20, 0)));
        QCOMPARE(again.StatusText(1), QStringLiteral("用户：wangfang"));
    }

    // The end must come strictly after the start, so one minute passes and zero does not. Content
    // is limited to 2000 counted characters: 1000 Chinese characters count as 2000 and pass, and
    // one more letter is reported as 2001 and refused.
    void inputChecks_data()
    {
        QTest::addColumn<int>("endMinutes"); // after a start of 08:00
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message"); // empty: stored
        QTest::newRow("same start and end") << 0 << "x" << "warning: 结束时间应大于开始时间";
        QTest::newRow("end before start") << -60 << "x" << "warning: 结束时间应大于开始时间";
        QTest::newRow("one minute later") << 1 << "x" << "";
        QTest::newRow("no content") << 60 << "" << "warning: 内容尚未填写！";
        QTest::newRow("2000 bytes") << 60 << QString(1000, QChar(0x4E8B)) << "";
        QTest::newRow("2001 bytes") << 60 << QString(1000, QChar(0x4E8B)) + "x"
                                    << "warning: 内容共2001字符，已超过最大长度限制！";
    }
    // Saves through the BtnSave action rather than BtnSaveClick, and compares the row count with
    // the one taken before, so a stored case adds exactly one row and a refused case adds none.
    void inputChecks()
    {
        QFETCH(int, endMinutes);
        QFETCH(QString, text);
        QFETCH(QString, message);
        test::TestDatabase db(QStringLiteral("sqlite"));
        auto c = db.open();
        const DemoDb demo(m_fixture, c.get());
        const int before = scalar(*c, QStringLiteral("SELECT COUNT(*) FROM WF_Record")).toInt();
        THR_WorkflowFm form;
        form.InitForm();
        form.BtnNewClick();
        const QDateTime start(QDate(2025, 4, 2), QTime(8, 0));
        fill(form, start, start.addSecs(60 * endMinutes), text);
        form.BtnSave->trigger();
        QCOMPARE(messages(), message.isEmpty() ? QStringList() : QStringList{message});
        QCOMPARE(scalar(*c, QStringLiteral("SELECT COUNT(*) FROM WF_Record")).toInt(), before + (message.isEmpty() ? 1 : 0));
    }

    // Only the creator deletes a record; a name that differs only in case is someone else.
    void creatorOnlyDeletes_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("user");
        QTest::addColumn<bool>("deleted");
        for (const QString &backend : {QStringLiteral("sqlite"), QStringLiteral("mariadb")}) {
            const QByteArray b = backend.toLatin1();
            QTest::newRow(b + " creator") << backend << "zhangwei" << true;
            QTest::newRow(b + " case differs") << backend << "ZhangWei" << false;
            QTest::newRow(b + " other user") << backend << "wangfang" << false;
        }
    }
    // Takes the lowest record created by zhangwei and signs in as the row's user. The comparison
    // with the creator is case-sensitive, so ZhangWei is refused like any other user.
    void creatorOnlyDeletes()
    {
        TAVRO_OPEN_BACKEND(db, c);
        const DemoDb demo(m_fixture, c.get());
        QFETCH(QString, user);
        QFETCH(bool, deleted);
        const qint64 record = scalar(*c, QStringLiteral("SELECT MIN(iNo) FROM WF_Record WHERE vCreator = 'zhangwei'")).toLongLong();
        QVERIFY(record > 0);
        const test::SignedInSession as(c.get(), m_fixture.clientFolder(), test::SignedInSession::user(user), 2);
        THR_WorkflowFm form;
        form.InitForm();
        QVERIFY(form.LoadDocument(record));
        // Queues the Yes for the delete confirmation before the delete is triggered.
        m_dialogs->addAnswer(BatchDialogs::Yes);
        form.BtnDelete->trigger();
        const int left = scalar(*c, QStringLiteral("SELECT COUNT(*) FROM WF_Record WHERE iNo = :n"), {{QStringLiteral("n"), record}}).toInt();
        QCOMPARE(left, deleted ? 0 : 1);
        if (!deleted)
            QCOMPARE(messages(), QStringList{QStringLiteral("warning: 不是本人创建，不能修改或删除！")});
        // Calls question until it returns false, so a Yes left unused when the delete is refused
        // does not reach the next test.
        while (m_dialogs->question(QString())) {
        }
    }

    // A link asking to add a record with preset values starts nothing and fills nothing.
    void linkAddsNothing_data() { test::addBackendRows(); }
    // Opening the editor with Action=insert and preset values must leave it not editing, without a
    // document, with its fields empty and without any message.
    void linkAddsNothing()
    {
        TAVRO_OPEN_BACKEND(db, c);
        const DemoDb demo(m_fixture, c.get());
        QVERIFY(m_fixture.services().openLink(QStringLiteral("app://HRWorkflow?Action=insert&vText=预设&vResult=完成")));
        auto *form = dynamic_cast<THR_WorkflowFm *>(m_fixture.services().lastOpenedWindow());
        QVERIFY(form);
        QVERIFY(!form->IsEditing());
        QVERIFY(!form->DocExists);
        QCOMPARE(form->MemoText->toPlainText(), QString());
        QCOMPARE(form->EditResult->text(), QString());
        QCOMPARE(messages(), QStringList());
    }

    void list_data() { test::addBackendRows(); }
    // The list form reads WF_Record, and its editor opens through the HRWorkflow link.
    void list()
    {
        TAVRO_OPEN_BACKEND(db, c);
        const DemoDb demo(m_fixture, c.get());
        QVERIFY(m_fixture.services().openLink(QStringLiteral("app://HRWorkflowList")));
        auto *form = dynamic_cast<THR_WorkflowListFm *>(m_fixture.services().lastOpenedWindow());
        QVERIFY(form);
        QCOMPARE(form->ListTable, QStringLiteral("WF_Record"));
        QCOMPARE(form->EditorApplink, QStringLiteral("HRWorkflow"));
        QCOMPARE(messages(), QStringList());
    }
};

QTEST_MAIN(TestStaffioWorkflow)
#include "tst_staffioworkflow.moc"
