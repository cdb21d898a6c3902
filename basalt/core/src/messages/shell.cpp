/*
 * Keeps one Shell, owned by a static unique_ptr and created on first use from the default factory
 * or as a BatchShell. BatchShell records each request as a text line, echoes it when echoing is
 * on, and reports success.
 */
#include "basalt/shell.h"
#include "basalt/batchecho.h"

#include <memory>

namespace tavro {

namespace {

std::unique_ptr<Shell> &installed()
{
    static std::unique_ptr<Shell> shell;
    return shell;
}

Shell::DefaultFactory g_defaultFactory = nullptr;

} // namespace

Shell::~Shell() = default;

Shell &Shell::instance()
{
    if (!installed())
        install(g_defaultFactory ? g_defaultFactory() : new BatchShell);
    return *installed();
}

void Shell::setDefaultFactory(DefaultFactory factory)
{
    g_defaultFactory = factory;
}

void Shell::install(Shell *shell)
{
    // The reset deletes the shell installed before, so a reference taken earlier from instance()
    // no longer points to a live object.
    installed().reset(shell);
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
    emitLine(QStringLiteral("start: ") + parts.join(QLatin1Char(' ')));
    return true;
}

} // namespace tavro
