// Expressions in print-form texts and the laid-out pages: what a document prints, read back from
// the PDF with the poppler tools.

#include "basalt/dataset.h"
#include "tavro/report/demoprintform.h"
#include "tavro/report/printexpression.h"
#include "tavro/report/printrenderer.h"

#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using namespace tavro;
using namespace tavro::printform;

namespace {

// One header row, for order 7. The order date is loaded as a QDateTime at midnight into a Date
// field; documentToPdf expects it printed as 2024年3月5日.
std::unique_ptr<DataSet> orderHeader()
{
    auto set = std::make_unique<DataSet>();
    set->BeginLoad({{QStringLiteral("iNo"), FieldType::Integer},
                    {QStringLiteral("vOrderNo"), FieldType::String},
                    {QStringLiteral("vCustomer"), FieldType::String},
                    {QStringLiteral("dOrderDate"), FieldType::Date},
                    {QStringLiteral("vRemark"), FieldType::String}});
    set->LoadRow({7, QStringLiteral("SO-0007"), QStringLiteral("上海演示贸易有限公司"), QDateTime(QDate(2024, 3, 5), QTime(0, 0)),
                  QStringLiteral("请于月底前发货")});
    set->EndLoad();
    return set;
}

// Lines: goods "商品<n>", quantity n, price 1.5, amount 1.5 n; every tenth line has a long
// description that wraps.
std::unique_ptr<DataSet> orderLines(int rows)
{
    auto set = std::make_unique<DataSet>();
    set->BeginLoad({{QStringLiteral("iOrderNo"), FieldType::Integer},
                    {QStringLiteral("vGoods"), FieldType::String},
                    {QStringLiteral("vSpec"), FieldType::String},
                    {QStringLiteral("fQty"), FieldType::Float},
                    {QStringLiteral("fPrice"), FieldType::Float},
                    {QStringLiteral("fAmount"), FieldType::Float}});
    // The goods number is zero-padded to four digits, so row 2 is 商品0002 and row 250 is 商品0250.
    // The PDF checks read these four digits back to recover n and its amount 1.5 × n.
    for (int n = 1; n <= rows; ++n)
        set->LoadRow({7, QStringLiteral("商品%1").arg(n, 4, 10, QLatin1Char('0')),
                      n % 10 == 0 ? QStringLiteral("加长规格说明，包含多种颜色、尺寸和包装方式，需要分行显示以便阅读。") : QStringLiteral("标准"),
                      double(n), 1.5, 1.5 * n});
    set->EndLoad();
    return set;
}

// Runs a poppler tool and returns what it wrote to standard output. On a 60-second timeout or a
// nonzero exit it returns a "<program failed: …>" marker holding stderr instead. That marker fails
// the caller's contains checks and is shown in their messages.
QString run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return QStringLiteral("<%1 failed: %2>").arg(program, QString::fromUtf8(process.readAllStandardError()));
    return QString::fromUtf8(process.readAllStandardOutput());
}

// pdftotext puts spaces between Chinese and digits as it sees fit.
QString compact(QString text)
{
    // Removes both ASCII spaces and the ideographic space U+3000, so spacing that pdftotext
    // inserts does not affect a comparison.
    return text.remove(QLatin1Char(' ')).remove(QChar(0x3000));
}

} // namespace

// The expression and display-format tests call the evaluator and formatValue directly. The other
// tests lay out forms with PrintRenderer and read the output back: from the PDF through the
// poppler tools, or by painting into an image.
class TestPrintFormRender : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void expressions_data();
    void expressions();
    void unknownExpressionReportedOnce();
    void displayFormats_data();
    void displayFormats();
    void documentToPdf();
    void headerOnlyWithoutLines();
    void stretchingAndKeepTogether();
    void bandTallerThanPage();

private:
    // The header and a three-line set are built once per test object. The expression tests read
    // row 1 of the lines, and bandTallerThanPage prints all three.
    std::unique_ptr<DataSet> m_header = orderHeader();
    std::unique_ptr<DataSet> m_lines = orderLines(3);
};

