/*
 * Wraps an FTP client for document transfers: it builds an account from option values, connects
 * only when a user name is set, and runs uploads, downloads and deletions while tracking progress,
 * abort requests and its own last error. The client's progress callback updates m_done, forwards
 * to an optional observer and returns false once an abort is requested. Downloads go to a ".part"
 * file that replaces the target only after its size matches the size the server reported. Failures
 * not already shown as a warning set m_failedUntold, so a caller can report them with
 * errorString().
 */
#include "tavro/document/documentftp.h"

#include "basalt/messages.h"
#include "tavro/net/ftpclient.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <filesystem>
#include <system_error>

namespace tavro {

namespace {

const char *const kConnectFailed = "连接FTP服务器失败,请与管理员联系！";
const char *const kUploadFailed = "上传文档失败,请与管理员联系!";
const char *const kNotFound = "未找到该文件!";

void tell(const char *utf8)
{
    Messages::instance().warning(QString::fromUtf8(utf8));
}

} // namespace

FtpAccount FtpAccount::fromOptions(const std::function<QString(const QString &, const QString &)> &option,
                                   const QString &defaultHost)
{
    FtpAccount account;
    account.host = option(QStringLiteral("FTPHost"), defaultHost).trimmed();
    bool ok = false;
    // A port that does not parse or lies outside 1 to 65535 falls back to 21, so "0" or "70000"
    // both give 21.
    const int port = option(QStringLiteral("FTPPost"), QStringLiteral("21")).trimmed().toInt(&ok);
    account.port = ok && port > 0 && port < 65536 ? port : 21;
    account.user = option(QStringLiteral("FTPUserName"), QString());
    account.password = option(QStringLiteral("FTPPassword"), QString());
    return account;
}

DocumentFtp::DocumentFtp(const FtpAccount &account)
    : m_client(std::make_unique<net::FtpClient>())
{
    net::FtpSettings settings;
    settings.host = account.host;
    settings.port = account.port;
    settings.user = account.user;
    settings.password = account.password;
    settings.tlsWhenOffered = true;
    settings.caFile = account.caFile;
    m_client->setSettings(settings);
    // The callback's own total is ignored; m_total, set by upload or download, drives both the
    // completion flag and the observer.
    m_client->setProgressCallback([this](qint64 done, qint64) {
        if (m_total > 0)
            m_done = done == m_total;
        if (m_observer)
            m_observer(done, m_total);
        return !m_abortRequested;
    });
}

DocumentFtp::~DocumentFtp() = default;

bool DocumentFtp::isConnected() const
{
    return m_client->isConnected();
}

void DocumentFtp::disconnectFromServer()
{
    m_client->disconnectFromServer();
}

QString DocumentFtp::errorString() const
{
    // An error recorded here (folder creation, short file, rename) takes precedence over the
    // client's message.
    return m_error.isEmpty() ? m_client->errorString() : m_error;
}

int DocumentFtp::percent(qint64 done, qint64 total)
{
    if (total <= 0)
        return 0;
    // Example: 512 of 2048 bytes gives 25; a done value above total is clamped to 100.
    return int(std::clamp<qint64>(done * 100 / total, 0, 100));
}

bool DocumentFtp::connectToServer()
{
    if (m_client->isConnected())
        return true;
    // Without a user name the server is not even asked: there is no built-in account.
    if (m_client->settings().user.isEmpty() || !m_client->connectToServer()) {
        tell(kConnectFailed);
        return false;
    }
    return true;
}

bool DocumentFtp::run(const std::function<bool()> &transfer)
{
    // Per-transfer state is reset so an earlier abort or error does not carry into this transfer.
    m_error.clear();
    m_done = false;
    m_abortRequested = false;
    m_running = true;
    const bool ok = transfer();
    m_running = false;
    return ok;
}

bool DocumentFtp::upload(const QString &localFile, const QString &remoteName, qint64 size)
{
    if (!connectToServer())
        return false;
    m_total = size;
    const bool ok = run([&] { return m_client->upload(localFile, remoteName); });
    if (!ok)
        tell(kUploadFailed);
    return ok;
}

bool DocumentFtp::download(const QString &remoteName, const QString &localPath)
{
    // Cleared first so a failure left from an earlier call is not reported again.
    m_failedUntold = false;
    m_error.clear();
    if (!connectToServer())
        return false;
    // With m_total at 0 the progress callback cannot set m_done until the real size is known.
    m_total = 0;
    const qint64 size = m_client->size(remoteName);
    if (size < 0) {
        // No size without an error is the server's "no such file"; anything else (a lost
        // connection, a refused folder) is a failure the user must hear about with its reason.
        if (m_client->errorString().isEmpty())
            tell(kNotFound);
        else
            m_failedUntold = true;
        return false;
    }
    m_total = size;

    const QFileInfo target(localPath);
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(target.absolutePath())) {
        m_error = QStringLiteral("无法创建文件夹：%1").arg(target.absolutePath());
        m_failedUntold = true;
        return false;
    }
    // Writing to a side file leaves any existing copy at localPath untouched until a complete
    // download replaces it.
    const QString part = localPath + QStringLiteral(".part");
    bool ok = run([&] { return m_client->download(remoteName, part); });
    // A short file is no copy: the server may close the data connection early without an error.
    const qint64 received = QFileInfo(part).size();
    if (ok && received != size) {
        ok = false;
        m_error = QStringLiteral("收到的文件不完整（%1 / %2 字节）").arg(received).arg(size);
    }
    if (ok) {
        std::error_code error;
        // std::filesystem::rename replaces an existing target file; encodeName gives the paths in
        // the local file system encoding.
        std::filesystem::rename(QFile::encodeName(part).toStdString(), QFile::encodeName(localPath).toStdString(), error);
        ok = !error;
        if (error)
            m_error = QString::fromStdString(error.message());
    }
    if (!ok) {
        QFile::remove(part);
        // An aborted download is not flagged for a later warning; every other failure is.
        m_failedUntold = !m_abortRequested;
    }
    m_done = ok;
    return ok;
}

bool DocumentFtp::deleteRemoteFile(const QString &remoteName)
{
    m_failedUntold = false;
    m_error.clear();
    if (!connectToServer())
        return false;
    const qint64 size = m_client->size(remoteName);
    // As for downloads, only a size query failing without an error means the file is not there.
    if (size < 0 && m_client->errorString().isEmpty())
        return true;
    // A file that exists but cannot be removed, or a size query that fails with an error, is left
    // for the caller to report.
    if (size >= 0 && m_client->remove(remoteName))
        return true;
    m_failedUntold = true;
    return false;
}

} // namespace tavro
