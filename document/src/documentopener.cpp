/*
 * Opens a stored document through a per-client cache: the file is downloaded into the cache only
 * when no cached copy exists, and the shell then opens the cached path.
 */
#include "tavro/document/documentopener.h"

#include "tavro/document/documentclient.h"
#include "tavro/document/documentfiles.h"
#include "tavro/document/fmftp.h"

#include "basalt/dialogs.h"
#include "basalt/shell.h"

#include <QFileInfo>
#include <QThread>

namespace tavro {

QString DocumentOpener::cachedCopy(IServicesInterface *services, qint64 number, const QString &fileName)
{
    const QString remote = DocumentFiles::remoteName(number, fileName);
    QString cache = DocumentFiles::cachePath(TDocumentClient::clientFolder(), remote);
    if (cache.isEmpty()) {
        Dialogs::instance().warning(QStringLiteral("文件名无效：%1").arg(fileName));
        return {};
    }
    if (QFileInfo::exists(cache))
        return cache;
    // The transfer window is created only when a download is needed, since its constructor
    // connects to the server.
    TFmFTP dialog(services);
    if (!download(dialog, remote, cache))
        return {};
    return cache;
}

bool DocumentOpener::download(TFmFTP &dialog, const QString &remoteName, QString &localPath)
{
    if (dialog.DownloadFile(remoteName, localPath))
        return true;
    // Only failures not already shown as a warning are reported here, together with the client's
    // reason.
    dialog.TellUntoldFailure(QStringLiteral("下载文档失败，文件未保存。"));
    return false;
}

bool DocumentOpener::open(IServicesInterface *services, qint64 number, const QString &fileName)
{
    const QString cache = cachedCopy(services, number, fileName);
    return !cache.isEmpty() && Shell::instance().openDocument(cache);
}

} // namespace tavro