void TestPrintFormRender::initTestCase()
{
    // QSKIP in initTestCase skips every test in this class, including the expression and format
    // tests that need no PDF tools.
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QSKIP("poppler-utils (pdftotext, pdfinfo, pdffonts) are not installed");
}

void TestPrintFormRender::expressions_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("header field") << QStringLiteral("客户：[frxdbm.\"vCustomer\"]") << QStringLiteral("客户：上海演示贸易有限公司");
    // detailRow is 1, the second line, so vGoods is 商品0002. The angle brackets inside the square
    // ones name the same field.
    QTest::newRow("line field, angle spelling") << QStringLiteral("[<frxdbd.\"vGoods\">]") << QStringLiteral("商品0002");
    // fAmount of row 2 is 1.5 × 2 = 3, which prints without decimals.
    QTest::newRow("data name in any case") << QStringLiteral("[FRXDBD.\"fAmount\"]") << QStringLiteral("3");
    QTest::newRow("pages") << QStringLiteral("第[Page#]页/共[TotalPages#]页") << QStringLiteral("第2页/共5页");
    QTest::newRow("line number") << QStringLiteral("[Line]") << QStringLiteral("2");
    QTest::newRow("date and time") << QStringLiteral("[Date] [Time]") << QStringLiteral("2024-03-05 09:30:00");
    // SUM goes through scope.aggregate, whose stub returns the kind's name and the field. This row
    // therefore checks the parsed kind, dataset and field, not an actual total.
    QTest::newRow("sum") << QStringLiteral("[SUM(<frxdbd.\"fAmount\">,DetailData1)]") << QStringLiteral("sum frxdbd.fAmount");
    // COUNT(DetailData1) names no field, so the stub gets an empty dataset and field and returns
    // "count .".
    QTest::newRow("avg, count") << QStringLiteral("[AVG(<frxdbd.\"fQty\">)] [COUNT(DetailData1)]") << QStringLiteral("avg frxdbd.fQty count .");
    // An opening bracket with no closing one stays literal text.
    QTest::newRow("no expression") << QStringLiteral("合计 [ 未闭合") << QStringLiteral("合计 [ 未闭合");
    // An unknown field, dataset or function leaves the whole bracketed expression exactly as
    // written, including its brackets.
    QTest::newRow("unknown field") << QStringLiteral("[frxdbd.\"vNone\"]!") << QStringLiteral("[frxdbd.\"vNone\"]!");
    QTest::newRow("unknown data name") << QStringLiteral("[frxdbx.\"vGoods\"]") << QStringLiteral("[frxdbx.\"vGoods\"]");
    QTest::newRow("unknown function") << QStringLiteral("[IIF(<Page> = 1, 'a', 'b')]") << QStringLiteral("[IIF(<Page> = 1, 'a', 'b')]");
}

void TestPrintFormRender::expressions()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    ExpressionScope scope;
    scope.master = m_header.get();
    scope.masterRow = 0;
    scope.detail = m_lines.get();
    scope.detailRow = 1;
    scope.page = 2;
    scope.totalPages = 5;
    scope.line = 2;
    // A fixed clock gives [Date] and [Time] a known output.
    scope.now = QDateTime(QDate(2024, 3, 5), QTime(9, 30));
    QStringList aggregates;
    // names is indexed by int(kind). The rows above rely on sum, count and avg sitting at
    // Aggregate's values 0, 1 and 2.
    scope.aggregate = [](Aggregate kind, const AggregateField &f) {
        static const char *names[] = {"sum", "count", "avg", "min", "max"};
        return QVariant(QStringLiteral("%1 %2.%3").arg(QLatin1String(names[int(kind)]), f.dataSet, f.field));
    };
    ExpressionEvaluator evaluator;
    QCOMPARE(evaluator.expand(text, {}, scope), expected);
}

