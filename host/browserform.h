#pragma once

#include <QWidget>

class QLabel;
class QListWidget;

namespace tavro {

class HostServices;
class ModuleLoader;

// The host's home form "FmBrowser": a greeting and the loaded modules, each opening its start
// page. "app://Browser?Action=Refresh" reloads it.
class BrowserForm : public QWidget {
    Q_OBJECT
public:
    BrowserForm(HostServices &services, const ModuleLoader &modules, QWidget *parent = nullptr);

public slots:
    void refresh();

private:
    void openSelected();

    HostServices &m_services;
    const ModuleLoader &m_modules;
    QLabel *m_greeting;
    QListWidget *m_list;
};

} // namespace tavro
