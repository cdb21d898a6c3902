/*
 * Runs pyftpdlib as a child Python process for tests. start() uses the module's command line, and
 * startTls() passes an inline script that requires TLS on both connections. Both then go through
 * run(), which launches the process and polls the chosen port until it accepts connections.
 * stop(), which the destructor also calls, ends the process.
 */
#include "ftptestserver.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

namespace tavro::net::test {

FtpTestServer::~FtpTestServer()
{
    stop();
}

int FtpTestServer::freePort()
{
    QTcpServer probe;
    // Port 0 lets the system pick a free port; the probe closes when it goes out of scope, leaving
    // the port free for the server.
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

bool FtpTestServer::start(const QString &rootFolder, const QString &user, const QString &password)
{
    m_port = freePort();
    // -w grants write rights and -r fixes the range of passive ports.
    return run({"-m", "pyftpdlib", "-i", "127.0.0.1", "-p", QString::number(m_port), "-u", user, "-P", password, "-d",
                rootFolder, "-w", "-r", "30000-30100"});
}

bool FtpTestServer::startTls(const QString &rootFolder, const QString &user, const QString &password,
                             const QString &certFile, const QString &keyFile)
{
    static const char script[] = R"(import sys
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import TLS_DTPHandler, TLS_FTPHandler
from pyftpdlib.servers import FTPServer
port, user, password, root, cert, key = sys.argv[1:]
authorizer = DummyAuthorizer()
authorizer.add_user(user, password, root, perm="elradfmwMT")
class DataChannel(TLS_DTPHandler):
    # A client may start the data connection's TLS handshake before its transfer command has been
    # read; the stock channel takes that early read for a hang-up and drops the connection.
    def readable(self):
        return self._ssl_accepting or super().readable()
handler = TLS_FTPHandler
handler.dtp_handler = DataChannel
handler.certfile, handler.keyfile = cert, key
handler.authorizer = authorizer
handler.tls_control_required = True
handler.tls_data_required = True
handler.passive_ports = range(30000, 30101)
FTPServer(("127.0.0.1", int(port)), handler).serve_forever()
)";
    m_port = freePort();
    // The arguments after the script follow the order in which the script unpacks sys.argv[1:].
    return run({"-c", QString::fromLatin1(script), QString::number(m_port), user, password, rootFolder, certFile, keyFile});
}

bool FtpTestServer::run(const QStringList &args)
{
    // The python3 first on PATH may be another installation without pyftpdlib.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(QStringLiteral("/usr/bin/python3"), args);
    if (!m_process.waitForStarted(10000)) {
        m_error = m_process.errorString();
        return false;
    }
    QElapsedTimer clock;
    clock.start();
    // Polls for up to 15 seconds because the Python process needs time to import and bind; a
    // successful connection shows the server is listening.
    while (clock.elapsed() < 15000) {
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, quint16(m_port));
        if (probe.waitForConnected(500))
            return true;
        // A process that has exited will never listen, so waiting stops early.
        if (m_process.state() != QProcess::Running)
            break;
        QThread::msleep(50);
    }
    m_error = QStringLiteral("pyftpdlib did not accept connections on port %1").arg(m_port);
    // Ends a process that is still running but never listened, so no stray server outlives the
    // failed start.
    stop();
    return false;
}

void FtpTestServer::stop()
{
    if (m_process.state() != QProcess::NotRunning) {
        // terminate asks the process to end; kill follows when it has not ended within 5 seconds.
        m_process.terminate();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
}

} // namespace tavro::net::test