void TestPrintFormRender::unknownExpressionReportedOnce()
{
    ExpressionEvaluator evaluator;
    ExpressionScope scope;
    scope.detail = m_lines.get();
    scope.detailRow = 0;
    // One evaluator expands the same text three times, so repeated warnings would pile up if they
    // were not merged.
    for (int i = 0; i < 3; ++i)
        evaluator.expand(QStringLiteral("[frxdbd.\"vNone\"] [frxdbd.\"vGoods\"] [Foo]"), {}, scope);
    // warnings holds each unknown expression once, in the order first seen, across all three
    // calls. The known vGoods is not listed.
    QCOMPARE(evaluator.warnings(), (QStringList{QStringLiteral("[frxdbd.\"vNone\"]"), QStringLiteral("[Foo]")}));
}

void TestPrintFormRender::displayFormats_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("expected");
    const int numeric = int(DisplayFormat::Kind::Numeric);
    const int date = int(DisplayFormat::Kind::DateTime);
    // %2.2n groups thousands with commas and rounds to two decimals: 1234567.891 gives
    // 1,234,567.89.
    QTest::newRow("grouped") << QVariant(1234567.891) << numeric << QStringLiteral("%2.2n") << QStringLiteral("1,234,567.89");
    QTest::newRow("negative grouped") << QVariant(-1234.5) << numeric << QStringLiteral("%2.2n") << QStringLiteral("-1,234.50");
    QTest::newRow("fixed") << QVariant(2.5) << numeric << QStringLiteral("%2.3f") << QStringLiteral("2.500");
    // %d rounds to a whole number, so 2.5 gives 3.
    QTest::newRow("whole") << QVariant(2.5) << numeric << QStringLiteral("%d") << QStringLiteral("3");
    QTest::newRow("picture") << QVariant(9876.5) << numeric << QStringLiteral("#,##0.00") << QStringLiteral("9,876.50");
    // A string holding a number is formatted as that number, while the next row shows that
    // non-numeric text passes through unchanged.
    QTest::newRow("number as text") << QVariant(QStringLiteral("12.5")) << numeric << QStringLiteral("%2.2f") << QStringLiteral("12.50");
    QTest::newRow("text stays") << QVariant(QStringLiteral("免费")) << numeric << QStringLiteral("%2.2f") << QStringLiteral("免费");
    // The Text kind prints the double with all its significant digits, so 0.1 + 0.2 shows as
    // 0.30000000000000004.
    QTest::newRow("plain float") << QVariant(0.1 + 0.2) << int(DisplayFormat::Kind::Text) << QString() << QStringLiteral("0.30000000000000004");
    // In this pattern nn means minutes, and m and d give an unpadded month and day (3 and 5),
    // while hh and nn keep two digits.
    QTest::newRow("chinese date") << QVariant(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9))) << date << QStringLiteral("yyyy年m月d日 hh:nn")
                                  << QStringLiteral("2024年3月5日 14:07");
    QTest::newRow("dashed date") << QVariant(QDate(2024, 12, 25)) << date << QStringLiteral("yyyy-mm-dd") << QStringLiteral("2024-12-25");
    // A null value formats as an empty string, even with a numeric format.
    QTest::newRow("null") << QVariant() << numeric << QStringLiteral("%2.2n") << QString();
}

void TestPrintFormRender::displayFormats()
{
    QFETCH(QVariant, value);
    QFETCH(int, kind);
    QFETCH(QString, format);
    QFETCH(QString, expected);
    QCOMPARE(formatValue(value, {DisplayFormat::Kind(kind), format, {}}), expected);
}

