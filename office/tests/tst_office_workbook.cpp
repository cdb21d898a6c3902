// Editing .xlsx workbooks: reading cells, moving rows and cells with everything that points at them,
// keeping what was not touched, and refusing hostile packages.
#include "tavro/office/cellref.h"
#include "tavro/office/workbook.h"
#include "xlsxfixture.h"

#include <QTemporaryDir>
#include <QTest>

using namespace tavro::office;
using namespace tavro::office::test;

// Each private slot is one QtTest case, and every file the cases create lives in m_dir. Most cases
// start from the two-sheet template built by templateParts, so the cell, row and range numbers
// they check are those of that template.
class TestOfficeWorkbook : public QObject
{
    Q_OBJECT

private:
    // Created together with the test object and removed with it. initTestCase fails the run if the
    // directory could not be made.
    QTemporaryDir m_dir;

    // Writes the template package under NAME in m_dir, replacing any earlier file of that name,
    // and returns its path. If the write fails it returns an empty path instead.
    QString makeTemplate(const QString &name = QStringLiteral("t.xlsx"))
    {
        const QString path = m_dir.filePath(name);
        if (!writeZip(path, templateParts()))
            return {};
        return path;
    }

    // Opens, runs `edit` on the first sheet, saves and opens the result again.
    template<typename Edit>
    Parts editAndSave(Edit edit, Workbook &reopened)
    {
        Workbook wb;
        // Uses qFatal instead of QVERIFY because QVERIFY returns from the function it sits in,
        // which cannot compile in a helper that returns Parts. A failure here therefore ends the
        // whole run.
        if (!wb.open(makeTemplate()))
            qFatal("open: %s", qPrintable(wb.errorString()));
        edit(wb.sheet(0));
        // Every call writes the same out.xlsx, overwriting the previous test's output. The parts
        // returned below are read back from this file.
        const QString out = m_dir.filePath(QStringLiteral("out.xlsx"));
        if (!wb.save(out))
            qFatal("save: %s", qPrintable(wb.errorString()));
        // The caller's workbook is opened from the saved file, so its checks see what was actually
        // written, not the edited state held in memory.
        if (!reopened.open(out))
            qFatal("reopen: %s", qPrintable(reopened.errorString()));
        return readZip(out);
    }

    // Writes the parts as NAME.xlsx, inserts three rows at row 5 of the first sheet and returns the saved parts.
    Parts withRowsInserted(const Parts &parts, const QString &name)
    {
        // NAME keeps each caller's input and output apart: for example, "chart" gives chart.xlsx
        // and chart-out.xlsx.
        const QString path = m_dir.filePath(name + QStringLiteral(".xlsx"));
        if (!writeZip(path, parts))
            qFatal("write %s", qPrintable(path));
        Workbook wb;
        // Row 5 is the template's list row, so the new rows go in front of it. Rows 1 to 4 stay,
        // and every row from 5 on moves down three, so row 8 becomes row 11.
        if (!wb.open(path) || !wb.sheet(0).insertRows(5, 3))
            qFatal("insert: %s", qPrintable(wb.errorString()));
        const QString out = m_dir.filePath(name + QStringLiteral("-out.xlsx"));
        if (!wb.save(out))
            qFatal("save: %s", qPrintable(wb.errorString()));
        return readZip(out);
    }

private slots:
    // Runs once before every other slot, because all the helpers write into m_dir.
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void readsValuesAndDisplayedTexts()
    {
        Workbook wb;
        QVERIFY2(wb.open(makeTemplate()), qPrintable(wb.errorString()));
        QCOMPARE(wb.sheetCount(), 2);
        QCOMPARE(wb.sheetName(0), QStringLiteral("模板"));
        Sheet &s = wb.sheet(0);
        QCOMPARE(s.cellText(1, 1), QStringLiteral("销售日报"));
        // A3 stores a serial number, and its style 2 is a date format. So the value comes back as
        // a QDate, and the text is shown in that format.
        QCOMPARE(s.cellValue(3, 1), QVariant(QDate(2024, 3, 15)));
        QCOMPARE(s.cellText(3, 1), QStringLiteral("2024-03-15"));
        // Style 3 is "0.00%", so 0.12345 is displayed rounded to 12.35%, while cellValue keeps the
        // stored number unrounded.
        QCOMPARE(s.cellText(3, 2), QStringLiteral("12.35%"));
        QCOMPARE(s.cellValue(3, 2).toDouble(), 0.12345);
        // Style 4 groups the thousands and rounds 1234567.891 to two decimals.
        QCOMPARE(s.cellText(3, 3), QStringLiteral("1,234,567.89"));
        // Error values read as empty, both ways.
        QCOMPARE(s.cellText(3, 4), QString());
        QVERIFY(!s.cellValue(3, 4).isValid());
        QCOMPARE(s.cellText(5, 2), QStringLiteral("#Q->2")); // rich text runs joined
        // The shared string carries xml:space="preserve", so its leading and trailing blanks must
        // survive reading.
        QCOMPARE(s.cellText(7, 1), QStringLiteral(" 合计 "));
        // D7 only points at shared formula 0, whose text is written on C7 as B7*2+... . One column
        // to the right, the relative B7 becomes C7, while the quoted "A1" is a string literal and
        // stays as it is.
        QCOMPARE(s.cellFormula(7, 4), QStringLiteral("C7*2+\"A1\"&\"\"")); // shared formula spelled out
        // These are the highest filled row and column: A8, and column F in rows 5 and 7.
        QCOMPARE(s.maxRow(), 8);
        QCOMPARE(s.maxCol(), 6);
        // B2 lies in no row element at all, so it has no value rather than an empty one.
        QVERIFY(!s.cellValue(2, 2).isValid());
    }

