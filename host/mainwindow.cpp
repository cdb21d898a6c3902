#include "mainwindow.h"
#include "aboutdialog.h"
#include "browserform.h"
#include "tavroapplication.h"

#include "basalt/dialogs.h"
#include "basalt/services.h"

#include <QAction>
#include <QCloseEvent>
#include <QDialog>
#include <QLabel>
#include <QMenuBar>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>

namespace tavro {

namespace {

// The window names the current form before the program.
QString windowTitleFor(const QString &formTitle)
{
    const QString program = QString::fromUtf8(ProgramName);
    return formTitle.isEmpty() ? program : QStringLiteral("%1 - %2").arg(formTitle, program);
}

} // namespace

MainWindow::MainWindow(HostServices &services, const ModuleLoader &modules, const QString &databaseText,
                       QWidget *parent)
    : QMainWindow(parent), m_services(services), m_modules(modules), m_databaseText(databaseText)
{
    setObjectName(QStringLiteral("MainWindow"));
    setWindowTitle(windowTitleFor(QString()));
    resize(1100, 720);

    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("TabForms"));
    m_tabs->setTabsClosable(true);
    m_tabs->setDocumentMode(true);
    setCentralWidget(m_tabs);
    m_browser = new BrowserForm(services, modules, m_tabs);
    m_tabs->addTab(m_browser, m_browser->windowTitle());
    // The home form stays open: no close button on its tab.
    m_tabs->tabBar()->setTabButton(0, QTabBar::RightSide, nullptr);
    m_current = m_browser;
    services.setBrowserForm(m_browser);
    connect(m_tabs, &QTabWidget::tabCloseRequested, this, &MainWindow::closeTab);
    connect(m_tabs, &QTabWidget::currentChanged, this, &MainWindow::currentTabChanged);

    // Window shortcuts work wherever the focus is inside the window, also with the menu closed.
    m_closeTab = new QAction(QStringLiteral("关闭当前窗口"), this);
    m_closeTab->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_W));
    connect(m_closeTab, &QAction::triggered, this, [this] { closeTab(m_tabs->currentIndex()); });
    m_nextTab = new QAction(QStringLiteral("下一个窗口"), this);
    m_nextTab->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Tab));
    connect(m_nextTab, &QAction::triggered, this,
            [this] { m_tabs->setCurrentIndex((m_tabs->currentIndex() + 1) % m_tabs->count()); });
    m_previousTab = new QAction(QStringLiteral("上一个窗口"), this);
    m_previousTab->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab));
    connect(m_previousTab, &QAction::triggered, this, [this] {
        m_tabs->setCurrentIndex((m_tabs->currentIndex() + m_tabs->count() - 1) % m_tabs->count());
    });
    addActions({m_closeTab, m_nextTab, m_previousTab});

    QMenu *system = menuBar()->addMenu(QStringLiteral("系统"));
    system->setObjectName(QStringLiteral("MenuSystem"));
    system->addAction(QStringLiteral("主页"), this, [this] { m_tabs->setCurrentWidget(m_browser); });
    system->addAction(QStringLiteral("刷新主页"), m_browser, &BrowserForm::refresh);
    system->addAction(QStringLiteral("修改密码"), this, [this] { m_services.openLink(QStringLiteral("app://ChangePassword")); });
    system->addSeparator();
    system->addAction(QStringLiteral("切换用户"), this, &MainWindow::switchUserRequested);
    system->addAction(QStringLiteral("关于"), this, &MainWindow::showAbout);
    system->addSeparator();
    system->addAction(QStringLiteral("退出"), this, &QWidget::close);
    m_windowMenu = new QMenu(QStringLiteral("窗口"), this);
    connect(m_windowMenu, &QMenu::aboutToShow, this, &MainWindow::fillWindowMenu);
    menuBar()->addMenu(m_windowMenu);
    rebuildMenus();
    connect(&services, &HostServices::entriesChanged, this, &MainWindow::rebuildMenus);
    // Module forms that show themselves come up as top-level windows; they belong in a tab too.
    connect(&services, &HostServices::windowOpened, this, [this](QWidget *form) {
        if (form->isWindow() && !qobject_cast<QDialog *>(form))
            addForm(*form);
    });

    m_userLabel = new QLabel(this);
    m_departmentLabel = new QLabel(this);
    statusBar()->addWidget(m_userLabel);
    statusBar()->addWidget(m_departmentLabel);
    statusBar()->addPermanentWidget(new QLabel(QStringLiteral("数据库: %1").arg(databaseText), this));
    updateSessionLabels();
    currentTabChanged();
}

MainWindow::~MainWindow()
{
    m_services.setBrowserForm(nullptr);
}

void MainWindow::updateSessionLabels()
{
    const SessionInfo &session = m_services.session();
    m_userLabel->setText(QStringLiteral("用户: %1 (%2)").arg(session.displayName, session.userCode));
    m_departmentLabel->setText(QStringLiteral("部门: %1").arg(session.department));
    m_departmentLabel->setVisible(!session.department.isEmpty());
}

