#pragma once

#include <QString>

namespace tavro {

class IServicesInterface;
class TFmFTP;

// Opens a document's file with the desktop's program: from the workstation's cache "Local/"
// when the file is there, else fetched into it first through a transfer window.
class DocumentOpener {
public:
    // The cache file of a document, fetched when missing; empty when it could not be had.
    static QString cachedCopy(IServicesInterface *services, qint64 number, const QString &fileName);
    // The dialog's download, and for a failure that nobody was told about (a full disk, a lost
    // connection) the warning "下载文档失败，文件未保存。" with the reason: the user asked for a file.
    static bool download(TFmFTP &dialog, const QString &remoteName, QString &localPath);
    // cachedCopy, then the desktop's program; true when the file was handed over.
    static bool open(IServicesInterface *services, qint64 number, const QString &fileName);
};

} // namespace tavro