    void insertRowsMovesEverythingThatPointsAtThem()
    {
        Workbook wb;
        const Parts parts = editAndSave([](Sheet &s) { QVERIFY(s.insertRows(5, 3)); }, wb);
        Sheet &s = wb.sheet(0);
        // Every row from 5 on moves down by three, so A5 becomes A8. F5 moves as well, because
        // whole rows are inserted.
        QCOMPARE(s.cellText(8, 1), QStringLiteral("#Q->1"));
        QCOMPARE(s.cellText(8, 6), QStringLiteral("右侧"));
        // A1:D1 lies above row 5 and stays, while C5:D5 and A7:A8 move down by three.
        QCOMPARE(s.mergedRanges(), QStringList({"A1:D1", "C8:D8", "A10:A11"}));
        // The range B4:B6 straddles the insertion at row 5, so only its end moves, to B9, and the
        // range widens. The formula itself now sits in B10.
        QCOMPARE(s.cellFormula(10, 2), QStringLiteral("SUM(B4:B9)"));
        // The spelled-out shared formulas moved from C7 and D7 to row 10, and their relative B7
        // and C7 followed to row 10 as well. The quoted "A1" is text and is left alone.
        QCOMPARE(s.cellFormula(10, 3), QStringLiteral("B10*2+\"A1\"&\"\""));
        QCOMPARE(s.cellFormula(10, 4), QStringLiteral("C10*2+\"A1\"&\"\""));
        // F7 moved to F10, and its target F5 moved to F8.
        QCOMPARE(s.cellFormula(10, 6), QStringLiteral("F8"));
        // A reference into another sheet is not moved. The absolute $B$7 on this sheet is moved,
        // to $B$10.
        QCOMPARE(s.cellFormula(11, 1), QStringLiteral("'Other'!A1+$B$10"));
        // The other sheet's references into this one move whether the sheet name is quoted or not.
        // Its own reference, Other!A1, stays.
        QCOMPARE(wb.sheet(1).cellFormula(1, 2), QStringLiteral("'模板'!B10+模板!C8+Other!A1"));

        const std::string &sheet = parts.at("xl/worksheets/sheet1.xml");
        // Ranges kept as text in the sheet XML move by the same rule: B5:B6 becomes B8:B9, the
        // rule's B5 becomes B8, the list's "C5 C9" becomes "C8 C12", the link at A8 becomes A11,
        // and the used range A1:F8 becomes A1:F11. The list source $A$3:$A$4 lies above row 5 and
        // stays.
        QVERIFY(sheet.find(R"(<conditionalFormatting sqref="B8:B9">)") != std::string::npos);
        QVERIFY(sheet.find("<formula>B8&gt;100</formula>") != std::string::npos);
        QVERIFY(sheet.find(R"(sqref="C8 C12")") != std::string::npos);
        QVERIFY(sheet.find("<formula1>$A$3:$A$4</formula1>") != std::string::npos);
        QVERIFY(sheet.find(R"(<hyperlink ref="A11")") != std::string::npos);
        QVERIFY(sheet.find(R"(<dimension ref="A1:F11"/>)") != std::string::npos);
        // Row heights travel with their rows; widths and print settings stay.
        QVERIFY(sheet.find(R"(<row r="8" ht="18" customHeight="1">)") != std::string::npos);
        // Row 1 lies above the insertion, so it keeps its height of 30 in place.
        QVERIFY(sheet.find(R"(<row r="1" ht="30" customHeight="1">)") != std::string::npos);
        QVERIFY(sheet.find(R"(<col min="2" max="3" width="20" customWidth="1"/>)") != std::string::npos);
        QVERIFY(sheet.find(R"(<pageSetup paperSize="9" orientation="landscape"/>)") != std::string::npos);

        const std::string &book = parts.at("xl/workbook.xml");
        // The print area $A$1:$D$10 reaches past row 5, so its end grows by three, to $D$13.
        QVERIFY(book.find("'模板'!$A$1:$D$13") != std::string::npos);
        // Forces recalculation on the next open, because the values stored in the moved formulas
        // were computed for the old positions.
        QVERIFY(book.find("fullCalcOnLoad=\"1\"") != std::string::npos);
        // The calculation chain names cells that moved: gone, with its relationship and content type.
        QVERIFY(!parts.count("xl/calcChain.xml"));
        QVERIFY(parts.at("xl/_rels/workbook.xml.rels").find("calcChain") == std::string::npos);
        QVERIFY(parts.at("[Content_Types].xml").find("calcChain") == std::string::npos);
        // Untouched parts are kept as they were.
        const Parts original = templateParts();
        // Parts the insertion did not concern are expected back byte for byte.
        QCOMPARE(parts.at("xl/styles.xml"), original.at("xl/styles.xml"));
        QCOMPARE(parts.at("xl/sharedStrings.xml"), original.at("xl/sharedStrings.xml"));
    }

