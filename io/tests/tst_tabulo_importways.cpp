// The two ways an import saves its rows, on SQLite and MariaDB: straight to the table (what a run
// does) and through a dataset saved a batch at a time (the older way). On the same workbook they must
// store the same values and defaults, reject the same rows with the same messages, and after a
// failure keep the same whole batches.

#include "tabulofixture.h"

#include "basalt/connection.h"
#include "basalt/dataset.h"
#include "mariadbserver.h"
#include "sqlitedb.h"
#include "tavro/io/importjob.h"
#include "tavro/office/libreoffice.h"
#include "xlsxfixture.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace tavro;

namespace {

struct Recorder : JobProgress {
    bool step(const QString &text) override
    {
        steps.append(text);
        return stopAfter < 0 || steps.size() < stopAfter;
    }
    void position(int row, int rows) override { positions.append({row, rows}); }
    QStringList steps;
    QList<QPair<int, int>> positions;
    int stopAfter = -1;
};

// What a run leaves: its result, and the rows of the table and of the run log.
struct Outcome {
    ImportResult result;
    QStringList steps;
    QList<QPair<int, int>> positions;
    QList<QVariantList> rows;
    QList<QVariantList> log;
};

// Rows of many kinds: trimmed texts, numbers in texts, dates as dates and as texts, yes and no, empty
// cells (the column's default for vNote), rows without the check field, and an age beyond 64 bits;
// times of day as texts and dates, exact decimals from texts and numbers, texts past 255 bytes.
QList<QVariantList> mixedSheet(int rows)
{
    QList<QVariantList> sheet{{QStringLiteral("vName"), QStringLiteral("iAge"), QStringLiteral("fScore"),
                               QStringLiteral("dBirth"), QStringLiteral("bActive"), QStringLiteral("vNote"),
                               QStringLiteral("dtSeen"), QStringLiteral("cPrice"), QStringLiteral("vLong"),
                               QStringLiteral("vShort")},
                              {QStringLiteral("姓名")}};
    for (int i = 1; i <= rows; ++i) {
        QVariantList row{QStringLiteral("  导入%1 ").arg(i), i % 3 ? QVariant(double(i)) : QVariant(QString::number(i)),
                         QStringLiteral("%1.25").arg(i), i % 2 ? QVariant(QDate(2001, 2, 1 + i % 28)) : QVariant(QStringLiteral("2013-06-07")),
                         i % 4 ? QStringLiteral("是") : QStringLiteral("否"), i % 5 ? QStringLiteral("备注%1").arg(i) : QString(),
                         i % 6 ? QVariant(QStringLiteral("2024-03-%1 08:%2:05").arg(1 + i % 28, 2, 10, QLatin1Char('0')).arg(i % 60, 2, 10, QLatin1Char('0')))
                               : QVariant(QDate(2022, 12, 1 + i % 28)),
                         i % 2 ? QVariant(QStringLiteral("%1.005").arg(i)) : QVariant(i / 7.0),
                         i % 3 ? QString(100, QChar(0x4E2D)) + QString::number(i) : QStringLiteral("短"),
                         i % 7 ? QStringLiteral("ab") : QString()};
        if (i % 37 == 0)
            row[0] = QString(); // no check field: rejected
        if (i % 53 == 0)
            row[1] = QStringLiteral("123456789012345678901234"); // cannot be stored: refused
        if (i % 41 == 0)
            row[4] = QString();
        sheet.append(row);
    }
    return sheet;
}

// Rows that each leave other cells empty, so that neighbouring rows write other columns; texts with
// markup characters and Chinese, dates as dates and as dotted texts, numbers as numbers and as texts.
QList<QVariantList> sparseSheet(int rows)
{
    QList<QVariantList> sheet = mixedSheet(0);
    for (int i = 1; i <= rows; ++i) {
        QVariantList row{QStringLiteral("稀疏%1 <&> \"客户\"").arg(i),
                         i % 2 ? QVariant() : i % 3 ? QVariant(double(i)) : QVariant(QString::number(i)),
                         i % 3 == 0 ? QVariant() : QVariant(QStringLiteral("%1.5").arg(i)),
                         i % 4 == 0   ? QVariant()
                         : i % 4 == 1 ? QVariant(QDate(1999, 12, 1 + i % 28))
                                      : QVariant(QStringLiteral("2013.06.%1").arg(1 + i % 28, 2, 10, QLatin1Char('0'))),
                         i % 5 == 0 ? QVariant() : QVariant(QStringLiteral("是")),
                         i % 6 == 0 ? QVariant() : QVariant(QStringLiteral("注&<%1>").arg(i))};
        if (i % 53 == 0)
            row[1] = QStringLiteral("123456789012345678901234"); // cannot be stored: refused
        sheet.append(row);
    }
    return sheet;
}

Outcome runImport(IConnection &connection, const QString &file, bool throughDataSet, bool clearFirst, int stopAfter)
{
    ImportRequest request;
    request.definition.table = QStringLiteral("T_Person");
    request.definition.keyField = QStringLiteral("iNo");
    request.definition.checkField = QStringLiteral("vName");
    request.typeName = QStringLiteral("人员导入");
    request.fileName = file;
    request.userName = QStringLiteral("jobuser");
    request.clearFirst = clearFirst;
    request.throughDataSet = throughDataSet;
    Recorder progress;
    progress.stopAfter = stopAfter;
    Outcome out;
    out.result = ImportJob::run(connection, request, progress);
    out.steps = progress.steps;
    out.positions = progress.positions;
    // The keys the database makes and the batch numbers differ from run to run; the rest may not, down
    // to the bytes of the texts.
    auto rows = connection.OpenQuery(QStringLiteral("SELECT vName, iAge, fScore, dBirth, bActive, vNote, dtSeen, cPrice, vLong, "
                                                    "vShort, vOwner, vCreator, bShare, iXLSRow, HEX(vName), HEX(vNote), HEX(vLong), HEX(vShort), "
                                                    "vBatchNo FROM T_Person "
                                                    "ORDER BY iXLSRow, vName"));
    for (rows->First(); !rows->Eof(); rows->Next()) {
        QVariantList row;
        for (int f = 0; f + 1 < rows->FieldCount(); ++f)
            row.append(rows->FieldAt(f).Value());
        row.append(rows->FieldAt(rows->FieldCount() - 1).AsString() == out.result.batchNo);
        out.rows.append(row);
    }
    auto log = connection.OpenQuery(QStringLiteral("SELECT vType, vTable, iCount FROM Sys_RecordIO"));
    for (log->First(); !log->Eof(); log->Next())
        out.log.append({log->FieldAt(0).Value(), log->FieldAt(1).Value(), log->FieldAt(2).Value()});
    return out;
}

// A workbook whose first sheet holds cells written as stored: numbers in any form, shared and inline
// texts, Booleans, errors, ISO dates, and styles of several number formats. In a row's cells "@"
// stands for the row's number.
//   styles: 0 General, 1 "0.00", 2 "yyyy-mm-dd", 3 "#,##0.00", 4 "@", 5 "编号"@, 6 "yyyy-mm-dd hh:mm",
//   7 built-in "yyyy/m/d", 8 "0;-0;;@" (zero shown as nothing), 9 "yyyy\-mm\-dd"
bool writeStoredSheet(const QString &file, const QList<QPair<QString, std::string>> &rows)
{
    std::string data = R"(<row r="1">)";
    const char *names[] = {"vName", "iAge", "fScore", "dBirth", "bActive", "vNote", "dtSeen", "cPrice", "vLong", "vShort"};
    for (const char *name : names)
        data += std::string(R"(<c t="inlineStr"><is><t>)") + name + "</t></is></c>";
    data += R"(</row><row r="2"><c r="A2" t="inlineStr"><is><t>姓名</t></is></c></row>)";
    for (int r = 0; r < rows.size(); ++r) {
        const std::string number = std::to_string(r + 3);
        std::string cells = rows[r].second;
        for (size_t at = cells.find('@'); at != std::string::npos; at = cells.find('@', at + number.size()))
            cells.replace(at, 1, number);
        data += "<row r=\"" + number + "\"><c r=\"A" + number + "\" t=\"inlineStr\"><is><t>" + rows[r].first.toStdString()
            + "</t></is></c>" + cells + "</row>";
    }
    // The first sheet of the office tests' workbook, with these rows, styles and shared texts.
    office::test::Parts p = office::test::templateParts(data);
    p["xl/styles.xml"] =
        R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
        R"(<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
        R"(<numFmts count="5"><numFmt numFmtId="164" formatCode="yyyy-mm-dd"/><numFmt numFmtId="165" formatCode="&quot;编号&quot;@"/>)"
        R"(<numFmt numFmtId="166" formatCode="yyyy-mm-dd hh:mm"/><numFmt numFmtId="167" formatCode="0;-0;;@"/>)"
        R"(<numFmt numFmtId="168" formatCode="yyyy\-mm\-dd"/></numFmts>)"
        R"(<fonts count="1"><font><sz val="11"/><name val="宋体"/></font></fonts>)"
        R"(<fills count="1"><fill><patternFill patternType="none"/></fill></fills>)"
        R"(<borders count="1"><border><left/><right/><top/><bottom/><diagonal/></border></borders>)"
        R"(<cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs>)"
        R"(<cellXfs count="10"><xf numFmtId="0" xfId="0"/><xf numFmtId="2" xfId="0"/><xf numFmtId="164" xfId="0"/>)"
        R"(<xf numFmtId="4" xfId="0"/><xf numFmtId="49" xfId="0"/><xf numFmtId="165" xfId="0"/><xf numFmtId="166" xfId="0"/>)"
        R"(<xf numFmtId="14" xfId="0"/><xf numFmtId="167" xfId="0"/><xf numFmtId="168" xfId="0"/></cellXfs>)"
        R"(</styleSheet>)";
    // 0 " 共享<ideographic space>", 1 "A&B", 2 "42", 3 "是", 4 "2013.06.07", 5 "<no-break space> 7.5 <tab>", 6 "TRUE"
    p["xl/sharedStrings.xml"] =
        R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
        R"(<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" count="7" uniqueCount="7">)"
        "<si><t xml:space=\"preserve\"> 共享\u3000</t></si><si><t>A&amp;B</t></si><si><t>42</t></si><si><t>是</t></si>"
        "<si><t>2013.06.07</t></si><si><t xml:space=\"preserve\">\u00A0 7.5 \t</t></si><si><r><t>TR</t></r><r><t>UE</t></r></si>"
        R"(</sst>)";
    return office::test::writeZip(file, p);
}

