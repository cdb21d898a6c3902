#pragma once

#include "basalt/export.h"

#include <QString>

namespace tavro {

// Salted, deliberately slow password hashes (Argon2id through libsodium's crypto_pwhash_str).
// The stored text carries its own algorithm, salt and cost, so hashes made with older limits
// keep verifying after the limits are raised.
class BASALT_CORE_EXPORT PasswordHash
{
public:
    // A new hash of password with the interactive cost limits; every call uses a fresh salt.
    // Throws std::runtime_error when the library cannot make one (out of memory).
    static QString hash(const QString &password);

    // True when password matches the stored hash; false for a wrong password, an empty or
    // malformed hash, or a hash of an unknown algorithm. Never throws.
    static bool verify(const QString &hash, const QString &password);
};

} // namespace tavro
