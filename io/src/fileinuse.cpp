#include "tavro/io/fileinuse.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavro {

namespace {

bool lockedByOther(int fd)
{
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    probe.l_start = 0;
    probe.l_len = 0;
    if (::fcntl(fd, F_GETLK, &probe) == 0 && probe.l_type != F_UNLCK)
        return true;
    // flock locks are separate from fcntl locks on Linux; try one and give it back at once.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
        return true;
    ::flock(fd, LOCK_UN);
    return false;
}

bool spreadsheetLockFile(const QFileInfo &info)
{
    return QFileInfo::exists(info.absolutePath() + QStringLiteral("/.~lock.") + info.fileName() + QLatin1Char('#'));
}

// Other processes that keep the same file open with write access. Processes we may not look into
// are passed over: the answer is the best the system tells us.
bool openForWritingElsewhere(const struct stat &target)
{
#ifdef Q_OS_LINUX
    const QString self = QString::number(::getpid());
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &pid : pids) {
        if (pid == self || pid.front() < QLatin1Char('0') || pid.front() > QLatin1Char('9'))
            continue;
        const QString fdDir = QStringLiteral("/proc/") + pid + QStringLiteral("/fd");
        const QStringList fds = QDir(fdDir).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
        for (const QString &fd : fds) {
            struct stat st {};
            if (::stat(QFile::encodeName(fdDir + QLatin1Char('/') + fd).constData(), &st) != 0)
                continue;
            if (st.st_dev != target.st_dev || st.st_ino != target.st_ino)
                continue;
            QFile info(QStringLiteral("/proc/") + pid + QStringLiteral("/fdinfo/") + fd);
            if (!info.open(QIODevice::ReadOnly))
                return true; // open there, and we cannot see how: count it
            // /proc files report no size, so read them whole rather than up to "the end".
            const QList<QByteArray> lines = info.readAll().split('\n');
            for (const QByteArray &line : lines) {
                if (line.startsWith("flags:")) {
                    bool ok = false;
                    const int flags = line.mid(6).trimmed().toInt(&ok, 8);
                    if (ok && (flags & O_ACCMODE) != O_RDONLY)
                        return true;
                }
            }
        }
    }
#else
    Q_UNUSED(target);
#endif
    return false;
}

} // namespace

bool fileInUse(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile())
        return false;
    const QByteArray name = QFile::encodeName(info.absoluteFilePath());
    const int fd = ::open(name.constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return true;
    struct stat st {};
    const bool statOk = ::fstat(fd, &st) == 0;
    const bool locked = lockedByOther(fd);
    ::close(fd);
    if (locked || spreadsheetLockFile(info))
        return true;
    return statOk && openForWritingElsewhere(st);
}

} // namespace tavro
