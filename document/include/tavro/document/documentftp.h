#pragma once

#include <QString>

#include <functional>
#include <memory>

namespace tavro {

namespace net {
class FtpClient;
}

// The FTP account of the documents, from the system options.
struct FtpAccount {
    QString host;
    int port = 21;
    QString user;
    QString password;
    // A deployment's own certificate authority for the server's TLS certificate; empty: the
    // system's store.
    QString caFile;

    // option(name, default) reads one system option. Without "FTPHost" the default host is used;
    // there is no built-in user name or password.
    static FtpAccount fromOptions(const std::function<QString(const QString &, const QString &)> &option,
                                  const QString &defaultHost);
};

// The transfers of document files: connect, upload, download, delete, with progress and abort.
// Failures are told to the user through Messages with the texts users know; the answers say
// whether the operation succeeded. Explicit TLS is used whenever the server offers it.
class DocumentFtp {
public:
    // Bytes moved so far and the bytes expected (0 while unknown).
    using Observer = std::function<void(qint64 done, qint64 total)>;

    explicit DocumentFtp(const FtpAccount &account);
    ~DocumentFtp();
    DocumentFtp(const DocumentFtp &) = delete;
    DocumentFtp &operator=(const DocumentFtp &) = delete;

    void setObserver(Observer observer) { m_observer = std::move(observer); }

    // Logs in unless connected already; "连接FTP服务器失败,请与管理员联系！" when that fails.
    bool connectToServer();
    bool isConnected() const;
    void disconnectFromServer();

    // Streams the local file to the remote name (replacing a file of that name); size is the
    // expected total for the progress. "上传文档失败,请与管理员联系!" when it fails or is aborted.
    bool upload(const QString &localFile, const QString &remoteName, qint64 size);
    // Streams the remote file into localPath (its folder is made when missing). The file arrives
    // under a temporary name and takes its own name only once complete, so an interrupted
    // download never leaves a short file where a good copy is expected; a file there before
    // stays until then. "未找到该文件!" when the server has no such file; other failures (the
    // size query, the local folder, the transfer itself) answer false without a message and leave
    // failedUntold() set, for the caller to tell.
    bool download(const QString &remoteName, const QString &localPath);
    // The last download or delete failed (not aborted) and nobody was told why: errorString()
    // says it.
    bool failedUntold() const { return m_failedUntold; }
    // Deletes the remote file when the server has it; a missing file is no failure. Other
    // failures (the size query, the deletion) answer false without a message and leave
    // failedUntold() set, for the caller to tell.
    bool deleteRemoteFile(const QString &remoteName);

    // Stops the running transfer at its next progress step (at least once a second).
    void abort() { m_abortRequested = true; }
    bool isRunning() const { return m_running; }
    // The last transfer's total and whether the progress reached it.
    qint64 total() const { return m_total; }
    bool done() const { return m_done; }
    QString errorString() const;

    // Percent of done in total, computed in 64 bits; 0 while the total is unknown.
    static int percent(qint64 done, qint64 total);

private:
    bool run(const std::function<bool()> &transfer);

    std::unique_ptr<net::FtpClient> m_client;
    Observer m_observer;
    qint64 m_total = 0;
    bool m_done = false;
    bool m_running = false;
    bool m_abortRequested = false;
    bool m_failedUntold = false;
    QString m_error;
};

} // namespace tavro
