// Reference shifting and number formats: the two tables everything else in the engine builds on.
#include "tavro/office/cellref.h"
#include "tavro/office/numberformat.h"

#include <QTest>

using namespace tavro::office;

// Table-driven checks of formula reference shifting, sheet renaming and number formatting; each
// row's name gives the case it pins down.
class TestOfficeFormats : public QObject
{
    Q_OBJECT

private slots:
    void shiftFormula_data()
    {
        QTest::addColumn<QString>("formula");
        QTest::addColumn<int>("at");
        QTest::addColumn<int>("delta");
        QTest::addColumn<int>("lastCol");
        QTest::addColumn<QString>("expected");

        // kMaxCols as the last column puts every column inside the shifted band.
        const int all = kMaxCols;
        // Rows at or below `at` move by delta: A5 with at 5 and delta 2 becomes A7.
        QTest::newRow("cell below moves") << "A5+1" << 5 << 2 << all << "A7+1";
        QTest::newRow("cell above stays") << "A4*2" << 5 << 2 << all << "A4*2";
        // Dollar signs do not hold a reference in place when rows move; $B$9 goes to row 10 just
        // as B9 does.
        QTest::newRow("absolute moves too") << "$B$9-B$9+$B9" << 5 << 1 << all << "$B$10-B$10+$B10";
        // Only the end of B4:B6 is at or below row 5, so only the end moves by 3, to B9, and the
        // range grows over the new rows.
        QTest::newRow("range straddling grows") << "SUM(B4:B6)" << 5 << 3 << all << "SUM(B4:B9)";
        QTest::newRow("range ending above stays") << "SUM(B2:B4)" << 5 << 3 << all << "SUM(B2:B4)";
        QTest::newRow("string literal untouched") << "\"A5\"&A5" << 5 << 1 << all << "\"A5\"&A6";
        // A doubled quote stays inside the literal, so the A5 after it is still text; only the A5
        // outside the quotes moves.
        QTest::newRow("escaped quote in literal") << "\"x\"\"A5\"&A5" << 1 << 1 << all << "\"x\"\"A5\"&A6";
        // The formula's own sheet, given as 报表 1 in the call below, is shifted even when it is
        // named in quotes. References to other sheets and to external books are not shifted.
        QTest::newRow("own sheet quoted") << "'报表 1'!A5+A5" << 5 << 1 << all << "'报表 1'!A6+A6";
        QTest::newRow("other sheet untouched") << "Other!A5+'其他'!B9" << 1 << 4 << all << "Other!A5+'其他'!B9";
        QTest::newRow("external untouched") << "[1]报表 1!A5" << 1 << 4 << all << "[1]报表 1!A5";
        // LOG10 and ATAN2 have the shape of a column and a row but are followed by a bracket; only
        // their arguments shift.
        QTest::newRow("function names are not refs") << "LOG10(A10)+ATAN2(B5,C5)" << 5 << 1 << all << "LOG10(A11)+ATAN2(B6,C6)";
        // Row range 5:7 with at 6: the end moves by 2 to 9, and the start, above row 6, stays.
        QTest::newRow("row range") << "SUM(5:7)" << 6 << 2 << all << "SUM(5:9)";
        QTest::newRow("column range stays") << "SUM(B:B)" << 1 << 5 << all << "SUM(B:B)";
        QTest::newRow("error literal kept") << "IF(#REF!,A5,#N/A)" << 1 << 1 << all << "IF(#REF!,A6,#N/A)";
        // A negative delta deletes rows from `at` on. With -1 at 5, A5 is gone and becomes #REF!,
        // while A6 moves up to A5.
        QTest::newRow("deleted cell") << "A5+A6" << 5 << -1 << all << "#REF!+A5";
        // Deleting rows 5 and 6 from A4:A8 keeps the range but pulls its end up by 2, to A6.
        QTest::newRow("deleted inside range shrinks") << "SUM(A4:A8)" << 5 << -2 << all << "SUM(A4:A6)";
        QTest::newRow("whole range deleted") << "SUM(A5:A6)" << 5 << -2 << all << "SUM(#REF!)";
        // With lastCol 4 only columns A to D shift, so E5 stays and B5 moves.
        QTest::newRow("band: right of band stays") << "E5+B5" << 5 << 2 << 4 << "E5+B7";
        // A range that reaches past column D is left whole rather than split.
        QTest::newRow("band: range across band edge stays") << "SUM(C5:F5)" << 5 << 2 << 4 << "SUM(C5:F5)";
        // The E in 1.5E+3 belongs to the number, not to a column.
        QTest::newRow("numbers stay") << "1.5E+3+A1" << 1 << 1 << all << "1.5E+3+A2";
        // Row 1048576 is the last row of a sheet, so moving it down one leaves nowhere to go.
        QTest::newRow("past the last row") << "A1048576" << 2 << 1 << all << "#REF!";
    }

