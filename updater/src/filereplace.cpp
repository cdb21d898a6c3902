/*
 * Hashes files and swaps a new file into place by rename, with a Windows fallback that first moves
 * the target aside.
 */
#include "filereplace.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

#include <filesystem>

namespace tavro {

namespace {

std::filesystem::path fsPath(const QString &path)
{
#ifdef Q_OS_WIN
    return std::filesystem::path(path.toStdWString());
#else
    // Elsewhere the path is passed as the bytes QFile::encodeName gives, the encoding Qt itself
    // uses to open files.
    return std::filesystem::path(QFile::encodeName(path).toStdString());
#endif
}

bool renameOver(const QString &from, const QString &to, QString *error)
{
    std::error_code ec;
    std::filesystem::rename(fsPath(from), fsPath(to), ec);
    if (ec)
        *error = QString::fromLocal8Bit(ec.message().c_str());
    return !ec;
}

} // namespace

QByteArray sha256Of(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return hash.result();
}

bool replaceFile(const QString &from, const QString &to, QString *aside, QString *error)
{
    aside->clear();
    if (renameOver(from, to, error))
        return true;
#ifdef Q_OS_WIN
    const QString old = to + QStringLiteral(".wupdate-old");
    QFile::remove(old);
    QString ignored;
    // Any earlier leftover is removed first so the move aside can succeed. If the new file then
    // cannot take the name, the old one is moved back and the call fails with the first rename's
    // error.
    if (QFileInfo(to).isFile() && renameOver(to, old, &ignored)) {
        if (renameOver(from, to, &ignored)) {
            if (!QFile::remove(old))
                *aside = old;
            return true;
        }
        renameOver(old, to, &ignored);
    }
#endif
    return false;
}

} // namespace tavro