// A server counts the rows of its own statement ("... at row 3"), and the two ways cut a batch into
// statements differently.
JobMessages withoutStatementRow(JobMessages messages)
{
    static const QRegularExpression row(QStringLiteral(" at row \\d+"));
    for (JobMessage &m : messages)
        m.text.remove(row);
    return messages;
}

// Numbers under "General" whose text is cut to eleven characters, beside a fixed-decimals format
// whose text decides; cells as writeStoredSheet() takes them.
QList<QPair<QString, std::string>> generalNumberRows()
{
    return {
        {QStringLiteral("常规长数"), R"(<c r="B@"><v>1234567890.5</v></c><c r="C@"><v>123456789012</v></c><c r="F@"><v>123456789012</v></c>)"
                                     R"(<c r="H@"><v>1234567.8912</v></c><c r="I@"><v>3.14159265358979</v></c>)"},
        {QStringLiteral("常规圆周"), R"(<c r="C@"><v>3.14159265358979</v></c><c r="F@"><v>3.14159265358979</v></c>)"
                                     R"(<c r="I@"><v>100000000000</v></c>)"},
        {QStringLiteral("定点小数"), R"(<c r="B@" s="1"><v>1234567890.5</v></c><c r="C@" s="1"><v>12345678.125</v></c>)"
                                     R"(<c r="F@" s="1"><v>12345678.125</v></c><c r="H@" s="1"><v>12345678.125</v></c>)"},
        {QStringLiteral("常规负数"), R"(<c r="B@"><v>-1234567890.5</v></c><c r="C@"><v>-123456789012.5</v></c>)"
                                     R"(<c r="F@"><v>-123456789012</v></c><c r="H@"><v>-1234567.8912</v></c>)"},
        {QStringLiteral("常规微小"), R"(<c r="B@"><v>1E-7</v></c><c r="C@"><v>1.23456789012345E-7</v></c><c r="F@"><v>1E-7</v></c>)"
                                     R"(<c r="I@"><v>1.23456789012E-7</v></c>)"},
        {QStringLiteral("常规十七位"), R"(<c r="B@"><v>2000000000</v></c><c r="C@"><v>12345678901234567</v></c>)"
                                       R"(<c r="F@"><v>0.30000000000000004</v></c><c r="I@"><v>-0</v></c>)"},
    };
}

