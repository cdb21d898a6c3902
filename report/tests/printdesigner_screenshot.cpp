// The documentation's picture of the print-form designer with a sales order's form:
//     print_designer_screenshot OUTPUT_FOLDER
// rendered offscreen with the CJK font at the size of a 1366x768 screen.

#include "../../basalt/tests/support/screenshotprogram.h"
#include "tavro/report/printdesigner.h"

#include "../src/designcanvas.h"
#include "../src/designedit.h"

#include "basalt/dialogs.h"
#include "basalt/style.h"

#include <QApplication>
#include <QDir>

#include <cstdio>

using namespace tavro;
using namespace tavro::printform;

namespace {

// Positions and width are given in millimetres and converted with mmToPixels. The height is always
// 6 mm, the font is 宋体, the text is centred vertically, and frame defaults to 0 frame sides.
ReportObject text(const QString &name, double leftMm, double topMm, double widthMm, const QString &content,
                  int frame = 0, HAlign align = HAlign::Left)
{
    ReportObject o;
    o.name = name;
    o.left = mmToPixels(leftMm);
    o.top = mmToPixels(topMm);
    o.width = mmToPixels(widthMm);
    o.height = mmToPixels(6);
    o.text = content;
    o.font.name = QStringLiteral("宋体");
    o.frameSides = frame;
    o.hAlign = align;
    o.vAlign = VAlign::Center;
    return o;
}

// A band of the given kind on the form's first page, with its height in millimetres.
Band band(const PrintForm &form, Band::Kind kind, double heightMm)
{
    Band b = newBand(form, form.pages.first(), kind);
    b.height = mmToPixels(heightMm);
    return b;
}

PrintForm salesOrderForm()
{
    PrintForm form = PrintForm::blank();
    Page &page = form.pages.first();

    // A 14 mm title band holding a 10 mm caption, 18 point bold, across 190 mm.
    Band title = band(form, Band::Kind::ReportTitle, 14);
    ReportObject caption = text(QStringLiteral("MemoTitle"), 0, 2, 190, QStringLiteral("销售订单"), 0, HAlign::Center);
    caption.height = mmToPixels(10);
    caption.font.setPointSize(18);
    caption.font.style = FontBold;
    title.objects.append(caption);
    page.bands.append(title);

    Band master = band(form, Band::Kind::MasterData, 16);
    // Order number at the left and date from 100 mm on the first line, customer on a second line
    // at 8 mm. Bracketed texts are field references of frxdbm.
    master.objects = {text(QStringLiteral("Memo1"), 0, 1, 95, QStringLiteral("订单号：[frxdbm.\"vNo\"]")),
                      text(QStringLiteral("Memo2"), 100, 1, 90, QStringLiteral("日期：[frxdbm.\"dDate\"]")),
                      text(QStringLiteral("Memo3"), 0, 8, 190, QStringLiteral("客户：[frxdbm.\"vCustomer\"]"))};
    // Only the date object (index 1) gets a date format.
    master.objects[1].displayFormat = {DisplayFormat::Kind::DateTime, QStringLiteral("yyyy-mm-dd"), {}};
    page.bands.append(master);

    Band header = band(form, Band::Kind::Header, 8);
    const QStringList captions = {QStringLiteral("序号"), QStringLiteral("商品"), QStringLiteral("数量"), QStringLiteral("单价"),
                                  QStringLiteral("金额")};
    const QStringList fields = {QStringLiteral("[Line]"), QStringLiteral("[frxdbd.\"vGoods\"]"), QStringLiteral("[frxdbd.\"fQty\"]"),
                                QStringLiteral("[frxdbd.\"fPrice\"]"), QStringLiteral("[frxdbd.\"fAmount\"]")};
    // The widths add up to 190 mm, the same as the caption and the summary line.
    const double widths[] = {15, 75, 30, 30, 40};
    Band detail = band(form, Band::Kind::DetailData, 6);
    double left = 0;
    // Each column adds a header cell and a detail cell at the same left edge, so they line up. The
    // left edges run 0, 15, 90, 120 and 150 mm.
    for (int i = 0; i < captions.size(); ++i) {
        ReportObject head = text(QStringLiteral("MemoHead%1").arg(i + 1), left, 1, widths[i], captions.at(i), FrameAll, HAlign::Center);
        head.font.style = FontBold;
        head.fill = QColor(235, 235, 235);
        header.objects.append(head);
        ReportObject cell = text(QStringLiteral("MemoCell%1").arg(i + 1), left, 0, widths[i], fields.at(i), FrameAll,
                                 i >= 2 ? HAlign::Right : HAlign::Left);
        if (i >= 3)
            cell.displayFormat = {DisplayFormat::Kind::Numeric, QStringLiteral("%2.2n"), {}};
        detail.objects.append(cell);
        left += widths[i];
    }
    page.bands.append(header);
    page.bands.append(detail);

    Band summary = band(form, Band::Kind::ReportSummary, 10);
    // The total starts at 110 mm and is 80 mm wide, so it ends at 190 mm, the table's right edge.
    ReportObject total = text(QStringLiteral("MemoTotal"), 110, 1, 80, QStringLiteral("合计：[SUM(<frxdbd.\"fAmount\">,DetailData1)]"),
                              FrameAll, HAlign::Right);
    total.displayFormat = {DisplayFormat::Kind::Numeric, QStringLiteral("%2.2n"), {}};
    summary.objects.append(total);
    // A line object made by newObject, stretched to the full 190 mm.
    ReportObject line = newObject(form, ReportObject::Kind::Line);
    line.width = mmToPixels(190);
    summary.objects.append(line);
    page.bands.append(summary);
    // Called once all five bands are on the page.
    stackBands(page);
    return form;
}

} // namespace

// Exits with 2 when no output folder is given, 1 when the picture cannot be saved, and 0
// otherwise.
int main(int argc, char **argv)
{
    test::preferOffscreen();
    QApplication app(argc, argv);
    const QString out = test::screenshotFolder(app, argc, argv, "print_designer_screenshot");
    if (out.isEmpty())
        return 2;
    Dialogs::install(new BatchDialogs);

    DesignerRequest request;
    request.form = salesOrderForm();
    request.masterFields = {QStringLiteral("vNo"), QStringLiteral("dDate"), QStringLiteral("vCustomer"), QStringLiteral("vSales"),
                            QStringLiteral("fTotal")};
    request.detailFields = {QStringLiteral("vGoods"), QStringLiteral("fQty"), QStringLiteral("fPrice"), QStringLiteral("fAmount")};
    // The preview does nothing, because only the designer window is captured.
    request.preview = [](const PrintForm &) {};
    request.title = QStringLiteral("打印模板设计 - 销售订单");
    PrintDesigner designer(request);
    // Leaves any window state so that the 1366x768 size set next is the one shown.
    designer.setWindowState(Qt::WindowNoState);
    designer.resize(1366, 768);
    designer.canvas()->setSelection({3, 4});
    designer.show();
    // Lets pending layout and paint events run before the window is grabbed.
    QApplication::processEvents();
    const QString file = out + QStringLiteral("/print-designer.png");
    const bool ok = designer.grab().save(file);
    std::printf("%s %s\n", ok ? "wrote" : "failed", qPrintable(file));
    return ok ? 0 : 1;
}
