#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace tavro::test {

// What one run of the host program printed.
struct HostRun {
    int exitCode = -1; // -1: did not finish in time, -2: crashed
    QStringList lines; // standard output, one entry a line
    QString errors;    // standard error

    bool hasLine(const QString &line) const { return lines.contains(line); }
    // The first line that starts with prefix, or an empty text.
    QString lineStartingWith(const QString &prefix) const;
};

// The built host program run as a black box, with a private home and data folder so a test never
// touches the user's own client folder or demo database.
class HostProgram {
public:
    explicit HostProgram(const QString &homeFolder);

    static QString path();
    // Runs another copy of the program (an installed one) instead of the build's.
    void setProgram(const QString &program) { m_program = program; }

    // Adds the test module folders of the build to the modules the program loads.
    void loadTestModules();
    void setEnv(const QString &name, const QString &value) { m_env.insert(name, value); }
    void unsetEnv(const QString &name) { m_env.remove(name); }

    // input is what the program reads on its standard input (closed after it).
    HostRun run(const QStringList &args, int timeoutMs = 120000, const QByteArray &input = {}) const;
    // A signed-in batch run on db with clientDir as the client folder.
    HostRun batch(const QString &dbUrl, const QString &clientDir, const QStringList &steps,
                  const QString &user = QStringLiteral("admin"), const QString &password = QStringLiteral("admin")) const;
    static QStringList batchArgs(const QString &dbUrl, const QString &clientDir, const QStringList &steps,
                                 const QString &user = QStringLiteral("admin"),
                                 const QString &password = QStringLiteral("admin"));
    // Starts the program and returns at once, for a test that ends it from outside.
    void start(QProcess &process, const QStringList &args) const;

private:
    QProcessEnvironment m_env;
    QString m_program = path();
};

} // namespace tavro::test
