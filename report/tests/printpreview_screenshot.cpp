// The documentation's picture of the print preview: the demo's sales-order form filled with an
// order of 40 lines, as the preview window shows its first page at 1366x768:
//     print_preview_screenshot OUTPUT_FOLDER
// rendered offscreen with the CJK font.

#include "../../basalt/tests/support/screenshotprogram.h"
#include "tavro/report/demoprintform.h"
#include "tavro/report/printpreviewdialog.h"
#include "tavro/report/printrenderer.h"

#include "basalt/dataset.h"
#include "basalt/dialogs.h"
#include "basalt/style.h"

#include <QApplication>
#include <QDir>

#include <cstdio>

using namespace tavro;

int main(int argc, char **argv)
{
    test::preferOffscreen();
    QApplication app(argc, argv);
    const QString out = test::screenshotFolder(app, argc, argv, "print_preview_screenshot");
    if (out.isEmpty())
        return 2;
    Dialogs::install(new BatchDialogs);

    DataSet master;
    DataSet detail;
    printform::sampleSalesOrder(master, detail, 40);

    printform::PrintRenderer renderer(printform::salesOrderForm(), &master, &detail);
    renderer.prepare();
    PrintPreviewDialog preview(renderer, QStringLiteral("SO1"));
    preview.resize(1366, 768);
    preview.show();
    QApplication::processEvents();
    const QString file = out + QStringLiteral("/print-preview.png");
    const bool ok = preview.grab().save(file);
    std::printf("%s %s\n", ok ? "wrote" : "failed", qPrintable(file));
    return ok ? 0 : 1;
}
