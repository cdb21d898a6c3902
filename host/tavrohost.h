#pragma once

#include "hostoptions.h"
#include "signin.h"

#include "basalt/moduleloader.h"
#include "basalt/services.h"

#include <functional>
#include <memory>

namespace tavro {

class BatchDialogs;
class MainWindow;
class SqlConnection;

// One run of the client: database, modules, sign-in, then the batch steps or the main window.
class TavroHost {
public:
    // Exit statuses besides 0 (and the batch runner's 1 and 2).
    enum ExitStatus { Ok = 0, Failed = 1, Usage = 2, SignInFailed = 3 };
    // The key under which the modules ask the services for the client's connection.
    static constexpr const char *ConnectionKey = "Default";

    // applyLook sets up how forms look; it runs once, before the first form is built.
    TavroHost(HostOptions options, std::function<void()> applyLook);
    ~TavroHost();

    int run();

private:
    void installDialogs();
    int listLinks();
    bool openDatabase();
    void seedDemoClientFiles();
    bool beginSignIn();
    bool signIn();
    bool signInWithDialog();
    bool askSignIn(const QString &login);
    void enterSession(const SignIn::User &user);
    void switchUser(MainWindow &window);
    int runBatch();
    int runDesktop();
    void shutdown();

    HostOptions m_options;
    std::function<void()> m_applyLook;
    QString m_dbUrl;
    QString m_clientDir;
    BatchDialogs *m_batchDialogs = nullptr; // owned by Dialogs once installed
    std::unique_ptr<SqlConnection> m_connection;
    std::unique_ptr<SignIn::Attempt> m_signIn; // begun from the command line, not yet finished
    HostServices m_services;
    ModuleLoader m_modules;
};

} // namespace tavro
