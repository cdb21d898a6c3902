#pragma once

#include <QString>
#include <QStringList>

namespace tavro {

// Unpacks a CAB archive (MSZIP or stored, as gcab and makecab write them) with libarchive.
// Every entry name is checked before anything is written: one name with ".." or an absolute
// path refuses the whole archive.
class CabExtractor {
public:
    // Writes the entries below destination; files receives their clean relative paths.
    static bool extract(const QString &archive, const QString &destination, QStringList *files, QString *error);
};

} // namespace tavro
