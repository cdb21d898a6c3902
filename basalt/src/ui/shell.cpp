/*
 * Keeps one process-wide shell, created on first use by instance() and replaced through install(),
 * which takes ownership and deletes the previous one. The desktop shell hands documents to the
 * system's URL handler and starts printing and programs as detached processes, reporting only
 * whether they could start. The batch shell acts on nothing: each request becomes a line such as
 * "open: a.pdf", kept in order and echoed when echoing is on, and it always reports success.
 */
#include "basalt/shell.h"
#include "basalt/dialogs.h"
#include "batchecho.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

#include <memory>

namespace tavro {

namespace {

std::unique_ptr<Shell> &installed()
{
    static std::unique_ptr<Shell> shell;
    return shell;
}

// "C:/x" must stay a path, so a scheme needs at least two letters.
QUrl toUrl(const QString &pathOrUrl)
{
    const QUrl url(pathOrUrl);
    if (url.isValid() && url.scheme().size() > 1)
        return url;
    return QUrl::fromLocalFile(QFileInfo(pathOrUrl).absoluteFilePath());
}

} // namespace

Shell::~Shell() = default;

Shell &Shell::instance()
{
    if (!installed()) {
        // Same choice as the dialogs: no screen means nobody to hand documents to.
        if (Dialogs::instance().isBatch())
            install(new BatchShell);
        else
            install(new DesktopShell);
    }
    return *installed();
}

void Shell::install(Shell *shell)
{
    installed().reset(shell);
}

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

void BatchShell::emitLine(const QString &line)
{
    m_lines.append(line);
    if (m_echo)
        detail::echoLine(line);
}

bool BatchShell::openDocument(const QString &pathOrUrl)
{
    emitLine(QStringLiteral("open: ") + pathOrUrl);
    return true;
}

bool BatchShell::printFile(const QString &path)
{
    emitLine(QStringLiteral("print: ") + path);
    return true;
}

bool BatchShell::startProgram(const QString &command, const QStringList &args)
{
    QStringList parts{command};
    parts += args;
    // Command and arguments are joined by single spaces, so ("lp", {"-n", "2"}) is logged as
    // "start: lp -n 2".
    emitLine(QStringLiteral("start: ") + parts.join(QLatin1Char(' ')));
    return true;
}

} // namespace tavro
