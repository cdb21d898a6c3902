/*
 * Reads the token a batch run signs in with, and issues or revokes sign-in tokens after the signer
 * types a password. The token comes either from a hidden prompt or from a file that must be a
 * regular file with no read bit for group or others. issue and revoke both start with
 * confirmPassword; revoke also requires an administrator when the signer is not the token owner.
 * Database work runs inside guarded: a false result becomes TavroHost::Failed, and a wrong
 * password becomes SignInFailed. Temporary copies of the password and token are overwritten with
 * zeros after use.
 */
#include "tokencommands.h"
#include "batchrunner.h"
#include "secretinput.h"
#include "signin.h"
#include "tavrohost.h"

#include "basalt/dialogs.h"
#include "basalt/dberror.h"
#include "basalt/errors.h"
#include "basalt/signintokens.h"
#include "basalt/useraccounts.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavro {

namespace {

// The first line of the file behind fd, at most a few kilobytes (a token is short).
QString firstLine(int fd)
{
    // The loop checks the size before each read, so content can grow to just under one buffer past
    // 4096 bytes. A read that returns zero or an error ends the loop the same way.
    QByteArray content;
    char buffer[4096];
    for (ssize_t n; content.size() < 4096 && (n = ::read(fd, buffer, sizeof buffer)) > 0;)
        content.append(buffer, n);
    // Both the stack buffer and the byte array are zeroed, so the token's bytes do not stay in
    // memory after the line has been built.
    std::memset(buffer, 0, sizeof buffer);
    // Only the text before the first newline counts, and it is trimmed. For example, "abc123\n#
    // note" gives "abc123", and a file with no newline gives all of its text.
    const qsizetype end = content.indexOf('\n');
    const QString line = QString::fromUtf8(end < 0 ? content : content.left(end)).trimmed();
    content.fill('\0');
    return line;
}

} // namespace

bool TokenCommands::read(const HostOptions &options, QString &token, QString &error)
{
    // --token-stdin is checked first and wins over --token-file. An empty or all-blank answer is
    // an error.
    if (options.tokenStdin) {
        token = SecretInput::ask(QStringLiteral("请输入令牌: ")).trimmed();
        if (token.isEmpty())
            error = QStringLiteral("标准输入中没有令牌");
        return !token.isEmpty();
    }
    const QByteArray path = options.tokenFile.toLocal8Bit();
    // O_CLOEXEC keeps the descriptor out of any child process the host starts.
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = QStringLiteral("无法读取令牌文件 %1: %2").arg(options.tokenFile, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    // Checked on the open file, so the file cannot be swapped between the check and the reading.
    struct stat info {};
    // A failed fstat, a directory, a FIFO or a device is refused in the same way, and the
    // descriptor is closed before returning.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        error = QStringLiteral("令牌文件不是普通文件: %1").arg(options.tokenFile);
        return false;
    }
    // Any group or other read bit refuses the file. For example, 0640 and 0604 fail, while 0600
    // and 0400 pass.
    if (info.st_mode & (S_IRGRP | S_IROTH)) {
        ::close(fd);
        error = QStringLiteral("令牌文件 %1 可被其他用户读取，已拒绝使用；请执行 chmod 600 %1").arg(options.tokenFile);
        return false;
    }
    token = firstLine(fd);
    ::close(fd);
    // An empty file, or one whose first line is only blanks, gives an empty token and counts as an
    // error.
    if (token.isEmpty())
        error = QStringLiteral("令牌文件是空的: %1").arg(options.tokenFile);
    return !token.isEmpty();
}

// checked is false when guarded caught a failure during the check; in that case no sign-in failure
// text is shown here. A check that ran but rejected the password shows SignIn::FailedText.
bool TokenCommands::confirmPassword(IConnection &connection, const QString &login, bool &admin)
{
    QString password = SecretInput::ask(QStringLiteral("请输入用户 %1 的密码: ").arg(login));
    bool ok = false;
    SignIn::User user;
    const bool checked = guarded([&] { ok = SignIn::check(connection, login, password, user); });
    // The password is overwritten whatever the outcome, before any early return can leave it in
    // memory.
    password.fill(QLatin1Char('\0'));
    if (checked && !ok)
        Dialogs::instance().error(QString::fromUtf8(SignIn::FailedText));
    // admin is copied from whatever the check filled in. Callers read it only after a true return.
    admin = user.session.admin;
    return checked && ok;
}

int TokenCommands::issue(IConnection &connection, const HostOptions &options)
{
    bool admin = false;
    if (!confirmPassword(connection, options.issueToken, admin))
        return TavroHost::SignInFailed;
    QString token;
    // The optional token name from the options is passed with the login. A failure inside issue
    // leaves nothing printed and returns Failed.
    if (!guarded([&] { token = SignInTokens(connection).issue(options.issueToken, options.tokenName); }))
        return TavroHost::Failed;
    // The one place the token is ever shown: alone on standard output, so a script can keep it
    // ("umask 077; tavro ... --issue-token u > file").
    BatchRunner::printLine(token);
    // The printed token is wiped from this copy at once.
    token.fill(QLatin1Char('\0'));
    // The confirmation goes to stderr so standard output carries nothing but the token.
    std::fputs(QStringLiteral("已为 %1 签发令牌，令牌只显示这一次，请妥善保存\n").arg(options.issueToken).toUtf8().constData(),
               stderr);
    return TavroHost::Ok;
}

int TokenCommands::revoke(IConnection &connection, const HostOptions &options)
{
    // The user himself, or an administrator named by --user.
    const QString signer = options.hasUser ? options.user.trimmed() : options.revokeTokens;
    bool admin = false;
    if (!confirmPassword(connection, signer, admin))
        return TavroHost::SignInFailed;
    // A signer other than the target must be an administrator. For example, "--user admin
    // --revoke-tokens li" asks for admin's password and checks its admin flag, while plain
    // "--revoke-tokens li" asks li's own password.
    if (signer != options.revokeTokens && !admin) {
        Dialogs::instance().error(QStringLiteral("只有管理员可以撤销其他用户的令牌"));
        return TavroHost::Failed;
    }
    int count = 0;
    const bool done = guarded([&] {
        UserAccount account;
        // An unknown user is thrown as a DbError inside guarded, so it ends as Failed like any
        // database error.
        if (!UserAccounts(connection).find(options.revokeTokens, account))
            throw DbError(QStringLiteral("用户不存在: %1").arg(options.revokeTokens));
        // Tokens are revoked for the login as stored in the account found, not for the text typed
        // on the command line.
        count = SignInTokens(connection).revokeAll(account.login);
    });
    if (!done)
        return TavroHost::Failed;
    // The count goes to standard output and may be zero, for example "已撤销 li 的令牌: 0 个".
    BatchRunner::printLine(QStringLiteral("已撤销 %1 的令牌: %2 个").arg(options.revokeTokens).arg(count));
    return TavroHost::Ok;
}

} // namespace tavro
