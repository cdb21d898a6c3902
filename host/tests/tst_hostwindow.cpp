// The desktop shell with the test module loaded: menus from registered paths and rights, forms
// in tabs, the window list and the home form's refresh link.

#include "browserform.h"
#include "mainwindow.h"
#include "menuitems.h"
#include "qttranslations.h"
#include "signedinsession.h"

#include "basalt/dialogs.h"
#include "basalt/moduleloader.h"
#include "basalt/services.h"

#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>
#include <QListWidget>
#include <QMenuBar>
#include <QStatusBar>
#include <QTabWidget>
#include <QtTest>

using namespace tavro;
using test::actionNamed;
using test::actionTexts;
using test::menuNamed;

namespace {

// A main window on the (offscreen) screen that receives the forms links open, signed in as an
// administrator; it closes its forms when it goes.
struct ShownWindow {
    ShownWindow(HostServices &services, const ModuleLoader &loader, DesktopDialogs &dialogs, const SessionInfo &user)
        : session(nullptr, QString(), user), window(services, loader, QString()), m_dialogs(dialogs)
    {
        // Forms that the installed dialogs open are routed into this window's tabs. The lambda
        // captures this, so the destructor must clear the host before the object goes; otherwise a
        // later form would reach a dead window.
        dialogs.setWindowHost([this](QWidget &form) { window.addForm(form); });
        window.show();
        // Whether the window became active is only recorded, not asserted. Tests that send key
        // presses check it themselves, since keyboard shortcuts need an active window.
        active = QTest::qWaitForWindowActive(&window);
        // Found by object name; this stays nullptr if the window has no child called "TabForms".
        tabs = window.findChild<QTabWidget *>(QStringLiteral("TabForms"));
    }
    ~ShownWindow()
    {
        // Forms are closed while the window still exists. Their deletion is deferred, so the
        // posted deletes are flushed before the window member is destroyed after this body.
        window.closeForms();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_dialogs.setWindowHost({});
    }

    // Declared before window, so the signed-in session is built before the window's constructor
    // reads it and is destroyed after the window. Reordering these fields would break that.
    const test::SignedInSession session;
    MainWindow window;
    QTabWidget *tabs = nullptr;
    bool active = false;

private:
    // Only referenced, never owned; the dialogs object belongs to the test case and outlives every
    // ShownWindow.
    DesktopDialogs &m_dialogs;
};

} // namespace

// Drives MainWindow directly against one shared HostServices and one module loader that are set up
// once for all test functions.
class HostWindowTest : public QObject {
    Q_OBJECT

private:
    // Shared by every test function. Nothing resets it, so rights set by one test stay for the
    // tests after it, and forms it knows of carry over.
    HostServices m_services;
    std::unique_ptr<ModuleLoader> m_loader;
    DesktopDialogs *m_dialogs = nullptr;

