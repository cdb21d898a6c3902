/*
 * Runs a private MariaDB server for tests inside a temporary folder. start runs mariadb-install-db
 * for a fresh data folder, then launch starts mariadbd on a free loopback port and a socket, and
 * waitUntilReady polls it with the client. Finally start creates the tavro_test database and an
 * account with a random password. The client tool reaches the server through the socket, and url,
 * socketUrl and createDatabase give addresses for the account. shared gives one server per
 * process, started on the first call only.
 */
#include "mariadbserver.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QThread>
#include <QUrl>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tavro::test {

namespace {

QString findTool(const QString &name)
{
    QString path = QStandardPaths::findExecutable(name);
    if (path.isEmpty())
        path = QStandardPaths::findExecutable(name, {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin"),
                                                     QStringLiteral("/usr/local/sbin"), QStringLiteral("/usr/local/bin")});
    return path;
}

// Binding port 0 makes the system pick a free port, which is read back before the socket is
// closed. The function returns 0 on any failure.
int freeLoopbackPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return 0;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    socklen_t len = sizeof addr;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0
        && ::getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len) == 0)
        port = ntohs(addr.sin_port);
    ::close(fd);
    return port;
}

// The server account that may log in through the socket without a password.
QString socketUser()
{
    // As root the account is root; otherwise it is $USER, falling back to root when that is unset.
    if (::geteuid() == 0)
        return QStringLiteral("root");
    const QString user = qEnvironmentVariable("USER");
    return user.isEmpty() ? QStringLiteral("root") : user;
}

// g_sharedTried makes shared() attempt a start only once. Later calls return the same server, or
// null with the saved error.
std::unique_ptr<MariaDbServer> g_shared;
bool g_sharedTried = false;
QString g_sharedError;

} // namespace

MariaDbServer::MariaDbServer()
{
    // A 64-bit random number in base 36 contains only letters and digits, so it fits unescaped
    // into the quoted SQL and into URLs.
    m_password = QString::number(QRandomGenerator::system()->generate64(), 36);
}

MariaDbServer::~MariaDbServer()
{
    // The server is asked to stop, and after 15 seconds it is killed.
    if (m_server && m_server->state() != QProcess::NotRunning) {
        m_server->terminate();
        if (!m_server->waitForFinished(15000)) {
            m_server->kill();
            m_server->waitForFinished(5000);
        }
    }
}

bool MariaDbServer::available()
{
    return !findTool(QStringLiteral("mariadbd")).isEmpty() && !findTool(QStringLiteral("mariadb-install-db")).isEmpty()
        && !findTool(QStringLiteral("mariadb")).isEmpty();
}

bool MariaDbServer::required() { return qEnvironmentVariableIsSet("CI"); }

QString MariaDbServer::socketPath() const { return m_dir.path() + QStringLiteral("/sock"); }

bool MariaDbServer::start()
{
    // Calling start again on a running server does nothing. The order is: binaries, temporary
    // folder, data install, port, launch, account.
    if (m_running)
        return true;
    if (!available()) {
        m_error = QStringLiteral("MariaDB server binaries (mariadbd, mariadb-install-db, mariadb) not found");
        return false;
    }
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("cannot create a temporary folder");
        return false;
    }
    const QString data = m_dir.path() + QStringLiteral("/data");
    QDir().mkpath(data);
    QStringList userArg;
    if (::geteuid() == 0)
        userArg << QStringLiteral("--user=root");

    QProcess install;
    install.setProcessChannelMode(QProcess::MergedChannels);
    install.start(findTool(QStringLiteral("mariadb-install-db")),
                  QStringList{QStringLiteral("--no-defaults")} + userArg
                      + QStringList{QStringLiteral("--datadir=") + data, QStringLiteral("--skip-test-db"),
                                    // Its own temporary files stay in the test's folder: a shared /tmp lets
                                    // installs running side by side trip over each other's temporary tables.
                                    QStringLiteral("--tmpdir=") + m_dir.path()});
    // A timeout or a nonzero exit fails. The merged channels put both output streams into the
    // error text.
    if (!install.waitForFinished(120000) || install.exitCode() != 0) {
        m_error = QStringLiteral("mariadb-install-db failed: ") + QString::fromLocal8Bit(install.readAll());
        return false;
    }

    m_port = freeLoopbackPort();
    if (!launch())
        return false;
    const QString sql = QStringLiteral("CREATE DATABASE tavro_test CHARACTER SET utf8mb4;"
                                       "CREATE USER '%1'@'127.0.0.1' IDENTIFIED BY '%2';"
                                       "CREATE USER '%1'@'localhost' IDENTIFIED BY '%2';"
                                       "GRANT ALL ON *.* TO '%1'@'127.0.0.1';"
                                       "GRANT ALL ON *.* TO '%1'@'localhost';")
                            .arg(m_user, m_password);
    if (!runClient(sql)) {
        m_error = QStringLiteral("cannot create the test account");
        return false;
    }
    m_running = true;
    return true;
}

