#pragma once

// The start that every program drawing the documentation's pictures shares: offscreen unless a
// platform is named, the client's style, and the output folder from the command line.

#include "basalt/connection.h"
#include "basalt/schema.h"
#include "basalt/style.h"

#include <QApplication>
#include <QDir>
#include <QString>
#include <QWidget>

#include <cstdio>
#include <memory>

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

// A new SQLite database in folder with every registered component's tables and the demo company.
inline std::unique_ptr<SqlConnection> openDemoDatabase(const QString &folder)
{
    auto connection = SqlConnection::open(QStringLiteral("sqlite:") + QDir(folder).filePath(QStringLiteral("demo.sqlite")));
    Schema::install(*connection, true);
    return connection;
}

// Shows window at size (a 1366x768 screen unless said otherwise) and saves its picture as
// folder/name, saying which it did.
inline bool saveWindow(QWidget &window, const QString &folder, const QString &name, QSize size = QSize(1366, 768))
{
    window.resize(size);
    window.show();
    QApplication::processEvents();
    const QString file = QDir(folder).filePath(name);
    const bool ok = window.grab().save(file);
    std::printf("%s %s\n", ok ? "wrote" : "failed", qPrintable(file));
    return ok;
}

} // namespace tavro::test
