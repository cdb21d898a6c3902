#include "httptestserver.h"
#include "testcertificates.h"
#include "ftptestserver.h"

#include "tavro/net/httpclient.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <thread>

using namespace tavro::net;
using tavro::net::test::HttpTestServer;

class TestHttpClient : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void sendsAgentHeadersAndBody();
    void keepsCookiesPerClient();
    void followsRedirectsWithinLimit();
    void failures_data();
    void failures();
    void verifiesTlsAgainstGivenCa();
    void downloadsToFileWithProgress();
    void abortLeavesNoFile();
    void connectCheck();

private:
    static void addHandlers(httplib::Server &s);

    QTemporaryDir m_dir;
    tavro::net::test::TestCertificates m_certs;
    std::unique_ptr<HttpTestServer> m_http;
    std::unique_ptr<HttpTestServer> m_https;
};

static const std::string bigBody(1 << 20, 'x');

void TestHttpClient::addHandlers(httplib::Server &s)
{
    s.Get("/echo", [](const httplib::Request &req, httplib::Response &res) {
        res.set_content(req.get_header_value("User-Agent") + "|" + req.get_header_value("X-Tavro") + "|" + req.get_param_value("q"),
                        "text/plain");
    });
    s.Post("/echo", [](const httplib::Request &req, httplib::Response &res) {
        res.set_content(req.get_header_value("Content-Type") + "|" + req.body, "text/plain");
    });
    s.Get("/setcookie", [](const httplib::Request &, httplib::Response &res) {
        res.set_header("Set-Cookie", "sid=abc; Path=/");
        res.set_content("ok", "text/plain");
    });
    s.Get("/cookie", [](const httplib::Request &req, httplib::Response &res) {
        res.set_content(req.get_header_value("Cookie"), "text/plain");
    });
    s.Get(R"(/hop/(\d+))", [](const httplib::Request &req, httplib::Response &res) {
        const int n = std::stoi(req.matches[1]);
        if (n == 0)
            res.set_content("arrived", "text/plain");
        else
            res.set_redirect("/hop/" + std::to_string(n - 1));
    });
    s.Get("/missing", [](const httplib::Request &, httplib::Response &res) {
        res.status = 404;
        res.set_content("not here", "text/plain");
    });
    s.Get("/slow", [](const httplib::Request &, httplib::Response &res) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        res.set_content("late", "text/plain");
    });
    s.Get("/big", [](const httplib::Request &, httplib::Response &res) { res.set_content(bigBody, "application/octet-stream"); });
}

void TestHttpClient::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY2(m_certs.make(m_dir.path()), qPrintable(m_certs.error));
    m_http = std::make_unique<HttpTestServer>();
    m_https = std::make_unique<HttpTestServer>(m_certs.certFile, m_certs.keyFile);
    addHandlers(m_http->server());
    addHandlers(m_https->server());
    QVERIFY(m_http->start());
    QVERIFY(m_https->start());
}

void TestHttpClient::sendsAgentHeadersAndBody()
{
    HttpClient client;
    client.setUserAgent(QStringLiteral("Mozilla/3.0 (compatible; Indy Library)"));
    client.setHeader(QStringLiteral("X-Tavro"), QStringLiteral("one"));
    client.setHeader(QStringLiteral("x-tavro"), QStringLiteral("two")); // replaces, whatever the case
    QByteArray body;
    // Chinese and blanks in a parameter must arrive percent-encoded and decode back unchanged.
    QVERIFY2(client.get(m_http->baseUrl() + QStringLiteral("/echo?q=张 三"), &body), qPrintable(client.errorString()));
    QCOMPARE(QString::fromUtf8(body), QStringLiteral("Mozilla/3.0 (compatible; Indy Library)|two|张 三"));
    QCOMPARE(client.statusCode(), 200);

    QVERIFY(client.post(m_http->baseUrl() + QStringLiteral("/echo"), "a=1&b=2", QStringLiteral("application/x-www-form-urlencoded"), &body));
    QCOMPARE(body, QByteArray("application/x-www-form-urlencoded|a=1&b=2"));
}

void TestHttpClient::keepsCookiesPerClient()
{
    HttpClient first;
    HttpClient second;
    QByteArray body;
    QVERIFY(first.get(m_http->baseUrl() + QStringLiteral("/setcookie"), &body));
    QVERIFY(first.get(m_http->baseUrl() + QStringLiteral("/cookie"), &body));
    QCOMPARE(body, QByteArray("sid=abc"));
    QVERIFY(second.get(m_http->baseUrl() + QStringLiteral("/cookie"), &body));
    QCOMPARE(body, QByteArray());
}

void TestHttpClient::followsRedirectsWithinLimit()
{
    HttpClient client;
    client.setMaxRedirects(3);
    QByteArray body;
    QVERIFY(client.get(m_http->baseUrl() + QStringLiteral("/hop/3"), &body));
    QCOMPARE(body, QByteArray("arrived"));
}

