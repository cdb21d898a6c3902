#pragma once

#include <QString>
#include <QStringList>

namespace tavro {

// Unpacks a CAB archive (MSZIP or stored, as gcab and makecab write them) with libarchive.
// Every entry name is checked before anything is written: one name with ".." or an absolute
// path refuses the whole archive.
class CabExtractor {
public:
    // Writes the entries below destination; files receives their clean relative paths. It stops
    // and fails once more than maxBytes have been unpacked: an archive of a few hundred kilobytes
    // can otherwise fill the disk.
    static bool extract(const QString &archive, const QString &destination, qint64 maxBytes, QStringList *files,
                        QString *error);
};

} // namespace tavro
