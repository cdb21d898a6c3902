/*
 * Implements the two updater shells. The desktop shell shows message boxes and really starts
 * programs. The batch shell writes one line per event to its text stream and starts nothing: both
 * its startHidden and open print through start and report success. The batch shell masks password
 * values in the printed arguments and drops progress lines that repeat the last (file, percent)
 * pair it printed.
 */
#include "updatershell.h"

#include "tavro/net/maskedurl.h"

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
    // One caption serves all three levels, so every box of the updater carries the same title.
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
    // The child's output and error are discarded, so a detached registration command has nowhere
    // to write back into the updater.
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
#ifdef Q_OS_WIN
    // On Windows a console program started with CREATE_NO_WINDOW gets no console window.
    process.setCreateProcessArgumentsModifier([](QProcess::CreateProcessArguments *args) {
        args->flags |= CREATE_NO_WINDOW;
    });
#endif
    // startDetached answers only whether the process started; the child keeps running after this
    // QProcess object is destroyed.
    return process.startDetached();
}

bool DesktopUpdaterShell::open(const QString &program, const QStringList &arguments)
{
    // A program is started with its parameters; anything else (a document) goes to the desktop's
    // default application, which takes no parameters.
    const QFileInfo info(program);
    // An existing file that is not executable goes to the desktop; a missing path, such as a bare
    // program name, is still handed to startDetached, which then reports whether it could start
    // it.
    if (info.isExecutable() || !info.exists())
        return QProcess::startDetached(program, arguments);
    return QDesktopServices::openUrl(QUrl::fromLocalFile(info.absoluteFilePath()));
}

void BatchUpdaterShell::message(Level level, const QString &text)
{
    // Indexed by int(level), so the order must match the enum: Info 0, Warning 1, Error 2.
    static const char *const prefixes[] = {"info: ", "warning: ", "error: "};
    *m_out << prefixes[int(level)] << text << Qt::endl;
}

namespace {

// Taken by value so that stripping does not touch the caller's string. Any number of leading '-'
// or '/' are removed and the rest is compared without case: "--Password" and "/PWD" both match.
bool isPasswordName(QString name)
{
    while (name.startsWith(QLatin1Char('-')) || name.startsWith(QLatin1Char('/')))
        name.remove(0, 1);
    name = name.toLower();
    return name == QLatin1String("password") || name == QLatin1String("passwd") || name == QLatin1String("pwd");
}

// The arguments as they may be printed: the value after "--password", "-p" and the like, the
// value of "password=..." forms, and the secrets of addresses are masked.
QStringList shownArguments(const QStringList &arguments)
{
    QStringList shown;
    bool secretNext = false;
    for (const QString &argument : arguments) {
        // equals > 0 ignores an argument that starts with '=', which has no name before it.
        const qsizetype equals = argument.indexOf(QLatin1Char('='));
        if (secretNext)
            shown << QStringLiteral("***");
        else if (equals > 0 && isPasswordName(argument.left(equals)))
            shown << argument.left(equals + 1) + QStringLiteral("***");
        else
            shown << (argument.contains(QLatin1String("://")) ? net::maskedUrl(argument) : argument);
        // The !secretNext guard stops a masked value from masking the argument after it. Example:
        // ["--password", "-p", "x"] prints "--password *** x". A "password=abc" form sets no flag,
        // because the whole argument is not a password name.
        secretNext = !secretNext && (isPasswordName(argument) || argument == QLatin1String("-p") || argument == QLatin1String("/p"));
    }
    return shown;
}

} // namespace

// Arguments are joined with single spaces and no quoting, so an argument like "张 三" prints as two
// words.
void BatchUpdaterShell::start(const QString &program, const QStringList &arguments)
{
    *m_out << "start: " << (QStringList{program} + shownArguments(arguments)).join(QLatin1Char(' ')) << Qt::endl;
}

// The working directory is not printed; nothing is started, so the answer is always true.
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

// m_lastPercent starts at -1, so the first report is always printed. The same percent for a
// different file is printed again.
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
