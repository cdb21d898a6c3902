#include "webupdate.h"

#include "cabextractor.h"
#include "safepath.h"

#include "tavro/net/httpclient.h"
#include "tavro/net/maskedurl.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <limits>

namespace tavro {

namespace {

// A control file lists files; anything larger is not one.
const qint64 controlFileLimit = 1024 * 1024;
const QString besideSuffix = QStringLiteral(".wupdate-new");
// The control file gives only an archive's own size; what it unpacks to may be this many times
// larger (generous for program files, which shrink to a half or a third), and never less than
// unpackFloor, so a small archive of text still fits.
const qint64 unpackFactor = 32;
const qint64 unpackFloor = 1024 * 1024;

qint64 unpackLimit(qint64 archiveSize)
{
    return std::max(std::min(archiveSize, std::numeric_limits<qint64>::max() / unpackFactor) * unpackFactor, unpackFloor);
}

QByteArray sha256Of(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return hash.result();
}

std::filesystem::path fsPath(const QString &path)
{
#ifdef Q_OS_WIN
    return std::filesystem::path(path.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(path).toStdString());
#endif
}

// Replaces to with from in one step, so a reader sees the old file or the new one, never half.
bool renameOver(const QString &from, const QString &to, QString *error)
{
    std::error_code ec;
    std::filesystem::rename(fsPath(from), fsPath(to), ec);
    if (ec)
        *error = QString::fromLocal8Bit(ec.message().c_str());
    return !ec;
}

// Puts from in place of to. Windows refuses to rename over a program or library that is running
// but lets it be renamed away: the old file then moves aside and the new one takes its name.
// aside receives the old file's path when it could not be removed at once.
bool replaceFile(const QString &from, const QString &to, QString *aside, QString *error)
{
    aside->clear();
    if (renameOver(from, to, error))
        return true;
#ifdef Q_OS_WIN
    const QString old = to + QStringLiteral(".wupdate-old");
    QFile::remove(old);
    QString ignored;
    if (QFileInfo(to).isFile() && renameOver(to, old, &ignored)) {
        if (renameOver(from, to, &ignored)) {
            if (!QFile::remove(old))
                *aside = old;
            return true;
        }
        renameOver(old, to, &ignored);
    }
#else
    Q_UNUSED(aside)
#endif
    return false;
}

} // namespace

UpdateLog WebUpdate::makeLog() const
{
    UpdateLog log;
    if (!LogFileName.isEmpty())
        log.setFile(QDir(m_clientFolder).filePath(LogFileName));
    log.setFormats(DateFormat, DateSeparator, TimeFormat, TimeSeparator);
    return log;
}

void WebUpdate::log(const QString &text) const
{
    makeLog().write(text);
}


QString WebUpdate::temporaryFolder() const
{
    return QDir(m_clientFolder).filePath(TempDirectory.isEmpty() ? QStringLiteral(".") : TempDirectory);
}

QString WebUpdate::pendingListPath() const
{
    return QDir(temporaryFolder()).filePath(QStringLiteral("wupdate.pending"));
}

bool WebUpdate::Connected()
{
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
    const qint64 limit = expectedSize < 0 ? controlFileLimit : expectedSize;
    net::HttpClient http;
    http.setUserAgent(Agent);
    http.setCaFile(m_caFile);
    const qint64 remaining = m_deadline.remainingTime();
    if (remaining == 0) {
        log(QStringLiteral("下载失败 %1: 传输过慢或超时，已跳过本升级源").arg(net::maskedUrl(url)));
        return false;
    }
    http.setTimeout(remaining < 0 ? 0 : int(std::min<qint64>(remaining, INT_MAX)));
    http.setStallTimeout(LowSpeedTime, LowSpeedLimit);
    http.setMaxBodySize(limit);
    qint64 reported = -1;
    http.setProgressCallback([&](qint64 done, qint64 total) {
        if (done != reported && OnFileProgress) {
            reported = done;
            OnFileProgress(displayName, done, expectedSize < 0 ? total : expectedSize);
        }
        return true;
    });
    if (http.download(url, toFile))
        return true;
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
    if (!download(URL, QUrl(URL).fileName(), -1, file))
        return false;
    QFile in(file);
    const bool opened = in.open(QIODevice::ReadOnly);
    const QByteArray bytes = in.readAll();
    in.close();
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
    if (SignatureCheck && control.signatureText() != Signature) {
        log(QStringLiteral("控制文件签名不符: %1").arg(control.signatureText()));
        return false;
    }
    if (m_publicKey.isEmpty())
        return true;
    const QByteArray key = QByteArray::fromBase64(m_publicKey.toLatin1());
    if (!control.verify(key)) {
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
    return info.isFile() && info.size() == entry.size && sha256Of(target) == entry.sha256;
}

bool WebUpdate::fetchEntry(const UpdateFileEntry &entry, const QString &stagingFolder, int index, QList<Staged> *staged)
{
    const QUrl source = QUrl(URL).resolved(QUrl(entry.source));
    const QString file = QDir(stagingFolder).filePath(QString::number(index));
    if (!download(source.toString(), source.fileName(), entry.size, file))
        return false;
    const qint64 size = QFileInfo(file).size();
    if (size != entry.size) {
        log(QStringLiteral("文件大小不符 %1: 应为 %2，实为 %3").arg(net::maskedUrl(entry.source)).arg(entry.size).arg(size));
        return false;
    }
    if (sha256Of(file) != entry.sha256) {
        log(QStringLiteral("文件校验失败 %1: SHA-256 不符").arg(net::maskedUrl(entry.source)));
        return false;
    }
    if (!(entry.cab && ExtractCAB)) {
        if (entry.target.isEmpty()) {
            log(QStringLiteral("%1 缺少目标文件名").arg(entry.section));
            return false;
        }
        staged->append({file, entry.target, entry.executable});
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
        if (QFileInfo(current).isFile() && QFileInfo(current).size() == QFileInfo(staging).size()
            && sha256Of(current) == sha256Of(staging))
            continue;
        staged->append({staging, target, false});
    }
    return true;
}

bool WebUpdate::DoUpdate()
{
    m_replaced = 0;
    m_deadline = SourceTimeout > 0 ? QDeadlineTimer(qint64(SourceTimeout) * 1000) : QDeadlineTimer(QDeadlineTimer::Forever);
    log(QStringLiteral("开始升级: %1").arg(net::maskedUrl(URL)));
    if (!QDir().mkpath(temporaryFolder())) {
        log(QStringLiteral("无法创建临时目录 %1").arg(temporaryFolder()));
        return false;
    }
    UpdateControlFile control;
    if (!fetchControlFile(&control))
        return false;
    QTemporaryDir staging(QDir(temporaryFolder()).filePath(QStringLiteral("wupdate-XXXXXX")));
    if (!staging.isValid()) {
        log(QStringLiteral("无法创建临时目录 %1").arg(temporaryFolder()));
        return false;
    }
    // Everything is fetched and checked first: one bad file and no file is replaced, so the
    // client never runs with a mix of old and new files from a broken source.
    QList<Staged> staged;
    int index = 0;
    for (const UpdateFileEntry &entry : control.files()) {
        ++index;
        if (!(entry.cab && ExtractCAB) && isUpToDate(entry))
            continue;
        if (!fetchEntry(entry, staging.path(), index, &staged)) {
            log(QStringLiteral("升级中止，未替换任何文件"));
            return false;
        }
    }
    for (const Staged &file : staged)
        putInPlace(file);
    log(QStringLiteral("升级结束，已更新 %1 个文件").arg(m_replaced));
    return true;
}

void WebUpdate::putInPlace(const Staged &file)
{
    const QString target = QDir(m_clientFolder).filePath(file.target);
    if (!staysInside(m_clientFolder, target)) {
        log(QStringLiteral("拒绝写入客户端目录以外: %1").arg(file.target));
        return;
    }
    QDir().mkpath(QFileInfo(target).path());
    const QString beside = target + besideSuffix;
    QFile::remove(beside);
    if (!QFile::copy(file.path, beside)) {
        log(QStringLiteral("无法写入 %1").arg(file.target));
        return;
    }
    QFile::Permissions permissions = QFileInfo::exists(target) ? QFile::permissions(target) : QFile::permissions(beside);
    if (file.executable)
        permissions |= QFile::ExeOwner | QFile::ExeUser | QFile::ExeGroup | QFile::ExeOther;
    QFile::setPermissions(beside, permissions);
    QString error;
    QString aside;
    if (replaceFile(beside, target, &aside, &error)) {
        ++m_replaced;
        log(QStringLiteral("已更新 %1").arg(file.target));
        if (!aside.isEmpty())
            addPending("-" + QDir(m_clientFolder).relativeFilePath(aside).toUtf8());
        return;
    }
    if (addPending("+" + file.target.toUtf8())) {
        log(QStringLiteral("文件 %1 无法替换（%2），将在下次启动时替换").arg(file.target, error));
    } else {
        QFile::remove(beside);
        log(QStringLiteral("文件 %1 无法替换: %2").arg(file.target, error));
    }
}

bool WebUpdate::addPending(const QByteArray &line) const
{
    QFile pending(pendingListPath());
    return pending.open(QIODevice::WriteOnly | QIODevice::Append) && pending.write(line + '\n') == line.size() + 1;
}

void WebUpdate::applyPending()
{
    QFile list(pendingListPath());
    if (!list.open(QIODevice::ReadOnly))
        return;
    const QList<QByteArray> lines = list.readAll().split('\n');
    list.close();
    QByteArray still;
    for (QByteArray line : lines) {
        line = line.trimmed();
        // "+path": a file to put in place; "-path": an old file moved aside while it was
        // running, to be removed now.
        const bool removal = line.startsWith('-');
        QString relative;
        if ((!removal && !line.startsWith('+')) || !cleanRelativePath(QString::fromUtf8(line.mid(1)), &relative))
            continue;
        const QString target = QDir(m_clientFolder).filePath(relative);
        if (!staysInside(m_clientFolder, target))
            continue;
        if (removal) {
            if (QFileInfo::exists(target) && !QFile::remove(target))
                still += line + '\n';
            continue;
        }
        const QString beside = target + besideSuffix;
        if (!QFileInfo::exists(beside))
            continue;
        QString error;
        QString aside;
        if (replaceFile(beside, target, &aside, &error)) {
            if (!aside.isEmpty())
                still += "-" + QDir(m_clientFolder).relativeFilePath(aside).toUtf8() + '\n';
            log(QStringLiteral("已替换上次未能替换的文件 %1").arg(relative));
        } else {
            still += line + '\n';
            log(QStringLiteral("文件 %1 仍无法替换: %2").arg(relative, error));
        }
    }
    if (still.isEmpty()) {
        QFile::remove(pendingListPath());
    } else if (list.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        list.write(still);
    }
}

} // namespace tavro
