// The print-form file: what a stored form reads as, writing it back without losing what the
// model does not know, edits surviving a save, and damaged files refused with a message.

#include "tavro/frame/gbk.h"
#include "tavro/report/printform.h"

#include <QBuffer>
#include <QImage>
#include <QtTest>

using namespace tavro;
using namespace tavro::printform;

namespace {

// A form as kept in the database: the report's dataset list and a variable the model does not
// read, an unknown band, an unknown object between known ones, and attributes nobody interprets.
const char *storedForm = R"(<?xml version="1.0" encoding="utf-8" standalone="no"?>
<TfrxReport Version="4.7.1" DotMatrixReport="False" ScriptLanguage="PascalScript">
  <Datasets>
    <item DataSetName="frxdbm"/>
    <item DataSetName="frxdbd"/>
  </Datasets>
  <Variables>
    <item Name="公司" Value="'演示'"/>
  </Variables>
  <TfrxReportPage Name="Page1" PaperWidth="210.00" PaperHeight="148" PaperSize="256" Orientation="poLandscape" LeftMargin="15" RightMargin="15" TopMargin="8" BottomMargin="8" HGuides.Text="">
    <TfrxReportTitle Name="ReportTitle1" Height="37.79528" Left="0" Top="18.89765" Width="718.1107">
      <TfrxMemoView Name="Memo1" Left="0" Top="3.77953" Width="718.1107" Height="26.45671" Font.Charset="134" Font.Color="255" Font.Height="-21" Font.Name="宋体" Font.Style="1" HAlign="haCenter" VAlign="vaCenter" Memo.UTF8W="销售订单&#13;&#10;第二行" ParentFont="False"/>
      <TfrxBarCodeView Name="BarCode1" Left="600" Top="0" Width="79" Height="30" BarType="bcCode128" Expression="&lt;frxdbm.&quot;vNo&quot;&gt;"><Extra A="1"/></TfrxBarCodeView>
      <TfrxLineView Name="Line1" Left="0" Top="36" Width="718.1107" Height="0" Frame.Typ="4" Frame.Width="2" Frame.Color="8421504"/>
    </TfrxReportTitle>
    <TfrxMasterData Name="MasterData1" Height="22.67718" Left="0" Top="79.37013" Width="718.1107" DataSet="frxDBDataset1" DataSetName="frxdbm" RowCount="0" KeepTogether="True">
      <TfrxShapeView Name="Shape1" Left="1" Top="2" Width="100" Height="20" Color="15790320" Frame.Typ="15"/>
      <TfrxMemoView Name="Memo2" Left="100" Top="0" Width="120" Height="18.89765" DisplayFormat.FormatStr="%2.2n" DisplayFormat.Kind="fkNumeric" StretchMode="smMaxHeight" WordWrap="False" Frame.Typ="15" Text="[frxdbm.&quot;fAmount&quot;]"/>
    </TfrxMasterData>
    <TfrxOverlay Name="Overlay1" Height="10" Top="200" Width="718"/>
    <TfrxDetailData Name="DetailData1" Height="18.89765" Top="120" Width="718.1107" DataSetName="frxdbd" Stretched="True"/>
  </TfrxReportPage>
</TfrxReport>
)";

