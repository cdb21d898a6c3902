#pragma once

#include <QString>

namespace tavro {

class IServicesInterface;

// Opens a document's file with the desktop's program: from the workstation's cache "Local/"
// when the file is there, else fetched into it first through a transfer window.
class DocumentOpener {
public:
    // The cache file of a document, fetched when missing; empty when it could not be had.
    static QString cachedCopy(IServicesInterface *services, qint64 number, const QString &fileName);
    // cachedCopy, then the desktop's program; true when the file was handed over.
    static bool open(IServicesInterface *services, qint64 number, const QString &fileName);
};

} // namespace tavro
