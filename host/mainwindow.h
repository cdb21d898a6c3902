#pragma once

#include <QHash>
#include <QMainWindow>
#include <QPointer>

class QAction;
class QLabel;
class QMenu;
class QStatusBar;
class QTabWidget;

namespace tavro {

class BrowserForm;
class HostServices;
class ModuleLoader;

// The client shell: one menu per group of registered paths (only the items the user holds the
// right of), forms in tabs next to the home form, the window list "窗口", and one status bar with
// the current form's panels, the signed-in user and the database.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    MainWindow(HostServices &services, const ModuleLoader &modules, const QString &databaseText,
               QWidget *parent = nullptr);
    ~MainWindow() override;

    // Puts a form window in a tab (or brings its tab forward). The tab current until then is its
    // opener: closing the form returns there.
    void addForm(QWidget &form);
    // Closes every form but the home form; false when one of them refuses (unsaved changes).
    bool closeForms();
    // Another user signed in: menus, rights, status bar and home form follow.
    void sessionChanged();

signals:
    // "系统.切换用户": the host asks for the new user and calls sessionChanged().
    void switchUserRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void rebuildMenus();
    void fillWindowMenu();
    void closeTab(int index);
    void currentTabChanged();
    void showAbout();
    void updateSessionLabels();

    HostServices &m_services;
    const ModuleLoader &m_modules;
    QString m_databaseText;
    QTabWidget *m_tabs;
    BrowserForm *m_browser;
    QMenu *m_windowMenu;
    QList<QMenu *> m_groupMenus;
    QAction *m_closeTab;
    QAction *m_nextTab;
    QAction *m_previousTab;
    QLabel *m_userLabel;
    QLabel *m_departmentLabel;
    // What the window keeps of a form in a tab: the tab that was current when it came (closing
    // the form returns there) and the form's own status bar, shown in the window's one while its
    // tab is current.
    struct TabForm {
        QPointer<QWidget> opener;
        QPointer<QStatusBar> status;
    };
    // Keys are compared only, never used: the form may be gone when its entry is looked up.
    QHash<QWidget *, TabForm> m_forms;
    QWidget *m_current = nullptr;
};

} // namespace tavro
