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
#include <QDate>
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
    master.AddField(QStringLiteral("vOrderNo"), FieldType::String, 20);
    master.AddField(QStringLiteral("vCustomer"), FieldType::String, 100);
    master.AddField(QStringLiteral("dOrderDate"), FieldType::Date);
    master.AddField(QStringLiteral("vRemark"), FieldType::String, 200);
    master.AppendRecord({QStringLiteral("SO-0002"), QStringLiteral("杭州明达贸易有限公司"), QDate(2026, 12, 1),
                         QStringLiteral("月底前分两批发货，第二批随附质检报告。")});
    DataSet detail;
    detail.AddField(QStringLiteral("vGoods"), FieldType::String, 100);
    detail.AddField(QStringLiteral("vSpec"), FieldType::String, 100);
    detail.AddField(QStringLiteral("fQty"), FieldType::Float);
    detail.AddField(QStringLiteral("fPrice"), FieldType::Float);
    detail.AddField(QStringLiteral("fAmount"), FieldType::Float);
    const QStringList goods = {QStringLiteral("办公椅"), QStringLiteral("会议桌"), QStringLiteral("文件柜"), QStringLiteral("打印纸（A4，每箱五包）"),
                               QStringLiteral("投影仪")};
    for (int i = 0; i < 40; ++i) {
        const double qty = 1 + i % 7;
        const double price = 120.5 + 37 * (i % 5);
        detail.AppendRecord({goods.at(i % goods.size()), QStringLiteral("规格 %1 型").arg(100 + i), qty, price, qty * price});
    }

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
