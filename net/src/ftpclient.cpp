#include "tavro/net/ftpclient.h"

#include "curleasy.h"

#include <QFile>
#include <QUrl>

#include <algorithm>

namespace tavro::net {

namespace {

// A CR, LF or NUL in a name could split one FTP command line into two, so such names are refused.
bool isSafeName(const QString &name)
{
    return !name.contains(QLatin1Char('\r')) && !name.contains(QLatin1Char('\n')) && !name.contains(QChar(0));
}

// "dir/name" without empty segments, so a leading "/" cannot reach above the login folder.
QStringList segments(const QString &remoteName)
{
    // Backslashes count as separators too; for example "/a\\b//c" gives "a", "b", "c".
    return QString(remoteName).replace(QLatin1Char('\\'), QLatin1Char('/')).split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

// After these codes the control connection can no longer be assumed usable, so finish() clears the
// connected flag. Other failures, such as a missing file, leave the flag as it is.
bool isConnectionError(CURLcode code)
{
    switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_LOGIN_DENIED:
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_FTP_WEIRD_SERVER_REPLY:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_URL_MALFORMAT:
        return true;
    default:
        return false;
    }
}

} // namespace

FtpClient::FtpClient()
    : m_curl(std::make_unique<detail::CurlEasy>())
{
}

FtpClient::~FtpClient() = default;

void FtpClient::setSettings(const FtpSettings &settings)
{
    m_settings = settings;
    // New settings may name another server or user, so the old connection must not be reused.
    disconnectFromServer();
}

void FtpClient::setProgressCallback(ProgressCallback callback) { m_progress = std::move(callback); }

void FtpClient::disconnectFromServer()
{
    // A fresh handle drops the cached control connection.
    m_curl = std::make_unique<detail::CurlEasy>();
    m_connected = false;
}

bool FtpClient::prepare(const QString &remoteName, bool folder)
{
    m_aborted = false;
    // toAce turns an internationalised host name into its ASCII form; when that yields nothing,
    // the raw host is kept and checked below.
    const QString host = QUrl::toAce(m_settings.host).isEmpty() ? m_settings.host : QString::fromLatin1(QUrl::toAce(m_settings.host));
    // These characters would change the structure of the URL the host is pasted into, for example
    // by adding a path, a user or a port.
    static const QString forbidden = QStringLiteral("/@?#: \t");
    if (host.isEmpty() || std::any_of(host.begin(), host.end(), [](QChar ch) { return forbidden.contains(ch); })) {
        m_error = QStringLiteral("FTP 服务器地址无效");
        return false;
    }
    if (!isSafeName(remoteName)) {
        m_error = QStringLiteral("文件名无效");
        return false;
    }
    QByteArray url = "ftp://" + host.toLatin1() + ':' + QByteArray::number(m_settings.port) + '/';
    QByteArrayList parts;
    for (const QString &s : segments(remoteName))
        parts << QUrl::toPercentEncoding(s);
    url += parts.join('/');
    if (folder && !parts.isEmpty())
        url += '/';

    // Clears the previous operation's options, such as UPLOAD, NOBODY or POSTQUOTE, which would
    // otherwise carry over.
    m_curl->reset();
    CURL *c = m_curl->handle();
    curl_easy_setopt(c, CURLOPT_URL, url.constData());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "ftp");
    curl_easy_setopt(c, CURLOPT_USERNAME, m_settings.user.toUtf8().constData());
    curl_easy_setopt(c, CURLOPT_PASSWORD, m_settings.password.toUtf8().constData());
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, long(m_settings.connectTimeout));
    // Passive mode is libcurl's default; "-" switches to active mode on the address of the control
    // connection.
    if (!m_settings.passive)
        curl_easy_setopt(c, CURLOPT_FTPPORT, "-");
    if (m_settings.tlsWhenOffered) {
        // CURLUSESSL_TRY asks for TLS and falls back to plain FTP when the server does not offer
        // it; the CA file matters only when TLS is used.
        curl_easy_setopt(c, CURLOPT_USE_SSL, long(CURLUSESSL_TRY));
        if (!m_settings.caFile.isEmpty())
            curl_easy_setopt(c, CURLOPT_CAINFO, QFile::encodeName(m_settings.caFile).constData());
    }
    return true;
}

bool FtpClient::finish(int result)
{
    const auto code = CURLcode(result);
    // Read on every outcome, so aborted() describes this call.
    m_aborted = m_curl->aborted();
    if (code == CURLE_OK) {
        // Any successful command proves that the connection works.
        m_connected = true;
        m_error.clear();
        return true;
    }
    if (isConnectionError(code))
        m_connected = false;
    m_error = m_curl->errorText(code);
    return false;
}