// A cell as the table keeps it after an import.
struct Stored {
    QString row;
    int column;
    QVariant value; // invalid: NULL
};

// What the rows of generalNumberRows() store. Numbers under "General" keep the digits the workbook
// holds, to fifteen, in number and text columns alike; a fraction is no integer however its text was
// rounded. Fixed decimals store what they show where the reader knows the format, else the number.
// Columns: 1 integer, 2 float, 5 text, 7 currency, 8 memo.
QList<Stored> generalNumbersStored(bool formatsKnown)
{
    const double fixed = formatsKnown ? 12345678.13 : 12345678.125;
    return {
        {QStringLiteral("常规长数"), 1, QVariant()},
        {QStringLiteral("常规长数"), 2, 123456789012.0},
        {QStringLiteral("常规长数"), 5, QStringLiteral("123456789012")},
        {QStringLiteral("常规长数"), 7, 1234567.8912},
        {QStringLiteral("常规长数"), 8, QStringLiteral("3.14159265358979")},
        {QStringLiteral("常规圆周"), 2, 3.14159265358979},
        {QStringLiteral("常规圆周"), 5, QStringLiteral("3.14159265358979")},
        {QStringLiteral("常规圆周"), 8, QStringLiteral("100000000000")},
        {QStringLiteral("定点小数"), 1, QVariant()},
        {QStringLiteral("定点小数"), 2, fixed},
        {QStringLiteral("定点小数"), 5, QString::number(fixed, 'g', 15)},
        {QStringLiteral("定点小数"), 7, fixed},
        {QStringLiteral("常规负数"), 1, QVariant()},
        {QStringLiteral("常规负数"), 2, -123456789012.5},
        {QStringLiteral("常规负数"), 5, QStringLiteral("-123456789012")},
        {QStringLiteral("常规负数"), 7, -1234567.8912},
        {QStringLiteral("常规微小"), 1, QVariant()},
        {QStringLiteral("常规微小"), 2, 1.23456789012345E-7},
        {QStringLiteral("常规微小"), 5, QStringLiteral("1E-07")},
        {QStringLiteral("常规微小"), 8, QStringLiteral("1.23456789012E-07")},
        {QStringLiteral("常规十七位"), 1, 2000000000},
        {QStringLiteral("常规十七位"), 2, 12345678901234600.0},
        {QStringLiteral("常规十七位"), 5, QStringLiteral("0.3")},
        {QStringLiteral("常规十七位"), 8, QStringLiteral("0")},
    };
}

