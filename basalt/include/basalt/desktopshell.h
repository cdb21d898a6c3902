#pragma once

#include "basalt/shell.h"
#include "basalt/uiexport.h"

namespace tavro {

// QDesktopServices for opening, "lp" for printing, QProcess::startDetached for programs.
class BASALT_EXPORT DesktopShell : public Shell {
public:
    bool openDocument(const QString &pathOrUrl) override;
    bool printFile(const QString &path) override;
    bool startProgram(const QString &command, const QStringList &args) override;
};

} // namespace tavro