bool FtpClient::connectToServer()
{
    if (!prepare(QString(), true))
        return false;
    // With NOBODY, libcurl logs in and reaches the root folder without transferring anything,
    // which is enough to test the login.
    curl_easy_setopt(m_curl->handle(), CURLOPT_NOBODY, 1L);
    return finish(m_curl->perform({}, {}));
}

bool FtpClient::upload(const QString &localFile, const QString &remoteName)
{
    QFile file(localFile);
    if (!file.open(QIODevice::ReadOnly)) {
        m_aborted = false;
        m_error = file.errorString();
        return false;
    }
    return upload(&file, file.size(), remoteName);
}

bool FtpClient::upload(QIODevice *source, qint64 size, const QString &remoteName)
{
    // An empty or slash-only name would address a folder, not a file, so it is refused before
    // prepare.
    if (segments(remoteName).isEmpty()) {
        m_error = QStringLiteral("文件名无效");
        return false;
    }
    if (!prepare(remoteName, false))
        return false;
    CURL *c = m_curl->handle();
    curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, curl_off_t(size));
    // Missing folders on the path are created. With RETRY, libcurl tries the change of folder
    // again when a create fails, which covers a folder made by another client in between.
    curl_easy_setopt(c, CURLOPT_FTP_CREATE_MISSING_DIRS, long(CURLFTP_CREATE_DIR_RETRY));
    return finish(m_curl->perform({}, m_progress, source));
}

bool FtpClient::download(const QString &remoteName, const QString &localFile)
{
    if (!prepare(remoteName, false))
        return false;
    QString fileError;
    // finish() runs inside the transfer, so m_error holds the network error; a file error, when
    // there is one, replaces it below.
    const bool ok = detail::writeToFile(
        localFile, [&](const detail::Sink &sink) { return finish(m_curl->perform(sink, m_progress)); }, &fileError);
    if (!fileError.isEmpty())
        m_error = fileError;
    return ok;
}

bool FtpClient::remove(const QString &remoteName)
{
    // The command runs after libcurl has changed into the file's folder: a reused connection may
    // sit in any folder, so a path relative to the login folder would miss.
    QStringList parts = segments(remoteName);
    if (parts.isEmpty() || !isSafeName(remoteName)) {
        m_error = QStringLiteral("文件名无效");
        return false;
    }
    // For example, "a/b/c.txt" prepares the folder a/b/ and sends DELE c.txt.
    const QByteArray name = parts.takeLast().toUtf8();
    if (!prepare(parts.join(QLatin1Char('/')), true))
        return false;
    // POSTQUOTE commands run after libcurl has reached the folder. The list must stay alive until
    // perform returns, so it is freed only afterwards.
    curl_slist *commands = curl_slist_append(nullptr, ("DELE " + name).constData());
    CURL *c = m_curl->handle();
    curl_easy_setopt(c, CURLOPT_POSTQUOTE, commands);
    // NOBODY keeps libcurl from also listing the folder.
    curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
    const bool ok = finish(m_curl->perform({}, {}));
    curl_slist_free_all(commands);
    return ok;
}

qint64 FtpClient::size(const QString &remoteName)
{
    if (!prepare(remoteName, false))
        return -1;
    CURL *c = m_curl->handle();
    curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
    const CURLcode code = m_curl->perform({}, {});
    // A missing file is caught before finish(), so it gives -1 with an empty error and still
    // counts as a working connection.
    if (code == CURLE_REMOTE_FILE_NOT_FOUND) {
        m_connected = true;
        m_error.clear(); // not there is an answer, not a failure
        return -1;
    }
    if (!finish(code))
        return -1;
    curl_off_t length = -1;
    // libcurl fills this from the server's SIZE answer; it stays -1 when the server gave none.
    curl_easy_getinfo(c, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    return qint64(length);
}

QStringList FtpClient::list(const QString &remoteFolder)
{
    if (!prepare(remoteFolder, true))
        return {};
    // Asks for bare names (NLST), one per line, rather than a full listing.
    curl_easy_setopt(m_curl->handle(), CURLOPT_DIRLISTONLY, 1L);
    QByteArray listing;
    if (!finish(m_curl->perform([&listing](const char *d, size_t n) { listing.append(d, qsizetype(n)); return true; }, {})))
        return {};
    QStringList names;
    for (const QByteArray &line : listing.split('\n')) {
        // trimmed() also drops the CR of CRLF line ends; "." and ".." are skipped in case a server
        // lists them.
        const QByteArray name = line.trimmed();
        if (!name.isEmpty() && name != "." && name != "..")
            names << QString::fromUtf8(name);
    }
    return names;
}

} // namespace tavro::net