    // The same login for every test, differing only in the admin flag. The display name is what
    // the status bar shows as "张三 (zhang)".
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
        // Dialogs are installed before the module loads, so anything the module opens goes through
        // them. If TAVRO_BUILD_DIR is unset, the path becomes "/testmodules/…" and the load fails.
        m_dialogs = new DesktopDialogs;
        Dialogs::install(m_dialogs);
        m_loader = std::make_unique<ModuleLoader>(m_services);
        QVERIFY(m_loader->load(qEnvironmentVariable("TAVRO_BUILD_DIR") + QStringLiteral("/testmodules/libtavro_testmodule.so")));
    }

    // Unloads the test module once all test functions have run, pairing the load in initTestCase.
    void cleanupTestCase() { m_loader->unloadAll(); }

    void menusFollowPathsAndRights_data()
    {
        QTest::addColumn<bool>("admin");
        QTest::addColumn<QStringList>("rights");
        QTest::addColumn<QStringList>("items");
        // An administrator sees all three items of the test menu. A right containing '*' adds no
        // item, as the second row shows: with "测试.编辑" and "测试.*目标" only "编辑" appears.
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
        // Rights go into the shared services before the window is built, because the menus are
        // read right after construction.
        m_services.setRights(QSet<QString>(rights.begin(), rights.end()));
        MainWindow window(m_services, *m_loader, QStringLiteral("sqlite:/tmp/x.sqlite"));
        QStringList bar = actionTexts(window.menuBar()->actions());
        // The module's "测试" menu sits between the shell's own "系统" and "窗口" menus.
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
        // Routes opened forms into this local window. It is cleared at the end because the lambda
        // refers to a stack object.
        m_dialogs->setWindowHost([&window](QWidget &form) { window.addForm(form); });
        auto *tabs = window.findChild<QTabWidget *>(QStringLiteral("TabForms"));
        QCOMPARE(tabs->count(), 1);
        QCOMPARE(tabs->tabText(0), QStringLiteral("主页"));

        // Index 1 of the admin's test menu {"列表", "编辑", "报表"} is "编辑", which opens TTestEditFm.
        QAction *edit = menuNamed(window, QStringLiteral("测试"))->actions().at(1);
        edit->trigger();
        QCOMPARE(tabs->count(), 2);
        QWidget *form = tabs->currentWidget();
        QCOMPARE(form->objectName(), QStringLiteral("TTestEditFm"));
        QCOMPARE(tabs->tabText(1), QStringLiteral("测试编辑"));
        // The tab text follows the form's window title after the form is added.
        form->setWindowTitle(QStringLiteral("改名"));
        QCOMPARE(tabs->tabText(1), QStringLiteral("改名"));

        QMenu *windows = menuNamed(window, QStringLiteral("窗口"));
        // The window list is filled when the menu is about to show. Emitting the signal fills it
        // without opening the menu; the home tab is listed first.
        emit windows->aboutToShow();
        QCOMPARE(actionTexts(windows->actions()).mid(0, 2), (QStringList{"主页", "改名"}));

        // The tab's close button asks the form; the home form stays.
        emit tabs->tabCloseRequested(0);
        // Tab 0 is the home form, which refuses to close. Tab 1 asks the edit form, which closes.
        // Deletion is deferred, hence the flush before counting.
        emit tabs->tabCloseRequested(1);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(tabs->count(), 1);
        // After the edit form has gone, the home form is still known to the services.
        QVERIFY(m_services.HasForm("FmBrowser"));
        m_dialogs->setWindowHost({});
    }

    // A link followed again with the same parameters brings its tab forward; another record, a
    // request for a new record or a window closed meanwhile gives a tab of its own.
    void sameLinkBringsItsTabForward_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<bool>("sameTab");
        QTest::newRow("same link") << "app://TestEdit?Action=Edit&KeyField=1" << "app://TestEdit?Action=Edit&KeyField=1" << true;
        // The form name matches regardless of case, and an empty "&" pair is ignored when
        // parameters are compared.
        QTest::newRow("name in other case, empty pair")
            << "app://TestEdit?Action=Edit&KeyField=1" << "app://testedit?&Action=Edit&KeyField=1" << true;
        QTest::newRow("no parameters") << "app://TestTarget" << "app://TestTarget" << true;
        QTest::newRow("other record") << "app://TestEdit?Action=Edit&KeyField=1" << "app://TestEdit?Action=Edit&KeyField=2" << false;
        // A link asking for a new record never reuses a tab, even when the text is identical.
        QTest::newRow("new record each time") << "app://TestEdit?Action=insert" << "app://TestEdit?Action=insert" << false;
        QTest::newRow("other form, same parameters") << "app://TestEdit?KeyField=1" << "app://TestTarget?KeyField=1" << false;
    }
    void sameLinkBringsItsTabForward()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(bool, sameTab);
        ShownWindow shown(m_services, *m_loader, *m_dialogs, user(true));
        QTabWidget *tabs = shown.tabs;
        QVERIFY(m_services.openLink(first));
        QWidget *opened = tabs->currentWidget();
        // Going back to home first means that a reused tab is really brought forward. The check on
        // currentWidget would otherwise pass trivially.
        tabs->setCurrentIndex(0);
        QVERIFY(m_services.openLink(second));
        // Reuse leaves home plus one form (2 tabs); otherwise a third tab is added.
        QCOMPARE(tabs->count(), sameTab ? 2 : 3);
        QCOMPARE(tabs->currentWidget() == opened, sameTab);
        // lastOpenedWindow reports the reused form as well as a fresh one.
        QCOMPARE(m_services.lastOpenedWindow(), tabs->currentWidget());

        // Once closed, the link opens a fresh form again.
        QVERIFY(shown.window.closeForms());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(tabs->count(), 1);
        // After closing, the same link opens a new tab instead of pointing at the deleted form.
        QVERIFY(m_services.openLink(first));
        QCOMPARE(tabs->count(), 2);
    }

    // Home, then A and B opened from home: closing B returns to home (its opener), not to the
    // neighbour A, whichever way it closes; the window's title follows the current tab.
    void closingReturnsToOpener_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("close button") << "button";
        QTest::newRow("Ctrl+W") << "key";
        QTest::newRow("form closes itself") << "self";
    }
    void closingReturnsToOpener()
    {
        QFETCH(QString, how);
        ShownWindow shown(m_services, *m_loader, *m_dialogs, user(true));
        // Ctrl+W is delivered as a key click, which needs the window to be active.
        QVERIFY(shown.active);
        MainWindow &window = shown.window;
        QTabWidget *tabs = shown.tabs;
        QCOMPARE(window.windowTitle(), QStringLiteral("主页 - Tavro 客户端"));
        QVERIFY(m_services.openLink(QStringLiteral("app://TestTarget?甲")));
        QCOMPARE(window.windowTitle(), QStringLiteral("甲 - Tavro 客户端"));
        // B is opened from home, so home is B's opener although A sits next to it at index 1.
        tabs->setCurrentIndex(0);
        QVERIFY(m_services.openLink(QStringLiteral("app://TestTarget?乙")));
        QCOMPARE(tabs->count(), 3);
        QCOMPARE(window.windowTitle(), QStringLiteral("乙 - Tavro 客户端"));
        QWidget *b = tabs->currentWidget();
        if (how == QLatin1String("button"))
            emit tabs->tabCloseRequested(tabs->currentIndex());
        else if (how == QLatin1String("key"))
            QTest::keyClick(&window, Qt::Key_W, Qt::ControlModifier);
        else
            b->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Home and A remain, and the current index is 0, the opener, rather than A at index 1.
        QCOMPARE(tabs->count(), 2);
        QCOMPARE(tabs->currentIndex(), 0);
        QCOMPARE(window.windowTitle(), QStringLiteral("主页 - Tavro 客户端"));
    }

    void ctrlTabMovesBetweenTabs()
    {
        ShownWindow shown(m_services, *m_loader, *m_dialogs, user(true));
        QVERIFY(shown.active);
        MainWindow &window = shown.window;
        QTabWidget *tabs = shown.tabs;
        QVERIFY(m_services.openLink(QStringLiteral("app://TestTarget?甲")));
        QVERIFY(m_services.openLink(QStringLiteral("app://TestTarget?乙")));
        // Both links open new forms: index 0 is home, 1 is 甲 and 2 is 乙.
        QCOMPARE(tabs->currentIndex(), 2);
        QTest::keyClick(&window, Qt::Key_Tab, Qt::ControlModifier);
        // From the last tab (2), Ctrl+Tab wraps to 0, then moves to 1. Ctrl+Shift+Backtab steps
        // back to 0.
        QCOMPARE(tabs->currentIndex(), 0); // round again from the last tab
        QTest::keyClick(&window, Qt::Key_Tab, Qt::ControlModifier);
        QCOMPARE(tabs->currentIndex(), 1);
        QTest::keyClick(&window, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(tabs->currentIndex(), 0);
    }

    // A form's own status bar joins the window's one: one bar on screen, with the panels of the
    // current form only, and it leaves with its form.
    void oneStatusBarForTheWindow()
    {
        ShownWindow shown(m_services, *m_loader, *m_dialogs, user(true));
        MainWindow &window = shown.window;
        QTabWidget *tabs = shown.tabs;
        auto *form = new QWidget;
        // Closing the form deletes it, and its own status bar goes with it.
        form->setAttribute(Qt::WA_DeleteOnClose);
        form->setWindowTitle(QStringLiteral("带状态栏的窗体"));
        auto *own = new QStatusBar(form);
        own->setObjectName(QStringLiteral("StatusBar"));
        auto *panel = new QLabel(QStringLiteral("编号：7"), own);
        own->addWidget(panel);
        window.addForm(*form);
        const QPointer<QStatusBar> bar(own);
        // addForm moves a child status bar named "StatusBar" under the window's bar. The QPointer
        // then tracks its deletion.
        QCOMPARE(own->parentWidget(), window.statusBar());
        QVERIFY(panel->isVisible());
        tabs->setCurrentIndex(0);
        // The panel is hidden while another tab is current and shown again when its form returns.
        QVERIFY(!panel->isVisible());
        tabs->setCurrentWidget(form);
        QVERIFY(panel->isVisible());
        form->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Posted deletes are flushed twice, so a deletion that posts another deferred delete is
        // also carried out before the bar is checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(bar.isNull());
    }

    // "关于" names the version, the database and every module loaded.
    void aboutNamesVersionDatabaseAndModules()
    {
        // The application version is global and stays "9.8" for the rest of the run.
        QCoreApplication::setApplicationVersion(QStringLiteral("9.8"));
        const test::SignedInSession session(nullptr, QString(), user(true));
        MainWindow window(m_services, *m_loader, QStringLiteral("sqlite:/tmp/关于.sqlite"));
        QString text;
        // The zero timer fires inside the modal dialog's event loop while trigger() blocks. It
        // reads LabelAbout and closes the dialog so trigger() returns. Without a modal widget,
        // text stays empty and the checks fail.
        QTimer::singleShot(0, [&] {
            if (QWidget *dialog = QApplication::activeModalWidget()) {
                if (auto *label = dialog->findChild<QLabel *>(QStringLiteral("LabelAbout")))
                    text = label->text();
                dialog->close();
            }
        });
        QAction *about = actionNamed(menuNamed(window, QStringLiteral("系统")), QStringLiteral("关于"));
        QVERIFY(about);
        about->trigger();
        QVERIFY2(text.contains(QStringLiteral("版本 9.8")), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("数据库: sqlite:/tmp/关于.sqlite")));
        // Exactly one module was loaded in initTestCase. Its trimmed description, two spaces and
        // its version must appear in the text.
        QCOMPARE(m_loader->modules().size(), size_t(1));
        const auto &module = *m_loader->modules().front();
        QVERIFY(text.contains(module.description.trimmed() + QStringLiteral("  ") + module.version));
    }

    // Qt's own texts: the context menu of every text field and the file dialog.
    void qtTextsInChinese()
    {
        QVERIFY(installQtTranslations(*QCoreApplication::instance()));
        const auto isChinese = [](const QString &text) {
            // True when any character is in the Han script, so mixed texts with shortcuts or
            // punctuation still count.
            return std::any_of(text.begin(), text.end(), [](QChar c) { return c.script() == QChar::Script_Han; });
        };
        QLineEdit edit;
        std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
        for (QAction *a : menu->actions())
            if (!a->isSeparator())
                QVERIFY2(isChinese(a->text()), qPrintable(a->text()));
        QFileDialog dialog;
        // The non-native dialog is built from Qt widgets, so its "fileNameLabel" can be found and
        // checked.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        auto *fileName = dialog.findChild<QLabel *>(QStringLiteral("fileNameLabel"));
        QVERIFY(fileName);
        QVERIFY2(isChinese(fileName->text()), qPrintable(fileName->text()));
    }

    void refreshLinkReloadsHomeForm()
    {
        MainWindow window(m_services, *m_loader, QString());
        auto *list = window.findChild<QListWidget *>(QStringLiteral("ListModules"));
        // The home form lists one entry for the single loaded module.
        QCOMPARE(list->count(), 1);
        list->clear();
        QVERIFY(m_services.openLink(QStringLiteral("app://Browser?Action=Refresh")));
        QCOMPARE(list->count(), 1);
        QCOMPARE(list->item(0)->data(Qt::UserRole).toString(), QStringLiteral("app://TestList"));
    }
};

// A full QApplication is needed here because the tests create and show widgets.
QTEST_MAIN(HostWindowTest)
#include "tst_hostwindow.moc"
