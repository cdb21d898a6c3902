/*
 * Shows the host's home form: a greeting, the loaded modules and a button. Activating a list item
 * or clicking the button opens the selected module's home page through the host services. refresh
 * rebuilds the greeting and the list from the session and the module loader. It runs once at
 * construction and again whenever browserRefreshRequested is emitted. The object names set here
 * are what batch steps use to find these controls.
 */
#include "browserform.h"

#include "basalt/moduleloader.h"
#include "basalt/services.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavro {

BrowserForm::BrowserForm(HostServices &services, const ModuleLoader &modules, QWidget *parent)
    : QWidget(parent), m_services(services), m_modules(modules)
{
    // Batch steps and ControlDriver::find locate the form by this name.
    setObjectName(QLatin1String(HostServices::BrowserFormName));
    setWindowTitle(QStringLiteral("主页"));
    m_greeting = new QLabel(this);
    m_greeting->setObjectName(QStringLiteral("LabelGreeting"));
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("ListModules"));
    auto *open = new QPushButton(QStringLiteral("打开模块主页"), this);
    open->setObjectName(QStringLiteral("BtnOpenHome"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_greeting);
    layout->addWidget(new QLabel(QStringLiteral("已加载的模块:"), this));
    layout->addWidget(m_list, 1);
    layout->addWidget(open, 0, Qt::AlignRight);
    connect(m_list, &QListWidget::itemActivated, this, &BrowserForm::openSelected);
    connect(open, &QPushButton::clicked, this, &BrowserForm::openSelected);
    connect(&services, &HostServices::browserRefreshRequested, this, &BrowserForm::refresh);
    refresh();
}

void BrowserForm::refresh()
{
    // Reads the session each time, so a refresh picks up a changed display name.
    m_greeting->setText(QStringLiteral("欢迎，%1").arg(m_services.session().displayName));
    // Clearing also drops the current item, so openSelected does nothing until something is picked
    // again.
    m_list->clear();
    for (const auto &module : m_modules.modules()) {
        // The caption joins the trimmed description and the version. The home page is stored under
        // UserRole for openSelected and also shown as the tooltip.
        auto *item = new QListWidgetItem(QStringLiteral("%1  %2").arg(module->description.trimmed(), module->version), m_list);
        item->setData(Qt::UserRole, module->homePage);
        item->setToolTip(module->homePage);
    }
}

void BrowserForm::openSelected()
{
    // With no current item, nothing is opened.
    if (QListWidgetItem *item = m_list->currentItem())
        m_services.openLink(item->data(Qt::UserRole).toString());
}

} // namespace tavro
