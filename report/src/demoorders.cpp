/*
 * Declares the demo sales-order tables and seeds three orders, their generated lines and the print
 * form SO1 of document type SO. Orders are matched by vOrderNo. An order's lines are inserted only
 * when ensure returns true for that order. When it returns false, the order's lines are left as
 * they are.
 */
#include "demoorders.h"

#include "tavro/report/demoprintform.h"

#include "basalt/connection.h"
#include "basalt/seedwriter.h"

#include <QDate>

namespace tavro {

namespace {

// lines is the number of SO_OrderLine rows generated for the order: 12, 80 and 3 below.
struct DemoOrder {
    const char *no;
    const char *customer;
    QDate date;
    const char *remark;
    int lines;
};

const DemoOrder kOrders[] = {
    {"SO-0001", "杭州明达贸易有限公司", QDate(2024, 3, 5), "请于月底前发货，货到付款。", 12},
    {"SO-0002", "上海启航信息技术有限公司", QDate(2024, 3, 18), "分两批送货；第二批随发票一起寄出，收货人吴晓燕。", 80},
    {"SO-0003", "苏州锦绣纺织品有限公司", QDate(2024, 4, 2), "", 3},
};

const char *const kGoods[] = {"办公椅", "文件柜", "激光打印机", "A4复印纸", "会议桌", "碎纸机", "白板", "台灯"};
const char *const kSpecs[] = {"标准", "黑色，带扶手，可升降，承重一百二十公斤，含安装服务与一年保修", "灰色四门",
                              "每箱五包，每包五百张", "1.8米×0.9米"};

} // namespace

QList<TableDef> DemoOrders::tables()
{
    // Lines refer to their order through iOrderNo, which is indexed for looking up an order's
    // lines.
    return {TableDef(QStringLiteral("SO_Order"))
                .autoKey(QStringLiteral("iNo"))
                .text(QStringLiteral("vOrderNo"), 30)
                .text(QStringLiteral("vCustomer"), 200)
                .date(QStringLiteral("dOrderDate"))
                .text(QStringLiteral("vRemark"), 200),
            TableDef(QStringLiteral("SO_OrderLine"))
                .autoKey(QStringLiteral("iNo"))
                .integer(QStringLiteral("iOrderNo"))
                .text(QStringLiteral("vGoods"), 100)
                .text(QStringLiteral("vSpec"), 200)
                .real(QStringLiteral("fQty"))
                .real(QStringLiteral("fPrice"))
                .real(QStringLiteral("fAmount"))
                .index(QStringLiteral("IX_SO_OrderLine_Order"), {QStringLiteral("iOrderNo")})};
}

void DemoOrders::install(const SeedWriter &writer)
{
    for (const DemoOrder &order : kOrders) {
        const QString no = QString::fromUtf8(order.no);
        const bool added = writer.ensure(QStringLiteral("SO_Order"), {QStringLiteral("vOrderNo")},
                                         {{QStringLiteral("vOrderNo"), no},
                                          {QStringLiteral("vCustomer"), QString::fromUtf8(order.customer)},
                                          {QStringLiteral("dOrderDate"), order.date},
                                          {QStringLiteral("vRemark"), QString::fromUtf8(order.remark)}});
        if (!added)
            continue;
        // The order's iNo, fetched by its order number, becomes the iOrderNo of each generated
        // line.
        const QVariant key = writer.keyOf(QStringLiteral("SO_Order"), QStringLiteral("iNo"), {{QStringLiteral("vOrderNo"), no}});
        for (int n = 1; n <= order.lines; ++n) {
            const double qty = 1 + (n * 7) % 20;
            const double price = 12.5 * (1 + n % 9);
            writer.connection().ExecSQL(
                QStringLiteral("insert into SO_OrderLine (iOrderNo, vGoods, vSpec, fQty, fPrice, fAmount) values (:o, :g, :s, :q, :p, :a)"),
                {{QStringLiteral("o"), key},
                 {QStringLiteral("g"), QStringLiteral("%1-%2").arg(QString::fromUtf8(kGoods[n % 8])).arg(n, 3, 10, QLatin1Char('0'))},
                 {QStringLiteral("s"), QString::fromUtf8(kSpecs[n % 5])},
                 {QStringLiteral("q"), qty},
                 {QStringLiteral("p"), price},
                 {QStringLiteral("a"), qty * price}});
        }
    }
    // The print form row is matched by vReportName SO1. The lambda builds the row, with the
    // serialized salesOrderForm in imgFormats.
    writer.ensure(QStringLiteral("sys_FrReports"), {{QStringLiteral("vReportName"), QStringLiteral("SO1")}}, [] {
        return QVariantMap{{QStringLiteral("vReportName"), QStringLiteral("SO1")},
                           {QStringLiteral("vLoadType"), QStringLiteral("SO")},
                           {QStringLiteral("imgFormats"), printform::writePrintForm(printform::salesOrderForm())}};
    });
}

} // namespace tavro
