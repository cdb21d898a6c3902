// "系统.切换用户" in the client's window with the real modules on a demo database: the forms of the
// user leaving close first (one with unsaved changes asks, and may keep the switch from happening),
// then the sign-in decides: the new user's name and rights apply, a wrong password is refused in
// the dialog, and cancelling keeps the user who was there.

#include "hostoptions.h"
#include "hostprogram.h"
#include "mainwindow.h"
#include "menuitems.h"
#include "signindialog.h"
#include "tavrohost.h"

#include "basalt/global.h"

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <functional>

using namespace tavro;

namespace {

bool hasStatusText(QMainWindow &window, const QString &text)
{
    for (QLabel *label : window.statusBar()->findChildren<QLabel *>())
        if (label->text() == text)
            return true;
    return false;
}

// Answers the modal windows as they come up: the sign-in dialog with the next "login/password"
// (an empty entry cancels it), a message box with the next button. Records what each one said.
class ModalAnswers : public QObject {
public:
    QStringList signIns;
    QList<QMessageBox::StandardButton> boxes;
    QStringList signInMessages; // the failure the dialog showed when it came up ("" for none)
    QStringList boxTexts;

    ModalAnswers()
    {
        connect(&m_poll, &QTimer::timeout, this, &ModalAnswers::answer);
        m_poll.start(10);
    }

private:
    void answer()
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible())
            return;
        if (auto *dialog = qobject_cast<SignInDialog *>(modal)) {
            auto *message = dialog->findChild<QLabel *>(QStringLiteral("LabelMessage"));
            signInMessages.append(message->isVisible() ? message->text() : QString());
            const QString next = signIns.isEmpty() ? QString() : signIns.takeFirst();
            if (next.isEmpty()) {
                dialog->findChild<QPushButton *>(QStringLiteral("BtnCancel"))->click();
                return;
            }
            dialog->findChild<QLineEdit *>(QStringLiteral("EditUser"))->setText(next.section(QLatin1Char('/'), 0, 0));
            dialog->findChild<QLineEdit *>(QStringLiteral("EditPassword"))->setText(next.section(QLatin1Char('/'), 1));
            dialog->findChild<QPushButton *>(QStringLiteral("BtnLogin"))->click();
        } else if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            boxTexts.append(box->text());
            box->button(boxes.isEmpty() ? QMessageBox::Cancel : boxes.takeFirst())->click();
        }
    }

    QTimer m_poll;
};

} // namespace

class HostSessionTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_db;

    // The client's window, signed in as the administrator with links open; script runs once the
    // window shows them, then the window closes. Answers the exit status of the run.
    int runWindow(const QStringList &links, const std::function<void(MainWindow &)> &script)
    {
        HostOptions options;
        options.db = m_db;
        options.clientDir = m_dir.filePath(QStringLiteral("client"));
        options.user = QStringLiteral("admin");
        options.password = QStringLiteral("admin");
        options.hasUser = options.hasPassword = true;
        for (const QString &link : links)
            options.steps.append({HostOptions::Step::Open, link, QString()});
        TavroHost host(options, [] {});
        QTimer ready;
        QObject::connect(&ready, &QTimer::timeout, [&] {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                auto *window = qobject_cast<MainWindow *>(w);
                auto *tabs = window ? window->findChild<QTabWidget *>(QStringLiteral("TabForms")) : nullptr;
                if (window && window->isVisible() && tabs->count() == links.size() + 1 && !QApplication::activeModalWidget()) {
                    ready.stop();
                    script(*window);
                    window->close();
                    QCoreApplication::quit();
                    return;
                }
            }
        });
        ready.start(10);
        return host.run();
    }

    static void switchUser(MainWindow &window)
    {
        if (QAction *a = test::actionNamed(test::menuNamed(window, QStringLiteral("系统")), QStringLiteral("切换用户")))
            a->trigger();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_db = QStringLiteral("sqlite:") + m_dir.filePath(QStringLiteral("demo.sqlite"));
        const test::HostRun init = test::HostProgram(m_dir.path()).run(
            {QStringLiteral("--db"), m_db, QStringLiteral("--init"), QStringLiteral("--demo")});
        QVERIFY2(init.exitCode == 0, qPrintable(init.errors));
    }

    // The administrator has an employee centre and the seat users open (forms zhangwei holds no
    // right to), or a new employee with a typed name but not saved.
    void switchUser_data()
    {
        QTest::addColumn<bool>("unsaved");
        QTest::addColumn<QStringList>("signIns");
        QTest::addColumn<QList<QMessageBox::StandardButton>>("boxes");
        QTest::addColumn<QStringList>("signInMessages");
        QTest::addColumn<bool>("switched");
        QTest::addColumn<bool>("formsKept");
        using Buttons = QList<QMessageBox::StandardButton>;
        const QString failed = QStringLiteral("用户名或密码错误");
        QTest::newRow("another user") << false << QStringList{"zhangwei/123456"} << Buttons{} << QStringList{""} << true
                                      << false;
        QTest::newRow("wrong password, then the right one")
            << false << QStringList{"zhangwei/654321", "zhangwei/123456"} << Buttons{} << QStringList{"", failed} << true
            << false;
        QTest::newRow("wrong password, then cancelled")
            << false << QStringList{"zhangwei/654321", ""} << Buttons{} << QStringList{"", failed} << false << false;
        QTest::newRow("cancelled") << false << QStringList{""} << Buttons{} << QStringList{""} << false << false;
        // The unsaved form asks; cancelling its question keeps it and the user (no sign-in at all),
        // and the window asks again when it closes at the end.
        QTest::newRow("unsaved form kept")
            << true << QStringList{} << Buttons{QMessageBox::Cancel, QMessageBox::No} << QStringList{} << false << true;
        QTest::newRow("unsaved form discarded")
            << true << QStringList{"zhangwei/123456"} << Buttons{QMessageBox::No} << QStringList{""} << true << false;
    }
    void switchUser()
    {
        QFETCH(bool, unsaved);
        QFETCH(QStringList, signIns);
        QFETCH(QList<QMessageBox::StandardButton>, boxes);
        QFETCH(QStringList, signInMessages);
        QFETCH(bool, switched);
        QFETCH(bool, formsKept);
        const QStringList links = unsaved ? QStringList{"app://HREmployee"}
                                          : QStringList{"app://HREmployeeCentre", "app://CCUser"};
        ModalAnswers answers;
        answers.signIns = signIns;
        answers.boxes = boxes;
        int tabsAfter = -1;
        QStringList staffItems;
        QStringList callItems;
        bool nameShown = false;
        QString userCode;
        QString userName;
        const int status = runWindow(links, [&](MainWindow &window) {
            QTabWidget *tabs = window.findChild<QTabWidget *>(QStringLiteral("TabForms"));
            if (unsaved)
                tabs->currentWidget()->findChild<QLineEdit *>(QStringLiteral("EditName"))->setText(QStringLiteral("未保存的员工"));
            switchUser(window);
            // Closed forms leave their tabs once deleted, as the window's event loop would.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            tabsAfter = tabs->count();
            staffItems = test::menuItems(window, QStringLiteral("行政"));
            callItems = test::menuItems(window, QStringLiteral("呼叫中心"));
            nameShown = hasStatusText(window, switched ? QStringLiteral("用户: 张伟 (zhangwei)")
                                                       : QStringLiteral("用户: 系统管理员 (admin)"));
            userCode = TGlobal::GetInstance().CurrentUserCode;
            userName = TGlobal::GetInstance().session().displayName;
        });
        QCOMPARE(status, 0);
        QCOMPARE(answers.signInMessages, signInMessages);
        QCOMPARE(answers.boxTexts, QStringList(boxes.size(), QStringLiteral("数据已修改，是否保存？")));
        QCOMPARE(tabsAfter, formsKept ? links.size() + 1 : 1);
        QVERIFY(nameShown);
        QCOMPARE(userCode, switched ? QStringLiteral("zhangwei") : QStringLiteral("admin"));
        QCOMPARE(userName, switched ? QStringLiteral("张伟") : QStringLiteral("系统管理员"));
        // The menus follow the rights of whoever is signed in now.
        QCOMPARE(staffItems.contains(QStringLiteral("员工中心")), !switched);
        QVERIFY(staffItems.contains(QStringLiteral("通讯录")));
        QCOMPARE(callItems, switched ? QStringList{"呼叫"} : (QStringList{"呼叫", "用户管理"}));
    }
};

QTEST_MAIN(HostSessionTest)
#include "tst_hostsession.moc"
