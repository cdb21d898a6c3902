/*
 * Issues, lists, looks up and revokes per-user sign-in tokens stored in Sys_UserToken. A token
 * reads tvt_<row number>_<secret>, where the secret is 32 random bytes in unpadded base64url. The
 * table keeps only a hex digest of the secret. Checking a token takes two calls: find() locates
 * the row from the number in the text and returns the stored digest, then matches() recomputes the
 * digest from the text and compares the two.
 */
#include "basalt/signintokens.h"

#include "basalt/connection.h"
#include "basalt/dataset.h"
#include "basalt/dberror.h"

#include <sodium.h>

#include <QRegularExpression>

namespace tavro {

namespace {

QString s(const char *latin1)
{
    return QString::fromLatin1(latin1);
}

constexpr int SecretBytes = 32;
constexpr auto Encoding = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;

// This is an unkeyed crypto_generichash of crypto_generichash_BYTES bytes. The same secret always
// gives the same digest, which lets matches() compare it with the stored one.
QByteArray digest(const QByteArray &secret)
{
    QByteArray out(crypto_generichash_BYTES, Qt::Uninitialized);
    crypto_generichash(reinterpret_cast<unsigned char *>(out.data()), size_t(out.size()),
                       reinterpret_cast<const unsigned char *>(secret.constData()), size_t(secret.size()), nullptr, 0);
    return out;
}

SignInTokenInfo readInfo(DataSet &rows)
{
    SignInTokenInfo info;
    info.number = rows.FieldByName(s("iNo")).AsInteger();
    info.login = rows.FieldByName(s("vLogin")).AsString();
    info.name = rows.FieldByName(s("vName")).AsString();
    info.created = rows.FieldByName(s("dCreated")).AsDateTime();
    info.lastUsed = rows.FieldByName(s("dLastUsed")).AsDateTime();
    return info;
}

} // namespace

SignInTokens::SignInTokens(IConnection &connection) : m_connection(connection)
{
}

QString SignInTokens::issue(const QString &login, const QString &name)
{
    if (sodium_init() < 0)
        throw DbError(QStringLiteral("无法生成令牌"));
    // The login is trimmed before the lookup, and a missing user throws before any token row is
    // written.
    const auto user = m_connection.OpenQuery(s("SELECT vLogin FROM Sys_User WHERE vLogin = :login"),
                                             {{s("login"), login.trimmed()}});
    if (user->IsEmpty())
        throw DbError(QStringLiteral("用户不存在: %1").arg(login));
    QByteArray secret(SecretBytes, Qt::Uninitialized);
    randombytes_buf(secret.data(), size_t(secret.size()));
    // vLogin is written as the value read back from Sys_User. The new iNo goes into the token
    // text, so find() reaches the row by key.
    const qint64 number = m_connection
                              .InsertWithNewKey(s("Sys_UserToken"), s("iNo"),
                                                {{s("vLogin"), user->FieldAt(0).AsString()},
                                                 {s("vName"), name},
                                                 {s("vTokenHash"), hash(secret)},
                                                 {s("dCreated"), QDateTime::currentDateTime()}})
                              .toLongLong();
    // 32 bytes encode to 43 characters without padding, which is exactly what parse() accepts. The
    // raw secret is returned here only, and the table holds just its digest.
    const QString text = QStringLiteral("tvt_%1_%2").arg(number).arg(QString::fromLatin1(secret.toBase64(Encoding)));
    sodium_memzero(secret.data(), size_t(secret.size()));
    return text;
}

QList<SignInTokenInfo> SignInTokens::tokens(const QString &login)
{
    // The digest column is not selected, so listing never exposes it.
    const auto rows = m_connection.OpenQuery(
        s("SELECT iNo, vLogin, vName, dCreated, dLastUsed FROM Sys_UserToken WHERE vLogin = :login ORDER BY iNo"),
        {{s("login"), login.trimmed()}});
    QList<SignInTokenInfo> result;
    for (rows->First(); !rows->Eof(); rows->Next())
        result.append(readInfo(*rows));
    return result;
}

int SignInTokens::revokeAll(const QString &login)
{
    // Returns the ExecSQL result for the delete.
    return m_connection.ExecSQL(s("DELETE FROM Sys_UserToken WHERE vLogin = :login"), {{s("login"), login.trimmed()}});
}

void SignInTokens::revoke(qint64 number)
{
    m_connection.ExecSQL(s("DELETE FROM Sys_UserToken WHERE iNo = :no"), {{s("no"), number}});
}

void SignInTokens::noteUse(qint64 number)
{
    m_connection.ExecSQL(s("UPDATE Sys_UserToken SET dLastUsed = :now WHERE iNo = :no"),
                         {{s("no"), number}, {s("now"), QDateTime::currentDateTime()}});
}

bool SignInTokens::find(const QString &text, SignInTokenInfo &info, QString &storedHash)
{
    qint64 number = 0;
    QByteArray secret;
    if (!parse(text, number, secret))
        return false;
    // Finding the row needs only the number, so the decoded secret is wiped at once. matches()
    // parses the text again.
    sodium_memzero(secret.data(), size_t(secret.size()));
    const auto rows = m_connection.OpenQuery(
        s("SELECT iNo, vLogin, vName, dCreated, dLastUsed, vTokenHash FROM Sys_UserToken WHERE iNo = :no"),
        {{s("no"), number}});
    // A number with no row, for example a revoked token, gives false.
    rows->First();
    if (rows->Eof())
        return false;
    info = readInfo(*rows);
    storedHash = rows->FieldByName(s("vTokenHash")).AsString();
    return true;
}

bool SignInTokens::parse(const QString &text, qint64 &number, QByteArray &secret)
{
    // A leading digit of 1 to 9 rules out 0 and leading zeros, and at most 18 digits keeps the
    // number within qint64.
    static const QRegularExpression shape(s("^tvt_([1-9][0-9]{0,17})_([A-Za-z0-9_-]{43})$"));
    const QRegularExpressionMatch match = shape.match(text.trimmed());
    if (!match.hasMatch())
        return false;
    number = match.captured(1).toLongLong();
    const auto decoded = QByteArray::fromBase64Encoding(match.captured(2).toLatin1(),
                                                        Encoding | QByteArray::AbortOnBase64DecodingErrors);
    // AbortOnBase64DecodingErrors makes stray characters fail. The length check rejects any
    // decoded value that is not 32 bytes.
    if (!decoded || decoded.decoded.size() != SecretBytes)
        return false;
    secret = decoded.decoded;
    return true;
}

QString SignInTokens::hash(const QByteArray &secret)
{
    return QString::fromLatin1(digest(secret).toHex());
}

bool SignInTokens::matches(const QString &storedHash, const QString &text)
{
    qint64 number = 0;
    QByteArray secret;
    if (!parse(text, number, secret))
        return false;
    const QByteArray computed = digest(secret);
    sodium_memzero(secret.data(), size_t(secret.size()));
    // fromHex skips invalid characters, so a damaged stored value decodes to another length and
    // fails the size check. sodium_memcmp needs that check because it compares a fixed count of
    // bytes, in constant time.
    const QByteArray stored = QByteArray::fromHex(storedHash.toLatin1());
    return stored.size() == computed.size() &&
           sodium_memcmp(stored.constData(), computed.constData(), size_t(stored.size())) == 0;
}

} // namespace tavro
