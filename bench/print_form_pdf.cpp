// The demo's sales-order print form with one order of N detail lines (default 10,000, about 250
// pages) rendered to PDF, beside the same document made by ReportLab in one run:
//     print_form_pdf [LINES] [OUT_FOLDER]
// Prints the wall time and the peak resident memory of both.

#include "tavro/report/demoprintform.h"
#include "tavro/report/printrenderer.h"

#include "basalt/dataset.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>
#include <sys/resource.h>

using namespace tavro;

namespace {

double peakMiB(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return usage.ru_maxrss / 1024.0;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int lines = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 10000;
    QTemporaryDir scratch;
    const QString folder = argc > 2 ? QString::fromLocal8Bit(argv[2]) : scratch.path();

    DataSet master;
    DataSet detail;
    printform::sampleSalesOrder(master, detail, lines);

    QElapsedTimer clock;
    clock.start();
    printform::PrintRenderer renderer(printform::salesOrderForm(), &master, &detail);
    const int pages = renderer.prepare();
    QString error;
    const QString ours = folder + QStringLiteral("/tavro.pdf");
    if (!renderer.writePdf(ours, QStringLiteral("SO-0002"), &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    const double seconds = clock.elapsed() / 1000.0;
    std::printf("tavro      %6d lines %4d pages %7.2f s %7.1f MiB\n", lines, pages, seconds, peakMiB(RUSAGE_SELF));

    const QString peer = QStringLiteral(TAVRO_BENCH_DIR "/print_form_peer.py");
    QProcess python;
    python.setProcessChannelMode(QProcess::ForwardedChannels);
    clock.restart();
    python.start(QStringLiteral("/usr/bin/python3"), {peer, QString::number(lines), folder + QStringLiteral("/peer.pdf")});
    if (!python.waitForFinished(600000) || python.exitCode() != 0) {
        std::fprintf(stderr, "the ReportLab peer failed\n");
        return 1;
    }
    const double peerSeconds = clock.elapsed() / 1000.0;
    std::printf("reportlab  %6d lines           %7.2f s %7.1f MiB\n", lines, peerSeconds, peakMiB(RUSAGE_CHILDREN));
    std::printf("ratio      %.2f\n", seconds / peerSeconds);
    return 0;
}
