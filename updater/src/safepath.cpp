/*
 * Checks paths for the updater. cleanRelativePath turns a path from outside input into a plain
 * relative form, and staysInside compares an absolute path with a root after resolving links as
 * far as the path exists.
 */
#include "safepath.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>

namespace tavro {

bool cleanRelativePath(const QString &path, QString *clean, bool allowRoot)
{
    clean->clear();
    // Any colon is refused outright, which rules out drive letters such as C:.
    if (std::any_of(path.begin(), path.end(), [](QChar c) { return c.unicode() < 0x20 || c == QLatin1Char(':'); }))
        return false;
    QString p = path;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (p.startsWith(QLatin1Char('/')))
        return false;
    QStringList parts;
    for (const QString &segment : p.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        // Segments are trimmed only for these checks, so " .. " is refused like "..", while a kept
        // segment keeps its spaces.
        const QString s = segment.trimmed();
        if (s == QLatin1String(".."))
            return false;
        if (s == QLatin1String(".") || s.isEmpty())
            continue;
        parts << segment;
    }
    *clean = parts.join(QLatin1Char('/'));
    return allowRoot || !clean->isEmpty();
}

bool staysInside(const QString &root, const QString &absolutePath)
{
    const QString base = QFileInfo(root).canonicalFilePath();
    if (base.isEmpty())
        return false;
    // Walk up to the deepest part that exists; only that part can hold a link.
    QString existing = QDir::cleanPath(absolutePath);
    QString rest;
    // Example: with root /c, path /c/new/sub/f and only /c existing, rest becomes new/sub/f and
    // existing becomes /c, so the canonical /c plus rest is compared.
    while (!QFileInfo::exists(existing)) {
        const QString parent = QFileInfo(existing).path();
        // Reaching the filesystem root with nothing found to exist gives false.
        if (parent == existing)
            return false;
        rest = QFileInfo(existing).fileName() + (rest.isEmpty() ? QString() : QLatin1Char('/') + rest);
        existing = parent;
    }
    QString resolved = QFileInfo(existing).canonicalFilePath();
    if (!rest.isEmpty())
        resolved += QLatin1Char('/') + rest;
    const Qt::CaseSensitivity cs =
#ifdef Q_OS_WIN
        Qt::CaseInsensitive;
#else
        Qt::CaseSensitive;
#endif
    // The "/" appended to base keeps /c2/x from passing as inside /c.
    return resolved.compare(base, cs) == 0 || resolved.startsWith(base + QLatin1Char('/'), cs);
}

} // namespace tavro
