/*
 * Gets the first administrator's password and creates that account through UserAccounts. Without a
 * terminal, the first line of standard input is used. On a terminal, the password is asked twice
 * and both entries must match.
 */
#include "firstadmin.h"
#include "secretinput.h"

#include "basalt/useraccounts.h"

namespace tavro {

bool FirstAdmin::readPassword(const QString &login, QString &password, QString &error)
{
    if (!SecretInput::fromTerminal()) {
        password = SecretInput::readLine(stdin, true);
        // An empty line counts as no password.
        if (password.isEmpty())
            error = QStringLiteral("密码不能为空（标准输入的第一行是管理员 %1 的密码）").arg(login);
        return !password.isEmpty();
    }
    password = SecretInput::ask(QStringLiteral("请输入管理员 %1 的密码: ").arg(login));
    if (password.isEmpty()) {
        error = QStringLiteral("密码不能为空");
        return false;
    }
    if (SecretInput::ask(QStringLiteral("请再输入一次: ")) != password) {
        // Cleared so a caller that ignores the result holds no mismatched password.
        password.clear();
        error = QStringLiteral("两次输入的密码不一致");
        return false;
    }
    return true;
}

void FirstAdmin::create(IConnection &connection, const QString &login, const QString &password)
{
    UserAccounts(connection).createAdministrator(login, password);
}

} // namespace tavro