void TestPrintFormRender::documentToPdf()
{
    // 250 lines run to more than five pages, which exercises page breaks, per-page amounts and
    // page numbering.
    const int rows = 250;
    auto lines = orderLines(rows);
    const PrintForm form = salesOrderForm();
    PrintRenderer renderer(form, m_header.get(), lines.get());
    // prepare lays out all pages and returns how many there are. writePdf and every count check
    // below depend on that number.
    const int pages = renderer.prepare();
    QVERIFY(pages > 5);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("order.pdf"));
    QString error;
    QVERIFY2(renderer.writePdf(pdf, QStringLiteral("销售订单"), &error), qPrintable(error));
    // An expression in the demo form that cannot be resolved would show up here as a warning.
    QVERIFY2(renderer.warnings().isEmpty(), qPrintable(renderer.warnings().join(QLatin1Char('\n'))));

    const QString info = run(QStringLiteral("pdfinfo"), {pdf});
    QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\\n").arg(pages))), qPrintable(info));
    const QString fonts = run(QStringLiteral("pdffonts"), {pdf});
    // The pattern matches a pdffonts row whose emb column reads "no". The check therefore requires
    // a WenQuanYi font and every font embedded.
    QVERIFY2(fonts.contains(QStringLiteral("WenQuanYi")) && !fonts.contains(QRegularExpression(QStringLiteral(" no\\s+(yes|no)\\s+(yes|no)\\s+\\d+\\s+\\d+\\n"))),
             qPrintable(fonts));

    const QString text = run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    // The title appears once in the whole document, not once per page.
    QCOMPARE(text.count(QStringLiteral("销售订单")), 1);
    QVERIFY(text.contains(QStringLiteral("上海演示贸易有限公司")));
    QVERIFY(text.contains(QStringLiteral("2024年3月5日")));
    for (int n = 1; n <= rows; ++n)
        QCOMPARE(text.count(QStringLiteral("商品%1").arg(n, 4, 10, QLatin1Char('0'))), 1);
    // pdftotext ends each page with a form feed, so the split yields one entry per page.
    // SkipEmptyParts drops the empty piece after the last form feed.
    const QStringList pageTexts = text.split(QLatin1Char('\f'), Qt::SkipEmptyParts);
    QCOMPARE(pageTexts.size(), pages);
    double pageAmounts = 0;
    for (int k = 0; k < pages; ++k) {
        const QString &page = pageTexts[k];
        QVERIFY2(compact(page).contains(QStringLiteral("第%1页共%2页").arg(k + 1).arg(pages)), qPrintable(page.right(400)));
        // The page header on every page, the page's own amount in its footer.
        QVERIFY(page.contains(QStringLiteral("订单号：SO-0007")));
        const auto amount = QRegularExpression(QStringLiteral("本页金额：([\\d,.]+)")).match(page);
        QVERIFY(amount.hasMatch());
        double expected = 0;
        auto goods = QRegularExpression(QStringLiteral("商品(\\d{4})")).globalMatch(page);
        while (goods.hasNext())
            expected += 1.5 * goods.next().captured(1).toInt();
        QCOMPARE(amount.captured(1).remove(QLatin1Char(',')).toDouble(), expected);
        pageAmounts += expected;
    }
    // 1.5 × 250 × 251 / 2 = 47062.5, the same total the next check expects printed as 47,062.50.
    const double total = 1.5 * rows * (rows + 1) / 2;
    QCOMPARE(pageAmounts, total);
    QVERIFY2(compact(text).contains(QStringLiteral("共%1行").arg(rows)) && compact(text).contains(QStringLiteral("合计金额：47,062.50")), qPrintable(text.right(600)));
    // The wrapped description is printed whole, over two lines of its cell.
    QCOMPARE(text.count(QStringLiteral("加长规格说明")), rows / 10);
}

void TestPrintFormRender::headerOnlyWithoutLines()
{
    const PrintForm form = salesOrderForm();
    // With no lines dataset the form prints from the header row alone.
    PrintRenderer renderer(form, m_header.get(), nullptr);
    QCOMPARE(renderer.prepare(), 1);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("header.pdf"));
    QVERIFY(renderer.writePdf(pdf, {}, nullptr));
    const QString text = run(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    QVERIFY(text.contains(QStringLiteral("请于月底前发货")));
    // 单价 comes only from the line part of the form, so its absence shows that part was skipped.
    QVERIFY(!text.contains(QStringLiteral("单价")));
    QVERIFY(compact(text).contains(QStringLiteral("第1页共1页")));
}

