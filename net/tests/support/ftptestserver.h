#pragma once

#include <QProcess>
#include <QString>

namespace tavro::net::test {

// pyftpdlib serving one folder with write rights to one user, on 127.0.0.1 and a free port.
class FtpTestServer {
public:
    ~FtpTestServer();

    bool start(const QString &rootFolder, const QString &user, const QString &password);
    // The same with explicit TLS required on the control and data connections (certificate and
    // key files as TestCertificates makes them): a client that does not switch to TLS is refused.
    bool startTls(const QString &rootFolder, const QString &user, const QString &password, const QString &certFile,
                  const QString &keyFile);
    void stop();
    int port() const { return m_port; }
    QString error() const { return m_error; }

    // A port nobody listens on right now.
    static int freePort();

private:
    bool run(const QStringList &args);

    QProcess m_process;
    int m_port = 0;
    QString m_error;
};

} // namespace tavro::net::test
