#include "tavrohost.h"
#include "batchrunner.h"
#include "firstadmin.h"
#include "hostdatabase.h"
#include "hostforms.h"
#include "mainwindow.h"
#include "signin.h"
#include "signindialog.h"
#include "startuptrace.h"
#include "tokencommands.h"

#include "basalt/connection.h"
#include "basalt/dialogs.h"
#include "basalt/errors.h"
#include "basalt/global.h"
#include "basalt/schema.h"
#include "basalt/desktopshell.h"
#include "basalt/shell.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

namespace tavro {

TavroHost::TavroHost(HostOptions options, std::function<void()> applyLook)
    : m_options(std::move(options)), m_applyLook(std::move(applyLook)), m_modules(m_services)
{
    HostForms::registerAll(m_services);
    m_dbUrl = m_options.db.isEmpty() ? HostDatabase::defaultUrl() : m_options.db;
    m_clientDir = QDir(m_options.clientDir.isEmpty() ? HostDatabase::defaultClientDir() : m_options.clientDir)
                      .absolutePath();
}

TavroHost::~TavroHost()
{
    shutdown();
}

void TavroHost::installDialogs()
{
    if (m_options.headless()) {
        m_batchDialogs = new BatchDialogs;
        for (const QString &answer : std::as_const(m_options.answers))
            m_batchDialogs->addAnswer(answer == QLatin1String("yes") ? BatchDialogs::Yes : BatchDialogs::No);
        for (const QString &file : std::as_const(m_options.files))
            m_batchDialogs->addFile(file);
        Dialogs::install(m_batchDialogs);
        Shell::install(new BatchShell);
    } else {
        Dialogs::install(new DesktopDialogs);
        Shell::install(new DesktopShell);
    }
}

int TavroHost::run()
{
    // Comparing the password with its hash is the slowest step of a batch start. With the database
    // named on the command line it runs while the look is set up and the modules load; the default
    // database may first need the modules' tables. Nothing is shown before the look is set up:
    // a batch run's messages go to the terminal.
    const bool early = m_options.batch && !m_options.init && !m_options.listLinks && !m_options.db.isEmpty();
    if (!early)
        m_applyLook();
    installDialogs();
    if (m_options.listLinks)
        return listLinks();
    if (early) {
        if (!openDatabase())
            return Failed;
        if (!beginSignIn())
            return SignInFailed;
        StartupTrace::mark("sign-in begun");
        m_applyLook();
        StartupTrace::mark("look");
    }
    // The modules add their tables to the schema, which --init and the first start of the demo
    // database install.
    m_modules.loadFolders(ModuleLoader::defaultFolders());
    StartupTrace::mark("modules");
    if (!early && !openDatabase())
        return Failed;
    if (m_options.tokenCommand())
        return m_options.issueToken.isEmpty() ? TokenCommands::revoke(*m_connection, m_options)
                                              : TokenCommands::issue(*m_connection, m_options);
    if (m_options.init) {
        QString adminPassword;
        if (!m_options.admin.isEmpty()) {
            QString error;
            if (!FirstAdmin::readPassword(m_options.admin, adminPassword, error)) {
                Dialogs::instance().error(error);
                return Failed;
            }
        }
        bool done = false;
        guarded([&] {
            Schema::install(*m_connection, m_options.demo);
            done = true;
        });
        if (done)
            BatchRunner::printLine(QStringLiteral("数据库已初始化: %1").arg(HostDatabase::displayUrl(m_dbUrl)));
        if (done && !m_options.admin.isEmpty()) {
            done = guarded([&] { FirstAdmin::create(*m_connection, m_options.admin, adminPassword); });
            adminPassword.fill(QLatin1Char('\0'));
            if (done)
                BatchRunner::printLine(QStringLiteral("已创建管理员: %1").arg(m_options.admin));
        }
        if (done && m_options.demo)
            seedDemoClientFiles();
        return done ? Ok : Failed;
    }
    QDir().mkpath(m_clientDir);
    if (m_options.db.isEmpty())
        seedDemoClientFiles();
    if (!(m_options.batch ? signIn() : signInWithDialog()))
        return SignInFailed;
    StartupTrace::mark("signed in");
    return m_options.batch ? runBatch() : runDesktop();
}

int TavroHost::listLinks()
{
    m_modules.loadFolders(ModuleLoader::defaultFolders());
    for (const ServiceEntry &entry : m_services.entries())
        BatchRunner::printLine(entry.menuPath + QLatin1Char('\t') + entry.applink() + QLatin1Char('\t') +
                               QString::fromUtf8(entry.cls ? entry.cls->className : ""));
    return Ok;
}

// The demo company's settings files (service addresses and the like) go into a client folder that
// has none yet, so the demo works on first start; files already there are never replaced.
void TavroHost::seedDemoClientFiles()
{
    const QDir demo(QCoreApplication::applicationDirPath() + QStringLiteral("/" TAVRO_BIN_TO_DEMO));
    if (!demo.exists())
        return;
    QDir().mkpath(m_clientDir);
    const QStringList names = demo.entryList(QDir::Files);
    for (const QString &name : names) {
        const QString target = QDir(m_clientDir).filePath(name);
        if (!QFileInfo::exists(target))
            QFile::copy(demo.filePath(name), target);
    }
}

bool TavroHost::openDatabase()
{
    bool ready = false;
    guarded([&] {
        m_connection = HostDatabase::open(m_dbUrl, m_options.db.isEmpty(), m_options.init);
        // Empty for a database file on this machine.
        TGlobal::GetInstance().ServerAddress = QUrl(m_dbUrl).host();
        if (m_options.init || Schema::isInstalled(*m_connection))
            ready = true;
        else
            showError(QStringLiteral("数据库尚未初始化，请先用 --init 创建: %1").arg(HostDatabase::displayUrl(m_dbUrl)));
    });
    return ready;
}

bool TavroHost::beginSignIn()
{
    if (m_options.usesToken()) {
        SignIn::Attempt::Token token;
        QString error;
        if (!TokenCommands::read(m_options, token.text, error)) {
            Dialogs::instance().error(error);
            return false;
        }
        const bool begun = guarded([&] { m_signIn = std::make_unique<SignIn::Attempt>(*m_connection, token); });
        token.text.fill(QLatin1Char('\0'));
        return begun;
    }
    if (!m_options.hasUser)
        return true;
    return guarded(
        [&] { m_signIn = std::make_unique<SignIn::Attempt>(*m_connection, m_options.user, m_options.password); });
}

bool TavroHost::signIn()
{
    if (!m_signIn && !beginSignIn())
        return false;
    bool ok = false;
    SignIn::User user;
    const bool checked = !m_signIn || guarded([&] { ok = m_signIn->finish(user); });
    m_signIn.reset();
    if (!checked)
        return false;
    if (!ok) {
        Dialogs::instance().error(QString::fromUtf8(SignIn::FailedText));
        return false;
    }
    enterSession(user);
    return true;
}

bool TavroHost::signInWithDialog()
{
    if (m_options.hasUser && m_options.hasPassword)
        return signIn();
    return askSignIn(m_options.user);
}

bool TavroHost::askSignIn(const QString &login)
{
    SignInDialog dialog(login);
    for (;;) {
        if (Dialogs::instance().execModal(dialog) != QDialog::Accepted)
            return false;
        SignIn::User user;
        bool ok = false;
        if (!guarded([&] { ok = SignIn::check(*m_connection, dialog.user(), dialog.password(), user); }))
            return false;
        if (ok) {
            enterSession(user);
            return true;
        }
        dialog.showFailure(QString::fromUtf8(SignIn::FailedText));
    }
}

// The same at the start and at each switch of users: the modules learn who is signed in.
void TavroHost::enterSession(const SignIn::User &user)
{
    SignIn::apply(user, *m_connection, m_clientDir, m_services);
    m_services.registerConnection(QLatin1String(ConnectionKey), m_connection.get());
    const SessionInfo &session = m_services.session();
    m_modules.setLoginContext(QLatin1String(ConnectionKey), session.userCode, session.displayName, session.departCode);
}

int TavroHost::runBatch()
{
    // As the main window's menu would show them.
    if (m_options.listMenu)
        for (const ServiceEntry &entry : m_services.menuEntries())
            BatchRunner::printLine(QStringLiteral("menu: ") + entry.menuPath);
    BatchRunner runner(m_services, *m_batchDialogs);
    const int status = runner.run(m_options.steps);
    StartupTrace::mark("steps");
    shutdown();
    StartupTrace::mark("shutdown");
    // Errors raised while the forms closed count too.
    return status == Ok && m_batchDialogs->errorCount() > 0 ? int(Failed) : status;
}

int TavroHost::runDesktop()
{
    MainWindow window(m_services, m_modules, HostDatabase::displayUrl(m_dbUrl));
    QObject::connect(&window, &MainWindow::switchUserRequested, &window, [this, &window] { switchUser(window); });
    if (auto *desktop = dynamic_cast<DesktopDialogs *>(&Dialogs::instance()))
        desktop->setWindowHost([&window](QWidget &form) { window.addForm(form); });
    window.show();
    for (const HostOptions::Step &step : std::as_const(m_options.steps))
        m_services.openLink(step.name);
    const int status = QApplication::exec();
    if (auto *desktop = dynamic_cast<DesktopDialogs *>(&Dialogs::instance()))
        desktop->setWindowHost({});
    shutdown();
    return status;
}

// The forms of the user leaving close first (each may refuse over unsaved work); cancelling the
// sign-in keeps the user who was there.
void TavroHost::switchUser(MainWindow &window)
{
    if (!window.closeForms() || !askSignIn(QString()))
        return;
    window.sessionChanged();
}

void TavroHost::shutdown()
{
    // Forms and modules go before the connection they use.
    m_modules.unloadAll();
    BatchRunner::settle();
    m_signIn.reset();
    TGlobal &g = TGlobal::GetInstance();
    g.ClearDictDatasets();
    if (g.DefaultConnection == m_connection.get())
        g.DefaultConnection = nullptr;
    m_connection.reset();
}

} // namespace tavro