    void picturesAndNotesFollowTheirRows()
    {
        // Gives the first sheet a drawing, a notes part and a table through its own relationships
        // part, then inserts three rows at row 5.
        Parts parts = templateParts();
        parts["xl/worksheets/_rels/sheet1.xml.rels"] =
            R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
            R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
            R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/drawing" Target="../drawings/drawing1.xml"/>)"
            R"(<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/comments" Target="../comments1.xml"/>)"
            R"(<Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/table" Target="../tables/table1.xml"/>)"
            R"(</Relationships>)";
        parts["xl/tables/table1.xml"] =
            R"(<table xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" id="1" name="T" displayName="T" ref="A4:B6">)"
            R"(<autoFilter ref="A4:B6"/><tableColumns count="2"><tableColumn id="1" name="a"/><tableColumn id="2" name="b"/></tableColumns></table>)";
        // Drawing anchors count rows from 0. The picture spanning rows 0 to 1 covers sheet rows 1
        // to 2, and the one anchored at row 7 sits on sheet row 8.
        parts["xl/drawings/drawing1.xml"] =
            R"(<xdr:wsDr xmlns:xdr="http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing">)"
            R"(<xdr:twoCellAnchor><xdr:from><xdr:col>0</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>0</xdr:row><xdr:rowOff>0</xdr:rowOff></xdr:from>)"
            R"(<xdr:to><xdr:col>1</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>1</xdr:row><xdr:rowOff>0</xdr:rowOff></xdr:to></xdr:twoCellAnchor>)"
            R"(<xdr:oneCellAnchor><xdr:from><xdr:col>2</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>7</xdr:row><xdr:rowOff>0</xdr:rowOff></xdr:from></xdr:oneCellAnchor>)"
            R"(</xdr:wsDr>)";
        parts["xl/comments1.xml"] =
            R"(<comments xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><authors><author>a</author></authors>)"
            R"(<commentList><comment ref="A3" authorId="0"><text><t>x</t></text></comment>)"
            R"(<comment ref="B5" authorId="0"><text><t>y</t></text></comment></commentList></comments>)";
        const Parts saved = withRowsInserted(parts, QStringLiteral("attached"));
        const std::string &drawing = saved.at("xl/drawings/drawing1.xml");
        QVERIFY(drawing.find("<xdr:row>0</xdr:row>") != std::string::npos); // the header picture stays
        QVERIFY(drawing.find("<xdr:row>10</xdr:row>") != std::string::npos); // row 8 moved to row 11
        // No anchor may be left at the old position.
        QVERIFY(drawing.find("<xdr:row>7</xdr:row>") == std::string::npos);
        const std::string &notes = saved.at("xl/comments1.xml");
        QVERIFY(notes.find(R"(ref="A3")") != std::string::npos);
        // The note on A3 lies above row 5 and stays, while the note on B5 moves to B8.
        QVERIFY(notes.find(R"(ref="B8")") != std::string::npos);
        const std::string &table = saved.at("xl/tables/table1.xml");
        // The table A4:B6 straddles row 5, so its end and its filter range both grow to row 9.
        QVERIFY(table.find(R"(ref="A4:B9"><autoFilter ref="A4:B9"/>)") != std::string::npos);
    }

    // A chart drawn on the other sheet plots the list of the first: its series grow and move with the rows
    // as cell formulas do, and what names no moved cell stays.
    void chartsFollowTheirRows()
    {
        Parts parts = templateParts();
        // The chart part needs its own content type entry, which is inserted just before the
        // closing tag of the list.
        std::string &types = parts["[Content_Types].xml"];
        types.insert(types.find("</Types>"),
                     R"(<Override PartName="/xl/charts/chart1.xml" ContentType="application/vnd.openxmlformats-officedocument.drawingml.chart+xml"/>)");
        // No drawing or relationship refers to this part; the content type entry above is its only
        // link into the package.
        parts["xl/charts/chart1.xml"] =
            R"(<c:chartSpace xmlns:c="http://schemas.openxmlformats.org/drawingml/2006/chart"><c:chart><c:plotArea><c:barChart><c:ser>)"
            R"(<c:tx><c:strRef><c:f>模板!$A$1</c:f></c:strRef></c:tx>)"
            R"(<c:cat><c:strRef><c:f>'模板'!$A$4:$A$5</c:f></c:strRef></c:cat>)"
            R"(<c:val><c:numRef><c:f>模板!$B$5:$B$6</c:f></c:numRef></c:val>)"
            R"(</c:ser><c:ser><c:val><c:numRef><c:f>Other!$B$5:$B$6</c:f></c:numRef></c:val></c:ser>)"
            R"(</c:barChart></c:plotArea></c:chart></c:chartSpace>)";
        const std::string chart = withRowsInserted(parts, QStringLiteral("chart")).at("xl/charts/chart1.xml");
        // $A$1 lies above row 5 and stays. $A$4:$A$5 straddles row 5, so it now ends at $A$8 and
        // keeps its quotes. $B$5:$B$6 moves whole to $B$8:$B$9, and the series on Other is
        // untouched.
        for (const char *reference : {"<c:f>模板!$A$1</c:f>", "<c:f>'模板'!$A$4:$A$8</c:f>", "<c:f>模板!$B$8:$B$9</c:f>",
                                      "<c:f>Other!$B$5:$B$6</c:f>"})
            QVERIFY2(chart.find(reference) != std::string::npos, reference);
    }

    void insertRowFormats_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("styleOfNewRow");
        // One new row goes in at row 8, between row 7 (where B7 has style 4) and the old row 8
        // (where B has no cell). Copying from above therefore gives 4, while copying from below or
        // copying nothing gives the default 0.
        QTest::newRow("from above") << int(InsertFormat::FromAbove) << 4;
        QTest::newRow("from below") << int(InsertFormat::FromBelow) << 0;
        QTest::newRow("none") << int(InsertFormat::None) << 0;
    }

    void insertRowFormats()
    {
        QFETCH(int, format);
        QFETCH(int, styleOfNewRow);
        Workbook wb;
        QVERIFY(wb.open(makeTemplate()));
        Sheet &s = wb.sheet(0);
        // InsertFormat travels as an int in the data table and is cast back here.
        QVERIFY(s.insertRows(8, 1, InsertFormat(format)));
        QCOMPARE(s.cellStyle(8, 2), styleOfNewRow); // B7 carries style 4
        QCOMPARE(s.cellText(8, 2), QString());
        // A8 moves to A9, but its $B$7 lies above the insertion and stays.
        QCOMPARE(s.cellFormula(9, 1), QStringLiteral("'Other'!A1+$B$7"));
    }

    void insertAndDeleteCellsWithinColumns()
    {
        Workbook wb;
        QVERIFY(wb.open(makeTemplate()));
        Sheet &s = wb.sheet(0);
        // Inserts two cells at row 5 in columns 1 to 4 only. Cells in those columns from row 5
        // down move two rows, while column F keeps its rows.
        QVERIFY(s.insertCells(5, 2, 4));
        QCOMPARE(s.cellText(7, 1), QStringLiteral("#Q->1"));
        QCOMPARE(s.cellText(5, 6), QStringLiteral("右侧")); // right of the band: stays
        QCOMPARE(s.cellText(5, 1), QString());
        // Both lower merges lie within columns A to D, so they move down by two. A1:D1 lies above
        // and stays.
        QCOMPARE(s.mergedRanges(), QStringList({"A1:D1", "C7:D7", "A9:A10"}));
        // The SUM formula moved from B7 to B9, and its range B4:B6 straddles row 5, so it grows to
        // B4:B8.
        QCOMPARE(s.cellFormula(9, 2), QStringLiteral("SUM(B4:B8)"));
        QCOMPARE(s.cellFormula(7, 6), QStringLiteral("F5")); // F7 did not move, nor did F5
        // The formula moved from A8 to A10, and its $B$7 followed B7 to $B$9.
        QCOMPARE(s.cellFormula(10, 1), QStringLiteral("'Other'!A1+$B$9"));

        // Deleting the same cells brings everything back.
        QVERIFY(s.deleteCells(5, 2, 4));
        QCOMPARE(s.cellText(5, 1), QStringLiteral("#Q->1"));
        QCOMPARE(s.mergedRanges(), QStringList({"A1:D1", "C5:D5", "A7:A8"}));
        QCOMPARE(s.cellFormula(7, 2), QStringLiteral("SUM(B4:B6)"));
        QCOMPARE(s.cellFormula(8, 1), QStringLiteral("'Other'!A1+$B$7"));

        // Saving and reopening shows that the in-memory moves reach the file: F5 stayed in place
        // and B5 is back.
        const QString out = m_dir.filePath(QStringLiteral("cells.xlsx"));
        QVERIFY2(wb.save(out), qPrintable(wb.errorString()));
        Workbook back;
        QVERIFY(back.open(out));
        QCOMPARE(back.sheet(0).cellText(5, 6), QStringLiteral("右侧"));
        QCOMPARE(back.sheet(0).cellText(5, 2), QStringLiteral("#Q->2"));
    }

    // The master/detail pass as the report fill runs it: cell insertions within columns 1..4 only.
    void masterDetailSequenceKeepsCellsRightOfTheBand()
    {
        // Replaces the template rows with one master row (A5, plus F5 beyond the band), one detail
        // row (A6) and a total (A8). The template's merges and ranges stay around them.
        const std::string data = R"(<row r="5"><c r="A5" t="s"><v>1</v></c><c r="F5" t="s"><v>4</v></c></row>)"
                                 R"(<row r="6"><c r="A6" t="s"><v>2</v></c></row><row r="8"><c r="A8" t="s"><v>3</v></c></row>)";
        const QString path = m_dir.filePath(QStringLiteral("md.xlsx"));
        QVERIFY(writeZip(path, templateParts(data)));
        Workbook wb;
        QVERIFY(wb.open(path));
        Sheet &s = wb.sheet(0);
        // m is the master row, d the first detail row and w the width of the band. c counts the
        // rows added so far, so m + c and d + c are where the next copies go.
        const int m = 5, d = 6, w = 4;
        int c = 0;
        const QList<QPair<QString, QStringList>> masters = {{"m1", {"a", "b"}}, {"m2", {}}};
        // Trace: m1 opens two rows at 5 and fills A5, then a and b go in at rows 6 and 7, and the
        // leftover blank at row 8 is deleted (c = 3). Next, m2 goes in at row 8 and its unused
        // detail row at 9 is deleted (c = 4). The final deleteCells at row 9 then removes the
        // template's master and detail rows, lifting the total to A10.
        for (const auto &[master, details] : masters) {
            QVERIFY(s.insertCells(m + c, 2, w));
            s.setText(m + c, 1, master);
            for (const QString &detail : details) {
                QVERIFY(s.insertCells(d + c, 1, w));
                s.setText(d + c, 1, detail);
                ++c;
            }
            QVERIFY(s.deleteCells(d + c, 1, w));
            ++c;
        }
        QVERIFY(s.deleteCells(m + c, 2, w));

        QStringList column;
        for (int r = 5; r <= 10; ++r)
            column << s.cellText(r, 1);
        // Row 9 is the template's empty row 7, which has followed the list rows down the whole
        // way.
        QCOMPARE(column, QStringList({"m1", "a", "b", "m2", "", " 合计 "}));
        QCOMPARE(s.cellText(5, 6), QStringLiteral("右侧"));
        // C5:D5 sat in the template's master row and went with the last deletion. A7:A8 ends at
        // A9:A10, two rows lower, just as the print area's end goes from $D$10 to $D$12.
        QCOMPARE(s.mergedRanges(), QStringList({"A1:D1", "A9:A10"}));
        const QString out = m_dir.filePath(QStringLiteral("md-out.xlsx"));
        QVERIFY(wb.save(out));
        QVERIFY(readZip(out).at("xl/workbook.xml").find("'模板'!$A$1:$D$12") != std::string::npos);
    }

    void deleteRowsDropsWhatWasInThem()
    {
        Workbook wb;
        // Deletes row 5 only.
        const Parts parts = editAndSave([](Sheet &s) { QVERIFY(s.deleteRows(5)); }, wb);
        Sheet &s = wb.sheet(0);
        // C5:D5 lay wholly in row 5, so it is dropped, and A7:A8 moves up to A6:A7.
        QCOMPARE(s.mergedRanges(), QStringList({"A1:D1", "A6:A7"}));
        // The range B4:B6 loses its row 5 and shrinks to B4:B5.
        QCOMPARE(s.cellFormula(6, 2), QStringLiteral("SUM(B4:B5)"));
        // The target of F7, which was F5, has been deleted, so the formula (now in F6) becomes
        // #REF!.
        QCOMPARE(s.cellFormula(6, 6), QStringLiteral("#REF!"));
        QCOMPARE(s.cellText(6, 1), QStringLiteral(" 合计 "));
        const std::string &sheet = parts.at("xl/worksheets/sheet1.xml");
        QVERIFY(sheet.find(R"(<mergeCells count="2">)") != std::string::npos);
        // The list's "C5 C9" loses C5 and keeps C9, which is now C8.
        QVERIFY(sheet.find(R"(sqref="C8")") != std::string::npos);
        QVERIFY(sheet.find(R"(<hyperlink ref="A7")") != std::string::npos);
        QVERIFY(parts.at("xl/workbook.xml").find("'模板'!$A$1:$D$9") != std::string::npos);
    }

    void writesTypedCellsAndRenames()
    {
        Workbook wb;
        QVERIFY(wb.open(makeTemplate()));
        // Both names are refused: one contains a slash, and the other differs from the second
        // sheet's name "Other" only in letter case.
        QVERIFY(!wb.renameSheet(0, QStringLiteral("a/b")));
        QVERIFY(!wb.renameSheet(0, QStringLiteral("other")));
        QVERIFY2(wb.renameSheet(0, QStringLiteral("报表数据")), qPrintable(wb.errorString()));
        Sheet &s = wb.sheet(0);
        // Markup characters must be stored escaped and read back unchanged.
        s.setText(5, 1, QStringLiteral("张三 & <李四>"));
        // B5 carries the grey style 5, and writing a number there keeps that style, as checked
        // after reopening.
        s.setNumber(5, 2, 1234.5);
        s.setDateTime(5, 3, QDateTime(QDate(2024, 3, 15), QTime(8, 30)));
        s.setDateTime(3, 1, QDateTime(QDate(2025, 1, 2), QTime(0, 0))); // keeps its own yyyy-mm-dd
        s.setValue(5, 4, true);
        s.setText(7, 2, QStringLiteral("no formula")); // replaces a formula
        s.setText(1, 1, QString());                      // clears, keeps the bold format
        QVERIFY(s.setFillColor(3, 2, 0x0000FF));          // marks a cell, keeps its percent format
        QVERIFY(s.setFillColor(3, 3, 0x0000FF));
        const QString out = m_dir.filePath(QStringLiteral("typed.xlsx"));
        QVERIFY2(wb.save(out), qPrintable(wb.errorString()));

        Workbook back;
        QVERIFY(back.open(out));
        QCOMPARE(back.sheetName(0), QStringLiteral("报表数据"));
        Sheet &b = back.sheet(0);
        QCOMPARE(b.cellText(5, 1), QStringLiteral("张三 & <李四>"));
        QCOMPARE(b.cellValue(5, 2), QVariant(1234.5));
        QCOMPARE(b.cellStyle(5, 2), 5); // the grey fill stays on the written cell
        QCOMPARE(b.cellValue(5, 3), QVariant(QDateTime(QDate(2024, 3, 15), QTime(8, 30))));
        QCOMPARE(b.cellText(5, 3), QStringLiteral("2024/3/15 8:30"));
        QCOMPARE(b.cellText(3, 1), QStringLiteral("2025-01-02"));
        QCOMPARE(b.cellValue(5, 4), QVariant(true));
        QCOMPARE(b.cellFormula(7, 2), QString());
        QCOMPARE(b.cellText(7, 2), QStringLiteral("no formula"));
        QCOMPARE(b.cellText(1, 1), QString());
        QCOMPARE(b.cellStyle(1, 1), 1);
        // The rename reaches the other sheet's references to the first sheet, whether quoted or
        // not, and they are written without quotes.
        QCOMPARE(back.sheet(1).cellFormula(1, 2), QStringLiteral("报表数据!B7+报表数据!C5+Other!A1"));
        QCOMPARE(b.cellText(3, 2), QStringLiteral("12.35%"));
        QCOMPARE(b.cellText(3, 3), QStringLiteral("1,234,567.89"));
        // Filling B3 and C3 gives each a new style index above 5. The two indexes differ, because
        // B3 and C3 have different number formats.
        QVERIFY(b.cellStyle(3, 2) > 5);
        QVERIFY(b.cellStyle(3, 3) != b.cellStyle(3, 2));
        const Parts parts = readZip(out);
        // Both marks use the same colour, so only one fill is added to the original three. The
        // cell formats grow from six to nine.
        QVERIFY(parts.at("xl/styles.xml").find(R"(<fills count="4">)") != std::string::npos);
        QVERIFY(parts.at("xl/styles.xml").find(R"(<fgColor rgb="FF0000FF"/>)") != std::string::npos);
        QVERIFY(parts.at("xl/styles.xml").find(R"(<cellXfs count="9">)") != std::string::npos);
        // The print area follows the rename and is written unquoted.
        QVERIFY(parts.at("xl/workbook.xml").find("'报表数据'!$A$1:$D$10") == std::string::npos);
        QVERIFY(parts.at("xl/workbook.xml").find("报表数据!$A$1:$D$10") != std::string::npos);
    }

    void textsSurviveSaving_data()
    {
        QTest::addColumn<int>("col");
        QTest::addColumn<QString>("written");
        QTest::addColumn<QString>("read");
        QTest::newRow("plain") << 1 << QStringLiteral("客户1-字段2") << QStringLiteral("客户1-字段2");
        QTest::newRow("markup") << 2 << QStringLiteral("a&b<c>\"d\"") << QStringLiteral("a&b<c>\"d\"");
        QTest::newRow("blanks") << 3 << QStringLiteral(" 前\t中\n后 ") << QStringLiteral(" 前\t中\n后 ");
        // The carriage return must come back as written, even though XML line-end handling on its
        // own would read it as a line feed.
        QTest::newRow("carriage return") << 4 << QStringLiteral("x\r\ny") << QStringLiteral("x\r\ny");
        // Text that already looks like an _xHHHH_ escape must come back as written, not decoded.
        QTest::newRow("literal escape") << 6 << QStringLiteral("_x000D_x_x005F_") << QStringLiteral("_x000D_x_x005F_");
        // Control characters that XML 1.0 cannot carry are dropped from what is saved.
        QTest::newRow("control dropped") << 5 << QStringLiteral("\x01" "a\x1f" "b") << QStringLiteral("ab");
        // The last two rows use columns whose names need two and three letters. 28 = 26 + 2 gives
        // AB, and 703 = 26·27 + 1 gives AAA; the text written is that same name.
        QTest::newRow("two letters") << 28 << QStringLiteral("AB") << QStringLiteral("AB");
        QTest::newRow("three letters") << 703 << QStringLiteral("AAA") << QStringLiteral("AAA");
    }

    void textsSurviveSaving()
    {
        QFETCH(int, col);
        QFETCH(QString, written);
        QFETCH(QString, read);
        Workbook back;
        const Parts parts = editAndSave([&](Sheet &s) { s.setText(40, col, written); }, back);
        QCOMPARE(back.sheet(0).cellValue(40, col), QVariant(read));
        // cellName turns (40, col) into the A1-style name the saved sheet must use, for example
        // AB40 for column 28.
        const std::string name = cellName(40, col);
        QVERIFY(parts.at("xl/worksheets/sheet1.xml").find("<c r=\"" + name + "\"") != std::string::npos);
    }

    void refusesHostilePackages_data()
    {
        QTest::addColumn<qint64>("entryLimit");
        QTest::addColumn<qint64>("maxEntries");
        QTest::addColumn<bool>("extraEntries");
        // In the first row, each part may unpack to 1 MiB, which the 8 MiB sheet exceeds. In the
        // second, size allows 256 MiB, but the template's nine parts plus thirty media entries are
        // more than the twenty entries allowed.
        QTest::newRow("one huge part") << qint64(1) << qint64(10000) << false;
        QTest::newRow("too many parts") << qint64(256) << qint64(20) << true;
    }

    void refusesHostilePackages()
    {
        QFETCH(qint64, entryLimit);
        QFETCH(qint64, maxEntries);
        QFETCH(bool, extraEntries);
        // A sheet part that unpacks to 8 MiB of blanks from a few kilobytes.
        Parts parts = templateParts(R"(<row r="1"><c r="A1"><v>1</v></c></row>)" + std::string(8 << 20, ' '));
        if (extraEntries) {
            for (int i = 0; i < 30; ++i)
                parts["xl/media/x" + std::to_string(i) + ".bin"] = "x";
        }
        const QString path = m_dir.filePath(QStringLiteral("bomb.xlsx"));
        QVERIFY(writeZip(path, parts));
        // The blanks compress very well, so the package stays small on disk while its sheet is
        // large once unpacked.
        QVERIFY(QFileInfo(path).size() < 200000);
        UnpackLimits limits;
        // Shifting left by 20 turns MiB into bytes; for example, 1 << 20 = 1048576.
        limits.maxEntryBytes = entryLimit << 20;
        limits.maxEntries = maxEntries;
        Workbook wb;
        bool opened = wb.open(path, limits);
        // The limit may be hit at open, or only when the first sheet is loaded. In the second case
        // an error must be set by then, and saving must fail.
        if (opened) {
            wb.sheet(0);
            QVERIFY(!wb.errorString().isEmpty());
            QVERIFY(!wb.save(m_dir.filePath(QStringLiteral("bomb-out.xlsx"))));
        }
        QVERIFY2(wb.errorString().contains(QStringLiteral("上限")), qPrintable(wb.errorString()));
    }

    void savesOverItsOwnFileAndRefusesImpossibleMoves()
    {
        const QString path = makeTemplate(QStringLiteral("inplace.xlsx"));
        Workbook wb;
        QVERIFY(wb.open(path));
        Sheet &s = wb.sheet(0);
        QVERIFY(!s.insertRows(1, kMaxRows)); // would push filled cells off the sheet
        QVERIFY(!s.errorString().isEmpty());
        // Row 0 is refused, because rows on the sheet are numbered from 1.
        QVERIFY(!s.insertCells(0, 1, 4));
        // Neither refused edit has moved the list row.
        QCOMPARE(s.cellText(5, 1), QStringLiteral("#Q->1"));
        s.setText(2, 2, QStringLiteral("原地保存"));
        // Saves over the very file the workbook was opened from.
        QVERIFY2(wb.save(path), qPrintable(wb.errorString()));
        Workbook back;
        QVERIFY(back.open(path));
        QCOMPARE(back.sheet(0).cellText(2, 2), QStringLiteral("原地保存"));
        // Content the edit did not touch, such as C3 with its number format, survives the in-place
        // save.
        QCOMPARE(back.sheet(0).cellText(3, 3), QStringLiteral("1,234,567.89"));
    }

    void refusesBrokenFiles()
    {
        const QString path = m_dir.filePath(QStringLiteral("not.xlsx"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // A file with no zip structure at all must fail at open and leave a message.
        f.write("plain text, no zip");
        f.close();
        Workbook wb;
        QVERIFY(!wb.open(path));
        QVERIFY(!wb.errorString().isEmpty());
        // A path that does not exist is refused too.
        QVERIFY(!wb.open(m_dir.filePath(QStringLiteral("missing.xlsx"))));
    }
};

// Runs the slots without a GUI application object. The included moc file holds the meta-object
// code that this single-file Q_OBJECT class needs.
QTEST_GUILESS_MAIN(TestOfficeWorkbook)
#include "tst_office_workbook.moc"
