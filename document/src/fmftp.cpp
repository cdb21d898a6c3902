#include "tavro/document/fmftp.h"

#include "tavro/document/documentclient.h"

#include "basalt/clientutils.h"
#include "basalt/dialogs.h"
#include "basalt/inifile.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavro {

namespace {
const QString kFileCaption = QStringLiteral("文件：");
}

FtpAccount TFmFTP::accountOf(IServicesInterface *services)
{
    // The FTP server usually is the application's server; with a database file on this machine,
    // this machine.
    QString defaultHost = TDocumentClient::serverAddress();
    if (defaultHost.isEmpty())
        defaultHost = QStringLiteral("127.0.0.1");
    FtpAccount account = FtpAccount::fromOptions(
        [services](const QString &name, const QString &def) { return TClientUtils::GetOptionValue(services, name, def); },
        defaultHost);
    // A deployment with its own certificate authority names its file in setting.ini.
    if (IniFile *ini = TDocumentClient::settings(QStringLiteral("setting.ini")))
        account.caFile = ini->ReadString(QStringLiteral("FTP"), QStringLiteral("CAFile")).trimmed();
    return account;
}

TFmFTP::TFmFTP(IServicesInterface *services, QWidget *parent)
    : QWidget(parent, Qt::Tool)
    , m_ftp(std::make_unique<DocumentFtp>(accountOf(services)))
{
    setObjectName(QStringLiteral("FmFTP"));
    setWindowTitle(QStringLiteral("文件传输"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    auto *layout = new QVBoxLayout(this);
    LabelFileName = new QLabel(kFileCaption, this);
    LabelFileName->setObjectName(QStringLiteral("LabelFileName"));
    LabelFileName->setMinimumWidth(360);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    BtnAbort = new QPushButton(QStringLiteral("中止"), this);
    BtnAbort->setObjectName(QStringLiteral("BtnAbort"));
    layout->addWidget(LabelFileName);
    layout->addWidget(ProgressBar1);
    layout->addWidget(BtnAbort, 0, Qt::AlignHCenter);
    connect(BtnAbort, &QPushButton::clicked, this, &TFmFTP::BtnAbortClick);
    m_ftp->setObserver([this](qint64 done, qint64 total) { IdFTP1Work(done, total); });
    ConnectFTP();
}

TFmFTP::~TFmFTP()
{
    m_ftp->disconnectFromServer();
}

bool TFmFTP::ConnectFTP()
{
    // One window serves one or two operations: a server that refused once is not asked again,
    // so the user reads the message once.
    if (m_connectFailed)
        return false;
    m_connectFailed = !m_ftp->connectToServer();
    return !m_connectFailed;
}

void TFmFTP::showFile(const QString &name)
{
    LabelFileName->setText(kFileCaption + name);
    ProgressBar1->setValue(0);
}

bool TFmFTP::UploadFile(const QString &localFile, const QString &remoteName, qint64 size)
{
    if (!ConnectFTP())
        return false;
    showFile(localFile);
    return m_ftp->upload(localFile, remoteName, size);
}

bool TFmFTP::DownloadFile(const QString &remoteName, QString &localPath)
{
    if (!ConnectFTP())
        return false;
    if (localPath.isEmpty()) {
        const QString chosen = Dialogs::instance().getSaveFileName(QStringLiteral("保存文件"), remoteName);
        if (chosen.isEmpty())
            return false;
        localPath = chosen;
    }
    showFile(remoteName);
    return m_ftp->download(remoteName, localPath);
}

bool TFmFTP::DeleteRemoteFile(const QString &remoteName)
{
    if (!ConnectFTP())
        return false;
    return m_ftp->deleteRemoteFile(remoteName);
}

void TFmFTP::TellUntoldFailure(const QString &what)
{
    if (m_ftp->failedUntold())
        Dialogs::instance().warning(what + QStringLiteral("\n原因：") + m_ftp->errorString());
}

void TFmFTP::BtnAbortClick()
{
    m_ftp->abort();
}

void TFmFTP::IdFTP1Work(qint64 done, qint64 total)
{
    // The window appears once something moves, stays in front and answers while the transfer
    // blocks this thread.
    if (!m_shown && done > 0) {
        m_shown = true;
        Dialogs::instance().showWindow(*this);
    }
    // A batch run has no window stack to bring it to the front of.
    if (m_shown && !Dialogs::instance().isBatch())
        raise();
    if (total > 0)
        ProgressBar1->setValue(DocumentFtp::percent(done, total));
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

} // namespace tavro
