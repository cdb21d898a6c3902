// Word templates filled from a record: markers wherever the word processor may have put them,
// pictures from files, and the result opened by a real word processor.
#include "docxreadback.h"

#include "tavro/office/libreoffice.h"
#include "tavro/office/wordtemplate.h"
#include "tavro/office/wordwriter.h"

#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace tavro::office;
using namespace tavro::office::test;

// Lets std::string be a column of test data, as the runs column of fillsParagraph_data is.
Q_DECLARE_METATYPE(std::string)

namespace {

std::string paragraph(const std::string &runs)
{
    // The runs must already be valid WordprocessingML; nothing is escaped here.
    return "<w:p>" + runs + "</w:p>";
}

std::string run(const std::string &text)
{
    // The text goes in as XML, so markers are written as &lt;#...&gt;. Keeping spaces lets leading
    // blanks, such as those before a picture marker, reach the document.
    return "<w:r><w:t xml:space=\"preserve\">" + text + "</w:t></w:r>";
}

WordFields record()
{
    // Note mixes \n and \r\n, and both must come out as the same line break. Echo's value looks
    // like a marker but must stay as it is. Empty must fill in as nothing.
    WordFields f;
    f.set(QStringLiteral("Name"), QStringLiteral("张三"));
    f.set(QStringLiteral("Note"), QStringLiteral("第一行\n第二行\r\n第三行"));
    f.set(QStringLiteral("Escaped"), QStringLiteral("A&B <c> \"d\""));
    f.set(QStringLiteral("Echo"), QStringLiteral("<#Name>"));
    f.set(QStringLiteral("金额"), QStringLiteral("1,234.50"));
    f.set(QStringLiteral("Empty"), QString());
    return f;
}

// Answers no file for every kind of picture, so any picture marker is left without a picture.
const WordTemplate::PictureSource noPictures = [](const QString &) { return std::optional<QString>(); };

} // namespace

