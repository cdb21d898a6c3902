#pragma once

#include <QMainWindow>

class QMenu;
class QTabWidget;

namespace tavro {

class BrowserForm;
class HostServices;
class ModuleLoader;

// The client shell: one menu per group of registered paths (only the items the user holds the
// right of), forms in tabs next to the home form, the window list "窗口", and the signed-in user
// and database in the status bar.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    MainWindow(HostServices &services, const ModuleLoader &modules, const QString &databaseText,
               QWidget *parent = nullptr);
    ~MainWindow() override;

    // Puts a form window in a tab (or brings its tab forward).
    void addForm(QWidget &form);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void rebuildMenus();
    void fillWindowMenu();
    void closeTab(int index);

    HostServices &m_services;
    QTabWidget *m_tabs;
    BrowserForm *m_browser;
    QMenu *m_windowMenu;
    QList<QMenu *> m_groupMenus;
};

} // namespace tavro
