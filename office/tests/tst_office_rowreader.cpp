// The row-by-row sheet reader against the whole-sheet reader, on the same files.

#include "tavro/office/cellref.h"
#include "tavro/office/rowprefetcher.h"
#include "tavro/office/sheetreader.h"
#include "tavro/office/sheetrowreader.h"
#include "tavro/office/streamingxlsxwriter.h"
#include "xlsxfixture.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace tavro::office;
using namespace tavro::office::test;

// Reads each test sheet with SheetRowReader and compares it against SheetReader, which loads the
// whole sheet. It also checks the marks on General numbers, how many bytes the reader looks at,
// the limit on how far a part may inflate, errors on malformed sheets and the RowPrefetcher
// wrapper.
class TstOfficeRowReader : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    QString writeParts(const QString &name, const std::string &sheetData)
    {
        // Each fixture gets its own file name in the shared temporary directory. A later call with
        // the same name overwrites the earlier file.
        const QString path = m_dir.filePath(name);
        // An empty path means the package could not be written. Callers check for that with
        // QVERIFY(!path.isEmpty()) or let open() fail on it.
        return writeZip(path, templateParts(sheetData)) ? path : QString();
    }

    // Rows and columns enough that the sheet part spans many unpacked chunks, with texts that need escaping.
    QString writeLarge()
    {
        const QString path = m_dir.filePath(QStringLiteral("large.xlsx"));
        StreamingXlsxWriter w;
        if (!w.open(path))
            return {};
        // Column 0 gets a text on every row, so all 30000 rows hold a value. Column 2 is left
        // empty on rows 0, 3, 6 and so on, column 3 is never written, and column 4 alternates
        // false and true.
        for (int r = 0; r < 30000; ++r) {
            w.writeText(r, 0, QStringLiteral("客户<%1>&\"备注\"").arg(r));
            w.writeNumber(r, 1, r * 0.25);
            if (r % 3)
                w.writeDate(r, 2, QDate(2020, 1, 1).addDays(r % 400));
            w.writeBool(r, 4, r % 2);
        }
        // Returns an empty path if closing the package fails, so a half-written file is never
        // tested.
        return w.close() ? path : QString();
    }

