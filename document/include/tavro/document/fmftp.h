#pragma once

#include "tavro/document/documentftp.h"

#include <QWidget>

#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;

namespace tavro {

class IServicesInterface;

// The small window of a running transfer: the file, the progress and "中止". Creating it
// connects with the FTP options; each operation connects again only when the connection was
// lost. While a transfer runs the window repaints and "中止" stops it.
class TFmFTP : public QWidget {
    Q_OBJECT
public:
    // services: where the FTP options are read (null: the framework's default connection).
    explicit TFmFTP(IServicesInterface *services, QWidget *parent = nullptr);
    ~TFmFTP() override;

    QLabel *LabelFileName = nullptr;
    QProgressBar *ProgressBar1 = nullptr;
    QPushButton *BtnAbort = nullptr;

    bool ConnectFTP();
    // Failures are told to the user; the answer is for the caller's own use.
    bool UploadFile(const QString &localFile, const QString &remoteName, qint64 size);
    // An empty localPath asks where to save (preset with the remote name) and hands the choice
    // back.
    bool DownloadFile(const QString &remoteName, QString &localPath);
    bool DeleteRemoteFile(const QString &remoteName);
    void BtnAbortClick();
    // After a download or delete that failed: a failure nobody has told yet is told, under what went
    // wrong ("下载文档失败，文件未保存。"), with the reason.
    void TellUntoldFailure(const QString &what);

    // The account the window connects with, from the system options.
    static FtpAccount accountOf(IServicesInterface *services);
    DocumentFtp &engine() { return *m_ftp; }

private:
    void IdFTP1Work(qint64 done, qint64 total);
    void showFile(const QString &name);

    std::unique_ptr<DocumentFtp> m_ftp;
    bool m_connectFailed = false;
    bool m_shown = false;
};

} // namespace tavro
