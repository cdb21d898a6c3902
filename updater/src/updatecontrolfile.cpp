/*
 * Parses and signs update control files. splitSignature separates a trailing signature line from
 * the body. parse keeps that body as the exact bytes a signature covers, reads it as ini text and
 * turns every section other than WebUpdate into an UpdateFileEntry. verify checks the detached
 * Ed25519 signature over that body with libsodium, so it depends on parse having run first; sign
 * produces the body with a fresh signature line. Both fail when libsodium cannot initialise or a
 * key has the wrong length.
 */
#include "updatecontrolfile.h"

#include "tavro/frame/initext.h"
#include "safepath.h"

#include <QSet>

#include <algorithm>

#include <sodium.h>

namespace tavro {

namespace {

const QByteArray signaturePrefix = "Ed25519=";

bool sodiumReady()
{
    // sodium_init runs once per process through the function-local static; its result is cached,
    // so a failed initialisation is not retried.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

bool readEntry(const IniText &ini, const QString &section, UpdateFileEntry *entry, QString *error)
{
    entry->section = section;
    const QString target = ini.value(section, QStringLiteral("Target"));
    // Source defaults to Target when absent, and the .cab check is made on Source.
    entry->source = ini.value(section, QStringLiteral("Source"), target);
    entry->cab = entry->source.endsWith(QLatin1String(".cab"), Qt::CaseInsensitive);
    // Source is checked only for emptiness and control characters; it is not run through
    // cleanRelativePath.
    if (entry->source.isEmpty() || std::any_of(entry->source.begin(), entry->source.end(), [](QChar c) { return c.unicode() < 0x20; })) {
        *error = QStringLiteral("[%1] 缺少来源或来源无效").arg(section);
        return false;
    }
    // An archive unpacks into a folder, which may be the client folder itself.
    if (!cleanRelativePath(target, &entry->target, entry->cab)) {
        *error = QStringLiteral("[%1] 目标路径不在客户端目录内: %2").arg(section, target);
        return false;
    }
    bool ok = false;
    // A missing Size reads as empty, which toLongLong rejects, so Size is required; "-1" parses
    // but fails the sign check.
    entry->size = ini.value(section, QStringLiteral("Size")).toLongLong(&ok);
    if (!ok || entry->size < 0) {
        *error = QStringLiteral("[%1] 文件大小无效").arg(section);
        return false;
    }
    const QString hash = ini.value(section, QStringLiteral("SHA256"));
    entry->sha256 = QByteArray::fromHex(hash.toLatin1());
    // Both lengths are checked because fromHex skips invalid characters: 64 characters that are
    // not all hex yield fewer than 32 bytes.
    if (hash.size() != 64 || entry->sha256.size() != 32) {
        *error = QStringLiteral("[%1] SHA-256 无效").arg(section);
        return false;
    }
    // Only exactly "1" marks a file executable.
    entry->executable = ini.value(section, QStringLiteral("Executable")) == QLatin1String("1");
    return true;
}

} // namespace

QByteArray UpdateControlFile::splitSignature(const QByteArray &text, QByteArray *signature)
{
    signature->clear();
    QByteArray body = text;
    // Trailing whitespace is stripped only to find the last line; the returned body is cut from
    // the original text.
    while (!body.isEmpty() && QChar::isSpace(uchar(body.back())))
        body.chop(1);
    // With no newline, lastIndexOf gives -1 and lineStart 0, so a one-line text is examined whole.
    const qsizetype lineStart = body.lastIndexOf('\n') + 1;
    const QByteArray last = body.mid(lineStart).trimmed();
    // Without the prefix, the whole text, trailing whitespace included, comes back with the
    // signature left empty.
    if (!last.startsWith(signaturePrefix))
        return text;
    *signature = QByteArray::fromBase64(last.mid(signaturePrefix.size()));
    if (signature->isEmpty())
        *signature = QByteArray(1, '\0'); // present but unreadable: must fail, not count as absent
    // The body ends with the newline before the signature line, which matches the bytes sign
    // signed after adding that newline.
    return text.left(lineStart);
}

bool UpdateControlFile::parse(const QByteArray &bytes, QString *error)
{
    m_files.clear();
    // The ini is read from the same bytes that verify checks, so no line outside the signed part
    // can reach the entry list.
    m_signed = splitSignature(bytes, &m_ed25519);
    const IniText ini(m_signed);
    m_signatureText = ini.value(QStringLiteral("WebUpdate"), QStringLiteral("Signature"));
    QSet<QString> seen;
    for (const QString &section : ini.sections()) {
        if (section.compare(QLatin1String("WebUpdate"), Qt::CaseInsensitive) == 0)
            continue;
        // Names are compared lower-cased to match IniText's case-insensitive find, which would
        // only ever read the first of two such sections.
        if (seen.contains(section.toLower())) {
            *error = QStringLiteral("[%1] 重复的节").arg(section);
            m_files.clear();
            return false;
        }
        seen.insert(section.toLower());
        UpdateFileEntry entry;
        if (!readEntry(ini, section, &entry, error)) {
            m_files.clear();
            return false;
        }
        m_files.append(entry);
    }
    return true;
}

bool UpdateControlFile::verify(const QByteArray &publicKey) const
{
    // An absent signature fails the size check, as does the one-byte placeholder stored for an
    // unreadable one.
    if (!sodiumReady() || publicKey.size() != crypto_sign_PUBLICKEYBYTES || m_ed25519.size() != crypto_sign_BYTES)
        return false;
    return crypto_sign_verify_detached(reinterpret_cast<const unsigned char *>(m_ed25519.constData()),
                                       reinterpret_cast<const unsigned char *>(m_signed.constData()),
                                       static_cast<unsigned long long>(m_signed.size()),
                                       reinterpret_cast<const unsigned char *>(publicKey.constData())) == 0;
}

QByteArray UpdateControlFile::sign(const QByteArray &text, const QByteArray &secretKey)
{
    if (!sodiumReady() || secretKey.size() != crypto_sign_SECRETKEYBYTES)
        return QByteArray();
    QByteArray old;
    QByteArray body = splitSignature(text, &old);
    // A newline is added so that the signature starts on its own line; the signed bytes include
    // it.
    if (!body.isEmpty() && !body.endsWith('\n'))
        body += '\n';
    unsigned char sig[crypto_sign_BYTES];
    crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char *>(body.constData()),
                         static_cast<unsigned long long>(body.size()),
                         reinterpret_cast<const unsigned char *>(secretKey.constData()));
    return body + signaturePrefix + QByteArray(reinterpret_cast<const char *>(sig), sizeof sig).toBase64() + '\n';
}

} // namespace tavro
