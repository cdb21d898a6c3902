/*
 * Derives the server and local cache names of a stored document. The remote name joins the
 * document number and the file's base name, and the cache path puts a cleaned copy of that name
 * under the client folder's Local/ subfolder.
 */
#include "tavro/document/documentfiles.h"

namespace tavro {

QString DocumentFiles::remoteName(qint64 number, const QString &fileName)
{
    // Example: number 17 and "C:\docs\plan.doc" give "17_plan.doc".
    return QStringLiteral("%1_%2").arg(number).arg(baseName(fileName));
}

QString DocumentFiles::baseName(const QString &path)
{
    // Both separators are searched so Windows and Unix paths work alike; with neither present,
    // lastIndexOf gives -1, cut + 1 is 0 and the whole string is kept.
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(cut + 1);
}

QString DocumentFiles::cacheFolder(const QString &clientFolder)
{
    return clientFolder + QStringLiteral("Local/");
}

QString DocumentFiles::safeLocalName(const QString &name)
{
    // Names come from the database and the server: a "..\" or a drive letter must not write
    // outside the cache.
    QString safe;
    safe.reserve(name.size());
    for (const QChar ch : name) {
        if (ch == QLatin1Char('/') || ch == QLatin1Char('\\') || ch == QLatin1Char(':') || ch.unicode() < 0x20)
            safe += QLatin1Char('_');
        else
            safe += ch;
    }
    // After separators, colons and control characters become underscores, leading dots and spaces
    // are dropped, so "..\x" becomes "_x".
    qsizetype start = 0;
    while (start < safe.size() && (safe.at(start) == QLatin1Char('.') || safe.at(start).isSpace()))
        ++start;
    safe = safe.mid(start).trimmed();
    return safe;
}

QString DocumentFiles::cachePath(const QString &clientFolder, const QString &remoteName)
{
    const QString safe = safeLocalName(remoteName);
    // An empty result means no usable name is left; callers treat an empty path as an invalid file
    // name.
    return safe.isEmpty() ? QString() : cacheFolder(clientFolder) + safe;
}

} // namespace tavro