// Writes small Word packages from raw XML, fills them through WordTemplate and reads the parts
// back. It checks text, bold runs, drawings, relationships and content types, and finally what a
// real word processor shows.
class TestOfficeWord : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Counts the calls to filled(), so each input and output file gets a fresh name.
    int m_files = 0;

    QString path(const QString &name) const { return m_dir.filePath(name); }

    // Writes a template, fills it and reads the parts of the result back.
    Parts filled(const WordDocumentParts &parts, const WordTemplate::PictureSource &pictures = noPictures,
                 const WordFields &fields = record())
    {
        // The number is taken before out is named, so the input and output of one call share it.
        const QString in = path(QStringLiteral("in%1.docx").arg(++m_files));
        const QString out = path(QStringLiteral("out%1.docx").arg(m_files));
        QString error;
        WordTemplate doc;
        // Stops at the first step that fails and only warns about it. The checks then fail on the
        // parts read from the output file.
        if (!writeWordDocument(in, parts, &error) || !doc.open(in, &error) || !doc.fill(fields, pictures, &error) ||
            !doc.save(out, &error))
            qWarning() << error;
        return readZip(out);
    }

    QString picture(const QString &name, int width, int height, const char *format)
    {
        // A single solid colour is enough, since the tests look only at the size, bytes and type
        // of the picture.
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        const QString file = path(name);
        // Returns an empty path if Qt cannot write the format.
        return image.save(file, format) ? file : QString();
    }

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    // text holds each paragraph's text followed by "|". bold holds the text that ended up in bold
    // runs.
    void fillsParagraph_data()
    {
        QTest::addColumn<std::string>("runs");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("bold");

        // The value takes the place of the marker inside its run, and the text around it stays.
        QTest::newRow("one run") << run("姓名：&lt;#Name&gt;。") << "姓名：张三。|" << "";
        // Field names are matched without regard to letter case.
        QTest::newRow("letter case") << run("&lt;#nAME&gt;") << "张三|" << "";
        QTest::newRow("Chinese field name") << run("&lt;#金额&gt;元") << "1,234.50元|" << "";
        // The marker is spread over three runs with proofing marks between them. The value takes
        // the first run's bold formatting, so "张三" is bold and "先生" is not.
        QTest::newRow("split, first character bold")
            << "<w:r><w:rPr><w:b/></w:rPr><w:t>&lt;</w:t></w:r><w:proofErr w:type=\"spellStart\"/>"
               "<w:r><w:t>#Na</w:t></w:r><w:proofErr w:type=\"spellEnd\"/>"
               "<w:r w:rsidR=\"00A1B2C3\"><w:rPr><w:i/></w:rPr><w:t>me&gt;</w:t></w:r>" + run("先生")
            << "张三先生|" << "张三";
        // A marker is still found when part of it lies inside an inserted revision.
        QTest::newRow("split inside a revision")
            << run("甲&lt;#") + "<w:ins w:id=\"1\" w:author=\"x\"><w:r><w:t>Nam</w:t></w:r></w:ins>" + run("e&gt;乙")
            << "甲张三乙|" << "";
        QTest::newRow("escaped characters") << run("[&lt;#Escaped&gt;]") << "[A&B <c> \"d\"]|" << "";
        QTest::newRow("line breaks") << run("备注：&lt;#Note&gt;。") << "备注：第一行\n第二行\n第三行。|" << "";
        QTest::newRow("two in a run, lines first")
            << run("&lt;#Note&gt;/&lt;#Name&gt;/&lt;#Note&gt;") << "第一行\n第二行\n第三行/张三/第一行\n第二行\n第三行|" << "";
        // An unknown marker stays as typed, while the known marker right after it is filled.
        QTest::newRow("missing field stays") << run("&lt;#Unknown&gt;&lt;#Name&gt;") << "<#Unknown>张三|" << "";
        QTest::newRow("empty value") << run("[&lt;#Empty&gt;]") << "[]|" << "";
        // PicEnd in any letter case becomes a single space.
        QTest::newRow("PicEnd is a blank") << run("a&lt;#PicEnd&gt;b&lt;#picend&gt;c") << "a b c|" << "";
        QTest::newRow("a value is not read as a marker") << run("&lt;#Echo&gt;") << "<#Name>|" << "";
        // A tab run between the halves breaks the marker, so it stays literal.
        QTest::newRow("no marker across a tab") << run("&lt;#Na") + "<w:r><w:tab/></w:r>" + run("me&gt;") << "<#Name>|"
                                                << "";
        // The text after "<#Name " holds a second "<#" before any ">", so only the second marker
        // counts.
        QTest::newRow("unclosed marker") << run("&lt;#Name &lt;#Name&gt;") << "<#Name 张三|" << "";
    }

    void fillsParagraph()
    {
        QFETCH(std::string, runs);
        QFETCH(QString, text);
        QFETCH(QString, bold);
        // Only the body is given; the header, footer and foot notes are left empty.
        const Parts out = filled({paragraph(runs), {}, {}, {}});
        const PartText got = partText(out.at("word/document.xml"));
        QCOMPARE(got.text, text);
        QCOMPARE(got.bold, bold);
    }

    // Headers, footers, table cells, text boxes (both the shape and its fallback) and foot notes.
    void fillsEveryPlace()
    {
        // The same marker appears in the shape and in its fallback. Both are filled, so "框：张三"
        // shows up twice in the body.
        const std::string textBox =
            "<w:p><w:r><mc:AlternateContent><mc:Choice Requires=\"wps\"><w:drawing><wp:anchor><wps:wsp><wps:txbx>"
            "<w:txbxContent>" + paragraph(run("框：&lt;#Name&gt;")) + "</w:txbxContent></wps:txbx></wps:wsp></wp:anchor>"
            "</w:drawing></mc:Choice><mc:Fallback><w:pict><v:shape><v:textbox><w:txbxContent>" +
            paragraph(run("框：&lt;#NAME&gt;")) + "</w:txbxContent></v:textbox></v:shape></w:pict></mc:Fallback>"
            "</mc:AlternateContent></w:r>" + run("外") + "</w:p>";
        const std::string table = "<w:tbl><w:tr><w:tc>" + paragraph(run("&lt;#Name&gt;")) + "</w:tc><w:tc>" +
                                  paragraph(run("&lt;#金额&gt;")) + "</w:tc></w:tr></w:tbl>";
        const std::string noteRef = "<w:r><w:footnoteReference w:id=\"1\"/></w:r>";
        // The parts are given in the order body, header, footer and foot notes, and each uses its
        // own letter case for the marker.
        const Parts out = filled({table + textBox + paragraph(run("正文") + noteRef), paragraph(run("页眉&lt;#name&gt;")),
                                  paragraph(run("页脚&lt;#Name&gt;")),
                                  "<w:footnote w:id=\"1\">" + paragraph(run("注：&lt;#Name&gt;")) + "</w:footnote>"});
        QCOMPARE(partText(out.at("word/document.xml")).text,
                 QStringLiteral("张三|1,234.50|框：张三|框：张三|外|正文|"));
        QCOMPARE(partText(out.at("word/header1.xml")).text, QStringLiteral("页眉张三|"));
        QCOMPARE(partText(out.at("word/footer1.xml")).text, QStringLiteral("页脚张三|"));
        // Only the end is checked, leaving aside whatever the part holds ahead of note 1.
        QVERIFY(partText(out.at("word/footnotes.xml")).text.endsWith(QStringLiteral("|注：张三|")));
    }

    void pictures_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("inHeader");
        QTest::addColumn<qint64>("cx");
        QTest::addColumn<qint64>("cy");
        QTest::addColumn<QString>("contentType");

        const qint64 column = 8306 * 635;
        // 2000 by 1000 is wider than the column, so the width becomes the column width and the
        // height half of it, keeping the 2:1 ratio.
        QTest::newRow("wide PNG fitted to the column")
            << picture(QStringLiteral("wide.png"), 2000, 1000, "PNG") << false << column << column / 2 << "image/png";
        // A picture narrower than the column keeps its pixel size, each pixel counted as 9525.
        QTest::newRow("small JPEG at its own size")
            << picture(QStringLiteral("small.JPG"), 120, 90, "JPEG") << false << qint64(120 * 9525) << qint64(90 * 9525)
            << "image/jpeg";
        QTest::newRow("picture in the header")
            << picture(QStringLiteral("head.gif"), 40, 20, "GIF") << true << qint64(40 * 9525) << qint64(20 * 9525)
            << "image/gif";
        QTest::newRow("bitmap")
            << picture(QStringLiteral("scan.bmp"), 300, 600, "BMP") << false << qint64(300 * 9525) << qint64(600 * 9525)
            << "image/bmp";
        // With no file for the kind, the source answers nothing and no drawing is made.
        QTest::newRow("no picture of the kind") << QString() << false << qint64(0) << qint64(0) << "";
    }

    // Each marker paragraph carries its own text after the marker. The source records every kind
    // it is asked for, and the drawing's relationship is followed down to the stored file.
    void pictures()
    {
        QFETCH(QString, file);
        QFETCH(bool, inHeader);
        QFETCH(qint64, cx);
        QFETCH(qint64, cy);
        QFETCH(QString, contentType);
        QStringList asked;
        const auto source = [&](const QString &kind) {
            asked << kind;
            return file.isEmpty() ? std::optional<QString>() : std::optional<QString>(file);
        };
        // The same marker paragraph is used twice, so the picture is fetched once and placed
        // twice.
        const std::string marker = paragraph(run("  &lt;#Pic=签名&gt;") + run("（签字）"));
        WordDocumentParts parts{paragraph(run("前")) + marker + marker + paragraph(run("后&lt;#Name&gt;")), {}, {}, {}};
        // Moves the content into the header and leaves the body empty, so the picture must be
        // related from the header part.
        if (inHeader)
            std::swap(parts.body, parts.header);
        const Parts out = filled(parts, source);
        const std::string part = inHeader ? "word/header1.xml" : "word/document.xml";
        const PartText text = partText(out.at(part));
        // Both markers name the same kind, and the source must be asked only once.
        QCOMPARE(asked, QStringList{QStringLiteral("签名")}); // each kind once
        // As expected here, each marker paragraph loses its own text: without a picture a single
        // blank remains, and with one only the drawing.
        QCOMPARE(text.text, file.isEmpty() ? QStringLiteral("前| | |后张三|") : QStringLiteral("前|||后张三|"));
        QCOMPARE(text.drawings, file.isEmpty() ? 0 : 2);
        if (file.isEmpty())
            return;
        const QString xml = QString::fromStdString(out.at(part));
        QVERIFY(xml.contains(QStringLiteral("<wp:extent cx=\"%1\" cy=\"%2\"/>").arg(cx).arg(cy)));
        const QString rels = QString::fromStdString(out.at(inHeader ? "word/_rels/header1.xml.rels" : "word/_rels/document.xml.rels"));
        // Takes the relationship id from the first r:embed in the part.
        const QString id = xml.section(QStringLiteral("r:embed=\""), 1, 1).section(QLatin1Char('"'), 0, 0);
        QVERIFY(rels.contains(QStringLiteral("Id=\"%1\"").arg(id)));
        const QString target = rels.section(QStringLiteral("Id=\"%1\"").arg(id), 1, 1).section(QStringLiteral("Target=\""), 1, 1)
                                   .section(QLatin1Char('"'), 0, 0);
        QVERIFY(target.startsWith(QStringLiteral("media/")));
        QFile original(file);
        QVERIFY(original.open(QIODevice::ReadOnly));
        // The stored media must hold exactly the bytes of the source file.
        QCOMPARE(QByteArray::fromStdString(out.at("word/" + target.toStdString())), original.readAll());
        // The package must declare the content type of the picture's format.
        QVERIFY(QString::fromStdString(out.at("[Content_Types].xml")).contains(QStringLiteral("ContentType=\"%1\"").arg(contentType)));
    }

    // A picture that cannot be read stops the fill with a message naming it; nothing is changed.
    void unreadablePicture()
    {
        // The file has the name of a picture but holds plain text.
        const QString bad = path(QStringLiteral("bad.jpg"));
        QFile f(bad);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write("not a picture") > 0);
        f.close();
        const QString in = path(QStringLiteral("badpic.docx"));
        QString error;
        QVERIFY(writeWordDocument(in, {paragraph(run("&lt;#Pic=照片&gt;")) + paragraph(run("&lt;#Name&gt;")), {}, {}, {}}, &error));
        WordTemplate doc;
        QVERIFY(doc.open(in, &error));
        // The same opened template is filled twice; each failure must name its own file.
        QVERIFY(!doc.fill(record(), [&](const QString &) { return std::optional<QString>(bad); }, &error));
        QVERIFY2(error.contains(bad), qPrintable(error));
        const QString missing = path(QStringLiteral("missing.png"));
        QVERIFY(!doc.fill(record(), [&](const QString &) { return std::optional<QString>(missing); }, &error));
        QVERIFY2(error.contains(missing), qPrintable(error));
    }

    void refusesWhatIsNoDocument_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // Plain text, an empty file, a zip cut after 8 bytes and the legacy binary header each
        // must be refused.
        QTest::newRow("text") << QByteArray("<#Name>");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("cut zip") << QByteArray("PK\x03\x04\x14\x00\x00\x00", 8);
        QTest::newRow("legacy binary") << QByteArray::fromHex("D0CF11E0A1B11AE1") + QByteArray(504, '\0');
    }

    void refusesWhatIsNoDocument()
    {
        QFETCH(QByteArray, bytes);
        const QString file = path(QStringLiteral("nodoc.docx"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        QString error;
        WordTemplate doc;
        QVERIFY(!doc.open(file, &error));
        QVERIFY(!error.isEmpty());
        // Saving after a failed open must fail too.
        QVERIFY(!doc.save(path(QStringLiteral("nodoc-out.docx")), &error));

        // A workbook is a zip package too, but no document.
        const QString book = path(QStringLiteral("book.docx"));
        // A valid zip that has a workbook part but no document part.
        QVERIFY(writeZip(book, {{"[Content_Types].xml", "<Types/>"}, {"xl/workbook.xml", "<workbook/>"}}));
        QVERIFY(!doc.open(book, &error));
    }

    // A template saved as such (.dotx) comes out as a document.
    void templateBecomesDocument()
    {
        const QString in = path(QStringLiteral("tmpl.docx"));
        QString error;
        QVERIFY(writeWordDocument(in, {paragraph(run("&lt;#Name&gt;")), {}, {}, {}}, &error));
        Parts parts = readZip(in);
        std::string &types = parts["[Content_Types].xml"];
        // Replaces the 17 characters of "document.main+xml" with the template type, so the package
        // declares itself a template.
        types.replace(types.find("document.main+xml"), 17, "template.main+xml");
        QVERIFY(writeZip(in, parts));
        WordTemplate doc;
        QVERIFY(doc.open(in, &error));
        QVERIFY(doc.fill(record(), noPictures, &error));
        QVERIFY(doc.save(path(QStringLiteral("tmpl-out.docx")), &error));
        const std::string out = readZip(path(QStringLiteral("tmpl-out.docx"))).at("[Content_Types].xml");
        // The saved package must declare a document again, and nowhere a template.
        QVERIFY(out.find("document.main+xml") != std::string::npos);
        QVERIFY(out.find("template.main+xml") == std::string::npos);
    }

    // The word processor opens the filled document and shows the values and the picture.
    void wordProcessorShowsTheResult()
    {
        // Without the office suite or pdftotext, nothing can be shown, so the test is skipped.
        if (libreOfficeProgram().isEmpty() || QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QSKIP("the office suite or pdftotext is not installed");
        const QString in = path(QStringLiteral("shown.docx"));
        const QString out = path(QStringLiteral("shown-filled.docx"));
        const QString photo = picture(QStringLiteral("photo.JPG"), 640, 480, "JPEG");
        const std::string cell = "<w:tc>" + paragraph(run("&lt;#金额&gt;")) + "</w:tc>";
        QString error;
        QVERIFY(writeWordDocument(in, {paragraph(run("客户：&lt;#Name&gt;")) + paragraph(run("&lt;#Note&gt;")) +
                                           "<w:tbl><w:tr>" + cell + "</w:tr></w:tbl>" + paragraph(run("&lt;#Pic=照片&gt;")) +
                                           paragraph(run("[&lt;#Escaped&gt;]")),
                                       paragraph(run("页眉 &lt;#Name&gt;")), {}, {}},
                                  &error));
        WordTemplate doc;
        QVERIFY(doc.open(in, &error));
        QVERIFY(doc.fill(record(), [&](const QString &) { return std::optional<QString>(photo); }, &error));
        QVERIFY(doc.save(out, &error));
        // Converts the filled document to PDF and uses the text and images in it as what the word
        // processor shows.
        const ConversionResult pdf = convertWithLibreOffice(out, QStringLiteral("pdf"));
        QVERIFY2(pdf.ok, qPrintable(pdf.error));

        QProcess text;
        // The "-" argument makes pdftotext write the text to standard output.
        text.start(QStringLiteral("pdftotext"), {pdf.outputPath, QStringLiteral("-")});
        QVERIFY(text.waitForFinished());
        const QString shown = QString::fromUtf8(text.readAllStandardOutput());
        for (const QString &expected : {QStringLiteral("客户：张三"), QStringLiteral("第一行"), QStringLiteral("第三行"),
                                        QStringLiteral("1,234.50"), QStringLiteral("[A&B <c> \"d\"]"), QStringLiteral("页眉 张三")})
            QVERIFY2(shown.contains(expected), qPrintable(expected + QStringLiteral(" not in: ") + shown));
        // No marker may be left unfilled anywhere in the output.
        QVERIFY(!shown.contains(QStringLiteral("<#")));

        QProcess images;
        images.start(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf.outputPath});
        QVERIFY(images.waitForFinished());
        const QStringList rows = QString::fromUtf8(images.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(rows.size(), 3); // two heading lines and the picture
        // The fourth and fifth fields of the picture's line must read 640 480, so the picture
        // keeps its pixel size.
        QVERIFY2(rows.at(2).simplified().section(QLatin1Char(' '), 3, 4) == QStringLiteral("640 480"), qPrintable(rows.at(2)));
    }
};

// Runs the tests with a core application and no GUI, while QImage still writes the pictures.
QTEST_GUILESS_MAIN(TestOfficeWord)
#include "tst_office_word.moc"
