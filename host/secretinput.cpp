#include "secretinput.h"

#include <termios.h>
#include <unistd.h>

namespace tavro {

bool SecretInput::fromTerminal()
{
    return isatty(STDIN_FILENO);
}

QString SecretInput::ask(const QString &prompt)
{
    if (!fromTerminal())
        return readLine(stdin, true);
    std::fputs(prompt.toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
    return readLine(stdin, false);
}

QString SecretInput::readLine(std::FILE *in, bool echo)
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

} // namespace tavro