    void shiftFormula()
    {
        QFETCH(QString, formula);
        QFETCH(int, at);
        QFETCH(int, delta);
        QFETCH(int, lastCol);
        QFETCH(QString, expected);
        // The shift covers columns 1 to lastCol, and the sheet name given here counts as the
        // formula's own sheet.
        const std::string out = tavro::office::shiftFormula(formula.toStdString(), RowShift{at, delta, 1, lastCol}, "报表 1", true);
        QCOMPARE(QString::fromStdString(out), expected);
    }

    void sqrefAndRename()
    {
        bool changed = false;
        // C5 and C9 are at or below row 5 and move by 3, while A1:B2 stays; changed reports that
        // something moved.
        QCOMPARE(shiftSqref("C5 C9 A1:B2", RowShift{5, 3}, &changed), std::string("C8 C12 A1:B2"));
        QVERIFY(changed);
        // An area on a deleted row drops out of the list, and a list left with no areas is empty.
        QCOMPARE(shiftSqref("C5 A1", RowShift{5, -1}), std::string("A1"));
        QCOMPARE(shiftSqref("C5", RowShift{5, -1}), std::string());
        // Moves relative columns by one: B7 goes to C7 and A:A to B:B, while $A$1 stays.
        QCOMPARE(translateFormula("B7*2+$A$1+A:A", 0, 1), std::string("C7*2+$A$1+B:B"));
        // The old name matches regardless of case ('sheet1' too), and the new name is written
        // without quotes.
        QCOMPARE(renameSheetInFormula("Sheet1!A1+'sheet1'!B2+Other!C3", "Sheet1", "报表数据"),
                 std::string("报表数据!A1+报表数据!B2+Other!C3"));
        QCOMPARE(renameSheetInFormula("A1", "Sheet1", "My Data"), std::string("A1"));
        QCOMPARE(quoteSheetName("My Data"), std::string("'My Data'"));
        // A name with spaces is quoted, and a quote inside the name is doubled.
        QCOMPARE(quoteSheetName("O'Neil"), std::string("'O''Neil'"));
        // The 16384 columns end at XFD; lower case is read too, and XFE, one past the end, gives
        // 0.
        QCOMPARE(columnName(16384), std::string("XFD"));
        QCOMPARE(columnNumber("xfd"), 16384);
        QCOMPARE(columnNumber("XFE"), 0);
    }

    void displayedText_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("expected");

