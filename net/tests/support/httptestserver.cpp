#include "httptestserver.h"

#include <QFile>

namespace tavro::net::test {

HttpTestServer::HttpTestServer()
    : m_server(std::make_unique<httplib::Server>())
{
}

HttpTestServer::HttpTestServer(const QString &certFile, const QString &keyFile)
    : m_server(std::make_unique<httplib::SSLServer>(QFile::encodeName(certFile).constData(),
                                                   QFile::encodeName(keyFile).constData()))
    , m_tls(true)
{
}

HttpTestServer::~HttpTestServer()
{
    stop();
}

bool HttpTestServer::mount(const QString &prefix, const QString &folder)
{
    return m_server->set_mount_point(prefix.toStdString(), QFile::encodeName(folder).toStdString());
}

bool HttpTestServer::start()
{
    if (!m_server->is_valid())
        return false;
    m_port = m_server->bind_to_any_port("127.0.0.1");
    if (m_port <= 0)
        return false;
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
    return true;
}

void HttpTestServer::stop()
{
    if (m_thread.joinable()) {
        m_server->stop();
        m_thread.join();
    }
}

QString HttpTestServer::baseUrl() const
{
    return QStringLiteral("%1://127.0.0.1:%2").arg(m_tls ? QStringLiteral("https") : QStringLiteral("http")).arg(m_port);
}

} // namespace tavro::net::test
