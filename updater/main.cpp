/*
 * Starts the updater: picks the batch or desktop shell from the command line, builds the update
 * window on the program's own folder and runs its event loop until the window reports an exit
 * code.
 */
#include "fmwebupdate.h"
#include "updatershell.h"

#include <QApplication>
#include <QTextStream>

#include <cstdio>

int main(int argc, char **argv)
{
    bool batch = false;
    for (int i = 1; i < argc; ++i)
        batch = batch || qstrcmp(argv[i], "--batch") == 0;
    // A batch run shows nothing, so it needs no display.
    if (batch && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    QApplication app(argc, argv);
    QTextStream out(stdout);
    out.setEncoding(QStringConverter::Utf8);
    tavro::BatchUpdaterShell batchShell(&out);
    tavro::DesktopUpdaterShell desktopShell;
    tavro::UpdaterShell *shell = batch ? static_cast<tavro::UpdaterShell *>(&batchShell) : &desktopShell;

    tavro::TFmWebUpdate form(QCoreApplication::applicationDirPath(), shell);
    // Queued, the exit waits until app.exec() is running; a direct call to exit before the event
    // loop starts would do nothing.
    QObject::connect(&form, &tavro::TFmWebUpdate::runFinished, &app, &QCoreApplication::exit, Qt::QueuedConnection);
    form.StartApp();
    return app.exec();
}
