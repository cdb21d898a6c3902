// Notices: who may publish a kind, the stored length of a content, readers marked once even when
// several open a notice at the same moment, and the signer's verdict, on the demo company over
// SQLite and the private MariaDB server.

#include "staffiofixture.h"
#include "sqlitedb.h"
#include "mariadbserver.h"

#include "tavro/hr/hrnoticefm.h"
#include "tavro/hr/hrnoticesignfm.h"
#include "tavro/hr/noticerules.h"

#include "basalt/widgets/datetimeedit.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTest>

#include <functional>
#include <thread>

using namespace tavro;

namespace {

using test::scalar;

// Collects every entry text of the combo box in list order, so a test can ask whether a kind is
// offered without depending on its position.
QStringList items(const QComboBox *combo)
{
    QStringList list;
    for (int i = 0; i < combo->count(); ++i)
        list << combo->itemText(i);
    return list;
}

// The batch answers, with a hand on the sign-off dialog before it is confirmed.
class SigningDialogs : public BatchDialogs {
public:
    // Hook run on the sign-off dialog before it is answered. It stays null outside signOff, and
    // init resets it so that one row's hook never acts in the next.
    std::function<void(THR_NoticeSignFm &)> sign;
    // The hook runs only for a THR_NoticeSignFm and only when one is set; other dialogs go
    // straight to the batch answer. The base call comes after the hook, so the dialog is confirmed
    // with the radio button and opinion the hook chose.
    int execModal(QDialog &dialog) override
    {
        if (auto *signing = qobject_cast<THR_NoticeSignFm *>(&dialog); signing && sign)
            sign(*signing);
        return BatchDialogs::execModal(dialog);
    }
};

} // namespace

class TestStaffioNotices : public QObject {
    Q_OBJECT

private:
    // Declared before m_fixture on purpose: members are built in declaration order, so the dialogs
    // object exists when it is handed to the fixture.
    SigningDialogs *m_dialogs = new SigningDialogs;
    test::StaffioFixture m_fixture{m_dialogs, this};
    // Taken after m_fixture is built, which its place below the fixture guarantees.
    HostServices *m_services = &m_fixture.services();
    using DemoDb = test::StaffioFixture::DemoDb;

    QString clientFolder() const { return m_fixture.clientFolder(); }
    // The lines the batch dialogs recorded since the last clearLines, such as "warning: ..." or
    // "dialog: ...". An empty list means the step raised no dialog.
    QStringList messages() const { return m_dialogs->lines(); }

    // A stored notice of the kind, published by wangfang.
    static qint64 addNotice(IConnection &c, const QString &kind, const QString &topic)
    {
        // Returns the key the connection generated for the new row. The kind, topic and publisher
        // come from the arguments and the caller, and bSign is set so the notice asks for
        // sign-off.
        return c.InsertWithNewKey(QStringLiteral("HR_Notice"), QStringLiteral("iNo"),
                                  {{QStringLiteral("vTopic"), topic},
                                   {QStringLiteral("vKind"), kind},
                                   {QStringLiteral("vText"), QStringLiteral("内容")},
                                   {QStringLiteral("vUserName"), QStringLiteral("wangfang")},
                                   {QStringLiteral("bSign"), true}})
            .toLongLong();
    }

private slots:
    // Runs before every row, so recorded messages and the signing hook from an earlier row cannot
    // leak into the next.
    void init()
    {
        m_dialogs->clearLines();
        m_dialogs->sign = nullptr;
    }

    void cleanup() { test::StaffioFixture::closeForms(); }

    // The user list is split on ';' and matched by whole names, ignoring case. The signer may
    // always publish, even when the list is empty or does not hold them, and that comparison also
    // ignores case ("Boss" against "boss").
    void publishRight_data()
    {
        QTest::addColumn<QString>("userNames");
        QTest::addColumn<QString>("signer");
        QTest::addColumn<QString>("user");
        QTest::addColumn<bool>("may");
        QTest::newRow("second of the list") << "user1;user2" << "boss" << "user2" << true;
        QTest::newRow("a part of a name is no name") << "user1;user2" << "boss" << "user" << false;
        QTest::newRow("case ignored") << "user1;user2" << "boss" << "USER1" << true;
        QTest::newRow("signer not listed") << "user1;user2" << "Boss" << "boss" << true;
        QTest::newRow("empty list grants nobody") << "" << "boss" << "user1" << false;
        QTest::newRow("empty list, the signer") << "" << "boss" << "boss" << true;
    }
    void publishRight()
    {
        QFETCH(QString, userNames);
        QFETCH(QString, signer);
        QFETCH(QString, user);
        QFETCH(bool, may);
        QCOMPARE(noticerules::mayPublish(userNames, signer, user), may);
    }

