#pragma once

#include <QString>

namespace tavro {

// Where the file of a document lives: on the FTP server under "<number>_<file name>" in the
// account's login folder, and on a workstation under the same name in the cache folder "Local/"
// of the client folder.
class DocumentFiles {
public:
    // "<number>_<file name>"; the file name loses any folder part first.
    static QString remoteName(qint64 number, const QString &fileName);
    // The file name without folder, for "/" and "\" alike.
    static QString baseName(const QString &path);
    // The cache folder of a client folder (which ends with its separator).
    static QString cacheFolder(const QString &clientFolder);
    // A name that cannot leave the folder it is joined to: folder separators, drive colons and
    // control characters become "_", leading dots and blanks go. Empty when nothing is left.
    static QString safeLocalName(const QString &name);
    // The cache file of a remote name; empty when the name holds nothing usable.
    static QString cachePath(const QString &clientFolder, const QString &remoteName);
};

} // namespace tavro