bool MariaDbServer::restart()
{
    if (!m_running)
        return false;
    // m_running is cleared first, so a failed stop or launch leaves the server marked as not
    // running. The data folder and port stay the same.
    m_running = false;
    m_server->terminate();
    if (!m_server->waitForFinished(30000)) {
        m_error = QStringLiteral("mariadbd did not stop");
        return false;
    }
    m_running = launch();
    return m_running;
}

bool MariaDbServer::launch()
{
    QStringList userArg;
    if (::geteuid() == 0)
        userArg << QStringLiteral("--user=root");
    m_server = std::make_unique<QProcess>();
    m_server->setProcessChannelMode(QProcess::MergedChannels);
    // The log is appended so that a restart keeps the earlier output. A failure quotes the last
    // 2000 bytes of it.
    m_server->setStandardOutputFile(m_dir.path() + QStringLiteral("/server.log"), QIODevice::Append);
    m_server->start(findTool(QStringLiteral("mariadbd")),
                    QStringList{QStringLiteral("--no-defaults")} + userArg
                        + QStringList{QStringLiteral("--datadir=") + m_dir.path() + QStringLiteral("/data"),
                                      QStringLiteral("--socket=") + socketPath(),
                                      QStringLiteral("--port=%1").arg(m_port),
                                      QStringLiteral("--bind-address=127.0.0.1"),
                                      QStringLiteral("--pid-file=") + m_dir.path() + QStringLiteral("/server.pid"),
                                      QStringLiteral("--tmpdir=") + m_dir.path(),
                                      QStringLiteral("--skip-name-resolve"),
                                      QStringLiteral("--innodb-buffer-pool-size=32M"),
                                      QStringLiteral("--character-set-server=utf8mb4"),
                                      QStringLiteral("--collation-server=utf8mb4_general_ci")});
    if (!m_server->waitForStarted(10000) || !waitUntilReady(60000)) {
        QFile log(m_dir.path() + QStringLiteral("/server.log"));
        log.open(QIODevice::ReadOnly);
        m_error = QStringLiteral("mariadbd did not start: ") + QString::fromLocal8Bit(log.readAll().right(2000));
        return false;
    }
    return true;
}

// The client connects through the socket as socketUser with no password. Success means a normal
// exit with code 0 within 30 seconds.
bool MariaDbServer::runClient(const QString &sql)
{
    QProcess client;
    client.setProcessChannelMode(QProcess::MergedChannels);
    client.start(findTool(QStringLiteral("mariadb")),
                 {QStringLiteral("--no-defaults"), QStringLiteral("-S"), socketPath(), QStringLiteral("-u"), socketUser(),
                  QStringLiteral("-e"), sql});
    return client.waitForFinished(30000) && client.exitStatus() == QProcess::NormalExit && client.exitCode() == 0;
}

// Polls every 100 ms and stops early if the server has exited. The socket file alone does not
// prove readiness, so SELECT 1 must also succeed.
bool MariaDbServer::waitUntilReady(int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < timeoutMs) {
        if (m_server->state() == QProcess::NotRunning)
            return false;
        if (QFile::exists(socketPath()) && runClient(QStringLiteral("SELECT 1")))
            return true;
        QThread::msleep(100);
    }
    return false;
}

QString MariaDbServer::url() const
{
    return QStringLiteral("mysql://%1:%2@127.0.0.1:%3/tavro_test").arg(m_user, m_password).arg(m_port);
}

QString MariaDbServer::socketUrl() const
{
    // The socket path is percent-encoded because it sits inside the query part of the URL.
    return QStringLiteral("mysql://%1:%2@localhost/tavro_test?socket=%3")
        .arg(m_user, m_password, QString::fromLatin1(QUrl::toPercentEncoding(socketPath())));
}

// The name is spliced unquoted into SQL. Any character other than a letter, digit or underscore,
// or a client failure, returns empty text. An existing database of that name is dropped first.
QString MariaDbServer::createDatabase(const QString &name)
{
    // Names come from tests only; keep them plain anyway.
    for (const QChar c : name)
        if (!(c.isLetterOrNumber() || c == QLatin1Char('_')))
            return {};
    if (!runClient(QStringLiteral("DROP DATABASE IF EXISTS %1; CREATE DATABASE %1 CHARACTER SET utf8mb4;").arg(name)))
        return {};
    return QStringLiteral("mysql://%1:%2@127.0.0.1:%3/%4").arg(m_user, m_password).arg(m_port).arg(name);
}

MariaDbServer *MariaDbServer::shared(QString *why)
{
    if (!g_sharedTried) {
        g_sharedTried = true;
        auto server = std::make_unique<MariaDbServer>();
        if (server->start()) {
            g_shared = std::move(server);
            // Stop the server while the application object still exists.
            qAddPostRoutine([] { g_shared.reset(); });
        } else {
            g_sharedError = server->error();
        }
    }
    // why is set only when no server is available.
    if (!g_shared && why)
        *why = g_sharedError;
    return g_shared.get();
}

} // namespace tavro::test
