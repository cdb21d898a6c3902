// The desktop shell with the test module loaded: menus from registered paths and rights, forms
// in tabs, the window list and the home form's refresh link.

#include "browserform.h"
#include "mainwindow.h"
#include "signedinsession.h"

#include "basalt/dialogs.h"
#include "basalt/moduleloader.h"
#include "basalt/services.h"

#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QStatusBar>
#include <QTabWidget>
#include <QtTest>

using namespace tavro;

namespace {

QStringList actionTexts(const QList<QAction *> &actions)
{
    QStringList texts;
    for (QAction *a : actions)
        if (!a->isSeparator())
            texts.append(a->text());
    return texts;
}

QMenu *menuNamed(QMainWindow &window, const QString &title)
{
    for (QAction *a : window.menuBar()->actions())
        if (a->text() == title)
            return a->menu();
    return nullptr;
}

} // namespace

class HostWindowTest : public QObject {
    Q_OBJECT

private:
    HostServices m_services;
    std::unique_ptr<ModuleLoader> m_loader;
    DesktopDialogs *m_dialogs = nullptr;

    SessionInfo user(bool admin)
    {
        SessionInfo s = test::SignedInSession::user(QStringLiteral("zhang"));
        s.displayName = QStringLiteral("张三");
        s.admin = admin;
        return s;
    }

private slots:
    void initTestCase()
    {
        m_dialogs = new DesktopDialogs;
        Dialogs::install(m_dialogs);
        m_loader = std::make_unique<ModuleLoader>(m_services);
        QVERIFY(m_loader->load(qEnvironmentVariable("TAVRO_BUILD_DIR") + QStringLiteral("/testmodules/libtavro_testmodule.so")));
    }

    void cleanupTestCase() { m_loader->unloadAll(); }

    void menusFollowPathsAndRights_data()
    {
        QTest::addColumn<bool>("admin");
        QTest::addColumn<QStringList>("rights");
        QTest::addColumn<QStringList>("items");
        QTest::newRow("admin: every menu item, no '*' entry") << true << QStringList{}
                                                              << QStringList{"列表", "编辑", "报表"};
        QTest::newRow("rights only") << false << QStringList{"测试.编辑", "测试.*目标"} << QStringList{"编辑"};
    }
    void menusFollowPathsAndRights()
    {
        QFETCH(bool, admin);
        QFETCH(QStringList, rights);
        QFETCH(QStringList, items);
        const test::SignedInSession session(nullptr, QString(), user(admin));
        m_services.setRights(QSet<QString>(rights.begin(), rights.end()));
        MainWindow window(m_services, *m_loader, QStringLiteral("sqlite:/tmp/x.sqlite"));
        QStringList bar = actionTexts(window.menuBar()->actions());
        QCOMPARE(bar, (QStringList{"系统", "测试", "窗口"}));
        QCOMPARE(actionTexts(menuNamed(window, QStringLiteral("测试"))->actions()), items);
        const QStringList status = [&] {
            QStringList texts;
            for (QLabel *l : window.statusBar()->findChildren<QLabel *>())
                texts.append(l->text());
            return texts;
        }();
        QVERIFY(status.contains(QStringLiteral("用户: 张三 (zhang)")));
        QVERIFY(status.contains(QStringLiteral("数据库: sqlite:/tmp/x.sqlite")));
    }

    void formsOpenInTabsAndLeaveWithThem()
    {
        const test::SignedInSession session(nullptr, QString(), user(true));
        MainWindow window(m_services, *m_loader, QString());
        m_dialogs->setWindowHost([&window](QWidget &form) { window.addForm(form); });
        auto *tabs = window.findChild<QTabWidget *>(QStringLiteral("TabForms"));
        QCOMPARE(tabs->count(), 1);
        QCOMPARE(tabs->tabText(0), QStringLiteral("主页"));

        QAction *edit = menuNamed(window, QStringLiteral("测试"))->actions().at(1);
        edit->trigger();
        QCOMPARE(tabs->count(), 2);
        QWidget *form = tabs->currentWidget();
        QCOMPARE(form->objectName(), QStringLiteral("TTestEditFm"));
        QCOMPARE(tabs->tabText(1), QStringLiteral("测试编辑"));
        form->setWindowTitle(QStringLiteral("改名"));
        QCOMPARE(tabs->tabText(1), QStringLiteral("改名"));

        QMenu *windows = menuNamed(window, QStringLiteral("窗口"));
        emit windows->aboutToShow();
        QCOMPARE(actionTexts(windows->actions()).mid(0, 2), (QStringList{"主页", "改名"}));

        // The tab's close button asks the form; the home form stays.
        emit tabs->tabCloseRequested(0);
        emit tabs->tabCloseRequested(1);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(tabs->count(), 1);
        QVERIFY(m_services.HasForm("FmBrowser"));
        m_dialogs->setWindowHost({});
    }

    void refreshLinkReloadsHomeForm()
    {
        MainWindow window(m_services, *m_loader, QString());
        auto *list = window.findChild<QListWidget *>(QStringLiteral("ListModules"));
        QCOMPARE(list->count(), 1);
        list->clear();
        QVERIFY(m_services.openLink(QStringLiteral("app://Browser?Action=Refresh")));
        QCOMPARE(list->count(), 1);
        QCOMPARE(list->item(0)->data(Qt::UserRole).toString(), QStringLiteral("app://TestList"));
    }
};

QTEST_MAIN(HostWindowTest)
#include "tst_hostwindow.moc"
