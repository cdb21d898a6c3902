/*
 * Builds the demo sales-order print form in code and fills sample datasets for it. Two helpers set
 * the shared defaults of text objects and bands. salesOrderForm stacks eight bands on the first
 * page of a blank form, with expressions over frxdbm (the order) and frxdbd (its lines).
 * sampleSalesOrder gives datasets with matching field names: one order and any number of lines.
 */
#include "tavro/report/demoprintform.h"

#include "basalt/dataset.h"

#include <QDate>

namespace tavro::printform {

namespace {

// Every text object starts as 10-point 宋体 with charset 134, vertically centred; callers change its
// size and style afterwards.
ReportObject text(const QString &name, double left, double top, double width, double height, const QString &content,
                  int frame = 0, HAlign align = HAlign::Left)
{
    ReportObject o;
    o.name = name;
    o.left = left;
    o.top = top;
    o.width = width;
    o.height = height;
    o.text = content;
    o.font.name = QStringLiteral("宋体");
    o.font.charset = 134;
    o.font.setPointSize(10);
    o.frameSides = frame;
    o.hAlign = align;
    o.vAlign = VAlign::Center;
    return o;
}

// Every band spans 190 mm, which at the form's 96 pixels per inch is about 718 pixels.
Band band(Band::Kind kind, const QString &name, double top, double height, const QString &dataSet = {})
{
    Band b;
    b.kind = kind;
    b.name = name;
    b.top = top;
    b.height = height;
    b.width = mmToPixels(190);
    b.dataSetName = dataSet;
    return b;
}

struct Column {
    const char *title;
    const char *field;   // empty: the line number
    double width;
    HAlign align;
    const char *format;
};

// The widths add up to 40+150+238+70+100+120 = 718 pixels, the band width, so the table fills the
// line. The header and detail bands are both built from these entries.
const Column kColumns[] = {
    {"序号", "", 40, HAlign::Center, ""},
    {"商品", "vGoods", 150, HAlign::Left, ""},
    {"规格说明", "vSpec", 238, HAlign::Left, ""},
    {"数量", "fQty", 70, HAlign::Right, "%2.0f"},
    {"单价", "fPrice", 100, HAlign::Right, "%2.2n"},
    {"金额", "fAmount", 120, HAlign::Right, "%2.2n"},
};

} // namespace

PrintForm salesOrderForm()
{
    PrintForm form = PrintForm::blank();
    Page &page = form.pages.first();
    const double width = mmToPixels(190);

    Band title = band(Band::Kind::ReportTitle, QStringLiteral("ReportTitle1"), 20, 40);
    ReportObject heading = text(QStringLiteral("MemoTitle"), 0, 4, width, 32, QStringLiteral("销售订单"), 0, HAlign::Center);
    heading.font.setPointSize(18);
    heading.font.style = FontBold;
    title.objects << heading;

    Band header = band(Band::Kind::PageHeader, QStringLiteral("PageHeader1"), 70, 26);
    // Shows the current order's number and customer at the top of each page, above a bottom rule.
    header.objects << text(QStringLiteral("MemoPageHead"), 0, 2, width, 20, QStringLiteral("订单号：[frxdbm.\"vOrderNo\"]　客户：[frxdbm.\"vCustomer\"]"),
                           FrameBottom);

    Band master = band(Band::Kind::MasterData, QStringLiteral("MasterData1"), 110, 56, QStringLiteral("frxdbm"));
    // With the band marked stretched and the remark on ActualHeight, a long remark can enlarge the
    // master band.
    master.stretched = true;
    master.objects << text(QStringLiteral("MemoOrderNo"), 0, 4, 260, 22, QStringLiteral("订单号：[frxdbm.\"vOrderNo\"]"))
                   << text(QStringLiteral("MemoCustomer"), 260, 4, 260, 22, QStringLiteral("客户：[frxdbm.\"vCustomer\"]"));
    ReportObject date = text(QStringLiteral("MemoDate"), 520, 4, width - 520, 22, QStringLiteral("日期：[frxdbm.\"dOrderDate\"]"));
    // The date starts at 520 px and takes the rest of the width, about 718 − 520 = 198 px.
    date.displayFormat = {DisplayFormat::Kind::DateTime, QStringLiteral("yyyy年m月d日"), {}};
    ReportObject remark = text(QStringLiteral("MemoRemark"), 0, 28, width, 22, QStringLiteral("备注：[frxdbm.\"vRemark\"]"));
    remark.stretch = Stretch::ActualHeight;
    master.objects << date << remark;

    Band columns = band(Band::Kind::Header, QStringLiteral("Header1"), 190, 24);
    Band detail = band(Band::Kind::DetailData, QStringLiteral("DetailData1"), 230, 22, QStringLiteral("frxdbd"));
    detail.stretched = true;
    double left = 0;
    for (const Column &c : kColumns) {
        // Object names carry the left offset, such as MemoHead_0, MemoHead_40 and MemoHead_190, so
        // each name is distinct.
        ReportObject caption = text(QStringLiteral("MemoHead_%1").arg(left), left, 0, c.width, 24, QString::fromUtf8(c.title), FrameAll, HAlign::Center);
        caption.font.style = FontBold;
        caption.fill = QColor(0xE8, 0xE8, 0xE8);
        columns.objects << caption;
        const QString field = QString::fromUtf8(c.field);
        // The first column has no field and prints the line number through [Line#]; the other
        // columns read their field from frxdbd.
        ReportObject cell = text(QStringLiteral("MemoLine_%1").arg(left), left, 0, c.width, 22,
                                 field.isEmpty() ? QStringLiteral("[Line#]") : QStringLiteral("[frxdbd.\"%1\"]").arg(field), FrameAll, c.align);
        cell.stretch = Stretch::MaxHeight;
        // An empty format string leaves the column unformatted; quantity, price and amount get
        // numeric formats.
        if (*c.format)
            cell.displayFormat = {DisplayFormat::Kind::Numeric, QString::fromUtf8(c.format), {}};
        detail.objects << cell;
        left += c.width;
    }

    Band footer = band(Band::Kind::Footer, QStringLiteral("Footer1"), 270, 30);
    // Count and total share one row. The count has no right side and the total no left side, so
    // their frames draw one box across 300 + 418 px.
    ReportObject count = text(QStringLiteral("MemoCount"), 0, 0, 300, 26, QStringLiteral("共 [COUNT(DetailData1)] 行"), FrameLeft | FrameTop | FrameBottom);
    ReportObject total = text(QStringLiteral("MemoTotal"), 300, 0, width - 300, 26,
                              QStringLiteral("合计金额：[SUM(<frxdbd.\"fAmount\">,DetailData1)]"), FrameRight | FrameTop | FrameBottom, HAlign::Right);
    total.displayFormat = {DisplayFormat::Kind::Numeric, QStringLiteral("%2.2n"), {}};
    count.font.style = total.font.style = FontBold;
    footer.objects << count << total;

    Band summary = band(Band::Kind::ReportSummary, QStringLiteral("ReportSummary1"), 320, 40);
    summary.objects << text(QStringLiteral("MemoSign"), 0, 10, width, 22, QStringLiteral("制单：　　　　　　审核：　　　　　　客户签收："));

    Band pageFooter = band(Band::Kind::PageFooter, QStringLiteral("PageFooter1"), 380, 26);
    // Uses the same SUM expression as the footer's total, placed in the page footer.
    ReportObject pageSum = text(QStringLiteral("MemoPageSum"), 0, 2, 360, 22, QStringLiteral("本页金额：[SUM(<frxdbd.\"fAmount\">,DetailData1)]"));
    pageSum.displayFormat = {DisplayFormat::Kind::Numeric, QStringLiteral("%2.2n"), {}};
    pageFooter.objects << pageSum
                       << text(QStringLiteral("MemoPage"), 360, 2, width - 360, 22, QStringLiteral("第 [Page#] 页 共 [TotalPages#] 页"), 0, HAlign::Right);

    // All eight bands go onto the first page of the blank form, in this order.
    page.bands << title << header << master << columns << detail << footer << summary << pageFooter;
    return form;
}

void sampleSalesOrder(DataSet &master, DataSet &detail, int lines)
{
    // The field names match the expressions of salesOrderForm. The detail set has no line number
    // field because the form prints [Line#].
    master.AddField(QStringLiteral("vOrderNo"), FieldType::String, 20);
    master.AddField(QStringLiteral("vCustomer"), FieldType::String, 100);
    master.AddField(QStringLiteral("dOrderDate"), FieldType::Date);
    master.AddField(QStringLiteral("vRemark"), FieldType::String, 200);
    master.AppendRecord({QStringLiteral("SO-0002"), QStringLiteral("杭州明达贸易有限公司"), QDate(2026, 12, 1),
                         QStringLiteral("月底前分两批发货，第二批随附质检报告。")});
    detail.AddField(QStringLiteral("vGoods"), FieldType::String, 100);
    detail.AddField(QStringLiteral("vSpec"), FieldType::String, 100);
    detail.AddField(QStringLiteral("fQty"), FieldType::Float);
    detail.AddField(QStringLiteral("fPrice"), FieldType::Float);
    detail.AddField(QStringLiteral("fAmount"), FieldType::Float);
    const QStringList goods = {QStringLiteral("办公椅"), QStringLiteral("会议桌"), QStringLiteral("文件柜"),
                               QStringLiteral("打印纸（A4，每箱五包）"), QStringLiteral("投影仪")};
    // Worked numbers for i = 6: qty 1 + 6 % 7 = 7, price 120.5 + 37 × 1 = 157.5, amount 1102.5,
    // spec 规格 106 型. A lines value of zero or less adds no rows.
    for (int i = 0; i < lines; ++i) {
        const double qty = 1 + i % 7;
        const double price = 120.5 + 37 * (i % 5);
        detail.AppendRecord({goods.at(i % goods.size()), QStringLiteral("规格 %1 型").arg(100 + i % 50), qty, price, qty * price});
    }
}

} // namespace tavro::printform