void TestPrintFormRender::stretchingAndKeepTogether()
{
    // Three header rows, each with four lines; the detail band stretches with a text that wraps
    // and the header row keeps its lines on its own page.
    auto masters = std::make_unique<DataSet>();
    masters->BeginLoad({{QStringLiteral("vOrderNo"), FieldType::String}});
    for (const char *no : {"A", "B", "C"})
        masters->LoadRow({QString::fromLatin1(no)});
    masters->EndLoad();
    auto lines = std::make_unique<DataSet>();
    lines->BeginLoad({{QStringLiteral("vSpec"), FieldType::String}});
    for (int i = 0; i < 4; ++i)
        lines->LoadRow({QStringLiteral("中文换行测试，").repeated(i == 3 ? 12 : 1)});
    lines->EndLoad();

    PrintForm form = PrintForm::blank();
    Page &page = form.pages.first();
    page.paperHeight = 120;    // 100 mm inside the margins: about 378 pixels
    Band master;
    master.kind = Band::Kind::MasterData;
    master.height = 100;
    master.keepTogether = true;
    ReportObject no;
    no.width = 200;
    no.height = 20;
    no.text = QStringLiteral("单号[frxdbm.\"vOrderNo\"]");
    master.objects << no;
    Band detail;
    detail.kind = Band::Kind::DetailData;
    detail.height = 20;
    detail.stretched = true;
    ReportObject spec;
    spec.width = 100;
    spec.height = 20;
    spec.text = QStringLiteral("[frxdbd.\"vSpec\"]");
    // ActualHeight lets the cell grow to fit its wrapped text, and detail.stretched lets the band
    // grow with it.
    spec.stretch = Stretch::ActualHeight;
    detail.objects << spec;
    page.bands << master << detail;

    PrintRenderer renderer(form, masters.get(), lines.get());
    const int pages = renderer.prepare();
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("keep.pdf"));
    QVERIFY(renderer.writePdf(pdf, {}, nullptr));
    const QStringList pageTexts = run(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}).split(QLatin1Char('\f'), Qt::SkipEmptyParts);
    QCOMPARE(pageTexts.size(), pages);
    // Each order's block (about 100 + 3 * 20 + the long text) is too tall to share a page with another.
    QCOMPARE(pages, 3);
    for (int k = 0; k < pages; ++k) {
        // Orders print in dataset order: A on page 1, B on page 2, C on page 3.
        QVERIFY2(pageTexts[k].contains(QStringLiteral("单号%1").arg(QChar(u'A' + k))), qPrintable(pageTexts[k]));
        QCOMPARE(pageTexts[k].count(QStringLiteral("单号")), 1);
        // The long text is all there, wrapped over several lines, none lost at the band's bottom.
        QString joined = pageTexts[k];
        // Removing line breaks rejoins phrases that wrapping split across lines, so the count
        // finds all 15.
        joined.remove(QLatin1Char('\n'));
        QCOMPARE(joined.count(QStringLiteral("中文换行测试")), 15);
    }
}

void TestPrintFormRender::bandTallerThanPage()
{
    PrintForm form = PrintForm::blank();
    Band detail;
    detail.kind = Band::Kind::DetailData;
    detail.height = 5000;
    detail.keepTogether = true;
    form.pages.first().bands << detail;
    PrintRenderer renderer(form, nullptr, m_lines.get());
    // A 5000-high band cannot fit on any page even by itself, so keepTogether cannot hold it to
    // one page. prepare must still finish, here with one page per line: three.
    QCOMPARE(renderer.prepare(), 3);
    // Each page is painted into a small image. The test checks only that painting all three pages
    // runs to the end.
    QImage image(100, 140, QImage::Format_RGB32);
    QPainter painter(&image);
    for (int k = 0; k < 3; ++k)
        renderer.paintPage(k, painter);
}

// QTEST_MAIN, unlike the GUI-less main of the file test, creates a GUI application, which the
// painter and the PDF writer use to draw text.
QTEST_MAIN(TestPrintFormRender)
#include "tst_printform_render.moc"
