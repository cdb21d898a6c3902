// Streaming export, reading sheets for import (.xlsx and legacy .xls) and the LibreOffice round trips.
#include "tavro/office/libreoffice.h"
#include "tavro/office/sheetreader.h"
#include "tavro/office/sheetrowreader.h"
#include "tavro/office/streamingxlsxwriter.h"
#include "tavro/office/workbook.h"
#include "xlsxfixture.h"

#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>
#ifdef Q_OS_LINUX
#include <sys/resource.h>
#endif

using namespace tavro::office;
using namespace tavro::office::test;

namespace {

// The most memory the process has held so far.
qint64 peakMemory()
{
#ifdef Q_OS_LINUX
    // ru_maxrss is the highest resident size so far, in kilobytes on Linux. As a high-water mark
    // it only grows, so tests compare it before and after a step.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return qint64(usage.ru_maxrss) * 1024;
#else
    // Gives 0 on other systems, so measurements there mean nothing, and the test that relies on
    // them skips.
    return 0;
#endif
}

bool libreOfficeRequired()
{
    // With CI set, the LibreOffice tests fail rather than skip when the program is missing.
    return !qEnvironmentVariableIsEmpty("CI");
}

} // namespace

class TestOfficeIo : public QObject
{
    Q_OBJECT

private:
    // One temporary directory serves all tests and is removed with the object; some tests reuse
    // file names and overwrite earlier files.
    QTemporaryDir m_dir;

    // Rows 0 and 1 as the export writes them (names, grey captions), then typed data rows.
    QString writeExport(const QString &name, int dataRows = 3)
    {
        // Returns an empty path when opening or closing the writer fails, and callers check for
        // it.
        const QString path = m_dir.filePath(name);
        StreamingXlsxWriter w;
        if (!w.open(path, QStringLiteral("导出")))
            return {};
        // Column 3, counted from 0, is D; the sheet XML holds it as min 4, max 4, checked below.
        w.setColumnWidth(3, 20);
        const StreamingXlsxWriter::CellStyle grey{StreamingXlsxWriter::Fill::Grey, true};
        const StreamingXlsxWriter::CellStyle white{StreamingXlsxWriter::Fill::White, true};
        // Row 0 has no fill and is bordered top and left; the border element is checked after
        // reading back.
        w.writeRow(0, {"vName", "fAmount", "bActive", "dDate", "dTime"}, {StreamingXlsxWriter::Fill::None, false, true, EdgeTop | EdgeLeft});
        w.writeRow(1, {"姓名", "金额", "有效", "日期", "时间"}, grey);
        for (int r = 0; r < dataRows; ++r) {
            // Data starts at row 2, below the two header rows. Row r + 2 holds the amount 1000.25
            // × (r + 1) and the date r days after 15 March 2024.
            const int row = r + 2;
            w.writeValue(row, 0, QStringLiteral("员工%1").arg(r), white);
            w.writeValue(row, 1, 1000.25 * (r + 1), white);
            // True on even r, so row 2 holds true.
            w.writeValue(row, 2, r % 2 == 0, white);
            w.writeValue(row, 3, QDate(2024, 3, 15).addDays(r), white);
            w.writeValue(row, 4, QDateTime(QDate(2024, 3, 15), QTime(8, 30, 15)), white);
        }
        if (!w.close())
            return {};
        return path;
    }

