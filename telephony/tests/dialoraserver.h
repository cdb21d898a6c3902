#pragma once

// A stand-in for the hosted telephony service on loopback: answers every page with the reply set
// for it ("0" unless told otherwise) and records each request it receives.

#include "httptestserver.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QStringEncoder>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QUrlQuery>

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace tavro::test {

struct ServiceRequest {
    QString page;                 // "checkUser.jsp"
    QMap<QString, QString> params; // decoded query values
    QString userAgent;
    QString accept;
    QString cookie;
};

class DialoraServer {
public:
    DialoraServer() : m_http(std::make_unique<net::test::HttpTestServer>()) { install(); }
    DialoraServer(const QString &cert, const QString &key)
        : m_http(std::make_unique<net::test::HttpTestServer>(cert, key))
    {
        install();
    }

    bool start() { return m_http->start(); }
    // The "URL" setting: the base address with its trailing "/".
    QString url() const { return m_http->baseUrl() + QLatin1Char('/'); }

    void setReply(const QString &page, const QByteArray &body)
    {
        std::lock_guard lock(m_mutex);
        m_replies.insert(page, body);
    }
    // The next requests of the page wait for release() before they are answered, as a slow
    // service would (at most a few seconds, so a client that never lets go does not hang the test).
    void hold(const QString &page)
    {
        std::lock_guard lock(m_mutex);
        m_held = page;
        m_released = false;
    }
    void release()
    {
        {
            std::lock_guard lock(m_mutex);
            m_released = true;
        }
        m_releasedChanged.notify_all();
    }
    void clear()
    {
        std::lock_guard lock(m_mutex);
        m_requests.clear();
        m_replies.clear();
    }
    QList<ServiceRequest> requests() const
    {
        std::lock_guard lock(m_mutex);
        return m_requests;
    }
    ServiceRequest last() const
    {
        std::lock_guard lock(m_mutex);
        return m_requests.isEmpty() ? ServiceRequest{} : m_requests.last();
    }

private:
    void install()
    {
        m_http->server().Get(".*", [this](const httplib::Request &req, httplib::Response &res) {
            ServiceRequest r;
            r.page = QString::fromStdString(req.path).mid(1);
            for (const auto &[name, value] : req.params)
                r.params.insert(QString::fromStdString(name), QString::fromStdString(value));
            r.userAgent = QString::fromStdString(req.get_header_value("User-Agent"));
            r.accept = QString::fromStdString(req.get_header_value("Accept"));
            r.cookie = QString::fromStdString(req.get_header_value("Cookie"));
            QByteArray body("0");
            qsizetype count = 0;
            {
                std::lock_guard lock(m_mutex);
                m_requests.append(r);
                count = m_requests.size();
                body = m_replies.value(r.page, body);
            }
            {
                std::unique_lock lock(m_mutex);
                if (r.page == m_held)
                    m_releasedChanged.wait_for(lock, std::chrono::seconds(5), [this] { return m_released; });
            }
            // A session cookie, as the service sets one, to see it come back per form.
            if (r.cookie.isEmpty())
                res.set_header("Set-Cookie", "JSESSIONID=s" + std::to_string(count) + "; Path=/");
            if (body == "HTTP500") {
                res.status = 500;
                return;
            }
            res.set_content(body.toStdString(), "text/html; charset=UTF-8");
        });
    }

    std::unique_ptr<net::test::HttpTestServer> m_http;
    mutable std::mutex m_mutex;
    std::condition_variable m_releasedChanged;
    QString m_held;
    bool m_released = false;
    QHash<QString, QByteArray> m_replies;
    QList<ServiceRequest> m_requests;
};

// The check digest recomputed independently of the module: MD5 over GBK bytes, lowercase hex.
inline QString md5Hex(const QString &text)
{
    QStringEncoder gbk("GBK");
    const QByteArray bytes = gbk.encode(text);
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

} // namespace tavro::test
