#include "updatershell.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QTextStream>
#include <QUrl>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace tavro {

void DesktopUpdaterShell::message(Level level, const QString &text)
{
    const QString caption = QStringLiteral("Tavro升级程序");
    switch (level) {
    case Level::Info:
        QMessageBox::information(nullptr, caption, text);
        break;
    case Level::Warning:
        QMessageBox::warning(nullptr, caption, text);
        break;
    case Level::Error:
        QMessageBox::critical(nullptr, caption, text);
        break;
    }
}

bool DesktopUpdaterShell::startHidden(const QString &program, const QStringList &arguments, const QString &workingDirectory)
{
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setWorkingDirectory(workingDirectory);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
#ifdef Q_OS_WIN
    process.setCreateProcessArgumentsModifier([](QProcess::CreateProcessArguments *args) {
        args->flags |= CREATE_NO_WINDOW;
    });
#endif
    return process.startDetached();
}

bool DesktopUpdaterShell::open(const QString &program, const QStringList &arguments)
{
    // A program is started with its parameters; anything else (a document) goes to the desktop's
    // default application, which takes no parameters.
    const QFileInfo info(program);
    if (info.isExecutable() || !info.exists())
        return QProcess::startDetached(program, arguments);
    return QDesktopServices::openUrl(QUrl::fromLocalFile(info.absoluteFilePath()));
}

void BatchUpdaterShell::message(Level level, const QString &text)
{
    static const char *const prefixes[] = {"info: ", "warning: ", "error: "};
    *m_out << prefixes[int(level)] << text << Qt::endl;
}

void BatchUpdaterShell::start(const QString &program, const QStringList &arguments)
{
    *m_out << "start: " << (QStringList{program} + arguments).join(QLatin1Char(' ')) << Qt::endl;
}

bool BatchUpdaterShell::startHidden(const QString &program, const QStringList &arguments, const QString &)
{
    start(program, arguments);
    return true;
}

bool BatchUpdaterShell::open(const QString &program, const QStringList &arguments)
{
    start(program, arguments);
    return true;
}

void BatchUpdaterShell::progress(const QString &fileName, int percent)
{
    // The transfer reports far more often than the percentage moves.
    if (fileName == m_lastFile && percent == m_lastPercent)
        return;
    m_lastFile = fileName;
    m_lastPercent = percent;
    *m_out << "progress: " << fileName << ' ' << percent << Qt::endl;
}

} // namespace tavro
