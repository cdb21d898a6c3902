/*
 * Hashes and checks passwords in libsodium's crypto_pwhash string format, which stores the salt
 * and cost settings inside the text itself.
 */
#include "basalt/passwordhash.h"

#include <sodium.h>

#include <mutex>
#include <stdexcept>

namespace tavro {

namespace {

void ensureSodium()
{
    static std::once_flag once;
    // If sodium_init fails, the exception leaves the once_flag unset, so the next call tries
    // again.
    std::call_once(once, [] {
        if (sodium_init() < 0)
            throw std::runtime_error("libsodium could not be initialised");
    });
}

} // namespace

QString PasswordHash::hash(const QString &password)
{
    ensureSodium();
    const QByteArray utf8 = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    // The interactive limits set the hashing cost. Failure throws instead of returning an empty
    // hash.
    if (crypto_pwhash_str(out, utf8.constData(), static_cast<unsigned long long>(utf8.size()),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE)
        != 0)
        throw std::runtime_error("password hash failed (out of memory)");
    // crypto_pwhash_str writes zero-terminated ASCII, so Latin-1 reads it unchanged.
    return QString::fromLatin1(out);
}

bool PasswordHash::verify(const QString &hash, const QString &password)
{
    // verify reports every failure as false and never throws.
    try {
        ensureSodium();
    } catch (const std::exception &) {
        return false;
    }
    const QByteArray stored = hash.trimmed().toLatin1();
    // crypto_pwhash_str_verify reads a zero-terminated text of at most STRBYTES bytes.
    if (stored.isEmpty() || stored.size() >= crypto_pwhash_STRBYTES)
        return false;
    const QByteArray utf8 = password.toUtf8();
    return crypto_pwhash_str_verify(stored.constData(), utf8.constData(),
                                    static_cast<unsigned long long>(utf8.size()))
        == 0;
}

} // namespace tavro
