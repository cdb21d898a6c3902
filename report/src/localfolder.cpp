/*
 * Builds the path of a client folder's Local subfolder and checks whether a name can stand alone
 * as one file name.
 */
#include "tavro/report/localfolder.h"

#include <QDir>

namespace tavro {

QString localFolder(const QString &clientFolder)
{
    return QDir(clientFolder).filePath(QStringLiteral("Local"));
}

bool isPlainFileName(const QString &name)
{
    static const QString forbidden = QStringLiteral("/\\:*?\"<>|");
    // Blank names and the directory names . and .. are refused.
    if (name.trimmed().isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (const QChar c : name)
        if (forbidden.contains(c) || c.unicode() < 32)
            return false;
    return true;
}

} // namespace tavro
