/*
 * Implements the HTTP client on one libcurl easy handle owned for the object's whole lifetime, so
 * connections and the in-memory cookie store carry from one request to the next. The setters only
 * store values. get, post and download all go through run(), which resets the handle, applies the
 * stored settings and wraps the caller's sink in a size limit. run() then performs the request and
 * turns the outcome into the status, abort, size and timeout flags and an error text. fetch()
 * collects the body in memory, download() streams it into a file through writeToFile, and
 * canConnect() uses the same handle for a connect-only probe.
 */
#include "tavro/net/httpclient.h"

#include "curleasy.h"

#include <QFile>
#include <QUrl>

#include <algorithm>

namespace tavro::net {

namespace {

// libcurl copies nothing from a header list, so it must outlive the request.
struct HeaderList {
    curl_slist *list = nullptr;
    ~HeaderList() { curl_slist_free_all(list); }
    void add(const QByteArray &line) { list = curl_slist_append(list, line.constData()); }
};

// Percent-encodes what the address holds unencoded (Chinese text, blanks) the way servers expect.
QByteArray encodedUrl(const QString &url)
{
    // TolerantMode accepts hand-typed addresses, and toEncoded percent-encodes what needs it; for
    // example, a blank in the path becomes %20.
    return QUrl(url, QUrl::TolerantMode).toEncoded();
}

} // namespace

HttpClient::HttpClient()
    : m_curl(std::make_unique<detail::CurlEasy>())
{
}

HttpClient::~HttpClient() = default;

void HttpClient::setUserAgent(const QString &agent) { m_userAgent = agent; }
void HttpClient::setConnectTimeout(int milliseconds) { m_connectTimeout = milliseconds; }
void HttpClient::setTimeout(int milliseconds) { m_timeout = milliseconds; }
void HttpClient::setStallTimeout(int seconds, int minBytesPerSecond)
{
    m_stallTimeout = seconds;
    // A speed limit below 1 byte per second could never be undercut, so it is raised to 1.
    m_stallSpeed = std::max(1, minBytesPerSecond);
}
void HttpClient::setMaxRedirects(int count) { m_maxRedirects = count; }
void HttpClient::setMaxBodySize(qint64 bytes) { m_maxBodySize = bytes; }
void HttpClient::setCaFile(const QString &path) { m_caFile = path; }
void HttpClient::setProgressCallback(ProgressCallback callback) { m_progress = std::move(callback); }

void HttpClient::setHeader(const QString &name, const QString &value)
{
    // Header names compare case-insensitively, as HTTP defines them, so "accept" replaces a stored
    // "Accept".
    m_headers.removeIf([&](const auto &h) { return h.first.compare(name, Qt::CaseInsensitive) == 0; });
    if (!value.isEmpty())
        m_headers.append({name, value});
}

bool HttpClient::get(const QString &url, QByteArray *body)
{
    return fetch(url, nullptr, QString(), body);
}

bool HttpClient::post(const QString &url, const QByteArray &data, const QString &contentType, QByteArray *body)
{
    return fetch(url, &data, contentType, body);
}

bool HttpClient::fetch(const QString &url, const QByteArray *postData, const QString &contentType, QByteArray *body)
{
    // Cleared first so the sink appends to an empty buffer, and cleared again on failure so no
    // partial body is returned.
    body->clear();
    const bool ok = run(url, [body](const char *d, size_t n) { body->append(d, qsizetype(n)); return true; },
                        postData, contentType);
    if (!ok)
        body->clear();
    return ok;
}

bool HttpClient::download(const QString &url, const QString &filePath)
{
    // writeToFile can fail before run() is called, for example when the file cannot be opened, and
    // these flags must not describe an earlier request then.
    m_status = 0;
    m_aborted = false;
    m_tooLarge = false;
    QString fileError;
    const bool ok = detail::writeToFile(
        filePath, [&](const detail::Sink &sink) { return run(url, sink, nullptr, QString()); }, &fileError);
    // A file error explains the failure better than the write error libcurl reports for it.
    if (!fileError.isEmpty())
        m_error = fileError;
    return ok;
}

bool HttpClient::canConnect(const QString &url)
{
    m_curl->reset();
    CURL *c = m_curl->handle();
    const QByteArray address = encodedUrl(url);
    curl_easy_setopt(c, CURLOPT_URL, address.constData());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    // Stops after the TCP connect (and, for https, the TLS handshake) without sending a request.
    curl_easy_setopt(c, CURLOPT_CONNECT_ONLY, 1L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, long(m_connectTimeout));
    if (!m_caFile.isEmpty())
        curl_easy_setopt(c, CURLOPT_CAINFO, QFile::encodeName(m_caFile).constData());
    const CURLcode code = m_curl->perform({}, {});
    // No request was made, so the status stays 0 and the other flags are cleared.
    m_status = 0;
    m_aborted = false;
    m_tooLarge = false;
    m_error = code == CURLE_OK ? QString() : m_curl->errorText(code);
    return code == CURLE_OK;
}

bool HttpClient::run(const QString &url, const std::function<bool(const char *, size_t)> &sink,
                     const QByteArray *postData, const QString &contentType)
{
    m_curl->reset();
    CURL *c = m_curl->handle();
    const QByteArray address = encodedUrl(url);
    const QByteArray agent = m_userAgent.toUtf8();
    const QByteArray caFile = QFile::encodeName(m_caFile);
    curl_easy_setopt(c, CURLOPT_URL, address.constData());
    // Only web addresses: a link must not make the client read local files or talk other protocols.
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    // Redirects are held to the same schemes, so a server cannot send the client to another
    // protocol.
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    // With 0 redirects, following is off and a 3xx answer comes back as the result with its
    // status.
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, m_maxRedirects > 0 ? 1L : 0L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, long(m_maxRedirects));
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, long(m_connectTimeout));
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, long(m_timeout));
    // reset() cleared any earlier stall options, so a request without a stall timeout is not
    // limited. For example, setStallTimeout(30, 100) fails a transfer that averages under 100
    // bytes per second for 30 seconds.
    if (m_stallTimeout > 0) {
        curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, long(m_stallSpeed));
        curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, long(m_stallTimeout));
    }
    curl_easy_setopt(c, CURLOPT_COOKIEFILE, ""); // in-memory cookie engine; the store survives reset()
    // An empty string offers every encoding libcurl supports and makes it decode the body before
    // it reaches the sink.
    curl_easy_setopt(c, CURLOPT_ACCEPT_ENCODING, "");
    if (!agent.isEmpty())
        curl_easy_setopt(c, CURLOPT_USERAGENT, agent.constData());
    if (!caFile.isEmpty())
        curl_easy_setopt(c, CURLOPT_CAINFO, caFile.constData());
    HeaderList headers;
    for (const auto &h : m_headers)
        headers.add((h.first + QStringLiteral(": ") + h.second).toUtf8());
    if (postData) {
        curl_easy_setopt(c, CURLOPT_POST, 1L);
        curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(postData->size()));
        // The size is set first so a body holding NUL bytes is sent whole. libcurl keeps the
        // pointer rather than a copy, which holds because run() blocks until the transfer ends.
        curl_easy_setopt(c, CURLOPT_POSTFIELDS, postData->constData());
        if (!contentType.isEmpty())
            headers.add(("Content-Type: " + contentType).toUtf8());
    }
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.list);

    // The limit counts what reaches the sink: libcurl's own byte counts are those on the wire,
    // and a few hundred kilobytes of gzip can unpack to gigabytes.
    qint64 received = 0;
    m_tooLarge = false;
    const detail::Sink limited = [&](const char *data, size_t size) {
        received += qint64(size);
        // For example, with a limit of 1000 bytes and two pieces of 600, the first passes; the
        // second brings received to 1200 and stops the transfer, so no more than the limit reaches
        // the sink.
        if (m_maxBodySize >= 0 && received > m_maxBodySize) {
            m_tooLarge = true;
            return false;
        }
        return sink(data, size);
    };
    // perform returns only when the transfer has ended, so the locals captured by the lambda stay
    // valid throughout.
    const CURLcode code = m_curl->perform(limited, m_progress);
    long status = 0;
    // Read even on failure, so the status of an answer that broke off is still known; it is 0 when
    // no answer came.
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    m_status = int(status);
    m_aborted = m_curl->aborted();
    // Both the whole-request limit and the stall limit end with this code.
    m_timedOut = code == CURLE_OPERATION_TIMEDOUT;
    if (code != CURLE_OK) {
        // libcurl reports a size stop as a write error; the flag replaces that with a message
        // naming the limit.
        m_error = m_tooLarge ? QStringLiteral("数据超过 %1 字节").arg(m_maxBodySize) : m_curl->errorText(code);
        return false;
    }
    // To libcurl, a 4xx or 5xx answer is a complete transfer, so it is turned into a failure here;
    // fetch then discards the body.
    if (m_status >= 400) {
        m_error = QStringLiteral("服务器返回错误（HTTP 状态 %1）").arg(m_status);
        return false;
    }
    m_error.clear();
    return true;
}

} // namespace tavro::net
