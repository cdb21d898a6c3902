// Tool for whoever publishes client updates: makes a key pair, prints the lines of a file for the
// control file, and signs a control file with the secret key.

#include "updatecontrolfile.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <sodium.h>

namespace {

// One function-static stdout stream shared by every command; each write ends with Qt::endl, which
// flushes it.
QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}

// Writes the message to stderr and returns 1, so callers can return its result directly as the
// process exit code.
int fail(const QString &text)
{
    QTextStream(stderr) << text << Qt::endl;
    return 1;
}

int usage()
{
    return fail(QStringLiteral("用法:\n"
                               "  tavro-sign-update keygen 私钥文件        生成密钥对，私钥写入文件，公钥输出为 setup.ini 的一行\n"
                               "  tavro-sign-update entry 文件             输出该文件在控制文件中的 Size 和 SHA256 行\n"
                               "  tavro-sign-update sign 私钥文件 控制文件  用私钥签名控制文件（替换原有签名）"));
}

int keygen(const QString &secretFile)
{
    unsigned char pk[crypto_sign_PUBLICKEYBYTES];
    unsigned char sk[crypto_sign_SECRETKEYBYTES];
    // The pair is generated before the existence check, so when the file already exists the new
    // keys are simply discarded.
    crypto_sign_keypair(pk, sk);
    QFile file(secretFile);
    if (file.exists())
        return fail(QStringLiteral("私钥文件已存在，未覆盖: %1").arg(secretFile));
    if (!file.open(QIODevice::WriteOnly))
        return fail(file.errorString());
    // Restricts the secret key file to owner read and write.
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    // The secret key is stored as one base64 line, which sign trims and decodes.
    file.write(QByteArray(reinterpret_cast<const char *>(sk), sizeof sk).toBase64() + '\n');
    // Wipes the raw secret key from the stack once it has been written.
    sodium_memzero(sk, sizeof sk);
    out() << "PublicKey=" << QByteArray(reinterpret_cast<const char *>(pk), sizeof pk).toBase64() << Qt::endl;
    return 0;
}

int entry(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(file.errorString());
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // Hashes the whole file by reading from the open device.
    hash.addData(&file);
    out() << "Size=" << file.size() << "\nSHA256=" << hash.result().toHex() << Qt::endl;
    return 0;
}

int sign(const QString &secretFile, const QString &controlFile)
{
    QFile key(secretFile);
    QFile control(controlFile);
    if (!key.open(QIODevice::ReadOnly) || !control.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("无法读取私钥文件或控制文件"));
    // Trimming removes the trailing newline that keygen writes before base64 decoding.
    QByteArray secret = QByteArray::fromBase64(key.readAll().trimmed());
    const QByteArray signedText = tavro::UpdateControlFile::sign(control.readAll(), secret);
    // Wipes the decoded secret as soon as signing is done, whether or not it succeeded.
    sodium_memzero(secret.data(), size_t(secret.size()));
    // The control file is closed here and truncated only after a non-empty signed text exists, so
    // a bad key leaves it unchanged.
    control.close();
    if (signedText.isEmpty())
        return fail(QStringLiteral("私钥无效"));
    // A short write is treated as a failure, just like a failed open.
    if (!control.open(QIODevice::WriteOnly | QIODevice::Truncate) || control.write(signedText) != signedText.size())
        return fail(control.errorString());
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    // libsodium must be initialised before keygen or sign call into it.
    if (sodium_init() < 0)
        return fail(QStringLiteral("libsodium 初始化失败"));
    // With no arguments the command is empty, and the code falls through to usage.
    const QString command = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (command == QLatin1String("keygen") && argc == 3)
        return keygen(QString::fromLocal8Bit(argv[2]));
    if (command == QLatin1String("entry") && argc == 3)
        return entry(QString::fromLocal8Bit(argv[2]));
    if (command == QLatin1String("sign") && argc == 4)
        return sign(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    return usage();
}
