#pragma once

#include <QString>

#include <cstdio>

namespace tavro::detail {

// One line of batch output, flushed at once so a script reading it sees each line as it happens.
inline void echoLine(const QString &line)
{
    std::fputs((line + QLatin1Char('\n')).toUtf8().constData(), stdout);
    std::fflush(stdout);
}

} // namespace tavro::detail
