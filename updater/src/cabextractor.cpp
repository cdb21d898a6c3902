/*
 * Extracts a CAB archive in two passes with libarchive. The first pass reads every header and
 * refuses the archive if any entry is not a regular file or its name fails cleanRelativePath. The
 * second pass reopens the file and writes each entry below the destination in the same order. A
 * running byte total, shared across all entries, caps the unpacked size. Entry names are read
 * under a UTF-8 locale that is held for the whole extraction.
 */
#include "cabextractor.h"

#include "safepath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <archive.h>
#include <archive_entry.h>

#include <clocale>
#include <memory>
#ifndef Q_OS_WIN
#include <locale.h>
#endif

namespace tavro {

namespace {

using ArchivePtr = std::unique_ptr<archive, decltype(&archive_read_free)>;

// libarchive converts entry names through the C locale; without a UTF-8 one, Chinese names are
// lost. The switch is for this thread and this call only.
class Utf8Locale {
public:
    Utf8Locale()
    {
#ifndef Q_OS_WIN
        // If C.UTF-8 cannot be created, the thread keeps its current locale and names decode
        // however that locale allows.
        m_locale = newlocale(LC_ALL_MASK, "C.UTF-8", nullptr);
        if (m_locale)
            m_previous = uselocale(m_locale);
#endif
    }
    ~Utf8Locale()
    {
#ifndef Q_OS_WIN
        if (m_locale) {
            // The previous locale is restored before freeing, so the thread is never left using a
            // freed locale.
            uselocale(m_previous);
            freelocale(m_locale);
        }
#endif
    }

private:
#ifndef Q_OS_WIN
    locale_t m_locale = nullptr;
    locale_t m_previous = nullptr;
#endif
};

ArchivePtr openCab(const QString &path, QString *error)
{
    ArchivePtr a(archive_read_new(), &archive_read_free);
    archive_read_support_format_cab(a.get());
    // 64 KiB is the block size libarchive reads the file in; on failure the caller gets a null
    // pointer and error holds libarchive's message.
    if (archive_read_open_filename(a.get(), QFile::encodeName(path).constData(), 64 * 1024) != ARCHIVE_OK) {
        *error = QString::fromUtf8(archive_error_string(a.get()));
        return ArchivePtr(nullptr, &archive_read_free);
    }
    return a;
}

QString entryName(archive_entry *entry)
{
    // libarchive gives a null pointer when it cannot produce the UTF-8 form; the raw name is then
    // decoded in the local 8-bit encoding.
    if (const char *utf8 = archive_entry_pathname_utf8(entry))
        return QString::fromUtf8(utf8);
    return QString::fromLocal8Bit(archive_entry_pathname(entry));
}

// First pass: every name must be acceptable before the first byte is written.
bool listEntries(const QString &path, QStringList *names, QString *error)
{
    ArchivePtr a = openCab(path, error);
    if (!a)
        return false;
    archive_entry *entry = nullptr;
    int rc;
    while ((rc = archive_read_next_header(a.get(), &entry)) == ARCHIVE_OK) {
        const QString name = entryName(entry);
        QString clean;
        // Directories, links and other entry types refuse the archive just as unclean names do, so
        // the second pass only has regular files to write.
        if (archive_entry_filetype(entry) != AE_IFREG || !cleanRelativePath(name, &clean)) {
            *error = QStringLiteral("CAB 文件中的路径无效: %1").arg(name);
            return false;
        }
        names->append(clean);
    }
    // A header read error ends the loop without EOF and fails the listing, so a truncated archive
    // is refused before anything is written.
    if (rc != ARCHIVE_EOF) {
        *error = QString::fromUtf8(archive_error_string(a.get()));
        return false;
    }
    return true;
}

// written: what the archive has unpacked so far, all entries together.
bool writeData(archive *a, const QString &target, qint64 maxBytes, qint64 *written, QString *error)
{
    QDir().mkpath(QFileInfo(target).path());
    QFile out(target);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        *error = out.errorString();
        return false;
    }
    char buffer[64 * 1024];
    la_ssize_t got;
    while ((got = archive_read_data(a, buffer, sizeof buffer)) > 0) {
        *written += got;
        // The total is checked after adding and before writing, so the chunk that crosses the
        // limit is not written. For example, with maxBytes 100 and 90 already written, a 20-byte
        // chunk makes 110 and fails. The partly written file stays on disk.
        if (*written > maxBytes) {
            *error = QStringLiteral("CAB 文件解压后超过 %1 字节").arg(maxBytes);
            return false;
        }
        if (out.write(buffer, got) != got) {
            *error = out.errorString();
            return false;
        }
    }
    if (got < 0) {
        *error = QString::fromUtf8(archive_error_string(a));
        return false;
    }
    return true;
}

} // namespace

bool CabExtractor::extract(const QString &archivePath, const QString &destination, qint64 maxBytes, QStringList *files,
                           QString *error)
{
    // files is cleared first, so after a failure it lists only the entries that were written in
    // full.
    files->clear();
    Utf8Locale utf8;
    QStringList names;
    if (!listEntries(archivePath, &names, error))
        return false;
    ArchivePtr a = openCab(archivePath, error);
    if (!a)
        return false;
    const QDir dest(destination);
    archive_entry *entry = nullptr;
    qint64 written = 0;
    // Relies on both passes meeting the entries in the same order: the nth header read here is
    // written under the nth cleaned name from the first pass, not under this header's own name.
    for (const QString &name : names) {
        if (archive_read_next_header(a.get(), &entry) != ARCHIVE_OK) {
            *error = QString::fromUtf8(archive_error_string(a.get()));
            return false;
        }
        if (!writeData(a.get(), dest.filePath(name), maxBytes, &written, error))
            return false;
        files->append(name);
    }
    return true;
}

} // namespace tavro