// Whether the row named holds the value expected; says what it holds when not.
bool storedAs(const QHash<QString, QVariantList> &byName, const Stored &expected)
{
    const QVariant actual = byName.value(expected.row).value(expected.column);
    bool same = byName.contains(expected.row);
    if (!expected.value.isValid())
        same = same && actual.isNull();
    else if (expected.value.typeId() == QMetaType::Double)
        same = same && !actual.isNull() && actual.toDouble() == expected.value.toDouble();
    else
        same = same && actual.toString() == expected.value.toString();
    if (!same)
        qWarning("%s, column %d: %s, not %s", qPrintable(expected.row), expected.column + 1,
                 byName.contains(expected.row) ? qPrintable(actual.toString()) : "no row",
                 expected.value.isValid() ? qPrintable(expected.value.toString()) : "NULL");
    return same;
}

// T_Person with a column of each type the import converts to, its runs logged.
void createTable(IConnection &connection)
{
    test::createPersonTable(connection);
    const Dialect &d = connection.dialect();
    connection.ExecSQL(QStringLiteral("ALTER TABLE T_Person ADD COLUMN vNote %1 DEFAULT '无'").arg(d.columnType(FieldType::String, 20)));
    connection.ExecSQL(QStringLiteral("ALTER TABLE T_Person ADD COLUMN dtSeen %1").arg(d.columnType(FieldType::DateTime)));
    connection.ExecSQL(QStringLiteral("ALTER TABLE T_Person ADD COLUMN cPrice %1").arg(d.columnType(FieldType::Currency)));
    connection.ExecSQL(QStringLiteral("ALTER TABLE T_Person ADD COLUMN vLong %1").arg(d.columnType(FieldType::Memo)));
    connection.ExecSQL(QStringLiteral("ALTER TABLE T_Person ADD COLUMN vShort %1").arg(d.columnType(FieldType::String, 4)));
    connection.ExecSQL(QStringLiteral("CREATE UNIQUE INDEX UX_Person_Name ON T_Person (vName)"));
    test::setOption(connection, QStringLiteral("RecordIO"), QStringLiteral("导入"));
}

void resetTable(IConnection &connection, int persons)
{
    connection.ExecSQL(QStringLiteral("DELETE FROM T_Person"));
    connection.ExecSQL(QStringLiteral("DELETE FROM Sys_RecordIO"));
    test::fillPersons(connection, persons);
}

} // namespace

class TstTabuloImportWays : public QObject {
    Q_OBJECT
private slots:
    void sameRowsEitherWay_data();
    void sameRowsEitherWay();
    void storedCellsEitherWay_data();
    void storedCellsEitherWay();
    void legacyWorkbookKeepsDigits_data();
    void legacyWorkbookKeepsDigits();
};

