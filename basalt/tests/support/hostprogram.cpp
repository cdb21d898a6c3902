/*
 * Runs the built program as a child process in a private environment and collects what it printed.
 * The constructor redirects the home and data folders and drops the inherited module path, and
 * loadTestModules, setEnv and unsetEnv adjust that environment before a run. run and batch wait
 * for the child to finish, while start returns at once.
 */
#include "hostprogram.h"

#include <QProcess>

namespace tavro::test {

QString HostRun::lineStartingWith(const QString &prefix) const
{
    for (const QString &line : lines)
        if (line.startsWith(prefix))
            return line;
    return QString();
}

HostProgram::HostProgram(const QString &homeFolder) : m_env(QProcessEnvironment::systemEnvironment())
{
    m_env.insert(QStringLiteral("HOME"), homeFolder);
    m_env.insert(QStringLiteral("XDG_DATA_HOME"), homeFolder + QStringLiteral("/data"));
    m_env.insert(QStringLiteral("XDG_RUNTIME_DIR"), homeFolder);
    // The offscreen platform lets the program run without a display. Removing the module path
    // stops an inherited value from reaching the child until loadTestModules sets it again.
    m_env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    m_env.remove(QStringLiteral("TAVRO_MODULE_PATH"));
}

QString HostProgram::path()
{
    return qEnvironmentVariable("TAVRO_BUILD_DIR") + QStringLiteral("/bin/tavro");
}

void HostProgram::loadTestModules()
{
    m_env.insert(QStringLiteral("TAVRO_MODULE_PATH"), qEnvironmentVariable("TAVRO_BUILD_DIR") + QStringLiteral("/testmodules"));
}

HostRun HostProgram::run(const QStringList &args, int timeoutMs, const QByteArray &input) const
{
    QProcess process;
    start(process, args);
    // Closing the write channel lets a program that reads standard input see its end.
    process.write(input);
    process.closeWriteChannel();
    HostRun result;
    // On timeout the child is killed and the result keeps exitCode -1 and no output.
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        return result;
    }
    // A crash gives -2. Standard output is split into non-empty lines.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    result.lines = QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    result.errors = QString::fromUtf8(process.readAllStandardError());
    return result;
}

void HostProgram::start(QProcess &process, const QStringList &args) const
{
    process.setProcessEnvironment(m_env);
    process.start(m_program, args);
}

QStringList HostProgram::batchArgs(const QString &dbUrl, const QString &clientDir, const QStringList &steps,
                                   const QString &user, const QString &password)
{
    // The steps always come after --batch.
    return QStringList{QStringLiteral("--db"), dbUrl, QStringLiteral("--client-dir"), clientDir, QStringLiteral("--user"),
                       user, QStringLiteral("--password"), password, QStringLiteral("--batch")}
           + steps;
}

HostRun HostProgram::batch(const QString &dbUrl, const QString &clientDir, const QStringList &steps,
                           const QString &user, const QString &password) const
{
    return run(batchArgs(dbUrl, clientDir, steps, user, password));
}

} // namespace tavro::test