    void skipWithoutLibreOffice()
    {
        // Skips only outside CI, and only when no LibreOffice program is found.
        if (libreOfficeProgram().isEmpty() && !libreOfficeRequired())
            QSKIP("LibreOffice is not installed");
    }

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void streamedExportReadsBack()
    {
        const QString path = writeExport(QStringLiteral("export.xlsx"));
        QVERIFY(!path.isEmpty());
        QCOMPARE(spreadsheetKind(path), SpreadsheetKind::Xlsx);
        SheetReader r;
        QVERIFY2(r.open(path), qPrintable(r.errorString()));
        QVERIFY(!r.isLegacyXls());
        // Two header rows and three data rows make five.
        QCOMPARE(r.rowCount(), 5);
        QCOMPARE(r.columnCount(), 5);
        QCOMPARE(r.rowTexts(0), QStringList({"vName", "fAmount", "bActive", "dDate", "dTime"}));
        QCOMPARE(r.text(1, 0), QStringLiteral("姓名"));
        QCOMPARE(r.value(3, 0), QVariant(QStringLiteral("员工1")));
        // Row 3 is r = 1: 1000.25 × 2 = 2000.5, and its date is 16 March.
        QCOMPARE(r.value(3, 1), QVariant(2000.5));
        QCOMPARE(r.value(2, 2), QVariant(true));
        QCOMPARE(r.value(3, 3), QVariant(QDate(2024, 3, 16)));
        QCOMPARE(r.text(3, 3), QStringLiteral("2024-03-16"));
        QCOMPARE(r.value(2, 4), QVariant(QDateTime(QDate(2024, 3, 15), QTime(8, 30, 15))));
        QCOMPARE(r.text(2, 4), QStringLiteral("2024-03-15 08:30:15"));
        // A cell outside the sheet reads as an invalid QVariant, not as an error.
        QVERIFY(!r.value(9, 9).isValid());

        const Parts parts = readZip(path);
        // The grey fill of the caption row is written into the styles part.
        QVERIFY(parts.at("xl/styles.xml").find("FFC0C0C0") != std::string::npos);
        QVERIFY(parts.at("xl/styles.xml").find(R"(<border><left style="thin"><color auto="1"/></left><right/><top style="thin">)") != std::string::npos);
        // Column D, widened by setColumnWidth(3, 20), appears here as a col element for column 4.
        QVERIFY(parts.at("xl/worksheets/sheet1.xml").find(R"(<col min="4" max="4" width="20.7109375")") != std::string::npos);
        QVERIFY(parts.at("xl/workbook.xml").find("导出") != std::string::npos);
    }

