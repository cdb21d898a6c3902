#pragma once

#include "tavro/net/progress.h"

#include <QIODevice>
#include <QString>
#include <QStringList>

#include <memory>

namespace tavro::net {

namespace detail { class CurlEasy; }

struct FtpSettings {
    QString host;
    int port = 21;
    QString user;
    QString password; // never logged, never part of an error text
    bool passive = true;
    int connectTimeout = 15000; // milliseconds
    // Explicit TLS (AUTH TLS) whenever the server offers it, plain otherwise. The server's
    // certificate is checked against the system's store, or against caFile when one is named.
    bool tlsWhenOffered = false;
    QString caFile;
};

// A synchronous FTP client over one reused connection. Remote names are paths below the login
// folder ("dir/name"), UTF-8 on the wire, so Chinese names arrive as they are. Names holding line
// breaks or NUL are refused: they would smuggle commands into the control connection.
class FtpClient {
public:
    FtpClient();
    ~FtpClient();
    FtpClient(const FtpClient &) = delete;
    FtpClient &operator=(const FtpClient &) = delete;

    void setSettings(const FtpSettings &settings);
    const FtpSettings &settings() const { return m_settings; }
    void setProgressCallback(ProgressCallback callback);

    // Logs in (listing the login folder); true when the server accepted.
    bool connectToServer();
    bool isConnected() const { return m_connected; }
    void disconnectFromServer();

    // Replaces a remote file of the same name; missing folders are created.
    bool upload(const QString &localFile, const QString &remoteName);
    bool upload(QIODevice *source, qint64 size, const QString &remoteName);
    // Overwrites localFile; a failed or aborted download leaves no file behind.
    bool download(const QString &remoteName, const QString &localFile);
    bool remove(const QString &remoteName);
    // Size in bytes, or -1 when the file is not there (or the query failed: see errorString).
    qint64 size(const QString &remoteName);
    // Names in a remote folder ("" for the login folder); empty on failure.
    QStringList list(const QString &remoteFolder);

    bool aborted() const { return m_aborted; }
    QString errorString() const { return m_error; }

private:
    bool prepare(const QString &remoteName, bool folder);
    bool finish(int code);

    std::unique_ptr<detail::CurlEasy> m_curl;
    FtpSettings m_settings;
    ProgressCallback m_progress;
    bool m_connected = false;
    bool m_aborted = false;
    QString m_error;
};

} // namespace tavro::net