// Encodes a 4×3 red image as PNG in memory, so the picture round trip compares real image bytes.
// They come back equal only if the writer and reader carry the picture data unchanged.
QByteArray pngBytes()
{
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

// Each slot reads through readPrintForm or writes through writePrintForm. readsStoredForm and
// writesBackWhatItDoesNotKnow both start from storedForm. editsSurviveSave starts from
// PrintForm::blank() and then from storedForm. refusesDamagedFiles runs once for each row that
// refusesDamagedFiles_data adds.
class TestPrintFormFile : public QObject {
    Q_OBJECT

private slots:
    void readsStoredForm();
    void writesBackWhatItDoesNotKnow();
    void editsSurviveSave();
    // QtTest calls this before refusesDamagedFiles and then runs that test once per row, fetching
    // xml and message by their column names.
    void refusesDamagedFiles_data();
    void refusesDamagedFiles();
    void readsCodePageBytes();
};

void TestPrintFormFile::readsStoredForm()
{
    PrintForm form;
    QString error;
    // The error string is passed so that a failed read shows the reader's own message in the test
    // output.
    QVERIFY2(readPrintForm(storedForm, form, &error), qPrintable(error));
    QCOMPARE(form.pages.size(), 1);
    const Page &page = form.pages.first();
    // PaperHeight is stored as the text "148" and still reads as the double 148.0.
    QCOMPARE(page.paperHeight, 148.0);
    QVERIFY(page.landscape);
    // In landscape the sheet's width is the paper height, 148 here, and not PaperWidth's 210.
    QCOMPARE(page.sheetWidth(), 148.0);
    QCOMPARE(page.leftMargin, 15.0);
    QCOMPARE(page.topMargin, 8.0);

    QList<Band::Kind> kinds;
    for (const Band &b : page.bands)
        kinds << b.kind;
    // TfrxOverlay is no band the model knows, so it reads as Unknown but keeps its place between
    // MasterData and DetailData. The indexes 1 and 3 used below depend on that order.
    QCOMPARE(kinds, (QList<Band::Kind>{Band::Kind::ReportTitle, Band::Kind::MasterData, Band::Kind::Unknown, Band::Kind::DetailData}));
    QCOMPARE(page.bands[1].dataSetName, QStringLiteral("frxdbm"));
    QVERIFY(page.bands[1].keepTogether);
    QVERIFY(page.bands[3].stretched);

    const Band &title = page.bands[0];
    QCOMPARE(title.objects.size(), 3);
    const ReportObject &memo = title.objects[0];
    QCOMPARE(memo.kind, ReportObject::Kind::Memo);
    // The &#13;&#10; pair inside Memo.UTF8W becomes a single "\n".
    QCOMPARE(memo.text, QStringLiteral("销售订单\n第二行"));
    QCOMPARE(memo.font.name, QStringLiteral("宋体"));
    // Font.Height -21 gives 15.75 points: 21 × 72 / 96 = 15.75, so the stored height counts pixels
    // at 96 per inch.
    QCOMPARE(memo.font.pointSize(), 15.75);
    QCOMPARE(memo.font.style, int(FontBold));
    // Font.Color 255 reads as pure red, so the low byte of the stored number carries the red
    // component.
    QCOMPARE(memo.font.color, QColor(Qt::red));
    QCOMPARE(memo.hAlign, HAlign::Center);
    QCOMPARE(memo.vAlign, VAlign::Center);
    // The bar code is not modelled, so it stays in the list as an Unknown object, at its own index
    // between the memo and the line.
    QCOMPARE(title.objects[1].kind, ReportObject::Kind::Unknown);
    const ReportObject &line = title.objects[2];
    QCOMPARE(line.kind, ReportObject::Kind::Line);
    QCOMPARE(line.frameWidth, 2.0);
    // Frame.Color 8421504 is 0x808080, so each component is 128.
    QCOMPARE(line.frameColor, QColor(128, 128, 128));

    const ReportObject &shape = page.bands[1].objects[0];
    QCOMPARE(shape.kind, ReportObject::Kind::Rectangle);
    // Color 15790320 is 0xF0F0F0, which becomes the shape's fill.
    QCOMPARE(shape.fill, QColor(0xF0, 0xF0, 0xF0));
    // Frame.Typ 15 reads as a frame on all sides.
    QCOMPARE(shape.frameSides, int(FrameAll));
    const ReportObject &amount = page.bands[1].objects[1];
    QCOMPARE(amount.text, QStringLiteral("[frxdbm.\"fAmount\"]"));
    QCOMPARE(amount.displayFormat.kind, DisplayFormat::Kind::Numeric);
    QCOMPARE(amount.displayFormat.format, QStringLiteral("%2.2n"));
    QCOMPARE(amount.stretch, Stretch::MaxHeight);
    QVERIFY(!amount.wordWrap);
    // Memo2 has no Color attribute, so its fill stays an invalid QColor rather than taking some
    // default colour.
    QVERIFY(!amount.fill.isValid());
}

void TestPrintFormFile::writesBackWhatItDoesNotKnow()
{
    PrintForm form;
    QVERIFY(readPrintForm(storedForm, form, nullptr));
    // The checks below search the written bytes as raw text. An unchanged value must therefore
    // keep its stored spelling, such as PaperWidth "210.00" rather than 210, and the memo must
    // keep its &#13;&#10; escapes.
    const QByteArray saved = writePrintForm(form);

    // Unknown elements and attributes come back where they were, with their text.
    for (const char *kept : {"<Variables>", "Name=\"公司\"", "TfrxBarCodeView", "<Extra A=\"1\"", "TfrxOverlay",
                             "HGuides.Text=\"\"", "ParentFont=\"False\"", "PaperWidth=\"210.00\"", "RowCount=\"0\"",
                             "Memo.UTF8W=\"销售订单&#13;&#10;第二行\""})
        QVERIFY2(saved.contains(kept), kept);
    // Unknown items are written back at the position they were read from, not appended: the bar
    // code stays before the line and the overlay before the detail band.
    QVERIFY(saved.indexOf("TfrxBarCodeView") < saved.indexOf("TfrxLineView"));
    QVERIFY(saved.indexOf("TfrxOverlay") < saved.indexOf("TfrxDetailData"));

    PrintForm again;
    QVERIFY(readPrintForm(saved, again, nullptr));
    // Reading the saved bytes gives an equal form, and writing that form again gives the same
    // bytes, so repeated saves do not drift.
    QCOMPARE(again, form);
    QCOMPARE(writePrintForm(again), saved);
}

void TestPrintFormFile::editsSurviveSave()
{
    // blank() supplies one page, which first() relies on here and below.
    PrintForm form = PrintForm::blank();
    Page &page = form.pages.first();
    page.landscape = true;
    page.leftMargin = 20;
    Band band;
    band.kind = Band::Kind::DetailData;
    band.name = QStringLiteral("DetailData1");
    band.dataSetName = QStringLiteral("frxdbd");
    band.height = 20;
    band.keepTogether = true;
    ReportObject memo;
    memo.name = QStringLiteral("Memo1");
    memo.text = QStringLiteral("[frxdbd.\"vName\"]\n合计：[SUM(<frxdbd.\"fQty\">,DetailData1)]");
    memo.font.name = QStringLiteral("宋体");
    memo.font.setPointSize(12);
    memo.font.style = FontBold | FontItalic;
    memo.hAlign = HAlign::Right;
    // The frame sides and the font style are flag combinations; each must come back as the same
    // combination, not only its first flag.
    memo.frameSides = FrameTop | FrameBottom;
    memo.fill = QColor(10, 20, 30);
    memo.displayFormat = {DisplayFormat::Kind::DateTime, QStringLiteral("yyyy-mm-dd"), {}};
    memo.stretch = Stretch::ActualHeight;
    ReportObject picture;
    picture.kind = ReportObject::Kind::Picture;
    picture.picture = pngBytes();
    // The picture has no name and keeps its default position; only its bytes and its size are set.
    picture.width = picture.height = 30;
    band.objects << memo << picture;
    page.bands << band;

    PrintForm again;
    QString error;
    QVERIFY2(readPrintForm(writePrintForm(form), again, &error), qPrintable(error));
    // The two-line memo text, with its SUM expression and full-width colon, must come back
    // character for character.
    QCOMPARE(again.pages.first().bands.first().objects.first().text, memo.text);
    QCOMPARE(again.pages.first().bands.first().objects.last().picture, picture.picture);
    // Attributes the writer added are part of the read form; everything else must match.
    for (Band &b : again.pages.first().bands) {
        for (ReportObject &o : b.objects)
            o.attributes = {};
        b.attributes = {};
    }
    again.pages.first().attributes = {};
    // page belongs to the original form, so its attributes are cleared too, to keep both sides
    // alike.
    page.attributes = {};
    QCOMPARE(again, form);

    // A value changed after reading replaces the old attribute text.
    PrintForm stored;
    QVERIFY(readPrintForm(storedForm, stored, nullptr));
    // objects[0] is Memo1, so its Memo.UTF8W attribute must now carry the new text instead of the
    // stored one.
    stored.pages.first().bands[0].objects[0].text = QStringLiteral("报价单");
    stored.pages.first().bands[1].keepTogether = false;
    const QByteArray saved = writePrintForm(stored);
    QVERIFY(saved.contains("Memo.UTF8W=\"报价单\""));
    QVERIFY(saved.contains("KeepTogether=\"False\""));
}

void TestPrintFormFile::refusesDamagedFiles_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QString>("message");
    // Keeping only the first 700 bytes ends the data long before the closing tags, so the XML is
    // not well formed.
    QTest::newRow("cut off") << QByteArray(storedForm).left(700) << QStringLiteral("打印模板文件已损坏");
    QTest::newRow("not xml") << QByteArray("PK\x03\x04 binary") << QStringLiteral("打印模板文件已损坏");
    // Empty input is refused with the damaged-file message; it does not read as an empty form.
    QTest::newRow("empty") << QByteArray() << QStringLiteral("打印模板文件已损坏");
    // Well-formed XML whose root is not TfrxReport gets a message of its own, different from the
    // one for damaged bytes.
    QTest::newRow("other document") << QByteArray("<w:document/>") << QStringLiteral("打印模板文件不是报表格式");
}

