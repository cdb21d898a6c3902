#include "mainwindow.h"
#include "browserform.h"

#include "basalt/services.h"

#include <QCloseEvent>
#include <QDialog>
#include <QLabel>
#include <QMenuBar>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>

namespace tavro {

MainWindow::MainWindow(HostServices &services, const ModuleLoader &modules, const QString &databaseText,
                       QWidget *parent)
    : QMainWindow(parent), m_services(services)
{
    setObjectName(QStringLiteral("MainWindow"));
    setWindowTitle(QStringLiteral("Tavro 客户端"));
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
    services.setBrowserForm(m_browser);
    connect(m_tabs, &QTabWidget::tabCloseRequested, this, &MainWindow::closeTab);

    QMenu *system = menuBar()->addMenu(QStringLiteral("系统"));
    system->addAction(QStringLiteral("主页"), this, [this] { m_tabs->setCurrentWidget(m_browser); });
    system->addAction(QStringLiteral("刷新主页"), m_browser, &BrowserForm::refresh);
    system->addAction(QStringLiteral("修改密码"), this, [this] { m_services.openLink(QStringLiteral("app://ChangePassword")); });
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

    const SessionInfo &session = services.session();
    statusBar()->addWidget(new QLabel(QStringLiteral("用户: %1 (%2)").arg(session.displayName, session.userCode), this));
    if (!session.department.isEmpty())
        statusBar()->addWidget(new QLabel(QStringLiteral("部门: %1").arg(session.department), this));
    statusBar()->addPermanentWidget(new QLabel(QStringLiteral("数据库: %1").arg(databaseText), this));
}

MainWindow::~MainWindow()
{
    m_services.setBrowserForm(nullptr);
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
    m_windowMenu->addAction(QStringLiteral("关闭当前窗口"), this, [this] { closeTab(m_tabs->currentIndex()); });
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
    form.setParent(m_tabs, Qt::Widget);
    form.installEventFilter(this);
    m_tabs->setCurrentIndex(m_tabs->addTab(&form, form.windowTitle()));
    form.show();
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
        if (auto *form = qobject_cast<QWidget *>(watched); form && m_tabs->indexOf(form) >= 0)
            m_tabs->setTabText(m_tabs->indexOf(form), form->windowTitle());
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    for (int i = m_tabs->count() - 1; i >= 0; --i) {
        QWidget *form = m_tabs->widget(i);
        if (form != m_browser && !form->close()) {
            event->ignore();
            return;
        }
    }
    event->accept();
}

} // namespace tavro