void TstTabuloImportWays::sameRowsEitherWay_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("duplicateAt"); // sheet row (from 1) repeating the name of row 5; 0 for none
    QTest::addColumn<int>("tooLongAt");   // sheet row (from 1) with a text too long for vShort; 0 for none
    // Of every 37 rows one lacks the check field, of every 53 one holds an age that cannot be stored.
    QTest::addColumn<bool>("clearFirst");
    QTest::addColumn<int>("stopAfter");
    QTest::addColumn<int>("saved");
    QTest::addColumn<QString>("message"); // the beginning of the last message
    QTest::addColumn<bool>("sparse");     // the sheet of sparseSheet(), else of mixedSheet()
    for (const QString &backend : test::backendNames()) {
        const QByteArray b = backend.toUtf8();
        QTest::addRow("%s: mixed cells", b.data()) << backend << 260 << 0 << 0 << false << -1 << 249 << "以下4行的数据无法保存" << false;
        // The third batch holds a name the first one saved: two batches stay, the third is undone whole.
        QTest::addRow("%s: failure in a batch", b.data())
            << backend << 300 << 260 << 0 << false << -1 << 200 << "导入中断：已保存200条数据，第211行起未导入。原因：数据库错误" << false;
        // The same after several thousand rows, past a commit.
        QTest::addRow("%s: failure past a commit", b.data())
            << backend << 5600 << 5502 << 0 << false << -1 << 5200 << "导入中断：已保存5200条数据，第5450行起未导入。原因：数据库错误" << false;
        QTest::addRow("%s: failure after clearing", b.data())
            << backend << 300 << 260 << 0 << true << -1 << 0 << "导入中断：已保存0条数据，第3行起未导入。原因：数据库错误" << false;
        QTest::addRow("%s: stopped on request", b.data())
            << backend << 300 << 0 << 0 << false << 2 << 200 << "导入已取消：已保存200条数据。" << false;
        // SQLite keeps texts of any length.
        if (backend == QLatin1String("sqlite"))
            QTest::addRow("%s: text too long for its column", b.data())
                << backend << 300 << 0 << 260 << false << -1 << 287 << "以下5行的数据无法保存" << false;
        else
            QTest::addRow("%s: text too long for its column", b.data())
                << backend << 300 << 0 << 260 << false << -1 << 200
                << "导入中断：已保存200条数据，第211行起未导入。原因：数据库错误：字段“vShort”的内容太长" << false;
        QTest::addRow("%s: cells empty in turn", b.data()) << backend << 300 << 0 << 0 << false << -1 << 295 << "以下5行的数据无法保存" << true;
    }
}

void TstTabuloImportWays::sameRowsEitherWay()
{
    TAVRO_OPEN_BACKEND(db, conn);
    QFETCH(int, rows);
    QFETCH(int, duplicateAt);
    QFETCH(int, tooLongAt);
    QFETCH(bool, clearFirst);
    QFETCH(int, stopAfter);
    QFETCH(int, saved);
    QFETCH(QString, message);
    QFETCH(bool, sparse);
    createTable(*conn);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("人员.xlsx"));
    QList<QVariantList> sheet = sparse ? sparseSheet(rows) : mixedSheet(rows);
    if (duplicateAt > 0)
        sheet[duplicateAt - 1][0] = sheet[4][0];
    if (tooLongAt > 0)
        sheet[tooLongAt - 1][9] = QStringLiteral("长了五个字");
    QCOMPARE(test::writeSheet(file, sheet), QString());

    constexpr int persons = 3; // rows that were there before ("人员1".."人员3", no sheet row)
    resetTable(*conn, persons);
    const Outcome viaDataSet = runImport(*conn, file, true, clearFirst, stopAfter);
    resetTable(*conn, persons);
    const Outcome direct = runImport(*conn, file, false, clearFirst, stopAfter);

    // What the direct way did, on its own...
    QCOMPARE(direct.result.saved, saved);
    QVERIFY(!direct.result.messages.isEmpty());
    QVERIFY2(direct.result.messages.last().text.startsWith(message), qPrintable(direct.result.messages.last().text));
    // The server's message names the repeated value as it is, not as its bytes misread.
    if (duplicateAt > 0 && backend == QLatin1String("mariadb"))
        QVERIFY2(direct.result.messages.last().text.contains(sheet[4][0].toString().trimmed()),
                 qPrintable(direct.result.messages.last().text));
    const int before = clearFirst && saved > 0 ? 0 : persons;
    QCOMPARE(direct.rows.size(), before + saved);
    // Each step says how far into the sheet's rows (header and captions included) it is.
    QCOMPARE(direct.positions.size(), direct.steps.size());
    for (const auto &[row, of] : direct.positions) {
        QCOMPARE(of, rows + 2);
        QVERIFY(row > 2 && row <= of);
    }
    if (message.startsWith(QStringLiteral("以下")))
        QCOMPARE(direct.positions.last().first, rows + 2);
    // ...and beside the dataset's way.
    QCOMPARE(direct.result.outcome, viaDataSet.result.outcome);
    QCOMPARE(direct.result.imported, viaDataSet.result.imported);
    QCOMPARE(direct.result.saved, viaDataSet.result.saved);
    QCOMPARE(direct.result.rejectedRows, viaDataSet.result.rejectedRows);
    QCOMPARE(direct.result.refusedRows, viaDataSet.result.refusedRows);
    QCOMPARE(withoutStatementRow(direct.result.messages), withoutStatementRow(viaDataSet.result.messages));
    QCOMPARE(direct.steps, viaDataSet.steps);
    QCOMPARE(direct.positions, viaDataSet.positions);
    QCOMPARE(direct.log, viaDataSet.log);
    QCOMPARE(direct.rows.size(), viaDataSet.rows.size());
    for (int r = 0; r < direct.rows.size(); ++r)
        QCOMPARE(direct.rows[r], viaDataSet.rows[r]);
}

