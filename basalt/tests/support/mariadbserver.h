#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace tavro::test {

// A private MariaDB server for one test program: a fresh data folder in a temporary directory,
// the server on a free loopback port, a database "tavro_test" and a user with a random password.
// Stopped and deleted in the destructor.
class MariaDbServer {
public:
    MariaDbServer();
    ~MariaDbServer();
    MariaDbServer(const MariaDbServer &) = delete;
    MariaDbServer &operator=(const MariaDbServer &) = delete;

    // Starts the server; false with error() set when it cannot (binaries missing, no start).
    bool start();
    // Stops the server and starts it again on the same data and port (clients' connections break).
    bool restart();
    bool isRunning() const { return m_running; }
    QString error() const { return m_error; }

    // For SqlConnection::open: "mysql://user:password@127.0.0.1:port/tavro_test".
    QString url() const;
    // The same database reached through the server's socket.
    QString socketUrl() const;
    // A new, empty database on the same server and its URL.
    QString createDatabase(const QString &name);
    int port() const { return m_port; }
    QString socketPath() const;

    // Whether the server binaries exist on this machine.
    static bool available();
    // For tests: true when a missing server must fail the test (CI) instead of skipping it.
    static bool required();

    // One server per test program, started on first use (nullptr with *why set when it cannot).
    static MariaDbServer *shared(QString *why = nullptr);

private:
    bool launch();
    bool runClient(const QString &sql);
    bool waitUntilReady(int timeoutMs);

    QTemporaryDir m_dir;
    std::unique_ptr<QProcess> m_server;
    int m_port = 0;
    QString m_user = QStringLiteral("tavro");
    QString m_password;
    QString m_error;
    bool m_running = false;
};

} // namespace tavro::test

// Inside a test function: obtain the shared server or skip (fail under CI).
#define TAVRO_REQUIRE_MARIADB(server)                                                                  \
    QString tavroMariaWhy_;                                                                            \
    tavro::test::MariaDbServer *server = tavro::test::MariaDbServer::shared(&tavroMariaWhy_);          \
    if (!server) {                                                                                     \
        if (tavro::test::MariaDbServer::required())                                                    \
            QFAIL(qPrintable(tavroMariaWhy_));                                                         \
        QSKIP(qPrintable(tavroMariaWhy_));                                                             \
    }

// Inside a test function: a server of the test's own, started (a restart breaks only its connections),
// or skip (fail under CI) when the server's programs are not installed.
#define TAVRO_OWN_MARIADB(server)                                                                      \
    if (!tavro::test::MariaDbServer::available()) {                                                    \
        if (tavro::test::MariaDbServer::required())                                                    \
            QFAIL("MariaDB server binaries not found");                                                \
        QSKIP("MariaDB server binaries not found");                                                    \
    }                                                                                                  \
    tavro::test::MariaDbServer server;                                                                 \
    QVERIFY2(server.start(), qPrintable(server.error()))
