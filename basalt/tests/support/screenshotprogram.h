#pragma once

// The start that every program drawing the documentation's pictures shares: offscreen unless a
// platform is named, the client's style, and the output folder from the command line.

#include "basalt/style.h"

#include <QApplication>
#include <QDir>
#include <QString>

#include <cstdio>

namespace tavro::test {

// Before the application object: pictures are drawn offscreen unless QT_QPA_PLATFORM says else.
inline void preferOffscreen()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

// After the application object: applies the client's style and answers the output folder named
// by the first argument, made when missing; empty, after a usage line, when none was named.
inline QString screenshotFolder(QApplication &app, int argc, char **argv, const char *program)
{
    Style::apply(app);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", program);
        return {};
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(out);
    return out;
}

} // namespace tavro::test
