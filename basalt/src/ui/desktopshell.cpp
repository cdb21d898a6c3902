#include "basalt/desktopshell.h"
#include "basalt/dialogs.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

namespace tavro {

namespace {

// "C:/x" must stay a path, so a scheme needs at least two letters.
QUrl toUrl(const QString &pathOrUrl)
{
    const QUrl url(pathOrUrl);
    if (url.isValid() && url.scheme().size() > 1)
        return url;
    return QUrl::fromLocalFile(QFileInfo(pathOrUrl).absoluteFilePath());
}

// Same choice as the dialogs: no screen means nobody to hand documents to.
Shell *defaultShell()
{
    if (Dialogs::instance().isBatch())
        return new BatchShell;
    return new DesktopShell;
}

// Loading this library makes the desktop the default shell of the core.
const bool g_desktopIsDefaultShell = (Shell::setDefaultFactory(&defaultShell), true);

} // namespace

bool DesktopShell::openDocument(const QString &pathOrUrl)
{
    return QDesktopServices::openUrl(toUrl(pathOrUrl));
}

bool DesktopShell::printFile(const QString &path)
{
    return QProcess::startDetached(QStringLiteral("lp"), {QFileInfo(path).absoluteFilePath()});
}

bool DesktopShell::startProgram(const QString &command, const QStringList &args)
{
    return QProcess::startDetached(command, args);
}

} // namespace tavro
