// The Tavro client: signs the user in, loads the module libraries and opens their forms by
// link, in a window or, with --batch, driven from the command line.

#include "hostoptions.h"
#include "startuptrace.h"
#include "tavroapplication.h"
#include "tavrohost.h"

#include <cstdio>

namespace {

bool hasDisplay()
{
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    return qEnvironmentVariableIsSet("DISPLAY") || qEnvironmentVariableIsSet("WAYLAND_DISPLAY") ||
           platform.startsWith("offscreen") || platform.startsWith("minimal");
}

void printError(const QString &text)
{
    std::fputs((text + QLatin1Char('\n')).toUtf8().constData(), stderr);
}

} // namespace

int main(int argc, char **argv)
{
    tavro::StartupTrace::mark("main");
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args.append(QString::fromLocal8Bit(argv[i]));
    tavro::HostOptions options;
    QString error;
    if (!tavro::HostOptions::parse(args, options, error)) {
        printError(error);
        printError(tavro::HostOptions::usage());
        return tavro::TavroHost::Usage;
    }
    if (options.headless()) {
        // Nothing of a batch run goes to a screen, so it needs no display at all.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
    } else if (!hasDisplay()) {
        printError(QStringLiteral("没有可用的图形显示（未设置 DISPLAY 或 WAYLAND_DISPLAY），无法打开窗口。\n"
                                  "请在图形桌面中启动，或用 --batch 在命令行中运行，例如:\n"
                                  "  tavro --batch --user admin --password admin --open app://链接名 --get 控件名"));
        return tavro::TavroHost::Usage;
    }
    tavro::TavroApplication app(argc, argv);
    tavro::StartupTrace::mark("application");
    tavro::TavroHost host(options, [&app] { app.applyLook(); });
    const int status = host.run();
    tavro::StartupTrace::mark("finished");
    return status;
}
