#pragma once

#include <QString>

namespace tavro {

// Turns a path named by a control file or an archive entry into a clean relative path ("a/b.txt")
// that stays below its root folder. Absolute paths, drive letters, ".." anywhere and control
// characters are refused (false). Both "/" and "\" separate folders. An empty path (the root
// itself) passes only with allowRoot.
bool cleanRelativePath(const QString &path, QString *clean, bool allowRoot = false);

// True when absolutePath, with every link resolved as far as it exists, lies inside root: a link
// planted in the client folder must not lead a write outside it.
bool staysInside(const QString &root, const QString &absolutePath);

} // namespace tavro