void MainWindow::sessionChanged()
{
    updateSessionLabels();
    rebuildMenus();
    m_browser->refresh();
}

bool MainWindow::closeForms()
{
    for (int i = m_tabs->count() - 1; i >= 0; --i) {
        QWidget *form = m_tabs->widget(i);
        if (form != m_browser && !form->close())
            return false;
    }
    return true;
}

void MainWindow::showAbout()
{
    AboutDialog dialog(m_modules, m_databaseText, this);
    Dialogs::instance().execModal(dialog);
}

void MainWindow::rebuildMenus()
{
    for (QMenu *menu : std::as_const(m_groupMenus))
        menu->deleteLater();
    m_groupMenus.clear();
    QHash<QString, QMenu *> byGroup;
    for (const ServiceEntry &entry : m_services.menuEntries()) {
        const QString applink = entry.applink();
        QMenu *&menu = byGroup[entry.group()];
        if (!menu) {
            menu = new QMenu(entry.group(), this);
            menuBar()->insertMenu(m_windowMenu->menuAction(), menu);
            m_groupMenus.append(menu);
        }
        const QString link = QStringLiteral("app://") + applink;
        menu->addAction(entry.item(), this, [this, link] { m_services.openLink(link); });
    }
}

void MainWindow::fillWindowMenu()
{
    m_windowMenu->clear();
    for (int i = 0; i < m_tabs->count(); ++i) {
        QAction *action = m_windowMenu->addAction(m_tabs->tabText(i), this, [this, i] { m_tabs->setCurrentIndex(i); });
        action->setCheckable(true);
        action->setChecked(i == m_tabs->currentIndex());
    }
    m_windowMenu->addSeparator();
    m_windowMenu->addActions({m_nextTab, m_previousTab, m_closeTab});
    m_windowMenu->addAction(QStringLiteral("关闭全部窗口"), this, [this] {
        for (int i = m_tabs->count() - 1; i >= 0; --i)
            closeTab(i);
    });
}

void MainWindow::addForm(QWidget &form)
{
    const int existing = m_tabs->indexOf(&form);
    if (existing >= 0) {
        m_tabs->setCurrentIndex(existing);
        return;
    }
    // Openers of forms that left earlier, so a new form at a reused address inherits nothing.
    m_forms.removeIf([this](const auto &it) { return m_tabs->indexOf(it.key()) < 0; });
    TabForm entry{m_tabs->currentWidget(), nullptr};
    form.setParent(m_tabs, Qt::Widget);
    form.installEventFilter(this);
    // One status bar for the window: the form's own panels move into it and show while its tab
    // is current; they go with the form.
    if (auto *own = form.findChild<QStatusBar *>(QStringLiteral("StatusBar"), Qt::FindDirectChildrenOnly)) {
        own->setStyleSheet(QStringLiteral("QStatusBar { border: none; background: transparent; }"));
        statusBar()->insertWidget(0, own, 1);
        entry.status = own;
        connect(&form, &QObject::destroyed, own, &QObject::deleteLater);
    }
    m_forms.insert(&form, entry);
    m_tabs->setCurrentIndex(m_tabs->addTab(&form, form.windowTitle()));
    form.show();
    currentTabChanged();
}

void MainWindow::currentTabChanged()
{
    QWidget *previous = m_current;
    QWidget *current = m_tabs->currentWidget();
    m_current = current;
    // The current form went away (closed by its tab, Ctrl+W or by itself): back to its opener.
    if (previous && previous != current && m_tabs->indexOf(previous) < 0) {
        const QPointer<QWidget> opener = m_forms.take(previous).opener;
        if (opener && opener != current && m_tabs->indexOf(opener) >= 0) {
            m_tabs->setCurrentWidget(opener); // comes back here through currentChanged
            return;
        }
    }
    for (auto it = m_forms.cbegin(); it != m_forms.cend(); ++it)
        if (it.value().status)
            it.value().status->setVisible(it.key() == current);
    const QString title = current ? m_tabs->tabText(m_tabs->currentIndex()) : QString();
    setWindowTitle(windowTitleFor(title));
}

// The home form stays; any other form decides itself whether it may close (unsaved changes).
void MainWindow::closeTab(int index)
{
    QWidget *form = m_tabs->widget(index);
    if (!form || form == m_browser)
        return;
    if (form->close() && !form->testAttribute(Qt::WA_DeleteOnClose)) {
        m_tabs->removeTab(m_tabs->indexOf(form));
        form->deleteLater();
    }
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::WindowTitleChange) {
        if (auto *form = qobject_cast<QWidget *>(watched); form && m_tabs->indexOf(form) >= 0) {
            m_tabs->setTabText(m_tabs->indexOf(form), form->windowTitle());
            if (form == m_tabs->currentWidget())
                currentTabChanged();
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    if (closeForms())
        event->accept();
    else
        event->ignore();
}

} // namespace tavro