        // 0.1 + 0.2 is not exactly 0.3 as a double, yet General shows 0.3.
        QTest::newRow("general sum") << "General" << 0.1 + 0.2 << "0.3";
        QTest::newRow("general long") << "General" << 1234567.891 << "1234567.891";
        // Eleven digits show in full, while twelve switch to scientific notation with six
        // significant digits.
        QTest::newRow("general big") << "General" << 123456789012.0 << "1.23457E+11";
        QTest::newRow("general eleven digits") << "General" << 12345678901.0 << "12345678901";
        QTest::newRow("general tiny") << "General" << 0.00001234567 << "1.23457E-05";
        QTest::newRow("general small") << "General" << 0.000123456789 << "0.000123457";
        QTest::newRow("general negative") << "General" << -2.5 << "-2.5";
        QTest::newRow("general round") << "General" << 2.0 / 3.0 << "0.666666667";
        // 2.675 is held as a double just under 2.675, yet it still rounds half up to 2.68.
        QTest::newRow("fixed half up") << "0.00" << 2.675 << "2.68";
        QTest::newRow("fixed zero") << "0.0" << 0.04 << "0.0";
        // -0.04 rounds to 0.0, which shows with no minus sign.
        QTest::newRow("negative zero shows no sign") << "0.0" << -0.04 << "0.0";
        QTest::newRow("thousands") << "#,##0.00" << 1234567.891 << "1,234,567.89";
        QTest::newRow("thousands negative") << "#,##0" << -1234.5 << "-1,235";
        QTest::newRow("small with thousands") << "#,##0.00" << 12.5 << "12.50";
        QTest::newRow("percent") << "0%" << 0.256 << "26%";
        QTest::newRow("percent decimals") << "0.00%" << 0.12345 << "12.35%";
        QTest::newRow("scientific") << "0.00E+00" << 12345.0 << "1.23E+04";
        // The second section is used for negatives and supplies no minus sign of its own.
        QTest::newRow("negative section") << "#,##0;[Red](#,##0)" << -1234.0 << "(1,234)";
        // The third section is used for zero.
        QTest::newRow("zero section") << "0.00;-0.00;\"-\"" << 0.0 << "-";
        QTest::newRow("leading zeros") << "000000" << 123.0 << "000123";
        QTest::newRow("literal suffix") << "0.0\"元\"" << 12.34 << "12.3元";
        QTest::newRow("currency") << "[$¥-804]#,##0.00" << 1500.0 << "¥1,500.00";
        // A trailing comma divides by 1000, so 1234567 shows as 1,235.
        QTest::newRow("scaled thousands") << "#,##0," << 1234567.0 << "1,235";
        QTest::newRow("optional decimals") << "#.##" << 1.5 << "1.5";
        // Serial 45366 is 15 March 2024 in these cases.
        QTest::newRow("iso date") << "yyyy-mm-dd" << 45366.0 << "2024-03-15";
        QTest::newRow("escaped date") << "yyyy\\-mm\\-dd" << 45366.0 << "2024-03-15";
        QTest::newRow("slash date") << "yyyy/m/d" << 45366.0 << "2024/3/15";
        QTest::newRow("date time") << "yyyy-mm-dd hh:mm:ss" << 45366.5 << "2024-03-15 12:00:00";
        // Half a day is 12:00, and 5/1440 of a day is five minutes.
        QTest::newRow("minutes") << "h:mm" << 0.5 + 5.0 / 1440 << "12:05";
        // m after h reads as minutes, elsewhere as the month: 1/24 + 7/1440 of a day gives 1:07.
        QTest::newRow("month vs minute") << "m/d h:mm" << 45366.0 + 1.0 / 24 + 7.0 / 1440 << "3/15 1:07";
        QTest::newRow("chinese date") << "yyyy\"年\"m\"月\"d\"日\"" << 45366.0 << "2024年3月15日";
        QTest::newRow("chinese am pm") << "上午/下午h\"时\"mm\"分\"" << 0.75 << "下午6时00分";
        QTest::newRow("am pm") << "h:mm AM/PM" << 0.75 << "6:00 PM";
        // [h] counts elapsed hours past 24, so 1.5 days is 36 hours.
        QTest::newRow("elapsed hours") << "[h]:mm:ss" << 1.5 << "36:00:00";
        // 0.99999999 of a day is under a millisecond short of midnight. Rounding to the second
        // gives 86400 seconds, which shows as 00:00:00.
        QTest::newRow("rounds to the second") << "hh:mm:ss" << 0.99999999 << "00:00:00";
        QTest::newRow("weekday") << "aaaa" << 45366.0 << "星期五";
        QTest::newRow("month name") << "d-mmm-yy" << 45366.0 << "15-Mar-24";
        // The 1900 date system counts a 29 February 1900, so serials 59 and 61 fall on either side
        // of it.
        QTest::newRow("1900 leap day") << "yyyy-mm-dd" << 60.0 << "1900-02-29";
        QTest::newRow("before leap day") << "yyyy-mm-dd" << 59.0 << "1900-02-28";
        QTest::newRow("after leap day") << "yyyy-mm-dd" << 61.0 << "1900-03-01";
    }

    void displayedText()
    {
        QFETCH(QString, code);
        QFETCH(double, value);
        QFETCH(QString, expected);
        QCOMPARE(NumberFormat(code).format(value), expected);
    }

    void builtinsAndKinds()
    {
        // Built-in format ids give codes whose output is checked here.
        QCOMPARE(NumberFormat(NumberFormat::builtinCode(14)).format(45366), QStringLiteral("2024/3/15"));
        QCOMPARE(NumberFormat(NumberFormat::builtinCode(31)).format(45366), QStringLiteral("2024年3月15日"));
        QCOMPARE(NumberFormat(NumberFormat::builtinCode(22)).format(45366.25), QStringLiteral("2024/3/15 6:00"));
        QVERIFY(NumberFormat(QStringLiteral("yyyy-mm-dd")).isDate());
        QVERIFY(!NumberFormat(QStringLiteral("yyyy-mm-dd")).hasTime());
        QVERIFY(NumberFormat(QStringLiteral("h:mm")).hasTime());
        QVERIFY(!NumberFormat(QStringLiteral("#,##0.00")).isDate());
        // Letters in quotes are literal text, so yd here does not make a date.
        QVERIFY(!NumberFormat(QStringLiteral("\"yd\"0")).isDate());
        // The fourth section, which holds @, applies to text.
        QCOMPARE(NumberFormat(QStringLiteral("0;-0;0;\"<\"@\">\"")).formatText(QStringLiteral("ab")), QStringLiteral("<ab>"));
        QCOMPARE(NumberFormat::toDateTime(45366.5), QDateTime(QDate(2024, 3, 15), QTime(12, 0)));
        QCOMPARE(NumberFormat::fromDateTime(QDateTime(QDate(2024, 3, 15), QTime(12, 0))), 45366.5);
        // With the second argument true, serial 0 is the first day of 1904.
        QCOMPARE(NumberFormat::toDateTime(0, true).date(), QDate(1904, 1, 1));
    }
};

QTEST_GUILESS_MAIN(TestOfficeFormats)
#include "tst_office_formats.moc"
