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
    // The keys the database makes and the batch numbers differ from run to run; the rest may not.
    auto rows = connection.OpenQuery(QStringLiteral("SELECT vName, iAge, fScore, dBirth, bActive, vNote, dtSeen, cPrice, vLong, "
                                                    "vShort, vOwner, vCreator, bShare, iXLSRow, vBatchNo FROM T_Person "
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

// A server counts the rows of its own statement ("... at row 3"), and the two ways cut a batch into
// statements differently.
JobMessages withoutStatementRow(JobMessages messages)
{
    static const QRegularExpression row(QStringLiteral(" at row \\d+"));
    for (JobMessage &m : messages)
        m.text.remove(row);
    return messages;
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
    test::createPersonTable(*conn);
    conn->ExecSQL(QStringLiteral("ALTER TABLE T_Person ADD COLUMN vNote %1 DEFAULT '无'")
                      .arg(conn->dialect().columnType(FieldType::String, 20)));
    const Dialect &d = conn->dialect();
    conn->ExecSQL(QStringLiteral("ALTER TABLE T_Person ADD COLUMN dtSeen %1").arg(d.columnType(FieldType::DateTime)));
    conn->ExecSQL(QStringLiteral("ALTER TABLE T_Person ADD COLUMN cPrice %1").arg(d.columnType(FieldType::Currency)));
    conn->ExecSQL(QStringLiteral("ALTER TABLE T_Person ADD COLUMN vLong %1").arg(d.columnType(FieldType::Memo)));
    conn->ExecSQL(QStringLiteral("ALTER TABLE T_Person ADD COLUMN vShort %1").arg(d.columnType(FieldType::String, 4)));
    conn->ExecSQL(QStringLiteral("CREATE UNIQUE INDEX UX_Person_Name ON T_Person (vName)"));
    test::setOption(*conn, QStringLiteral("RecordIO"), QStringLiteral("导入"));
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

QTEST_GUILESS_MAIN(TstTabuloImportWays)
#include "tst_tabulo_importways.moc"
