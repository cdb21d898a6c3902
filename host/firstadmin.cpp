#include "firstadmin.h"

#include "basalt/useraccounts.h"

#include <termios.h>
#include <unistd.h>

namespace tavro {

QString FirstAdmin::readLine(std::FILE *in, bool echo)
{
    termios saved{};
    const bool terminal = !echo && tcgetattr(fileno(in), &saved) == 0;
    if (terminal) {
        termios quiet = saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        tcsetattr(fileno(in), TCSAFLUSH, &quiet);
    }
    QByteArray line;
    for (int c = std::fgetc(in); c != EOF && c != '\n'; c = std::fgetc(in))
        line.append(char(c));
    if (terminal) {
        tcsetattr(fileno(in), TCSAFLUSH, &saved);
        std::fputc('\n', stderr);
    }
    if (line.endsWith('\r'))
        line.chop(1);
    const QString text = QString::fromLocal8Bit(line);
    // The copy in the buffer is not left lying around.
    line.fill('\0');
    return text;
}

bool FirstAdmin::readPassword(const QString &login, QString &password, QString &error)
{
    if (!isatty(STDIN_FILENO)) {
        password = readLine(stdin, true);
        if (password.isEmpty())
            error = QStringLiteral("密码不能为空（标准输入的第一行是管理员 %1 的密码）").arg(login);
        return !password.isEmpty();
    }
    std::fputs(QStringLiteral("请输入管理员 %1 的密码: ").arg(login).toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
    password = readLine(stdin, false);
    if (password.isEmpty()) {
        error = QStringLiteral("密码不能为空");
        return false;
    }
    std::fputs(QStringLiteral("请再输入一次: ").toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
    if (readLine(stdin, false) != password) {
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