private slots:
    // Every fixture writes into this directory, so nothing else can run if it could not be
    // created.
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void matchesWholeSheetReader_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("rowsWithValues");
        // -1 turns off the row count check at the end, because this count comes from the fixture's
        // own sheet.
        QTest::newRow("template: styles, dates, shared strings, errors") << writeParts(QStringLiteral("t.xlsx"), {}) << -1;
        QTest::newRow("large streamed sheet") << writeLarge() << 30000;
        // Rows and cells without references follow the previous ones; a row of styled blanks holds no value.
        QTest::newRow("sparse, unnumbered, inline strings")
            << writeParts(QStringLiteral("s.xlsx"),
                          R"(<row><c t="inlineStr"><is><t>甲</t><rPh><t>jia</t></rPh></is></c><c><v>2</v></c></row>)"
                          R"(<row r="4"><c r="C4" s="1"/></row><row r="6" spans="1:3"><c r="B6" t="b"><v>1</v></c></row>)"
                          R"(<row/><row r="9"><c r="A9" t="str"><f>A1</f><v>甲</v></c><c t="e"><v>#N/A</v></c></row>)")
            << 3;
        // Markup in comments and CDATA sections is no data, even where it looks like a row or a row's end.
        QTest::newRow("comments and CDATA between and inside rows")
            << writeParts(QStringLiteral("c.xlsx"),
                          R"(<!-- <row r="1"><c r="A1"><v>9</v></c></row> --><row r="2"><c r="A2"><v>1</v></c></row>)"
                          R"(<row r="3"><c r="A3"><v>2</v></c><!-- </row><row r="4"><c><v>9</v></c></row> --><c r="B3"><v>3</v></c></row>)"
                          R"(<!----><![CDATA[<row r="5"><c><v>9</v></c></row>]]><row r="6"><c r="A6" t="inlineStr"><is><t>甲</t></is></c></row>)")
            << 3;
    }

    // Walks the rows of the whole-sheet reader and skips those without a valid value in any
    // column. Each remaining row must be the next one the row reader returns, with the same index
    // and the same value and text in every column. In the sparse case, rows 1, 6 and 9 hold
    // values. Row 4 has only a styled blank and row 7 is empty, so the indices read are 0, 5 and
    // 8.
    void matchesWholeSheetReader()
    {
        QFETCH(QString, path);
        QFETCH(int, rowsWithValues);
        QVERIFY(!path.isEmpty());
        SheetReader whole;
        QVERIFY2(whole.open(path), qPrintable(whole.errorString()));
        SheetRowReader rows;
        QVERIFY2(rows.open(path), qPrintable(rows.errorString()));
        SheetRowReader::Row row;
        int expected = 0;
        int seen = 0;
        for (int r = 0; r < whole.rowCount(); ++r) {
            bool holdsValue = false;
            for (int c = 0; c < whole.columnCount(); ++c)
                holdsValue = holdsValue || whole.value(r, c).isValid();
            // The row reader returns no row that lacks a value, so such rows are skipped here as
            // well rather than compared.
            if (!holdsValue)
                continue;
            ++expected;
            QVERIFY2(rows.readRow(row), qPrintable(rows.errorString()));
            QCOMPARE(row.index, r);
            // Goes one column past the last, so both readers must also agree on a column outside
            // the sheet.
            for (int c = 0; c <= whole.columnCount(); ++c) {
                QCOMPARE(row.value(c), whole.value(r, c));
                QCOMPARE(row.text(c), whole.text(r, c));
            }
            ++seen;
        }
        // Once the rows run out, readRow returns false without an error: reaching the end of the
        // sheet is not a failure.
        QVERIFY(!rows.readRow(row));
        QCOMPARE(rows.errorString(), QString());
        QCOMPARE(seen, expected);
        // Only data rows with a known count check it; for the template case only the match with
        // the whole-sheet reader counts.
        if (rowsWithValues >= 0)
            QCOMPARE(seen, rowsWithValues);
    }

    // Only a number under the "General" format is marked: its text may have lost digits, and whoever
    // converts the row takes the number instead. Rows are read into one Row, so a mark left over from
    // the row before shows too. Styles of the template: 0 and 1 General, 2 a date, 3 "0.00%", 4 "#,##0.00".
    void generalNumbersAreMarked()
    {
        // Each pair holds the markup after the reference of cell B and whether that cell must be
        // marked. For example, s="99" lies past the template's styles and counts as General, so
        // -1E-7 and 3.14159265358979 both come back marked.
        const QList<QPair<std::string, bool>> cells{
            {R"(><v>123456789012</v>)", true},
            {R"( t="inlineStr"><is><t>123456789012</t></is>)", false},
            {R"( s="4"><v>12345678.125</v>)", false},
            {R"( s="1"><v>-1E-7</v>)", true},
            {R"( t="b"><v>1</v>)", false},
            {R"( s="3"><v>0.125</v>)", false},
            {R"( s="99"><v>3.14159265358979</v>)", true}, // beyond the styles: General
            {R"( s="2"><v>43832</v>)", false},
            {R"( t="e"><v>#N/A</v>)", false},
            {R"( t="str"><f>A1</f><v>7</v>)", false},
        };
        std::string data;
        for (int r = 0; r < cells.size(); ++r) {
            // Row numbers in the markup count from one, while row.index counts from zero; the
            // check on row.index relies on that.
            const std::string n = std::to_string(r + 1);
            // A holds a text, so that the row with an error in B is read too.
            data += "<row r=\"" + n + "\"><c r=\"A" + n + "\" t=\"inlineStr\"><is><t>行</t></is></c><c r=\"B" + n + "\"" + cells[r].first
                + "</c></row>";
        }
        SheetRowReader rows;
        QVERIFY(rows.open(writeParts(QStringLiteral("general.xlsx"), data)));
        SheetRowReader::Row row;
        // The same Row is reused for every read. For example, after the marked number in row 1,
        // the inline text in row 2 must come back unmarked.
        for (int r = 0; r < cells.size(); ++r) {
            QVERIFY2(rows.readRow(row), qPrintable(rows.errorString()));
            QCOMPARE(row.index, r);
            // Column A holds a text and column C is never written, so neither may carry a mark.
            QVERIFY(!row.generalNumber(0));
            // On failure the message shows the markup of cell B, which names the case.
            QVERIFY2(row.generalNumber(1) == cells[r].second, cells[r].first.c_str());
            QVERIFY(!row.generalNumber(2));
        }
    }

    // Parts that unpack to far more than they take packed, with the bulk where looking for the next tag
    // takes longest. Each byte is looked at a few times at most, however the refills cut the part.
    void searchStaysLinearInThePart_data()
    {
        QTest::addColumn<QByteArray>("before");    // ahead of <sheetData>
        QTest::addColumn<QByteArray>("sheetData");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("longestText");
        // 16 << 20 is 16 MiB of one repeated character, which packs to a small fraction of that.
        const int size = 16 << 20;
        const std::string cell = R"(<row r="1"><c r="A1"><v>1</v></c></row>)";
        // The bulk sits in a comment inside sheetPr, ahead of the rows. Only the row with the
        // value 1 is read, so the longest text has length 1.
        QTest::newRow("text before the cell data")
            << QByteArray::fromStdString("<sheetPr><!--" + std::string(size, 's') + "--></sheetPr>")
            << QByteArray::fromStdString(cell) << 1 << 0;
        // Row 2 holds a single inline text of 16 MiB, followed by a small number cell in the same
        // row.
        QTest::newRow("one large cell")
            << QByteArray()
            << QByteArray::fromStdString(cell + R"(<row r="2"><c r="A2" t="inlineStr"><is><t>)" + std::string(size, 'w')
                                         + R"(</t></is></c><c r="B2"><v>2</v></c></row>)")
            << 2 << size;
        std::string rowsLookalike;
        // Repeats a fake row end and row start until the string reaches 16 MiB. Because it all
        // sits inside a comment, only rows 1 and 3 are read.
        while (rowsLookalike.size() < size_t(size))
            rowsLookalike += "</row><row r=\"9\"><c><v>9</v></c>";
        QTest::newRow("large comment between rows")
            << QByteArray()
            << QByteArray::fromStdString(cell + "<!--" + rowsLookalike + R"(--><row r="3"><c r="A3"><v>3</v></c></row>)")
            << 2 << 0;
    }

    // Places the data before sheetData, zips the package and reads every row. The test tracks the
    // longest value as text and requires bytesExamined to stay within four times the unpacked size
    // of the sheet part.
    void searchStaysLinearInThePart()
    {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, sheetData);
        QFETCH(int, rows);
        QFETCH(int, longestText);
        Parts parts = templateParts(sheetData.toStdString());
        std::string &sheet = parts["xl/worksheets/sheet1.xml"];
        // find("<sheetData>") fixes where the text goes, directly ahead of the cell data in the
        // template's sheet.
        sheet.insert(sheet.find("<sheetData>"), before.toStdString());
        const qint64 partSize = qint64(sheet.size());
        const QString path = m_dir.filePath(QStringLiteral("bulk.xlsx"));
        QVERIFY(writeZip(path, parts));
        // A packed file under a hundredth of the part shows that the bulk comes from unpacking.
        // For a part of just over 16 MiB, that means a file under about 168 KB.
        QVERIFY(QFileInfo(path).size() < partSize / 100);
        // Frees the copies of the parts before reading, so only the reader holds the large sheet
        // data.
        parts.clear();

        SheetRowReader reader;
        QVERIFY2(reader.open(path), qPrintable(reader.errorString()));
        SheetRowReader::Row row;
        int seen = 0;
        qsizetype longest = 0;
        while (reader.readRow(row)) {
            ++seen;
            for (const QVariant &v : std::as_const(row.values))
                longest = std::max(longest, v.toString().size());
        }
        QCOMPARE(reader.errorString(), QString());
        QCOMPARE(seen, rows);
        // With no long text, the one-character values such as "1" and "3" are the longest, hence
        // the floor of 1.
        QCOMPARE(longest, qsizetype(std::max(longestText, 1)));
        QVERIFY2(reader.bytesExamined() <= 4 * partSize,
                 qPrintable(QStringLiteral("%1 bytes examined in a part of %2").arg(reader.bytesExamined()).arg(partSize)));
    }

    // A sheet larger than the limit of parts read whole still streams when it packs as XML does; one
    // that inflates far beyond that is refused.
    void streamedSheetIsBoundedByHowFarItInflates_data()
    {
        QTest::addColumn<bool>("varied");
        QTest::addColumn<int>("rows");
        QTest::addColumn<bool>("refused");
        QTest::newRow("varied texts") << true << 20000 << false;
        QTest::newRow("one letter over and over") << false << 60 << true;
    }

    // Builds rows of four inline text cells and opens the package with maxEntryBytes set to 1 MiB.
    // A varied sheet must stream all of its rows without an error. A sheet of repeated letters
    // must end early with an error, since 60 rows of 4 cells of 15000 letters pack far tighter.
    void streamedSheetIsBoundedByHowFarItInflates()
    {
        QFETCH(bool, varied);
        QFETCH(int, rows);
        QFETCH(bool, refused);
        std::string sheetData;
        // A fixed seed gives the same sheet on every run.
        quint32 seed = 12345;
        for (int r = 1; r <= rows; ++r) {
            sheetData += "<row r=\"" + std::to_string(r) + "\">";
            for (int c = 0; c < 4; ++c) {
                // Steps the seed as a linear congruential generator; unsigned overflow wraps
                // modulo 2^32.
                seed = seed * 1664525u + 1013904223u;
                const std::string text = varied ? std::to_string(seed) + std::to_string(seed >> 7) : std::string(15000, 'x');
                sheetData += "<c r=\"" + columnName(c + 1) + std::to_string(r) + "\" t=\"inlineStr\"><is><t>" + text + "</t></is></c>";
            }
            sheetData += "</row>";
        }
        // The sheet must exceed 2 MiB, twice the limit set below, so it can only be read by
        // streaming.
        QVERIFY(sheetData.size() > 2u << 20);
        const QString path = m_dir.filePath(QStringLiteral("streamed.xlsx"));
        QVERIFY(writeZip(path, templateParts(sheetData)));
        UnpackLimits limits;
        limits.maxEntryBytes = 1 << 20;
        SheetRowReader reader;
        // Sheet index 0 is the first sheet; indices count from zero, as the message for index 5 at
        // the end shows.
        QVERIFY2(reader.open(path, 0, limits), qPrintable(reader.errorString()));
        SheetRowReader::Row row;
        int seen = 0;
        while (reader.readRow(row))
            ++seen;
        // A refused sheet must leave an error and fewer rows than written; an accepted one
        // neither.
        QCOMPARE(reader.errorString().isEmpty(), !refused);
        QCOMPARE(seen == rows, !refused);
    }

    void brokenSheetStopsWithError_data()
    {
        QTest::addColumn<QByteArray>("sheetData");
        // The number of rows readRow must return before it fails on the fault.
        QTest::addColumn<int>("goodRows");
        // Row 3 is read, then row 2 must fail because rows cannot go back. Row 3 is read as index
        // 2.
        QTest::newRow("row numbers going back") << QByteArray(R"(<row r="3"><c><v>1</v></c></row><row r="2"><c><v>2</v></c></row>)") << 1;
        // B1 followed by A1 in the first row makes that row fail, so no row comes through at all.
        QTest::newRow("columns going back") << QByteArray(R"(<row r="1"><c r="B1"><v>1</v></c><c r="A1"><v>2</v></c></row>)") << 0;
        QTest::newRow("unterminated row") << QByteArray(R"(<row r="1"><c><v>1</v></c></row><row r="2"><c><v>2</v></c>)") << 1;
    }

    // Reads the good rows first, then expects readRow to fail with a non-empty error string.
    void brokenSheetStopsWithError()
    {
        QFETCH(QByteArray, sheetData);
        QFETCH(int, goodRows);
        const QString path = m_dir.filePath(QStringLiteral("broken.xlsx"));
        // The fixture closes the sheetData element; for the unterminated row the part itself must end early.
        Parts parts = templateParts(sheetData.toStdString());
        std::string &sheet = parts["xl/worksheets/sheet1.xml"];
        // Only the unterminated case cuts the part. Erasing from </sheetData> to the end leaves
        // row 2 without its closing tag and the part without its end.
        if (QByteArray(QTest::currentDataTag()) == "unterminated row")
            sheet.erase(sheet.find("</sheetData>"));
        QVERIFY(writeZip(path, parts));
        SheetRowReader rows;
        QVERIFY2(rows.open(path), qPrintable(rows.errorString()));
        SheetRowReader::Row row;
        for (int i = 0; i < goodRows; ++i)
            QVERIFY2(rows.readRow(row), qPrintable(rows.errorString()));
        QVERIFY(!rows.readRow(row));
        QVERIFY(!rows.errorString().isEmpty());
    }

    // Small blocks so that the large sheet crosses many hand-overs and blocks are reused.
    void prefetcherHandsOverTheSameRows()
    {
        // Reads the same large sheet twice: directly, and through the prefetcher on its own
        // reader.
        const QString path = writeLarge();
        QVERIFY(!path.isEmpty());
        SheetRowReader direct;
        QVERIFY(direct.open(path));
        auto reader = std::make_unique<SheetRowReader>();
        QVERIFY(reader->open(path));
        RowPrefetcher ahead(std::move(reader), 7, 2);
        SheetRowReader::Row expected, got;
        QList<SheetRowReader::Row> kept; // rows the caller holds on to must not change under it
        int count = 0;
        while (direct.readRow(expected)) {
            QVERIFY(ahead.readRow(got));
            QCOMPARE(got.index, expected.index);
            QCOMPARE(got.values, expected.values);
            QCOMPARE(got.texts, expected.texts);
            QCOMPARE(got.generalNumbers, expected.generalNumbers);
            // Keeps the rows at counts 1, 5001, 10001, 15001, 20001 and 25001, six rows spread
            // over the whole sheet.
            if (++count % 5000 == 1)
                kept.append(got);
        }
        QVERIFY(!ahead.readRow(got));
        QCOMPARE(ahead.errorString(), QString());
        QCOMPARE(count, 30000);
        // The copies kept long ago must still hold their own text, rebuilt here from their index.
        for (const SheetRowReader::Row &row : std::as_const(kept))
            QCOMPARE(row.text(0), QStringLiteral("客户<%1>&\"备注\"").arg(row.index));
    }

    // An error in the wrapped reader must reach the caller after the rows read before it.
    // Destroying the prefetcher with most rows unread must not hang.
    void prefetcherPassesErrorsAndStopsEarly()
    {
        const QString broken = m_dir.filePath(QStringLiteral("broken-ahead.xlsx"));
        QVERIFY(writeZip(broken, templateParts(R"(<row r="3"><c><v>1</v></c></row><row r="2"><c><v>2</v></c></row>)")));
        auto reader = std::make_unique<SheetRowReader>();
        QVERIFY(reader->open(broken));
        RowPrefetcher ahead(std::move(reader));
        SheetRowReader::Row row;
        QVERIFY(ahead.readRow(row));
        // The first row, r="3", arrives as index 2 before the error.
        QCOMPARE(row.index, 2);
        QVERIFY(!ahead.readRow(row));
        QVERIFY(!ahead.errorString().isEmpty());

        // Going away with most of a sheet unread stops the worker (the test would hang otherwise).
        auto large = std::make_unique<SheetRowReader>();
        QVERIFY(large->open(writeLarge()));
        auto early = std::make_unique<RowPrefetcher>(std::move(large), 16, 1);
        QVERIFY(early->readRow(row));
        // Destroys the prefetcher while the worker still has most of the 30000 rows ahead of it.
        early.reset();
    }

    // A missing file and a sheet index past the workbook's sheets both fail to open and leave an
    // error.
    void missingFileAndSheetAreRefused()
    {
        SheetRowReader rows;
        QVERIFY(!rows.open(m_dir.filePath(QStringLiteral("none.xlsx"))));
        QVERIFY(!rows.errorString().isEmpty());
        const QString path = writeParts(QStringLiteral("t2.xlsx"), {});
        QVERIFY(!rows.open(path, 5));
        // Index 5 is reported as sheet 6, counted from one, in the reader's Chinese message.
        QCOMPARE(rows.errorString(), QStringLiteral("工作簿中没有第 6 个工作表"));
    }
};

// Runs the tests with a core application and no GUI.
QTEST_GUILESS_MAIN(TstOfficeRowReader)
#include "tst_office_rowreader.moc"
