/*
 * A base module form that lays out a toolbar, a body layout and a status bar of label panels, and
 * runs its setup once, on the first show or on applink init. Forms reach the database through
 * TGlobal's default connection and reach other modules through one service pointer shared by every
 * form. Tool actions are made on the form and named like their buttons, so that tests and the
 * batch runner can find them.
 */
#include "basalt/forms/baseform.h"

#include "basalt/connection.h"
#include "basalt/dberror.h"
#include "basalt/errors.h"
#include "basalt/guardedconnect.h"
#include "basalt/forms/dataenvironment.h"
#include "basalt/global.h"
#include "basalt/services.h"
#include "tavro/frame/gbk.h"

#include <QAction>
#include <QLabel>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace tavro {

namespace {
// Shared by every form; null until SetDefaultService is called.
IServicesInterface *g_defaultService = nullptr;
}

TFormNotifier &TFormNotifier::instance()
{
    // Made on the first call and kept for the rest of the program.
    static TFormNotifier notifier;
    return notifier;
}

TWBaseFm::TWBaseFm(QWidget *parent)
    : TApplinkForm(parent)
{
    // A closed form deletes itself, so no one else may keep ownership of it.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(Style::formSize());
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    ToolBar = Style::makeToolBar(this);
    layout->addWidget(ToolBar);
    m_body = new QVBoxLayout;
    m_body->setContentsMargins(6, 6, 6, 6);
    m_body->setSpacing(6);
    // A stretch of 1 gives the body all the height the toolbar and status bar leave free.
    layout->addLayout(m_body, 1);
    StatusBar = new QStatusBar(this);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    StatusBar->setSizeGripEnabled(false);
    layout->addWidget(StatusBar);
    SetStatusPanelCount(3);
}

TWBaseFm::~TWBaseFm() = default;

IConnection *TWBaseFm::GetConnection()
{
    return TGlobal::GetInstance().DefaultConnection;
}

IServicesInterface *TWBaseFm::GetService()
{
    return g_defaultService;
}

void TWBaseFm::SetDefaultService(IServicesInterface *services)
{
    g_defaultService = services;
}

IConnection &TWBaseFm::Connection()
{
    IConnection *connection = GetConnection();
    // Throws so that callers can rely on a reference instead of checking for null.
    if (!connection)
        throw DbError(QStringLiteral("没有可用的数据库连接"));
    return *connection;
}

TDataEnvironment &TWBaseFm::DataEnvironment()
{
    // Made on first use with the connection of that moment; a later change of default connection
    // does not reach it.
    if (!m_environment)
        m_environment = std::make_unique<TDataEnvironment>(GetConnection());
    return *m_environment;
}

void TWBaseFm::InitForm()
{
    // m_initializing stops a show during RunSetup from starting the setup again; once it is done,
    // later calls do nothing.
    if (m_initialized || m_initializing)
        return;
    m_initializing = true;
    // The user name is taken when the setup runs, not when the form is constructed.
    UserName = TGlobal::GetInstance().CurrentUserName;
    guarded([this] { RunSetup(); });
    m_initializing = false;
    m_initialized = true;
}

void TWBaseFm::ApplinkInit(const QString &params, bool &show)
{
    Q_UNUSED(params);
    Q_UNUSED(show);
    // Both the parameters and the show flag are left as they are; an applink only triggers the
    // one-time setup.
    InitForm();
}

void TWBaseFm::showEvent(QShowEvent *event)
{
    InitForm();
    TApplinkForm::showEvent(event);
}

bool TWBaseFm::OpenApplink(const QString &url)
{
    IServicesInterface *services = GetService();
    if (!services) {
        showError(QStringLiteral("无法打开链接：") + url);
        return false;
    }
    // The service interface takes the link as GBK-encoded bytes.
    return services->OpenApplink(static_cast<IModuleForm *>(this), gbk::encode(url).constData());
}

bool TWBaseFm::HasApplink(const QString &applinkName)
{
    // A HostServices can say whether the applink exists; any other service is taken to have it,
    // and no service means false.
    auto *host = dynamic_cast<HostServices *>(GetService());
    if (!host)
        return GetService() != nullptr;
    return host->findByApplink(applinkName) != nullptr;
}

void TWBaseFm::SetStatusPanelCount(int count)
{
    // Panels are only added, never removed: asking for 3 and later for 1 hides panels 1 and 2 but
    // keeps them.
    while (m_panels.size() < count) {
        auto *label = new QLabel(StatusBar);
        label->setObjectName(QStringLiteral("StatusPanel%1").arg(m_panels.size()));
        label->setMinimumWidth(120);
        StatusBar->addWidget(label);
        m_panels << label;
    }
    for (int i = 0; i < m_panels.size(); ++i)
        m_panels[i]->setVisible(i < count);
}

void TWBaseFm::SetStatusText(int panel, const QString &text)
{
    // Writing to panel 5 while 3 panels exist first grows the bar to 6 visible panels.
    if (panel >= m_panels.size())
        SetStatusPanelCount(panel + 1);
    m_panels[panel]->setText(text);
}

QString TWBaseFm::DeleteQuestion(const QVariant &key) const
{
    // With DocKind "订单" and key 12 the record line reads "订单，编号：12".
    const QString record = DocKind.isEmpty() ? QStringLiteral("编号：%1").arg(key.toString())
                                             : QStringLiteral("%1，编号：%2").arg(DocKind, key.toString());
    return QStringLiteral("确定要删除当前记录吗？\n") + record;
}

QString TWBaseFm::StatusText(int panel) const
{
    // A panel that was never made reads as empty text.
    return panel < m_panels.size() ? m_panels[panel]->text() : QString();
}

QAction *TWBaseFm::addToolAction(Style::Action action, std::function<void()> handler)
{
    // Takes the icon, caption, object name and shortcuts from the Style entry for the action.
    return addToolAction(Style::iconName(action), Style::caption(action), Style::objectName(action), std::move(handler),
                         Style::shortcuts(action));
}

QAction *TWBaseFm::addToolAction(const QString &iconName, const QString &caption, const QString &objectName,
                                 std::function<void()> handler, const QList<QKeySequence> &shortcuts)
{
    // Made on the form, so the shortcut works wherever the focus is inside the form.
    QAction *a = Style::makeAction(iconName, caption, objectName, shortcuts, this);
    ToolBar->addAction(a);
    // The batch runner and tests find controls by name: give the button the action's name too.
    if (QWidget *button = ToolBar->widgetForAction(a))
        button->setObjectName(objectName);
    connectGuarded(a, &QAction::triggered, this, handler);
    return a;
}

} // namespace tavro
