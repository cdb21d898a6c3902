#pragma once

#include <QString>

#include <httplib.h>

#include <memory>
#include <thread>

namespace tavro::net::test {

// cpp-httplib on 127.0.0.1 and a free port, run by a thread of the test. Add handlers or mount
// points on server() before start(). With a certificate and key it speaks HTTPS.
class HttpTestServer {
public:
    HttpTestServer();
    HttpTestServer(const QString &certFile, const QString &keyFile);
    ~HttpTestServer();

    httplib::Server &server() { return *m_server; }
    // Serves the files of folder under the URL prefix ("/" for the root).
    bool mount(const QString &prefix, const QString &folder);
    bool start();
    void stop();
    int port() const { return m_port; }
    // "http://127.0.0.1:PORT" (or https), without a trailing slash.
    QString baseUrl() const;

private:
    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;
    int m_port = 0;
    bool m_tls = false;
};

} // namespace tavro::net::test
