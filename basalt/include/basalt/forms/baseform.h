#pragma once

#include "basalt/applinkform.h"
#include "basalt/uiexport.h"
#include "basalt/style.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

class QAction;
class QLabel;
class QStatusBar;
class QToolBar;
class QVBoxLayout;

namespace tavro {

class IConnection;
class IServicesInterface;
class TDataEnvironment;

// Tells open forms that rows of a table were saved or deleted, so a list refreshes after its
// editor (a separate window opened by link) has stored a record.
class BASALT_EXPORT TFormNotifier : public QObject {
    Q_OBJECT
public:
    static TFormNotifier &instance();
signals:
    void recordChanged(const QString &table, const QVariant &key);
};

// What every framework form shares: the settings modules fill in (MenuPath, DocKind), the
// connection and services a module hands in, the toolbar, the status bar and the one-time
// set-up. The set-up steps are virtual, so they run on the first ApplinkInit or show (or an
// explicit InitForm), never from the constructor; a form can be driven without ever being shown.
class BASALT_EXPORT TWBaseFm : public TApplinkForm {
    Q_OBJECT
public:
    explicit TWBaseFm(QWidget *parent = nullptr);
    ~TWBaseFm() override;

    QString MenuPath;
    QString DocKind;
    // The signed-in user's login name (TGlobal::CurrentUserName), taken at set-up.
    QString UserName;

    // The module's objects; modules override both. The defaults are the framework's default
    // connection and the services set with SetDefaultService.
    virtual IConnection *GetConnection();
    virtual IServicesInterface *GetService();
    static void SetDefaultService(IServicesInterface *services);

    // Runs the set-up steps once; later calls do nothing.
    void InitForm();
    bool IsInitialized() const { return m_initialized; }

    // Opens an "app://" link through the services with this form as sender.
    bool OpenApplink(const QString &url);
    // Whether a link name is registered (true when the services cannot tell).
    bool HasApplink(const QString &applinkName);

    TDataEnvironment &DataEnvironment();
    IConnection &Connection(); // GetConnection(), or DbError when there is none

    QToolBar *ToolBar = nullptr;
    QStatusBar *StatusBar = nullptr;
    void SetStatusPanelCount(int count);
    void SetStatusText(int panel, const QString &text);
    QString StatusText(int panel) const;

    void ApplinkInit(const QString &params, bool &show) override;
    using TApplinkForm::ApplinkInit;

protected:
    // The framework's delete question, naming the record it is about (kind and number) so the
    // person answering sees which one goes.
    QString DeleteQuestion(const QVariant &key) const;
    // The one-time set-up of the concrete kind of form.
    virtual void RunSetup() = 0;

    // A toolbar command wired to handler; the handler's failures reach the error display.
    QAction *addToolAction(Style::Action action, std::function<void()> handler);
    QAction *addToolAction(const QString &iconName, const QString &caption, const QString &objectName,
                           std::function<void()> handler, const QList<QKeySequence> &shortcuts = {});
    // The form's body between toolbar and status bar.
    QVBoxLayout *BodyLayout() const { return m_body; }

    void showEvent(QShowEvent *event) override;

private:
    QVBoxLayout *m_body = nullptr;
    QList<QLabel *> m_panels;
    std::unique_ptr<TDataEnvironment> m_environment;
    bool m_initialized = false;
    bool m_initializing = false;
};

} // namespace tavro
