#pragma once

#include "basalt/export.h"

#include <QString>
#include <QStringList>

namespace tavro {

// Everything that hands work to the desktop: opening a file or URL with its default program,
// printing a file, starting a program. Forms never call QDesktopServices or QProcess for this.
class BASALT_CORE_EXPORT Shell {
public:
    virtual ~Shell();

    // The installed object; when none was installed, the widget library's default (the desktop
    // one, or the batch one when the platform has no screen), else the batch one.
    static Shell &instance();
    // Takes ownership and replaces (and deletes) the previous one.
    static void install(Shell *shell);
    // The widget library names the function that makes its default object.
    using DefaultFactory = Shell *(*)();
    static void setDefaultFactory(DefaultFactory factory);

    // A local path or a URL ("http://...", "file://..."). Returns false when nothing could open it.
    virtual bool openDocument(const QString &pathOrUrl) = 0;
    virtual bool printFile(const QString &path) = 0;
    // Starts the program detached; returns false when it could not be started.
    virtual bool startProgram(const QString &command, const QStringList &args = QStringList()) = 0;
};

// Writes one line per request on standard output and does nothing else: "open: X",
// "print: X", "start: COMMAND" (followed by the arguments, separated by blanks).
class BASALT_CORE_EXPORT BatchShell : public Shell {
public:
    bool openDocument(const QString &pathOrUrl) override;
    bool printFile(const QString &path) override;
    bool startProgram(const QString &command, const QStringList &args) override;

    const QStringList &lines() const { return m_lines; }
    void setEcho(bool echo) { m_echo = echo; }

private:
    void emitLine(const QString &line);

    QStringList m_lines;
    bool m_echo = true;
};

} // namespace tavro
