#pragma once

#include "basalt/export.h"

#include <QDateTime>
#include <QList>
#include <QString>

namespace tavro {

class IConnection;

// One stored sign-in token as the administration sees it (never the token or its hash).
struct BASALT_CORE_EXPORT SignInTokenInfo {
    qint64 number = 0; // iNo, also the public part of the token text
    QString login;
    QString name;
    QDateTime created;
    QDateTime lastUsed; // null when never used
};

// Sign-in tokens for scripted runs (Sys_UserToken): a machine credential that stands for one
// user, so that cron jobs carry no password. The secret is 32 random bytes, shown once when it is
// issued; the database keeps only its BLAKE2b-256 hash. A fast hash is sound here because the
// secret has full entropy: unlike a password it cannot be guessed from a dictionary.
// The text is "tvt_<number>_<secret in base64url>": the number finds the row, so a wrong secret
// can be counted against the user it names, as a wrong password is.
class BASALT_CORE_EXPORT SignInTokens {
public:
    explicit SignInTokens(IConnection &connection);

    // Stores a new token of login and returns its text; throws DbError when there is no such user.
    QString issue(const QString &login, const QString &name);
    QList<SignInTokenInfo> tokens(const QString &login);
    // Removes every token of login and says how many there were.
    int revokeAll(const QString &login);
    void revoke(qint64 number);
    void noteUse(qint64 number);

    // The stored row of text's number: false when text is malformed or names no token.
    bool find(const QString &text, SignInTokenInfo &info, QString &storedHash);

    // Splits a token text; false when it does not have the token's shape.
    static bool parse(const QString &text, qint64 &number, QByteArray &secret);
    // The hash kept in the database, as hexadecimal text.
    static QString hash(const QByteArray &secret);
    // Compares the secret of text with a stored hash in constant time.
    static bool matches(const QString &storedHash, const QString &text);

private:
    IConnection &m_connection;
};

} // namespace tavro