void TstTabuloImportWays::storedCellsEitherWay_data()
{
    QTest::addColumn<QString>("backend");
    for (const QString &backend : test::backendNames())
        QTest::newRow(qPrintable(backend)) << backend;
}

// Cells the direct way reads from what the sheet stores, and the dataset way from what it shows: both
// store the same values and refuse the same rows. Columns: A vName, B iAge (integer), C fScore (float),
// D dBirth (date), E bActive (Boolean), F vNote (text), G dtSeen (date and time), H cPrice (currency),
// I vLong (memo), J vShort (four characters).
void TstTabuloImportWays::storedCellsEitherWay()
{
    TAVRO_OPEN_BACKEND(db, conn);
    const QList<QPair<QString, std::string>> rows{
        {QStringLiteral("空格"), "<c r=\"F@\" t=\"inlineStr\"><is><t>\u3000 注 \u2003</t></is></c><c r=\"I@\" t=\"s\"><v>0</v></c>"
                                 "<c r=\"J@\" t=\"inlineStr\"><is><t>&#9; ab &#10;</t></is></c>"},
        {QStringLiteral("少见空格"), "<c r=\"F@\" t=\"inlineStr\"><is><t>\u0085注\u2028</t></is></c>"
                                     "<c r=\"I@\" t=\"inlineStr\"><is><t>\u00A0\u1680长\u205F\u202F</t></is></c>"
                                     "<c r=\"J@\" t=\"inlineStr\"><is><t>\u3000\u00A0</t></is></c>"},
        {QStringLiteral("实体"), R"(<c r="F@" t="inlineStr"><is><t>A&amp;B &lt;c&gt; &#x4E2D;</t></is></c><c r="I@" t="s"><v>1</v></c>)"
                                 R"(<c r="J@" t="inlineStr"><is><t>_x0041_b</t></is></c>)"},
        {QStringLiteral("指数"), R"(<c r="B@"><v>1E+3</v></c><c r="C@"><v>1.5E-3</v></c><c r="F@"><v>1E+20</v></c><c r="H@"><v>-2.5e2</v></c>)"},
        {QStringLiteral("长数"), R"(<c r="B@"><v>000000000042</v></c><c r="C@"><v>0.30000000000000004</v></c>)"
                                 R"(<c r="F@"><v>3.14159265358979</v></c><c r="H@"><v>123456789012</v></c><c r="I@"><v>1234567890.123</v></c>)"
                                 R"(<c r="J@"><v>12</v></c>)"},
        {QStringLiteral("零与负数"), R"(<c r="B@"><v>-0</v></c><c r="C@"><v>-0</v></c><c r="E@"><v>0</v></c>)"
                                     R"(<c r="F@"><v>-7</v></c><c r="H@"><v>-12.5</v></c><c r="I@"><v>0.0001</v></c><c r="J@"><v>-0</v></c>)"},
        {QStringLiteral("小数"), R"(<c r="B@"><v>2.5</v></c><c r="C@"><v>3</v></c><c r="E@"><v>1</v></c><c r="H@"><v>.5</v></c><c r="J@"><v>1.50</v></c>)"},
        {QStringLiteral("文本数"), R"(<c r="B@" t="s"><v>2</v></c><c r="C@" t="inlineStr"><is><t> 7.25 </t></is></c><c r="E@" t="s"><v>3</v></c>)"
                                   R"(<c r="F@" t="inlineStr"><is><t>0012</t></is></c><c r="H@" t="s"><v>5</v></c>)"},
        {QStringLiteral("其他文本数"), R"(<c r="B@" t="inlineStr"><is><t>+5</t></is></c><c r="C@" t="inlineStr"><is><t>１２</t></is></c>)"
                                       R"(<c r="E@" t="inlineStr"><is><t> y </t></is></c><c r="H@" t="inlineStr"><is><t>1e3</t></is></c>)"
                                       R"(<c r="J@" t="inlineStr"><is><t>-3</t></is></c>)"},
        {QStringLiteral("格式数"), R"(<c r="B@" s="1"><v>3</v></c><c r="C@" s="3"><v>1234.5</v></c><c r="F@" s="1"><v>2.5</v></c>)"
                                   R"(<c r="H@" s="8"><v>0</v></c><c r="I@" s="5" t="inlineStr"><is><t>x</t></is></c><c r="J@" s="4"><v>7</v></c>)"},
        {QStringLiteral("日期序号"), R"(<c r="B@" s="2"><v>43832</v></c><c r="C@" s="7"><v>43832</v></c><c r="D@" s="2"><v>43832</v></c>)"
                                     R"(<c r="F@" s="2"><v>43832</v></c><c r="G@" s="6"><v>43832.5</v></c>)"},
        {QStringLiteral("日期格式"), R"(<c r="D@" s="9"><v>43833</v></c><c r="G@" s="2"><v>43833</v></c><c r="I@" s="7"><v>43833</v></c>)"},
        {QStringLiteral("日期文本"), R"(<c r="D@" t="s"><v>4</v></c><c r="G@" t="inlineStr"><is><t> 2024-03-01 08:05:09 </t></is></c>)"},
        {QStringLiteral("日期小数"), R"(<c r="D@" s="2"><v>43832.75</v></c><c r="G@"><v>45000</v></c>)"},
        {QStringLiteral("日期早期"), R"(<c r="D@" s="2"><v>60</v></c><c r="G@" s="2"><v>1</v></c>)"},
        {QStringLiteral("日期边界"), R"(<c r="D@" s="2"><v>61</v></c><c r="G@" s="2"><v>2958465</v></c>)"},
        {QStringLiteral("日期超出"), R"(<c r="D@" s="2"><v>2958466</v></c>)"},
        {QStringLiteral("日期常规"), R"(<c r="D@"><v>43832</v></c><c r="G@"><v>43832.25</v></c>)"},
        {QStringLiteral("ISO日期"), R"(<c r="D@" t="d"><v>2020-01-02T00:00:00</v></c><c r="G@" t="d"><v>2020-01-02T10:30:00</v></c>)"},
        {QStringLiteral("布尔"), R"(<c r="B@" t="b"><v>1</v></c><c r="C@" t="b"><v>0</v></c><c r="E@" t="b"><v>1</v></c>)"
                                 R"(<c r="F@" t="b"><v>1</v></c><c r="J@" t="s"><v>6</v></c>)"},
        {QStringLiteral("布尔假"), R"(<c r="E@" t="b"><v>0</v></c><c r="I@" t="b"><v>0</v></c>)"},
        {QStringLiteral("公式文本"), R"(<c r="C@" t="str"><f>1/4</f><v>0.25</v></c><c r="F@" t="str"><f>A1</f><v> 公式 </v></c>)"},
        {QStringLiteral("错误值"), R"(<c r="F@" t="e"><v>#DIV/0!</v></c>)"},
        {QStringLiteral("错误数值"), R"(<c r="C@" t="e"><v>#N/A</v></c>)"},
        {QStringLiteral("读不出"), R"(<c r="B@" t="s"><v>99</v></c><c r="C@"><v>abc</v></c><c r="F@" t="inlineStr"><is><t>后</t></is></c>)"},
        {QStringLiteral("空格子"), R"(<c r="B@" s="1"/><c r="C@"><v></v></c><c r="F@" t="inlineStr"><is><t></t></is></c>)"},
        {QStringLiteral(" 共享"), R"(<c r="I@" t="s"><v>0</v></c>)"},
        // Bytes that are no UTF-8 (a stray byte, a surrogate, a shorter form of "/") and a byte-order mark.
        {QStringLiteral("坏字节"), "<c r=\"F@\" t=\"inlineStr\"><is><t>a\xFF" "b\xED\xA0\x80" "c\xC0\xAF</t></is></c>"
                                   "<c r=\"I@\" t=\"inlineStr\"><is><t>\xEF\xBB\xBF标记</t></is></c>"
                                   "<c r=\"J@\" t=\"inlineStr\"><is><t>\xF4\x90\x80\x80</t></is></c>"},
        {QStringLiteral("空格后标记"), "<c r=\"F@\" t=\"inlineStr\"><is><t> \xEF\xBB\xBF前 </t></is></c>"
                                       "<c r=\"I@\" t=\"inlineStr\"><is><t>\xEF\xBB\xBF</t></is></c>"},
        {QString(), R"(<c r="F@" t="inlineStr"><is><t>无名</t></is></c>)"},
        {QStringLiteral("\u3000"), R"(<c r="F@" t="inlineStr"><is><t>空名</t></is></c>)"},
    };
    createTable(*conn);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("存储.xlsx"));
    QVERIFY(writeStoredSheet(file, rows + generalNumberRows()));

    resetTable(*conn, 0);
    const Outcome viaDataSet = runImport(*conn, file, true, false, -1);
    resetTable(*conn, 0);
    const Outcome direct = runImport(*conn, file, false, false, -1);
    QCOMPARE(direct.result.outcome, viaDataSet.result.outcome);
    QCOMPARE(direct.result.imported, viaDataSet.result.imported);
    QCOMPARE(direct.result.rejectedRows, viaDataSet.result.rejectedRows);
    QCOMPARE(direct.result.refusedRows, viaDataSet.result.refusedRows);
    QCOMPARE(withoutStatementRow(direct.result.messages), withoutStatementRow(viaDataSet.result.messages));
    QCOMPARE(direct.rows.size(), viaDataSet.rows.size());
    for (int r = 0; r < direct.rows.size(); ++r) {
        const QVariantList &a = direct.rows[r];
        const QVariantList &b = viaDataSet.rows[r];
        for (int c = 0; c < a.size(); ++c)
            QVERIFY2(a[c] == b[c], qPrintable(QStringLiteral("%1, column %2: %3 against %4")
                                                  .arg(a[0].toString()).arg(c + 1).arg(a[c].toString(), b[c].toString())));
    }

    // Beside agreeing, what both store of the cells that are read from their bytes.
    QHash<QString, QVariantList> byName;
    for (const QVariantList &row : direct.rows)
        byName.insert(row[0].toString(), row);
    QCOMPARE(byName.value(QStringLiteral("空格")).mid(5, 5),
             (QVariantList{QStringLiteral("注"), QVariant(), QVariant(), QStringLiteral("共享"), QStringLiteral("ab")}));
    QCOMPARE(byName.value(QStringLiteral("少见空格")).value(5).toString(), QStringLiteral("注"));
    QCOMPARE(byName.value(QStringLiteral("少见空格")).value(8).toString(), QStringLiteral("长"));
    QCOMPARE(byName.value(QStringLiteral("实体")).value(5).toString(), QStringLiteral("A&B <c> 中"));
    QCOMPARE(byName.value(QStringLiteral("实体")).value(9).toString(), QStringLiteral("Ab"));
    QCOMPARE(byName.value(QStringLiteral("指数")).value(1).toLongLong(), 1000);
    QCOMPARE(byName.value(QStringLiteral("指数")).value(2).toDouble(), 0.0015);
    QCOMPARE(byName.value(QStringLiteral("文本数")).value(1).toLongLong(), 42);
    QCOMPARE(byName.value(QStringLiteral("文本数")).value(2).toDouble(), 7.25);
    QCOMPARE(byName.value(QStringLiteral("文本数")).value(5).toString(), QStringLiteral("0012"));
    QCOMPARE(byName.value(QStringLiteral("共享")).value(8).toString(), QStringLiteral("共享"));
    QCOMPARE(byName.value(QStringLiteral("日期序号")).value(3).toDate(), QDate(2020, 1, 2));
    QCOMPARE(byName.value(QStringLiteral("日期格式")).value(3).toDate(), QDate(2020, 1, 3));
    // A text that is only spaces leaves the column to its default.
    QCOMPARE(byName.value(QStringLiteral("少见空格")).value(9), QVariant());
    QVERIFY(!byName.contains(QString()));

    for (const Stored &s : generalNumbersStored(true))
        QVERIFY(storedAs(byName, s));
    for (const Stored &s : QList<Stored>{{QStringLiteral("长数"), 5, QStringLiteral("3.14159265358979")},
                                         {QStringLiteral("长数"), 7, 123456789012.0},
                                         {QStringLiteral("长数"), 8, QStringLiteral("1234567890.123")}})
        QVERIFY(storedAs(byName, s));
}