    void contentLength_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("maxBytes");
        QTest::addColumn<QString>("message");
        // %1 is the counted length, not the number of characters, as the Chinese rows show.
        const QString refused = QStringLiteral("内容共%1字符，已超过最大长度限制！");
        // The limit is inclusive: exactly maxBytes passes and yields an empty message.
        QTest::newRow("4000 letters") << QString(4000, QLatin1Char('a')) << 4000 << QString();
        QTest::newRow("4001 letters") << QString(4001, QLatin1Char('a')) << 4000 << refused.arg(4001);
        QTest::newRow("2000 Chinese") << QString(2000, QChar(0x6587)) << 4000 << QString();
        // 2001 Chinese characters are reported as 4002, two per character, so the text is refused
        // although it has fewer than 4000 characters.
        QTest::newRow("2001 Chinese") << QString(2001, QChar(0x6587)) << 4000 << refused.arg(4002);
        QTest::newRow("work flow 2000 bytes") << QString(1000, QChar(0x6587)) << 2000 << QString();
        // 1000 Chinese characters count 2000 and the Latin x adds 1, giving 2001 against a limit
        // of 2000.
        QTest::newRow("work flow 2001 bytes") << QString(1000, QChar(0x6587)) + QLatin1Char('x') << 2000 << refused.arg(2001);
    }
    void contentLength()
    {
        QFETCH(QString, text);
        QFETCH(int, maxBytes);
        QFETCH(QString, message);
        QCOMPARE(noticerules::tooLongMessage(text, maxBytes), message);
    }

    // A publisher listed for the kind stores a notice with the kind's rules; one whose name is
    // only part of a listed name is offered the kind but cannot save it.
    void publishingThroughTheEditor_data() { test::addBackendRows(); }
    void publishingThroughTheEditor()
    {
        // The SQL below adds a kind that only user1 and user2 may publish and boss signs, with a
        // 3-day limit and sign-off required.
        TAVRO_OPEN_BACKEND(db, c);
        const DemoDb demo(m_fixture, c.get());
        c->ExecSQL(QStringLiteral("INSERT INTO HR_NoticeSetup (vKind, vUserName, vSigner, iLimitDays, bSign) "
                                  "VALUES ('测试类', 'user1;user2', 'boss', 3, 1)"));
        {
            // user2 is the second name in the list, and 42 becomes the publisher number stored
            // with the notice.
            const test::SignedInSession user2(c.get(), clientFolder(), test::SignedInSession::user(QStringLiteral("user2")), 42);
            THR_NoticeFm form;
            form.InitForm();
            form.BtnNewClick();
            QVERIFY(items(form.ComboboxKind).contains(QStringLiteral("测试类")));
            // The new kind is offered, but a kind the user has no right to, here the demo
            // company's ordinary notice kind, is not.
            QVERIFY(!items(form.ComboboxKind).contains(QStringLiteral("通知")));
            form.ComboboxKind->setCurrentText(QStringLiteral("测试类"));
            QVERIFY(form.MayPublish());
            QVERIFY(form.BtnSave->isEnabled());
            // A publisher who is not the signer does not see the sign button.
            QVERIFY(!form.BtnSign->isVisible());
            form.EditTopic->setText(QStringLiteral("新规定"));
            form.RichEditText->setPlainText(QStringLiteral("正文"));
            // The days field is cleared on purpose: the stored limit below must still be 3, taken
            // from the kind's setup rather than the form.
            form.EditDays->clear();
            form.BtnSaveClick();
            QCOMPARE(messages(), QStringList());
            QVERIFY(form.DocExists);
            const auto row = c->OpenQuery(QStringLiteral("SELECT * FROM HR_Notice WHERE iNo = :n"), {{QStringLiteral("n"), form.DocNo}});
            QCOMPARE(row->FieldByName(QStringLiteral("vUserName")).AsString(), QStringLiteral("user2"));
            QCOMPARE(row->FieldByName(QStringLiteral("iUserNo")).AsInteger(), 42);
            QCOMPARE(row->FieldByName(QStringLiteral("iLimitDays")).AsInteger(), 3);
            QVERIFY(row->FieldByName(QStringLiteral("bSign")).AsBoolean());
            // A new notice is stored with validity 0, and the status line shows an empty state
            // because nothing has been signed yet.
            QCOMPARE(row->FieldByName(QStringLiteral("iValidity")).AsInteger(), 0);
            QCOMPARE(form.StatusText(2), QStringLiteral("状态："));
        }
        {
            // "user" is only a prefix of the listed names. The kind is still offered, but the
            // right check and the save button refuse it.
            const test::SignedInSession user(c.get(), clientFolder(), test::SignedInSession::user(QStringLiteral("user")), 43);
            THR_NoticeFm form;
            form.InitForm();
            form.BtnNewClick();
            QVERIFY(items(form.ComboboxKind).contains(QStringLiteral("测试类")));
            form.ComboboxKind->setCurrentText(QStringLiteral("测试类"));
            QVERIFY(!form.MayPublish());
            QVERIFY(!form.BtnSave->isEnabled());
        }
        // The signer keeps the buttons of a stored notice and sees the sign button.
        const qint64 notice = addNotice(*c, QStringLiteral("测试类"), QStringLiteral("给签核人"));
        {
            const test::SignedInSession boss(c.get(), clientFolder(), test::SignedInSession::user(QStringLiteral("boss")), 44);
            THR_NoticeFm form;
            form.InitForm();
            // wangfang published the notice; boss is only the kind's signer, yet the right check
            // passes for him and he gets both the edit and sign buttons.
            QVERIFY(form.LoadDocument(notice));
            QVERIFY(form.MayPublish());
            QVERIFY(form.BtnEdit->isEnabled());
            QVERIFY(form.BtnSign->isVisible());
        }
    }

    void tooLongContentIsNotSaved_data() { test::addBackendRows(); }
    void tooLongContentIsNotSaved()
    {
        TAVRO_OPEN_BACKEND(db, c);
        const DemoDb demo(m_fixture, c.get());
        // The row count is taken first, so the refusal can be checked as nothing added, whatever
        // the demo data already holds.
        const int before = scalar(*c, QStringLiteral("SELECT COUNT(*) FROM HR_Notice")).toInt();
        THR_NoticeFm form;
        form.InitForm();
        form.BtnNewClick();
        form.ComboboxKind->setCurrentText(QStringLiteral("通知"));
        form.EditTopic->setText(QStringLiteral("长文"));
        form.RichEditText->setPlainText(QString(2001, QChar(0x6587)));
        // Saving goes through the action, the way a click on the toolbar would, rather than
        // calling the handler directly.
        form.BtnSave->trigger();
        QCOMPARE(messages(), QStringList{QStringLiteral("warning: 内容共4002字符，已超过最大长度限制！")});
        // The refused save leaves the form without a stored document, so the second save below
        // creates the row instead of updating one.
        QVERIFY(!form.DocExists);
        QCOMPARE(scalar(*c, QStringLiteral("SELECT COUNT(*) FROM HR_Notice")).toInt(), before);
        m_dialogs->clearLines();
        // 2000 Chinese characters count exactly 4000 and are accepted, which adds one row.
        form.RichEditText->setPlainText(QString(2000, QChar(0x6587)));
        form.BtnSave->trigger();
        QCOMPARE(messages(), QStringList());
        QCOMPARE(scalar(*c, QStringLiteral("SELECT COUNT(*) FROM HR_Notice")).toInt(), before + 1);
    }

    // Readers opening notices at the same moment, each through a connection of their own: every
    // one ends in every list, once.
    void readersAtTheSameMoment_data() { test::addBackendRows(); }
    void readersAtTheSameMoment()
    {
        TAVRO_OPEN_BACKEND(db, c);
        // Only the schema is installed, without the demo company, so the notices hold no readers
        // but the ones the threads mark.
        Schema::install(*c, false);
        QList<qint64> notices;
        for (int i = 0; i < 10; ++i)
            notices << addNotice(*c, QStringLiteral("通知"), QStringLiteral("公告%1").arg(i));
        const QStringList users{QStringLiteral("zhangwei"), QStringLiteral("lina"), QStringLiteral("liuyang"),
                                QStringLiteral("wangfang")};
        std::vector<std::thread> readers;
        // One empty slot per user. Each thread writes only its own index, so the threads never
        // share a slot, and an empty slot means that thread raised nothing.
        QStringList failures(users.size());
        for (int u = 0; u < users.size(); ++u) {
            // The lambda captures by reference but copies u, so each thread keeps its own index
            // while the loop variable moves on.
            readers.emplace_back([&, u] {
                try {
                    // Each thread opens a connection of its own, so the marks really race in the
                    // database rather than being serialised through one handle.
                    auto own = db.openAgain();
                    // Two rounds make every reader mark each notice twice; the second mark must
                    // not add the name again.
                    for (int round = 0; round < 2; ++round)
                        for (qint64 notice : notices)
                            noticerules::markReader(*own, notice, users.at(u));
                } catch (const std::exception &e) {
                    failures[u] = QString::fromUtf8(e.what());
                }
            });
        }
        // All threads are joined before the slots or the rows are read, so no thread still writes
        // while the checks run.
        for (std::thread &t : readers)
            t.join();
        // Compared with a list of empty strings of the same size, so any thread's exception text
        // fails the test and is shown.
        QCOMPARE(failures, QStringList(users.size()));
        for (qint64 notice : notices) {
            QStringList stored = noticerules::readerLines(
                scalar(*c, QStringLiteral("SELECT vReader FROM HR_Notice WHERE iNo = :n"), {{QStringLiteral("n"), notice}}).toString());
            // Both lists are sorted because the order in which the threads arrive differs from run
            // to run; only the set and the lack of duplicates are checked.
            stored.sort();
            QStringList expected = users;
            expected.sort();
            QCOMPARE(stored, expected);
        }
    }

    // Opening marks the reader once, even after another reader came in between; a new notice
    // marks nobody.
    void readingMarksOnce_data() { test::addBackendRows(); }
    void readingMarksOnce()
    {
        TAVRO_OPEN_BACKEND(db, c);
        const DemoDb demo(m_fixture, c.get());
        const qint64 notice = addNotice(*c, QStringLiteral("通知"), QStringLiteral("阅读"));
        THR_NoticeFm form;
        form.InitForm();
        // Loading the notice marks the signed-in user, wangfang in the demo session, as its first
        // reader.
        QVERIFY(form.LoadDocument(notice));
        QCOMPARE(form.MemoRead->toPlainText(), QStringLiteral("wangfang"));
        // Someone else reads it while the form stays open, then the form opens it again.
        noticerules::markReader(*c, notice, QStringLiteral("lina"));
        // The memo is overwritten with a differently cased name to show that reading goes by the
        // stored list, not by what the form displays.
        form.MemoRead->setPlainText(QStringLiteral("WangFang"));
        form.BtnReadClick();
        QVERIFY(form.LoadDocument(notice));
        // After lina's mark in between and a second opening, wangfang appears only once and keeps
        // its first place, with lina after it.
        QCOMPARE(noticerules::readerLines(scalar(*c, QStringLiteral("SELECT vReader FROM HR_Notice WHERE iNo = :n"),
                                                 {{QStringLiteral("n"), notice}}).toString()),
                 (QStringList{QStringLiteral("wangfang"), QStringLiteral("lina")}));
        QCOMPARE(form.MemoRead->toPlainText(), QStringLiteral("wangfang\nlina"));

        // Counts notices that have any reader, so the blank form below can be shown to mark no row
        // at all.
        const int marked = scalar(*c, QStringLiteral("SELECT COUNT(*) FROM HR_Notice WHERE vReader IS NOT NULL")).toInt();
        form.BtnNewClick();
        // Reading a new notice that was never saved must leave every stored row alone and raise no
        // dialog.
        form.BtnReadClick();
        QCOMPARE(scalar(*c, QStringLiteral("SELECT COUNT(*) FROM HR_Notice WHERE vReader IS NOT NULL")).toInt(), marked);
        QCOMPARE(messages(), QStringList());
    }

    void signOff_data()
    {
        // The backend column is spelled out here so that each of the four outcomes runs on both
        // SQLite and MariaDB.
        QTest::addColumn<QString>("backend");
        QTest::addColumn<int>("button"); // 1 confirm, 2 leave unconfirmed, 3 void; 0 change nothing
        QTest::addColumn<QString>("opinion");
        QTest::addColumn<QString>("state");
        for (const QString &backend : {QStringLiteral("sqlite"), QStringLiteral("mariadb")}) {
            const QByteArray b = backend.toLatin1();
            QTest::newRow(b + " confirm") << backend << 1 << QStringLiteral("同意发布") << QStringLiteral("已确认");
            QTest::newRow(b + " unconfirmed") << backend << 2 << QStringLiteral("请补充") << QStringLiteral("未确认");
            QTest::newRow(b + " void") << backend << 3 << QStringLiteral("内容有误") << QStringLiteral("作废");
            QTest::newRow(b + " nothing changed") << backend << 0 << QString() << QString();
        }
    }
    void signOff()
    {
        TAVRO_OPEN_BACKEND(db, c);
        const DemoDb demo(m_fixture, c.get());
        const qint64 notice = addNotice(*c, QStringLiteral("通知"), QStringLiteral("待审批"));
        QFETCH(int, button);
        QFETCH(QString, opinion);
        QFETCH(QString, state);
        // For the unchanged case the notice already holds a confirmed state and an old opinion,
        // which a dialog left untouched must keep.
        if (button == 0)
            c->ExecSQL(QStringLiteral("UPDATE HR_Notice SET vSignState = '已确认', vNotion = '旧意见' WHERE iNo = :n"),
                       {{QStringLiteral("n"), notice}});
        THR_NoticeFm form;
        form.InitForm();
        QVERIFY(form.LoadDocument(notice));
        QVERIFY(form.BtnSign->isVisible());
        QString shownTopic;
        m_dialogs->sign = [&](THR_NoticeSignFm &dialog) {
            shownTopic = dialog.EditTopic->text();
            // Slot 0 is null so that the array index equals the button number. It is read only
            // when button is above 0.
            QRadioButton *buttons[] = {nullptr, dialog.TeRadioButton1, dialog.TeRadioButton2, dialog.TeRadioButton3};
            if (button > 0) {
                buttons[button]->setChecked(true);
                dialog.RichEditNotion->setPlainText(opinion);
            }
        };
        // The window is widened by 2 seconds on each side because the stored sign date may be
        // rounded by the backend.
        const QDateTime before = QDateTime::currentDateTime().addSecs(-2);
        form.BtnSignClick();
        QCOMPARE(shownTopic, QStringLiteral("待审批"));
        // The sign-off dialog was raised exactly once and answered by the batch dialogs.
        QCOMPARE(messages(), QStringList{QStringLiteral("dialog: 公告审批")});
        const auto row = c->OpenQuery(QStringLiteral("SELECT vSignState, vSigner, dSignDate, vNotion FROM HR_Notice WHERE iNo = :n"),
                                      {{QStringLiteral("n"), notice}});
        // When no radio button was chosen, nothing is written: the old state and opinion stay, and
        // no signer or date is set.
        if (button == 0) {
            QCOMPARE(row->FieldByName(QStringLiteral("vSignState")).AsString(), QStringLiteral("已确认"));
            QCOMPARE(row->FieldByName(QStringLiteral("vNotion")).AsString(), QStringLiteral("旧意见"));
            QVERIFY(row->FieldByName(QStringLiteral("vSigner")).Value().isNull());
            QVERIFY(row->FieldByName(QStringLiteral("dSignDate")).Value().isNull());
            return;
        }
        QCOMPARE(row->FieldByName(QStringLiteral("vSignState")).AsString(), state);
        // The signer stored is the signed-in user, wangfang, not the kind's configured signer.
        QCOMPARE(row->FieldByName(QStringLiteral("vSigner")).AsString(), QStringLiteral("wangfang"));
        QCOMPARE(row->FieldByName(QStringLiteral("vNotion")).AsString(), opinion);
        const QDateTime signedAt = row->FieldByName(QStringLiteral("dSignDate")).AsDateTime();
        QVERIFY2(signedAt >= before && signedAt <= QDateTime::currentDateTime().addSecs(2), qPrintable(signedAt.toString()));
        // The status line shows the new state after the label.
        QCOMPARE(form.StatusText(2), QStringLiteral("状态：") + state);
    }

    // A link adds a notice with its values, names in any case; nothing else is chosen for it.
    void addingByLink_data() { test::addBackendRows(); }
    void addingByLink()
    {
        TAVRO_OPEN_BACKEND(db, c);
        const DemoDb demo(m_fixture, c.get());
        // The query keys are written in mixed case (IUSERNO, vkind, VText, VTOPIC), and all four
        // must still be taken.
        m_services->openLink(QStringLiteral("app://HRNotice?IUSERNO=77&vkind=通知&VText=第一行&VTOPIC=链接公告"));
        auto *form = dynamic_cast<THR_NoticeFm *>(m_services->lastOpenedWindow());
        QVERIFY(form);
        // A link opens the form already in editing mode, with no separate new-document click.
        QVERIFY(form->IsEditing());
        // The publisher number comes from the link, 77, and replaces the signed-in user's own
        // number.
        QCOMPARE(form->PublisherNo(), 77);
        QCOMPARE(form->ComboboxKind->currentText(), QStringLiteral("通知"));
        QCOMPARE(form->RichEditText->toPlainText(), QStringLiteral("第一行"));
        QCOMPARE(form->EditTopic->text(), QStringLiteral("链接公告"));
        form->BtnSave->trigger();
        QCOMPARE(messages(), QStringList());
        // Saving stores the link's publisher number, not the session's.
        QCOMPARE(scalar(*c, QStringLiteral("SELECT iUserNo FROM HR_Notice WHERE vTopic = '链接公告'")).toInt(), 77);
    }

    // Editing keeps the publisher and the kind's rules the notice was published under.
    void editingKeepsThePublisher_data() { test::addBackendRows(); }
    void editingKeepsThePublisher()
    {
        TAVRO_OPEN_BACKEND(db, c);
        const DemoDb demo(m_fixture, c.get());
        const qint64 notice = addNotice(*c, QStringLiteral("通知"), QStringLiteral("旧题"));
        // The publisher number and day limit are changed directly to values the session and kind
        // setup would never produce, so any recomputation on save would show.
        c->ExecSQL(QStringLiteral("UPDATE HR_Notice SET iUserNo = 9, iLimitDays = 99 WHERE iNo = :n"), {{QStringLiteral("n"), notice}});
        THR_NoticeFm form;
        form.InitForm();
        QVERIFY(form.LoadDocument(notice));
        form.BtnEditClick();
        form.EditTopic->setText(QStringLiteral("新题"));
        form.BtnSaveClick();
        QCOMPARE(messages(), QStringList());
        const auto row = c->OpenQuery(QStringLiteral("SELECT vTopic, iUserNo, iLimitDays, vUserName FROM HR_Notice WHERE iNo = :n"),
                                      {{QStringLiteral("n"), notice}});
        QCOMPARE(row->FieldByName(QStringLiteral("vTopic")).AsString(), QStringLiteral("新题"));
        // Both values survive the edit, showing that saving an existing notice keeps its publisher
        // and rules instead of taking them from the current session or kind.
        QCOMPARE(row->FieldByName(QStringLiteral("iUserNo")).AsInteger(), 9);
        QCOMPARE(row->FieldByName(QStringLiteral("iLimitDays")).AsInteger(), 99);
        QCOMPARE(row->FieldByName(QStringLiteral("vUserName")).AsString(), QStringLiteral("wangfang"));
    }
};

// The test class is declared in this .cpp with Q_OBJECT, so the moc output included below must be
// compiled in this file.
QTEST_MAIN(TestStaffioNotices)
#include "tst_staffionotices.moc"