void TestHttpClient::failures_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("timeout");
    QTest::addColumn<int>("status");

    QTest::addColumn<QString>("said");
    QTest::newRow("http error keeps no body") << "/missing" << 0 << 404 << "服务器返回错误（HTTP 状态 404）";
    QTest::newRow("too many redirects") << "/hop/4" << 0 << 302 << "服务器转向次数过多（详细信息：";
    QTest::newRow("total time-out") << "/slow" << 300 << 0 << "服务器响应超时（详细信息：";
    QTest::newRow("nobody listens") << "closed" << 0 << 0 << "无法连接到服务器（详细信息：";
}

void TestHttpClient::failures()
{
    QFETCH(QString, path);
    QFETCH(int, timeout);
    QFETCH(int, status);
    QFETCH(QString, said);

    HttpClient client;
    client.setMaxRedirects(3);
    if (timeout)
        client.setTimeout(timeout);
    const QString url = path == QLatin1String("closed")
        ? QStringLiteral("http://127.0.0.1:%1/").arg(tavro::net::test::FtpTestServer::freePort())
        : m_http->baseUrl() + path;
    QByteArray body = "stale";
    QVERIFY(!client.get(url, &body));
    QVERIFY(body.isEmpty());
    QCOMPARE(client.statusCode(), status);
    // People read these texts: Chinese first, libcurl's words only as the detail after it, and
    // never the address itself (it may carry a password in its query).
    const QString error = client.errorString();
    QVERIFY2(!error.isEmpty() && error.at(0).script() == QChar::Script_Han, qPrintable(error));
    QVERIFY2(!error.contains(url), qPrintable(error));
    QVERIFY2(error.startsWith(said), qPrintable(error));
    QVERIFY(!client.aborted());
}

void TestHttpClient::verifiesTlsAgainstGivenCa()
{
    QByteArray body;
    HttpClient systemStore; // the throw-away CA is in no system store
    QVERIFY(!systemStore.get(m_https->baseUrl() + QStringLiteral("/echo"), &body));
    QVERIFY2(systemStore.errorString().startsWith(QStringLiteral("无法建立安全连接（服务器证书未通过验证）（详细信息：")),
             qPrintable(systemStore.errorString()));

    HttpClient trusting;
    trusting.setCaFile(m_certs.caFile);
    QVERIFY2(trusting.get(m_https->baseUrl() + QStringLiteral("/echo?q=1"), &body), qPrintable(trusting.errorString()));
    QCOMPARE(body, QByteArray("||1"));
    // The certificate names 127.0.0.1 and localhost, so both must pass.
    QVERIFY(trusting.get(QStringLiteral("https://localhost:%1/echo").arg(m_https->port()), &body));
}

void TestHttpClient::downloadsToFileWithProgress()
{
    HttpClient client;
    qint64 lastDone = 0;
    qint64 lastTotal = 0;
    client.setProgressCallback([&](qint64 done, qint64 total) {
        lastDone = done;
        lastTotal = total;
        return true;
    });
    const QString target = m_dir.filePath(QStringLiteral("big.bin"));
    QVERIFY(client.download(m_https->baseUrl() + QStringLiteral("/big"), target) == false); // unverified TLS
    QVERIFY(!QFile::exists(target));
    client.setCaFile(m_certs.caFile);
    QVERIFY(client.download(m_https->baseUrl() + QStringLiteral("/big"), target));
    QCOMPARE(QFileInfo(target).size(), qint64(bigBody.size()));
    QCOMPARE(lastDone, qint64(bigBody.size()));
    QCOMPARE(lastTotal, qint64(bigBody.size()));
}

void TestHttpClient::abortLeavesNoFile()
{
    HttpClient client;
    client.setProgressCallback([](qint64 done, qint64 total) { return done < total / 2 || total == 0; });
    const QString target = m_dir.filePath(QStringLiteral("aborted.bin"));
    QVERIFY(!client.download(m_http->baseUrl() + QStringLiteral("/big"), target));
    QVERIFY(client.aborted());
    QVERIFY(!QFile::exists(target));

    QByteArray body;
    QVERIFY(!client.get(m_http->baseUrl() + QStringLiteral("/big"), &body));
    QVERIFY(client.aborted());
    QVERIFY(body.isEmpty());
}

void TestHttpClient::connectCheck()
{
    HttpClient client;
    QVERIFY(client.canConnect(m_http->baseUrl() + QStringLiteral("/x")));
    QVERIFY(!client.canConnect(QStringLiteral("http://127.0.0.1:%1/").arg(tavro::net::test::FtpTestServer::freePort())));
    QVERIFY(!client.errorString().isEmpty());
}

QTEST_GUILESS_MAIN(TestHttpClient)
#include "tst_httpclient.moc"