void TstTabuloImportWays::legacyWorkbookKeepsDigits_data()
{
    storedCellsEitherWay_data();
}

// A legacy workbook's rows come only as shown, and its reader shows every number as "General" does,
// whatever the cell's format: numbers keep their digits there too.
void TstTabuloImportWays::legacyWorkbookKeepsDigits()
{
    if (office::libreOfficeProgram().isEmpty())
        QSKIP("LibreOffice makes the legacy workbook of this test");
    TAVRO_OPEN_BACKEND(db, conn);
    createTable(*conn);
    QTemporaryDir dir;
    const QString xlsx = dir.filePath(QStringLiteral("常规.xlsx"));
    QVERIFY(writeStoredSheet(xlsx, generalNumberRows()));
    const office::ConversionResult xls = office::convertWithLibreOffice(xlsx, QStringLiteral("xls"), dir.path());
    QVERIFY2(xls.ok, qPrintable(xls.error));
    QCOMPARE(office::spreadsheetKind(xls.outputPath), office::SpreadsheetKind::LegacyXls);

    resetTable(*conn, 0);
    const Outcome out = runImport(*conn, xls.outputPath, false, false, -1);
    QCOMPARE(out.result.imported, int(generalNumberRows().size()));
    QHash<QString, QVariantList> byName;
    for (const QVariantList &row : out.rows)
        byName.insert(row[0].toString(), row);
    for (const Stored &s : generalNumbersStored(false))
        QVERIFY(storedAs(byName, s));
}

QTEST_GUILESS_MAIN(TstTabuloImportWays)
#include "tst_tabulo_importways.moc"
