/*
 * Runs one update from one source and finishes what an earlier run left. DoUpdate sets a deadline
 * for the whole run, creates the temporary folder, takes the lock, and stops while a replacement
 * set is still open. It then fetches and checks the control file and downloads each entry that is
 * not up to date into a self-removing staging folder, checking size and SHA-256 and unpacking
 * CABs. Only then does it hand the staged list to ReplacementSet::apply. Every download shares
 * m_deadline. applyPending takes the same lock, recovers the set, clears old staging folders and
 * works through the pending list that the set fills through addPending.
 */
#include "webupdate.h"

#include "cabextractor.h"
#include "filereplace.h"
#include "replacementset.h"
#include "safepath.h"

#include "tavro/net/httpclient.h"
#include "tavro/net/maskedurl.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QTemporaryDir>
#include <QUrl>

#include <algorithm>
#include <climits>
#include <limits>

namespace tavro {

namespace {

// A control file lists files; anything larger is not one.
const qint64 controlFileLimit = 1024 * 1024;
// The control file gives only an archive's own size; what it unpacks to may be this many times
// larger (generous for program files, which shrink to a half or a third), and never less than
// unpackFloor, so a small archive of text still fits.
const qint64 unpackFactor = 32;
const qint64 unpackFloor = 1024 * 1024;

qint64 unpackLimit(qint64 archiveSize)
{
    // The size is clamped before multiplying so that the product cannot overflow. A 100 KB archive
    // may unpack to 3.2 MB; a 10 KB archive gives 320 KB, which is raised to the 1 MiB floor.
    return std::max(std::min(archiveSize, std::numeric_limits<qint64>::max() / unpackFactor) * unpackFactor, unpackFloor);
}

} // namespace

UpdateLog WebUpdate::makeLog() const
{
    UpdateLog log;
    // Without LogFileName no file is set on the log.
    if (!LogFileName.isEmpty())
        log.setFile(QDir(m_clientFolder).filePath(LogFileName));
    log.setFormats(DateFormat, DateSeparator, TimeFormat, TimeSeparator);
    return log;
}

void WebUpdate::log(const QString &text) const
{
    // A fresh UpdateLog is built for each line, so the log keeps no state between calls and always
    // uses the current settings.
    makeLog().write(text);
}


QString WebUpdate::temporaryFolder() const
{
    // An empty TempDirectory puts the temporary files in the client folder itself.
    return QDir(m_clientFolder).filePath(TempDirectory.isEmpty() ? QStringLiteral(".") : TempDirectory);
}

QString WebUpdate::pendingListPath() const
{
    return QDir(temporaryFolder()).filePath(QStringLiteral("wupdate.pending"));
}

bool WebUpdate::Connected()
{
    // With no URL the answer is false without touching the network.
    if (URL.isEmpty())
        return false;
    net::HttpClient http;
    http.setUserAgent(Agent);
    http.setCaFile(m_caFile);
    if (http.canConnect(URL))
        return true;
    log(QStringLiteral("无法连接升级源 %1: %2").arg(net::maskedUrl(URL), http.errorString()));
    return false;
}

bool WebUpdate::download(const QString &url, const QString &displayName, qint64 expectedSize, const QString &toFile)
{
    // The listed size is the exact cap on the body. A control file, which has no listed size, may
    // be at most 1 MiB.
    const qint64 limit = expectedSize < 0 ? controlFileLimit : expectedSize;
    net::HttpClient http;
    http.setUserAgent(Agent);
    http.setCaFile(m_caFile);
    const qint64 remaining = m_deadline.remainingTime();
    // QDeadlineTimer gives 0 once the run's deadline has passed, so every later download of the
    // run fails at once with the timeout message.
    if (remaining == 0) {
        log(QStringLiteral("下载失败 %1: 传输过慢或超时，已跳过本升级源").arg(net::maskedUrl(url)));
        return false;
    }
    // A Forever deadline (-1) is passed as 0, and a remainder longer than INT_MAX milliseconds is
    // clamped to fit the int.
    http.setTimeout(remaining < 0 ? 0 : int(std::min<qint64>(remaining, INT_MAX)));
    http.setStallTimeout(LowSpeedTime, LowSpeedLimit);
    http.setMaxBodySize(limit);
    qint64 reported = -1;
    // Progress is reported only when the byte count changes. The total is the listed size when
    // there is one, otherwise what the server announces.
    http.setProgressCallback([&](qint64 done, qint64 total) {
        if (done != reported && OnFileProgress) {
            reported = done;
            OnFileProgress(displayName, done, expectedSize < 0 ? total : expectedSize);
        }
        return true;
    });
    if (http.download(url, toFile))
        return true;
    // A body over the cap is reported first, then a timeout, then any other error of the client.
    if (http.bodyTooLarge())
        log(QStringLiteral("下载失败 %1: 文件大于所列大小").arg(net::maskedUrl(url)));
    else if (http.timedOut())
        log(QStringLiteral("下载失败 %1: 传输过慢或超时，已跳过本升级源").arg(net::maskedUrl(url)));
    else
        log(QStringLiteral("下载失败 %1: %2").arg(net::maskedUrl(url), http.errorString()));
    return false;
}

bool WebUpdate::fetchControlFile(UpdateControlFile *control)
{
    const QString file = QDir(temporaryFolder()).filePath(QStringLiteral("wupdate.control"));
    // The progress display name is the last path segment of the URL.
    if (!download(URL, QUrl(URL).fileName(), -1, file))
        return false;
    QFile in(file);
    const bool opened = in.open(QIODevice::ReadOnly);
    const QByteArray bytes = in.readAll();
    in.close();
    // The downloaded copy is removed before parsing, so it never stays behind, whatever the
    // outcome.
    QFile::remove(file);
    QString error;
    if (!opened || !control->parse(bytes, &error)) {
        log(QStringLiteral("控制文件无效: %1").arg(error));
        return false;
    }
    return checkControlFile(*control);
}

bool WebUpdate::checkControlFile(const UpdateControlFile &control)
{
    // The text signature is compared with the Signature setting only when SignatureCheck is on;
    // the tests use "Wrong" to make a source fail here.
    if (SignatureCheck && control.signatureText() != Signature) {
        log(QStringLiteral("控制文件签名不符: %1").arg(control.signatureText()));
        return false;
    }
    // Without a public key, the text check alone decides.
    if (m_publicKey.isEmpty())
        return true;
    const QByteArray key = QByteArray::fromBase64(m_publicKey.toLatin1());
    if (!control.verify(key)) {
        // hasEd25519 separates a control file that has no signature from one whose signature does
        // not verify.
        log(control.hasEd25519() ? QStringLiteral("控制文件的 Ed25519 签名无效，本升级源已拒绝")
                                 : QStringLiteral("控制文件没有 Ed25519 签名，本升级源已拒绝"));
        return false;
    }
    return true;
}

bool WebUpdate::isUpToDate(const UpdateFileEntry &entry) const
{
    const QString target = QDir(m_clientFolder).filePath(entry.target);
    const QFileInfo info(target);
    // Size is compared before hashing, so a file of a different size is never read for its
    // SHA-256.
    return info.isFile() && info.size() == entry.size && sha256Of(target) == entry.sha256;
}

bool WebUpdate::fetchEntry(const UpdateFileEntry &entry, const QString &stagingFolder, int index, QList<Staged> *staged)
{
    const QUrl source = QUrl(URL).resolved(QUrl(entry.source));
    // Staged files are named by the entry's 1-based position, so names never collide, whatever the
    // source names are.
    const QString file = QDir(stagingFolder).filePath(QString::number(index));
    if (!download(source.toString(), source.fileName(), entry.size, file))
        return false;
    // The body cap only stops larger bodies, so a shorter download is caught here.
    const qint64 size = QFileInfo(file).size();
    if (size != entry.size) {
        log(QStringLiteral("文件大小不符 %1: 应为 %2，实为 %3").arg(net::maskedUrl(entry.source)).arg(entry.size).arg(size));
        return false;
    }
    if (sha256Of(file) != entry.sha256) {
        log(QStringLiteral("文件校验失败 %1: SHA-256 不符").arg(net::maskedUrl(entry.source)));
        return false;
    }
    // Plain files, and CABs when ExtractCAB is off, are staged as downloaded and need a target
    // name.
    if (!(entry.cab && ExtractCAB)) {
        if (entry.target.isEmpty()) {
            log(QStringLiteral("%1 缺少目标文件名").arg(entry.section));
            return false;
        }
        staged->append({file, entry.target, entry.sha256, entry.executable});
        return true;
    }
    const QString folder = file + QStringLiteral(".d");
    QStringList names;
    QString error;
    if (!CabExtractor::extract(file, folder, unpackLimit(entry.size), &names, &error)) {
        log(QStringLiteral("解压失败 %1: %2").arg(net::maskedUrl(entry.source), error));
        return false;
    }
    for (const QString &name : names) {
        const QString staging = QDir(folder).filePath(name);
        const QString target = entry.target.isEmpty() ? name : entry.target + QLatin1Char('/') + name;
        // An archive comes down on every run; files it holds unchanged are left alone.
        const QString current = QDir(m_clientFolder).filePath(target);
        const QByteArray sha256 = sha256Of(staging);
        if (QFileInfo(current).isFile() && QFileInfo(current).size() == QFileInfo(staging).size()
            && sha256Of(current) == sha256)
            continue;
        // Files from an archive are staged with the executable flag off.
        staged->append({staging, target, sha256, false});
    }
    return true;
}

std::unique_ptr<QLockFile> WebUpdate::lockRun() const
{
    auto lock = std::make_unique<QLockFile>(QDir(temporaryFolder()).filePath(QStringLiteral("wupdate.lock")));
    // A run may take long; only a lock whose program is gone (killed) counts as stale.
    lock->setStaleLockTime(0);
    if (lock->tryLock(0))
        return lock;
    // LockFailedError means another process holds the lock; any other error is logged as a folder
    // that cannot be locked.
    if (lock->error() == QLockFile::LockFailedError)
        log(QStringLiteral("另一个升级程序正在运行，本次不升级"));
    else
        log(QStringLiteral("无法锁定临时目录 %1，本次不升级").arg(temporaryFolder()));
    return nullptr;
}

ReplacementSet WebUpdate::replacementSet() const
{
    // The second callback queues "-relative" lines in the pending list, which applyPending later
    // removes.
    return ReplacementSet(
        m_clientFolder, QDir(temporaryFolder()).filePath(QStringLiteral("wupdate.journal")),
        [this](const QString &text) { log(text); }, [this](const QString &relative) { addPending("-" + relative.toUtf8()); });
}

bool WebUpdate::DoUpdate()
{
    m_replaced = 0;
    // SourceTimeout is in seconds (1800 gives 1,800,000 ms). Zero or a negative value means no
    // deadline.
    m_deadline = SourceTimeout > 0 ? QDeadlineTimer(qint64(SourceTimeout) * 1000) : QDeadlineTimer(QDeadlineTimer::Forever);
    log(QStringLiteral("开始升级: %1").arg(net::maskedUrl(URL)));
    if (!QDir().mkpath(temporaryFolder())) {
        log(QStringLiteral("无法创建临时目录 %1").arg(temporaryFolder()));
        return false;
    }
    // The lock is held until DoUpdate returns, because the unique_ptr releases it on every path.
    const std::unique_ptr<QLockFile> lock = lockRun();
    if (!lock)
        return false;
    ReplacementSet set = replacementSet();
    // Files of an earlier set still wait for the next start: a second set now would mix with it.
    if (set.isOpen()) {
        log(QStringLiteral("上次升级尚有文件等待替换，本升级源暂不处理"));
        return false;
    }
    UpdateControlFile control;
    if (!fetchControlFile(&control))
        return false;
    // The QTemporaryDir removes itself on any return. Only a killed run leaves a "wupdate-"
    // folder, which removeStaging later matches.
    QTemporaryDir staging(QDir(temporaryFolder()).filePath(QStringLiteral("wupdate-XXXXXX")));
    if (!staging.isValid()) {
        log(QStringLiteral("无法创建临时目录 %1").arg(temporaryFolder()));
        return false;
    }
    // Everything is fetched and checked first: one bad file and no file is replaced, so the
    // client never runs with a mix of old and new files from a broken source.
    QList<Staged> staged;
    // The index counts skipped entries too, so an entry's staging name stays its position in the
    // list.
    int index = 0;
    for (const UpdateFileEntry &entry : control.files()) {
        ++index;
        // CAB entries are always fetched; their contents are compared file by file after
        // unpacking.
        if (!(entry.cab && ExtractCAB) && isUpToDate(entry))
            continue;
        if (!fetchEntry(entry, staging.path(), index, &staged)) {
            log(QStringLiteral("升级中止，未替换任何文件"));
            return false;
        }
    }
    if (!set.apply(staged, &m_replaced)) {
        log(QStringLiteral("升级中止，未替换任何文件"));
        return false;
    }
    log(QStringLiteral("升级结束，已更新 %1 个文件").arg(m_replaced));
    return true;
}

bool WebUpdate::addPending(const QByteArray &line) const
{
    QFile pending(pendingListPath());
    // True only when the whole line and its newline were written.
    return pending.open(QIODevice::WriteOnly | QIODevice::Append) && pending.write(line + '\n') == line.size() + 1;
}

void WebUpdate::removeStaging() const
{
    const QDir folder(temporaryFolder());
    for (const QString &name : folder.entryList({QStringLiteral("wupdate-*")}, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
        if (!QDir(folder.filePath(name)).removeRecursively())
            log(QStringLiteral("无法删除临时目录 %1").arg(QDir(m_clientFolder).relativeFilePath(folder.filePath(name))));
    }
}

void WebUpdate::applyPending()
{
    // With no temporary folder there is nothing to finish, and nothing is created.
    if (!QFileInfo(temporaryFolder()).isDir())
        return;
    const std::unique_ptr<QLockFile> lock = lockRun();
    if (!lock)
        return;
    // The interrupted set is recovered before old files are removed or the list is read.
    replacementSet().recover();
    // Staging folders of runs that were killed: their files are no longer needed.
    removeStaging();
    QFile list(pendingListPath());
    if (!list.open(QIODevice::ReadOnly))
        return;
    const QList<QByteArray> lines = list.readAll().split('\n');
    list.close();
    QByteArray still;
    for (QByteArray line : lines) {
        line = line.trimmed();
        // "-path": an old file moved aside while it was running, to be removed now. "+path": a
        // file queued by an earlier version, which kept no SHA-256 to check it against again, so
        // it is dropped; files queued now wait in the journal of their set.
        QString relative;
        // A line without a prefix, or with a path cleanRelativePath refuses, is skipped. Since
        // only lines added to still survive, it also leaves the list.
        if ((!line.startsWith('-') && !line.startsWith('+')) || !cleanRelativePath(QString::fromUtf8(line.mid(1)), &relative))
            continue;
        const QString target = QDir(m_clientFolder).filePath(relative);
        if (!staysInside(m_clientFolder, target))
            continue;
        if (line.startsWith('+')) {
            QFile::remove(target + QStringLiteral(".wupdate-new"));
            log(QStringLiteral("文件 %1 无法再次校验，未替换").arg(relative));
        } else if (QFileInfo::exists(target) && !QFile::remove(target)) {
            still += line + '\n';
        }
    }
    // The list file is deleted when nothing is left, otherwise rewritten with the remaining lines
    // only.
    if (still.isEmpty()) {
        QFile::remove(pendingListPath());
    } else if (list.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        list.write(still);
    }
}

} // namespace tavro