void TestPrintFormFile::refusesDamagedFiles()
{
    QFETCH(QByteArray, xml);
    QFETCH(QString, message);
    PrintForm form = PrintForm::blank();
    const PrintForm before = form;
    QString error;
    QVERIFY(!readPrintForm(xml, form, &error));
    // startsWith lets the reader append details after the fixed message.
    QVERIFY2(error.startsWith(message), qPrintable(error));
    // A failed read must leave the target untouched. The form starts blank, so any partial fill
    // would show up as a difference.
    QCOMPARE(form, before);
}

void TestPrintFormFile::readsCodePageBytes()
{
    // Forms written by the old non-Unicode program carry code-page bytes in a file declared UTF-8.
    const QByteArray xml = "<TfrxReport><TfrxReportPage><TfrxMasterData><TfrxMemoView Font.Name=\"" + gbk::encode(QStringLiteral("宋体"))
        + "\" Memo.UTF8=\"" + QStringLiteral("单价").toUtf8() + "\"/></TfrxMasterData></TfrxReportPage></TfrxReport>";
    PrintForm form;
    // This minimal document has no names, sizes or dataset list, yet it still reads as one page
    // with one band holding one object.
    QVERIFY(readPrintForm(xml, form, nullptr));
    const ReportObject &memo = form.pages.first().bands.first().objects.first();
    QCOMPARE(memo.font.name, QStringLiteral("宋体"));
    QCOMPARE(memo.text, QStringLiteral("单价"));
}

QTEST_GUILESS_MAIN(TestPrintFormFile)
#include "tst_printform_file.moc"
