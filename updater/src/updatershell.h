#pragma once

#include <QString>
#include <QStringList>

class QTextStream;

namespace tavro {

// Everything the updater does towards the user and the system: messages, starting programs,
// progress. The desktop shows and starts; the batch form prints what it would do.
class UpdaterShell {
public:
    enum class Level { Info, Warning, Error };

    virtual ~UpdaterShell() = default;
    virtual bool showsWindow() const = 0;
    virtual void message(Level level, const QString &text) = 0;
    // A control registration: no window, no waiting, arguments as a list (no shell in between).
    // Both starts answer whether the program could be started (not how it ended).
    virtual bool startHidden(const QString &program, const QStringList &arguments, const QString &workingDirectory) = 0;
    // The main program, started detached and shown normally.
    virtual bool open(const QString &program, const QStringList &arguments) = 0;
    virtual void progress(const QString &fileName, int percent) = 0;
};

class DesktopUpdaterShell : public UpdaterShell {
public:
    bool showsWindow() const override { return true; }
    void message(Level level, const QString &text) override;
    bool startHidden(const QString &program, const QStringList &arguments, const QString &workingDirectory) override;
    bool open(const QString &program, const QStringList &arguments) override;
    void progress(const QString &, int) override {}
};

// Lines "info: TEXT", "start: COMMAND ARGUMENTS", "progress: FILE PERCENT" on the given stream.
class BatchUpdaterShell : public UpdaterShell {
public:
    explicit BatchUpdaterShell(QTextStream *out) : m_out(out) {}
    bool showsWindow() const override { return false; }
    void message(Level level, const QString &text) override;
    bool startHidden(const QString &program, const QStringList &arguments, const QString &workingDirectory) override;
    bool open(const QString &program, const QStringList &arguments) override;
    void progress(const QString &fileName, int percent) override;

private:
    void start(const QString &program, const QStringList &arguments);

    QTextStream *m_out;
    QString m_lastFile;
    int m_lastPercent = -1;
};

} // namespace tavro
