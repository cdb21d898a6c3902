/*
 * Builds an update source on disk for the tests. addFile writes a file and appends a [FileN]
 * section with its source, target, size and SHA-256 hex. addCab packs entries with the external
 * gcab tool and lists the archive. writeControl puts the [WebUpdate] header with the signature
 * text in front of all sections collected so far and signs the text when given a key. Sections
 * accumulate in call order, so writeControl comes after the adds.
 */
#include "updatesource.h"

#include "updatecontrolfile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <sodium.h>

namespace tavro::test {

QByteArray readAll(const QString &path)
{
    QFile f(path);
    // A file that cannot be opened reads as an empty array.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

UpdateSource::UpdateSource(const QString &folder)
    : m_folder(folder)
{
    QDir().mkpath(folder);
}

bool UpdateSource::writeFile(const QString &relative, const QByteArray &content) const
{
    const QString path = QDir(m_folder).filePath(relative);
    // Parent folders are created, so relative may name subfolders.
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(content) == content.size();
}

void UpdateSource::addFile(const QString &target, const QByteArray &content, const QString &sourcePath)
{
    const QString source = sourcePath.isEmpty() ? target : sourcePath;
    writeFile(source, content);
    // m_count is incremented first, so the sections are numbered File1, File2 and so on.
    m_sections += QStringLiteral("[File%1]\nSource=%2\nTarget=%3\nSize=%4\nSHA256=%5\n\n")
                      .arg(++m_count)
                      .arg(source, target)
                      .arg(content.size())
                      .arg(QString::fromLatin1(QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex()))
                      .toUtf8();
}

QByteArray UpdateSource::makeCab(const QList<QPair<QString, QByteArray>> &entries, bool compress)
{
    QTemporaryDir work;
    QStringList names;
    for (const auto &e : entries) {
        const QString path = QDir(work.path()).filePath(e.first);
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        // Any file that cannot be written, or a failing gcab, yields an empty array, which addCab
        // turns into false.
        if (!f.open(QIODevice::WriteOnly))
            return QByteArray();
        f.write(e.second);
        names << e.first;
    }
    const QString cab = QDir(work.path()).filePath(QStringLiteral("out.cab"));
    QStringList args{QStringLiteral("-c")};
    if (compress)
        args << QStringLiteral("-z");
    QProcess gcab;
    gcab.setWorkingDirectory(work.path());
    // gcab runs in the work folder with relative names, so the archive stores "sub/x" paths and
    // not absolute ones. -c creates the archive and -z compresses it.
    gcab.start(QStringLiteral("gcab"), args << cab << names);
    // gcab gets at most 30 seconds; a nonzero exit code counts as failure.
    if (!gcab.waitForFinished(30000) || gcab.exitCode() != 0)
        return QByteArray();
    return readAll(cab);
}

bool UpdateSource::addCab(const QString &sourcePath, const QList<QPair<QString, QByteArray>> &entries, const QString &targetFolder)
{
    const QByteArray bytes = makeCab(entries, true);
    if (bytes.isEmpty())
        return false;
    addFile(targetFolder, bytes, sourcePath);
    return true;
}

bool UpdateSource::writeControl(const QString &name, const QByteArray &secretKey, const QString &signatureText)
{
    QByteArray text = "; 升级控制文件\n[WebUpdate]\nSignature=" + signatureText.toUtf8() + "\n\n" + m_sections;
    // Without a key the control file is written unsigned.
    if (!secretKey.isEmpty())
        text = UpdateControlFile::sign(text, secretKey);
    return writeFile(name, text);
}

QPair<QByteArray, QByteArray> UpdateSource::makeKeys()
{
    // If libsodium cannot be initialised, the pair is two empty arrays.
    if (sodium_init() < 0)
        return {};
    unsigned char pk[crypto_sign_PUBLICKEYBYTES];
    unsigned char sk[crypto_sign_SECRETKEYBYTES];
    crypto_sign_keypair(pk, sk);
    return {QByteArray(reinterpret_cast<const char *>(pk), sizeof pk), QByteArray(reinterpret_cast<const char *>(sk), sizeof sk)};
}

} // namespace tavro::test