    // A cell written alone and the same cell written in a row of looked-up styles come out alike; a
    // blank without a style is no cell at all.
    void cellsWrittenAloneAndInRowsAgree_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("styled");
        QTest::addColumn<QVariant>("expected");
        QTest::addColumn<QString>("text");
        const QDate day(2024, 3, 16);
        const QDateTime moment(day, QTime(8, 30, 15));
        QTest::newRow("null") << QVariant() << false << QVariant() << QString();
        QTest::newRow("null styled") << QVariant() << true << QVariant() << QString();
        QTest::newRow("empty text") << QVariant(QString()) << false << QVariant() << QString();
        QTest::newRow("bool") << QVariant(true) << false << QVariant(true) << QString();
        QTest::newRow("number styled") << QVariant(2.5) << true << QVariant(2.5) << QStringLiteral("2.5");
        QTest::newRow("date") << QVariant(day) << false << QVariant(day) << QStringLiteral("2024-03-16");
        QTest::newRow("date and time styled")
            << QVariant(moment) << true << QVariant(moment) << QStringLiteral("2024-03-16 08:30:15");
        QTest::newRow("text") << QVariant(QStringLiteral("文本")) << false << QVariant(QStringLiteral("文本"))
                              << QStringLiteral("文本");
    }

    void cellsWrittenAloneAndInRowsAgree()
    {
        QFETCH(QVariant, value);
        QFETCH(bool, styled);
        QFETCH(QVariant, expected);
        QFETCH(QString, text);
        StreamingXlsxWriter::CellStyle style;
        if (styled)
            style = {StreamingXlsxWriter::Fill::Grey, true};
        // Both files get the same value and style in A1 and 后 in B1, once through writeValue and
        // once through a prepared row.
        const QString alone = m_dir.filePath(QStringLiteral("alone.xlsx"));
        const QString inRow = m_dir.filePath(QStringLiteral("inrow.xlsx"));
        {
            StreamingXlsxWriter w;
            QVERIFY(w.open(alone));
            QVERIFY(w.writeValue(0, 0, value, style));
            QVERIFY(w.writeText(0, 1, QStringLiteral("后")));
            QVERIFY2(w.close(), qPrintable(w.errorString()));
        }
        {
            StreamingXlsxWriter w;
            QVERIFY(w.open(inRow));
            // addRowStyle returns an index that writePreparedRow applies to the whole row.
            const int rowStyle = w.addRowStyle({style, {}});
            const StreamingXlsxWriter::PreparedValue cells[] = {StreamingXlsxWriter::prepare(value),
                                                                 StreamingXlsxWriter::prepare(QStringLiteral("后"))};
            QVERIFY(w.writePreparedRow(0, cells, 2, rowStyle));
            QVERIFY2(w.close(), qPrintable(w.errorString()));
        }
        // A cell element must exist when there is a value or a style. A null or empty text without
        // a style writes none, and a styled null writes a styled blank that still reads as
        // invalid.
        const bool isCell = expected.isValid() || styled;
        for (const QString &path : {alone, inRow}) {
            SheetReader r;
            QVERIFY2(r.open(path), qPrintable(r.errorString()));
            QCOMPARE(r.value(0, 0), expected);
            // Text is compared only in the cases that have one; the bool is checked through its
            // value alone.
            if (!text.isEmpty())
                QCOMPARE(r.text(0, 0), text);
            QCOMPARE(r.text(0, 1), QStringLiteral("后"));
            // The raw sheet XML shows whether an A1 cell element exists at all.
            QCOMPARE(readZip(path).at("xl/worksheets/sheet1.xml").find(R"(<c r="A1")") != std::string::npos, isCell);
        }
    }

    void readerIgnoresFormatOnlyRowsAndRefusesOthers()
    {
        const QString path = m_dir.filePath(QStringLiteral("trailing.xlsx"));
        StreamingXlsxWriter w;
        QVERIFY(w.open(path));
        w.writeText(0, 0, QStringLiteral("vName"));
        w.writeText(2, 0, QStringLiteral("x"));
        // Rows 3 to 39 hold only styled blanks in column B.
        for (int r = 3; r < 40; ++r)
            w.writeBlank(r, 1, {StreamingXlsxWriter::Fill::Grey, true});
        QVERIFY(w.close());
        SheetReader r;
        QVERIFY(r.open(path));
        // Those blank rows count toward neither rows nor columns: the sheet ends at row 2, which
        // makes three rows, and one column.
        QCOMPARE(r.rowCount(), 3);
        QCOMPARE(r.columnCount(), 1);

        // The same file opened with a second argument of 3 fails.
        QVERIFY(!r.open(path, 3));
        QVERIFY(!r.open(m_dir.filePath(QStringLiteral("nothing.xlsx"))));
        // A missing file fails with a message saying it does not exist.
        QVERIFY(r.errorString().contains(QStringLiteral("不存在")));
    }

    // Characters XML cannot carry leave as escapes and come back as themselves, through both readers;
    // a text that holds an escape sequence literally comes back literally.
    void escapedCharactersSurviveExportAndImport_data()
    {
        QTest::addColumn<QString>("text");
        // A carriage return has to survive, even though an XML reader would turn it into a line
        // feed.
        QTest::newRow("carriage return") << QStringLiteral("第一行\r\n第二行\r");
        QTest::newRow("control characters") << QStringLiteral("a\x01" "b\x1f" "c\x0b");
        QTest::newRow("tab and line feed") << QStringLiteral("\t前\n后\t");
        // Literal escape sequences, with either case of x, must come back as written.
        QTest::newRow("literal escape") << QStringLiteral("_x000D_ and _x005F_ and _X0041_");
        // Sequences short of the escape form (too few digits, bad hex, a missing underscore) are
        // plain text.
        QTest::newRow("almost an escape") << QStringLiteral("_x00D_ _x00GG_ x000D_ _x000D");
        // U+FFFE and U+FFFF are not XML characters at all.
        QTest::newRow("not XML characters") << QString(QChar(0xFFFE)) + QChar(0xFFFF);
    }

    void escapedCharactersSurviveExportAndImport()
    {
        QFETCH(QString, text);
        const QString path = m_dir.filePath(QStringLiteral("escaped.xlsx"));
        StreamingXlsxWriter w;
        QVERIFY(w.open(path));
        w.writeText(0, 0, text);
        w.writeText(0, 1, QStringLiteral("后"));
        QVERIFY2(w.close(), qPrintable(w.errorString()));

        // SheetReader loads the whole sheet and SheetRowReader reads it row by row; both must
        // decode alike, and B1 shows that the next cell is undisturbed.
        SheetReader whole;
        QVERIFY2(whole.open(path), qPrintable(whole.errorString()));
        QCOMPARE(whole.value(0, 0).toString(), text);
        QCOMPARE(whole.text(0, 1), QStringLiteral("后"));
        SheetRowReader rows;
        QVERIFY2(rows.open(path), qPrintable(rows.errorString()));
        SheetRowReader::Row row;
        QVERIFY2(rows.readRow(row), qPrintable(rows.errorString()));
        QCOMPARE(row.value(0).toString(), text);
        QCOMPARE(row.text(1), QStringLiteral("后"));

    }

    // As other programs write them: in shared strings, in runs, in inline strings, in either case of hex.
    void escapesAreDecodedOnReading()
    {
        // D1 is an inline string; the other cells point at shared strings 0 to 3.
        Parts parts = templateParts(
            R"(<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c><c r="C1" t="s"><v>2</v></c>)"
            R"(<c r="D1" t="inlineStr"><is><t>x_x000a__x0009_y_xD83D__xDE00_</t></is></c><c r="E1" t="s"><v>3</v></c></row>)");
        // String 1 is two runs: the first protects a literal _x000D_ with _x005F_, and the second
        // uses lower-case hex; the phonetic rPh text is not part of the value. String 2 is a
        // cut-off escape, and string 3 is empty.
        parts["xl/sharedStrings.xml"] =
            R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
            R"(<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" count="4" uniqueCount="4">)"
            R"(<si><t>a_x000D_b</t></si><si><r><t>_x005F_x000D_</t></r><r><t>c_x000d_</t></r><rPh><t>_x0041_</t></rPh></si>)"
            R"(<si><t>_x00</t></si><si/></sst>)";
        const QString path = m_dir.filePath(QStringLiteral("escapes-in.xlsx"));
        QVERIFY(writeZip(path, parts));
        // In D1 the two escapes form a UTF-16 surrogate pair and decode to one character, U+1F600;
        // E1 reads as empty.
        const QStringList expected = {QStringLiteral("a\rb"), QStringLiteral("_x000D_c\r"), QStringLiteral("_x00"),
                                      QStringLiteral("x\n\ty") + QString::fromUcs4(U"\U0001F600"), QString()};
        SheetReader whole;
        QVERIFY2(whole.open(path), qPrintable(whole.errorString()));
        SheetRowReader rows;
        QVERIFY2(rows.open(path), qPrintable(rows.errorString()));
        SheetRowReader::Row row;
        QVERIFY2(rows.readRow(row), qPrintable(rows.errorString()));
        for (int c = 0; c < expected.size(); ++c) {
            QCOMPARE(whole.value(0, c).toString(), expected[c]);
            QCOMPARE(row.value(c).toString(), expected[c]);
        }
    }

    // A small part of short strings makes a table far larger than the part; past the limit it is refused.
    void sharedStringsBeyondTheLimitAreRefused()
    {
        // A1 points at the last of the 10000 strings built below, so the whole table has to be
        // loaded.
        Parts parts = templateParts(R"(<row r="1"><c r="A1" t="s"><v>9999</v></c></row>)");
        std::string sst = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
                          R"(<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)";
        for (int i = 0; i < 10000; ++i)
            sst += "<si><t>" + std::to_string(i) + "</t></si>";
        parts["xl/sharedStrings.xml"] = sst + "</sst>";
        const QString path = m_dir.filePath(QStringLiteral("strings.xlsx"));
        QVERIFY(writeZip(path, parts));

        UnpackLimits roomy;
        // Room for 64 bytes per string is enough for this table.
        roomy.maxSharedStringBytes = 10000 * 64;
        SheetReader whole;
        QVERIFY2(whole.open(path, 0, roomy), qPrintable(whole.errorString()));
        QCOMPARE(whole.text(0, 0), QStringLiteral("9999"));

        UnpackLimits tight;
        // 64 KiB is not enough, and all three readers must refuse with a message that begins the
        // same way.
        tight.maxSharedStringBytes = 64 << 10;
        const QString refused = QStringLiteral("工作簿文件异常：共享字符串超过上限");
        QVERIFY(!whole.open(path, 0, tight));
        QVERIFY2(whole.errorString().startsWith(refused), qPrintable(whole.errorString()));
        SheetRowReader rows;
        QVERIFY(!rows.open(path, 0, tight));
        QVERIFY2(rows.errorString().startsWith(refused), qPrintable(rows.errorString()));
        Workbook wb;
        QVERIFY(!wb.open(path, tight));
        QVERIFY2(wb.errorString().startsWith(refused), qPrintable(wb.errorString()));
    }

    void conversionWithoutLibreOfficeSaysSo()
    {
        const QByteArray path = qgetenv("PATH");
        // Only the temporary directory is searched, so no LibreOffice program is found there.
        qputenv("PATH", m_dir.path().toLocal8Bit());
        const ConversionResult result = convertXlsToXlsx(m_dir.filePath(QStringLiteral("old.xls")));
        // PATH is restored before any check, because a failing QVERIFY returns at once.
        qputenv("PATH", path);
        QVERIFY(!result.ok);
        QVERIFY2(result.error.contains(QStringLiteral("LibreOffice")), qPrintable(result.error));
    }

    void legacyXlsFromLibreOfficeReadsBack()
    {
        skipWithoutLibreOffice();
        const QString xlsx = writeExport(QStringLiteral("legacy.xlsx"));
        const QString outDir = m_dir.filePath(QStringLiteral("xls"));
        QVERIFY(QDir().mkpath(outDir));
        // LibreOffice turns the export into a legacy .xls in its own directory.
        const ConversionResult xls = convertWithLibreOffice(xlsx, QStringLiteral("xls"), outDir);
        QVERIFY2(xls.ok, qPrintable(xls.error));
        QCOMPARE(spreadsheetKind(xls.outputPath), SpreadsheetKind::LegacyXls);

        Workbook legacy;
        // Workbook edits only .xlsx and names .xls in its refusal.
        QVERIFY(!legacy.open(xls.outputPath));
        QVERIFY(legacy.errorString().contains(QStringLiteral(".xls")));

        SheetReader r;
        QVERIFY2(r.open(xls.outputPath), qPrintable(r.errorString()));
        QVERIFY(r.isLegacyXls());
        QCOMPARE(r.rowCount(), 5);
        QCOMPARE(r.text(0, 1), QStringLiteral("fAmount"));
        QCOMPARE(r.text(1, 0), QStringLiteral("姓名"));
        // Row 4 is the third data row: 1000.25 × 3 = 3000.75.
        QCOMPARE(r.value(4, 1), QVariant(3000.75));
        QCOMPARE(r.text(4, 1), QStringLiteral("3000.75"));
        QCOMPARE(r.value(3, 3), QVariant(QDate(2024, 3, 16)));
        QCOMPARE(r.text(3, 3), QStringLiteral("2024-03-16"));
        QCOMPARE(r.value(2, 4), QVariant(QDateTime(QDate(2024, 3, 15), QTime(8, 30, 15))));

        // And the legacy file as a template: converted back, it opens for editing.
        const ConversionResult back = convertXlsToXlsx(xls.outputPath, m_dir.path());
        QVERIFY2(back.ok, qPrintable(back.error));
        Workbook wb;
        QVERIFY2(wb.open(back.outputPath), qPrintable(wb.errorString()));
        // Workbook counts from 1 here: row 4, column 1 is the cell SheetReader reads as (3, 0),
        // which holds 员工1.
        QCOMPARE(wb.sheet(0).cellText(4, 1), QStringLiteral("员工1"));
    }

    // A legacy file of a few kilobytes whose sheet claims 65536 rows by 256 columns is refused before room
    // is set aside for the claimed cells; let through by a wider limit, only the cells it holds are kept.
    void legacyXlsClaimsAreBounded()
    {
        skipWithoutLibreOffice();
#ifndef Q_OS_LINUX
        QSKIP("the peak memory of the process is read on Linux only");
#endif
        const QString xlsx = writeExport(QStringLiteral("claim.xlsx"));
        const QString outDir = m_dir.filePath(QStringLiteral("claim"));
        QVERIFY(QDir().mkpath(outDir));
        const ConversionResult xls = convertWithLibreOffice(xlsx, QStringLiteral("xls"), outDir);
        QVERIFY2(xls.ok, qPrintable(xls.error));
        QFile file(xls.outputPath);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QByteArray bytes = file.readAll();
        // The file is small, so only the patched header makes the claim large.
        QVERIFY(bytes.size() < 64 << 10);
        // DIMENSION: type 0x0200, 14 bytes: first row, row past the last, first column, column past the last.
        const QByteArray dimension = QByteArray::fromHex("00020e00");
        const qsizetype at = bytes.indexOf(dimension);
        QVERIFY(at > 0);
        // The record must occur exactly once, so the patch hits the sheet's DIMENSION and nothing
        // else.
        QCOMPARE(bytes.indexOf(dimension, at + 1), qsizetype(-1));
        // After the 4-byte header and the 4-byte first row, the row past the last starts at offset
        // 8. After that and the 2-byte first column, the column past the last is at 14.
        qToLittleEndian<quint32>(65536, bytes.data() + at + 8);
        qToLittleEndian<quint16>(256, bytes.data() + at + 14);
        QVERIFY(file.seek(0));
        // The bytes keep the length they had when read, so the file is overwritten in place.
        QCOMPARE(file.write(bytes), bytes.size());
        file.close();

        const qint64 before = peakMemory();
        SheetReader r;
        QVERIFY(!r.open(xls.outputPath));
        // 65536 × 256 is 16,777,216 cells, more than the default limits let through.
        QCOMPARE(r.errorString(), QStringLiteral("工作表过大：65536 行 × 256 列"));
        // Refusing must not raise the peak by 64 MiB or more.
        QVERIFY(peakMemory() - before < qint64(64) << 20);

        UnpackLimits wide;
        // Exactly the claimed count, so the sheet is let through.
        wide.maxXlsCells = qint64(65536) * 256;
        QVERIFY2(r.open(xls.outputPath, 0, wide), qPrintable(r.errorString()));
        QCOMPARE(r.rowCount(), 5);
        QCOMPARE(r.columnCount(), 5);
        QCOMPARE(r.text(1, 0), QStringLiteral("姓名"));
        QCOMPARE(r.value(4, 1), QVariant(3000.75));
        // The reading library's table of 16-byte cells is there, but no grid of the claimed size besides.
        QVERIFY(peakMemory() - before < qint64(400) << 20);
    }

    void filledTemplateReadsInLibreOffice()
    {
        skipWithoutLibreOffice();
        const QString path = m_dir.filePath(QStringLiteral("fill.xlsx"));
        QVERIFY(writeZip(path, templateParts()));
        Workbook wb;
        QVERIFY(wb.open(path));
        // The sheet is renamed before its rows change.
        QVERIFY(wb.renameSheet(0, QStringLiteral("报表数据")));
        Sheet &s = wb.sheet(0);
        // Three list rows in place of the template row 5, as the report filler makes them.
        for (int k = 0; k < 3; ++k) {
            QVERIFY(s.insertRows(5 + k));
            s.setText(5 + k, 1, QStringLiteral("客户%1").arg(k));
            s.setNumber(5 + k, 2, 10 * (k + 1));
        }
        // Each insert pushed the template row down one, from 5 to 8, and this removes it.
        QVERIFY(s.deleteRows(8));
        const QString out = m_dir.filePath(QStringLiteral("filled.xlsx"));
        QVERIFY2(wb.save(out), qPrintable(wb.errorString()));

        const QString csvDir = m_dir.filePath(QStringLiteral("csv"));
        QVERIFY(QDir().mkpath(csvDir));
        const ConversionResult csv =
            convertWithLibreOffice(out, QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76"), csvDir);
        QVERIFY2(csv.ok, qPrintable(csv.error));
        QFile f(csv.outputPath);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // CSV lines are counted from 0, one per sheet row starting at row 1.
        const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
        QVERIFY(lines.size() >= 9);
        auto startsWith = [&](int line, const QString &text) {
            if (lines[line].startsWith(text))
                return true;
            qWarning("line %d: %s", line, qPrintable(lines[line]));
            return false;
        };
        QVERIFY(startsWith(0, QStringLiteral("销售日报,")));
        // Row 3 keeps its cell formats through the save: a date, a percent and a thousands-grouped
        // number, quoted because it holds commas.
        QVERIFY(startsWith(2, QStringLiteral("2024-03-15,12.35%,\"1,234,567.89\",")));
        QVERIFY(startsWith(4, QStringLiteral("客户0,10,")));
        QVERIFY(startsWith(6, QStringLiteral("客户2,30,")));
        // The total below the list was SUM(B4:B6) over the template row; it now covers the three rows
        // and is recalculated on load.
        QVERIFY(startsWith(8, QStringLiteral(" 合计 ,60.00,")));
    }
};

QTEST_GUILESS_MAIN(TestOfficeIo)
#include "tst_office_io.moc"
