#pragma once

#include "tavro/net/progress.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <memory>

namespace tavro::net {

namespace detail { class CurlEasy; }

// A synchronous HTTP(S) client. One object keeps one connection cache and one cookie store (in
// memory), so the cookies a server sets come back with the object's later requests. Certificates
// are verified against the system store unless setCaFile names another bundle. A status of 400 or
// more counts as a failure, like a network error; on every failure the result is left empty.
class HttpClient {
public:
    HttpClient();
    ~HttpClient();
    HttpClient(const HttpClient &) = delete;
    HttpClient &operator=(const HttpClient &) = delete;

    void setUserAgent(const QString &agent);
    // Replaces a header of that name, or adds it; an empty value removes it.
    void setHeader(const QString &name, const QString &value);
    void setConnectTimeout(int milliseconds);
    // Limit for the whole request, 0 for none (downloads of large files).
    void setTimeout(int milliseconds);
    // Fails a transfer that has moved fewer than minBytesPerSecond on average for this long, 0 for
    // never; with setTimeout(0) this keeps long downloads going while a stalled one still ends.
    void setStallTimeout(int seconds, int minBytesPerSecond = 1);
    void setMaxRedirects(int count);
    // Fails a transfer whose body, counted after decoding (gzip and the like), grows beyond this
    // many bytes; negative for no limit. bodyTooLarge() then tells that this was the reason.
    void setMaxBodySize(qint64 bytes);
    void setCaFile(const QString &path);
    void setProgressCallback(ProgressCallback callback);

    bool get(const QString &url, QByteArray *body);
    bool post(const QString &url, const QByteArray &data, const QString &contentType, QByteArray *body);
    // Writes the body to filePath; a failed or aborted download leaves no file behind.
    bool download(const QString &url, const QString &filePath);
    // True when a TCP (and TLS) connection to the URL's host can be made.
    bool canConnect(const QString &url);

    int statusCode() const { return m_status; }
    bool aborted() const { return m_aborted; }
    bool bodyTooLarge() const { return m_tooLarge; }
    // The last request ended by setTimeout or setStallTimeout.
    bool timedOut() const { return m_timedOut; }
    QString errorString() const { return m_error; }

private:
    bool fetch(const QString &url, const QByteArray *postData, const QString &contentType, QByteArray *body);
    bool run(const QString &url, const std::function<bool(const char *, size_t)> &sink,
             const QByteArray *postData, const QString &contentType);

    std::unique_ptr<detail::CurlEasy> m_curl;
    QString m_userAgent;
    QList<QPair<QString, QString>> m_headers;
    int m_connectTimeout = 15000;
    int m_timeout = 60000;
    int m_stallTimeout = 0;
    int m_stallSpeed = 1;
    int m_maxRedirects = 5;
    qint64 m_maxBodySize = -1;
    QString m_caFile;
    ProgressCallback m_progress;
    int m_status = 0;
    bool m_aborted = false;
    bool m_tooLarge = false;
    bool m_timedOut = false;
    QString m_error;
};

} // namespace tavro::net
