// The export on SQLite and MariaDB: pages, layout of the workbook, the SQL-text link, the log,
// and the exported workbook imported again.

#include "tabulofixture.h"
#include "tabulosession.h"

#include "basalt/connection.h"
#include "basalt/dataset.h"
#include "basalt/dialogs.h"
#include "mariadbserver.h"
#include "sqlitedb.h"
#include "tavro/io/xlsexportfm.h"
#include "tavro/io/xlsimportfm.h"
#include "tavro/office/libreoffice.h"
#include "tavro/office/sheetreader.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTest>

using namespace tavro;

namespace {

// One Sys_RecordIO entry. count defaults to -1, but exportLog always fills it, and toLongLong
// turns a null iCount into 0.
struct LogRow {
    QString type, table;
    qint64 count = -1;
};

// Reads only export entries in iNo order, so import entries never disturb the counts checked
// below.
QList<LogRow> exportLog(IConnection &connection)
{
    auto rows = connection.OpenQuery(
        QStringLiteral("SELECT vType, vTable, iCount FROM Sys_RecordIO WHERE vReceiptType = '导出' ORDER BY iNo"));
    QList<LogRow> log;
    for (int r = 0; r < rows->RecordCount(); ++r)
        log.append({rows->Value(r, 0).toString(), rows->Value(r, 1).toString(), rows->Value(r, 2).toLongLong()});
    return log;
}

// Adds two definitions. The export one is listed and chosen by the export form, and the fixture's
// default import definition is used when workbooks are imported back. RecordIO=导出 makes exports
// logged. iAge gets the caption NotVisible, which the layout checks expect to show as the bare
// field name.
void prepare(IConnection &connection)
{
    test::createPersonTable(connection);
    test::addDefinition(connection, {{"vReceiptType", "导出"}, {"vType", "人员导出"}});
    test::addDefinition(connection, {});
    test::setOption(connection, QStringLiteral("RecordIO"), QStringLiteral("导出"));
    connection.ExecSQL(QStringLiteral("INSERT INTO Sys_FieldCaption (vTable, vField, vCaption) VALUES "
                                      "('T_Person', 'vName', '姓名'), ('T_Person', 'iAge', 'NotVisible')"));
}

// Batch dialogs that also keep what the save dialog was offered.
class OfferRecordingDialogs : public BatchDialogs {
public:
    // Keeps the proposed path and filter, then answers from the batch queue like the base class,
    // so the export still gets the queued file.
    QString getSaveFileName(const QString &caption, const QString &dir, const QString &filter) override
    {
        offeredName = dir;
        offeredFilter = filter;
        return BatchDialogs::getSaveFileName(caption, dir, filter);
    }
    QString offeredName;
    QString offeredFilter;
};

} // namespace

class TstTabuloExport : public QObject {
    Q_OBJECT
private slots:
    void pagesAndLayout_data() { test::addBackendRows(); }
    void pagesAndLayout();
    void emptyTableAndCancel_data() { test::addBackendRows(); }
    void emptyTableAndCancel();
    void sqlTextLink_data() { test::addBackendRows(); }
    void sqlTextLink();
    void cancelKeepsTheFile();
    void fileNameDecidesFormat_data();
    void fileNameDecidesFormat();
};

void TstTabuloExport::pagesAndLayout()
{
    TAVRO_OPEN_BACKEND(db, conn);
    prepare(*conn);
    // 2500 rows in pages of 1000 give three progress lines: 1000, 2000, and the remaining 500
    // reported as the total 2500.
    test::fillPersons(*conn, 2500);
    // Person 7 gets a formula-like name. Field names are in sheet row 0, captions in row 1 and
    // person 1 in row 2, so person 7 lands in row 8.
    conn->ExecSQL(QStringLiteral("UPDATE T_Person SET vName = '=1+1' WHERE iAge = 7"));
    test::Session session(*conn);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("导出.xlsx"));
    // The queued file answers the save dialog.
    session.dialogs->addFile(file);

    TXLSExportFm form;
    bool show = true;
    form.ApplinkInit(QString(), show);
    QVERIFY(show);
    QCOMPARE(form.ComboType->currentText(), QStringLiteral("人员导出"));
    form.SpeedButtonExportClick();
    QCOMPARE(form.progressTexts(), (QStringList{"正在导出：1000", "正在导出：2000", "正在导出：2500"}));
    QCOMPARE(form.LabelCount->text(), QStringLiteral("导出成功！"));
    QCOMPARE(exportLog(*conn).size(), 1);
    QCOMPARE(exportLog(*conn).first().count, 2500);
    QCOMPARE(exportLog(*conn).first().table, QStringLiteral("T_Person"));

    office::SheetReader sheet;
    QVERIFY2(sheet.open(file), qPrintable(sheet.errorString()));
    // Two heading rows plus 2500 data rows.
    QCOMPARE(sheet.rowCount(), 2502);
    QCOMPARE(sheet.text(0, 1), QStringLiteral("vName"));
    QCOMPARE(sheet.text(1, 1), QStringLiteral("姓名"));
    QCOMPARE(sheet.text(1, 2), QStringLiteral("iAge")); // "NotVisible" shows the field name
    // Column 0 holds iNo, which has no caption and so shows its name.
    QCOMPARE(sheet.text(1, 0), QStringLiteral("iNo"));
    QCOMPARE(sheet.text(2, 1), QStringLiteral("人员1"));
    QCOMPARE(sheet.value(8, 1), QVariant(QStringLiteral("=1+1"))); // a text, never a formula
    // The last data row, 2501, holds person 2500's age in column 2 as a number.
    QCOMPARE(sheet.value(2501, 2).toDouble(), 2500.0);
    // Column 4 holds the birth date, read back as a date; person 1's is 2000-01-02.
    QCOMPARE(sheet.value(2, 4).toDate(), QDate(2000, 1, 2));

    // The workbook imported again into an emptied table: row 1 skipped, every data row back.
    conn->ExecSQL(QStringLiteral("DELETE FROM T_Person"));
    TXLSImportFm importForm;
    importForm.ApplinkInit(QString(), show);
    importForm.setFileName(file);
    importForm.SpeedButtonImportClick();
    // The import reads the export's layout, so all 2500 rows return. Person 2500's score of 1250
    // and the formula-like text come back exactly as stored.
    QCOMPARE(test::countRows(*conn, "T_Person"), 2500);
    QCOMPARE(test::countRows(*conn, "T_Person", QStringLiteral("vName = '人员2500' AND iAge = 2500 AND fScore = 1250")), 1);
    QCOMPARE(test::countRows(*conn, "T_Person", QStringLiteral("vName = '=1+1'")), 1);
}

void TstTabuloExport::emptyTableAndCancel()
{
    TAVRO_OPEN_BACKEND(db, conn);
    prepare(*conn);
    test::Session session(*conn);
    QTemporaryDir dir;
    TXLSExportFm form;
    bool show = true;
    form.ApplinkInit(QString(), show);

    // A cancelled save dialog writes nothing and logs nothing.
    form.SpeedButtonExportClick();
    QVERIFY(exportLog(*conn).isEmpty());

    const QString file = dir.filePath(QStringLiteral("空.xlsx"));
    session.dialogs->addFile(file);
    form.SpeedButtonExportClick();
    QCOMPARE(exportLog(*conn).size(), 1);
    // An empty table still writes a workbook and logs it with a count of 1, while the sheet holds
    // only the field-name and caption rows.
    QCOMPARE(exportLog(*conn).first().count, 1);
    office::SheetReader sheet;
    QVERIFY(sheet.open(file));
    QCOMPARE(sheet.rowCount(), 2);
    QCOMPARE(sheet.text(0, 1), QStringLiteral("vName"));
    QCOMPARE(sheet.text(1, 1), QStringLiteral("姓名"));
    // Row 2, where data would start, is empty.
    QVERIFY(sheet.text(2, 0).isEmpty());
}

void TstTabuloExport::sqlTextLink()
{
    TAVRO_OPEN_BACKEND(db, conn);
    prepare(*conn);
    test::fillPersons(*conn, 5);
    test::Session session(*conn);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("查询.xlsx"));
    session.dialogs->addFile(file);
    TXLSExportFm form;
    bool show = true;
    // The link carries the query, then the table and the function name. The log records the
    // function name as the type, together with the given table.
    form.ApplinkInit(QStringLiteral("SQLExport=SELECT vName, iAge##FROM T_Person##WHERE iAge > 2 ORDER BY iAge##"
                                    "$Table=T_Person##FunctionName=大龄人员"),
                     show);
    // A link with a query runs the export at once and asks for the form not to be shown.
    QVERIFY(!show);
    QCOMPARE(exportLog(*conn).size(), 1);
    QCOMPARE(exportLog(*conn).first().type, QStringLiteral("大龄人员"));
    QCOMPARE(exportLog(*conn).first().table, QStringLiteral("T_Person"));
    // Of ages 1 to 5, only 3, 4 and 5 pass iAge > 2.
    QCOMPARE(exportLog(*conn).first().count, 3);
    office::SheetReader sheet;
    QVERIFY(sheet.open(file));
    // Two heading rows and three data rows. The query's columns start at column 0, so the caption
    // row begins with 姓名, and iAge, captioned NotVisible, shows its name.
    QCOMPARE(sheet.rowCount(), 5);
    QCOMPARE(sheet.rowTexts(1).mid(0, 2), (QStringList{"姓名", "iAge"}));
    // Sorted by age, the last row is person 5.
    QCOMPARE(sheet.text(4, 0), QStringLiteral("人员5"));
}

// The cancel button pressed between two pages stops the export: the chosen file stays as it was,
// nothing is logged, and the user is told.
void TstTabuloExport::cancelKeepsTheFile()
{
    test::SqliteDb fileDb;
    auto conn = SqlConnection::open(fileDb.url());
    prepare(*conn);
    test::fillPersons(*conn, 2500);
    test::Session session(*conn);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("导出.xlsx"));
    // An existing workbook with the single cell old, which must survive the cancelled export.
    QCOMPARE(test::writeSheet(file, {{QStringLiteral("old")}}), QString());
    session.dialogs->addFile(file);
    TXLSExportFm form;
    bool show = true;
    form.ApplinkInit(QString(), show);
    QTimer press;
    // With a zero interval the timer fires whenever the export lets events run, and it clicks
    // cancel as soon as the first page is reported.
    QObject::connect(&press, &QTimer::timeout, [&] {
        if (!form.progressTexts().isEmpty())
            form.BitbtnCancel->click();
    });
    press.start(0);
    form.SpeedButtonExportClick();
    // Stopping the timer keeps a later event loop from clicking the form again.
    press.stop();
    // Only the first page was reported before the cancel took effect.
    QCOMPARE(form.progressTexts(), QStringList{"正在导出：1000"});
    QCOMPARE(session.dialogs->lines(), QStringList{"info: 导出已取消，文件未写入。"});
    QVERIFY(exportLog(*conn).isEmpty());
    office::SheetReader sheet;
    QVERIFY(sheet.open(file));
    QCOMPARE(sheet.rowCount(), 1);
    QCOMPARE(sheet.text(0, 0), QStringLiteral("old"));
    // The type list is enabled again once the export stops.
    QVERIFY(form.ComboType->isEnabled());
}

void TstTabuloExport::fileNameDecidesFormat_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("written");
    QTest::addColumn<int>("kind");
    QTest::newRow("xlsx") << "人员.xlsx" << "人员.xlsx" << int(office::SpreadsheetKind::Xlsx);
    QTest::newRow("xls") << "人员.xls" << "人员.xls" << int(office::SpreadsheetKind::LegacyXls);
    QTest::newRow("xls in capitals") << "人员.XLS" << "人员.XLS" << int(office::SpreadsheetKind::LegacyXls);
    // A name without an extension gets .xlsx appended and an xlsx workbook.
    QTest::newRow("no extension") << "人员" << "人员.xlsx" << int(office::SpreadsheetKind::Xlsx);
}

// The chosen name says what the file holds: an .xls name gets an Excel 97 workbook, a name
// without an extension the default .xlsx one; the dialog proposes a name after the export.
void TstTabuloExport::fileNameDecidesFormat()
{
    QFETCH(QString, chosen);
    QFETCH(QString, written);
    QFETCH(int, kind);
    // Writing an Excel 97 workbook needs LibreOffice, so those rows are skipped without it.
    if (kind == int(office::SpreadsheetKind::LegacyXls) && office::libreOfficeProgram().isEmpty())
        QSKIP("the office suite that writes Excel 97 workbooks is not installed");
    test::SqliteDb fileDb;
    auto conn = SqlConnection::open(fileDb.url());
    prepare(*conn);
    test::fillPersons(*conn, 3);
    test::Session session(*conn);
    // Replaces the session's dialogs so the offered name and filter can be checked; its queue
    // holds the chosen file.
    auto *dialogs = new OfferRecordingDialogs;
    dialogs->setEcho(false);
    Dialogs::install(dialogs);
    QTemporaryDir dir;
    dialogs->addFile(dir.filePath(chosen));
    TXLSExportFm form;
    bool show = true;
    form.ApplinkInit(QString(), show);
    form.SpeedButtonExportClick();
    // A successful export is expected to show no message at all.
    QCOMPARE(dialogs->lines(), QStringList());
    // The proposed name is the definition type with .xlsx, whatever name is chosen.
    QCOMPARE(QFileInfo(dialogs->offeredName).fileName(), QStringLiteral("人员导出.xlsx"));
    QVERIFY(dialogs->offeredFilter.contains(QLatin1String("(*.xls *.XLS)")));

    const QString file = dir.filePath(written);
    QCOMPARE(int(office::spreadsheetKind(file)), kind);
    // Hidden entries are listed too, so a leftover lock or temporary file beside the workbook
    // would fail the check.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{written}); // nothing left beside it
    office::SheetReader sheet;
    QVERIFY2(sheet.open(file), qPrintable(sheet.errorString()));
    // Three persons plus the two heading rows.
    QCOMPARE(sheet.rowCount(), 5);
    // The caption row starts with iNo, which has no caption, then 姓名 for vName.
    QCOMPARE(sheet.rowTexts(1).mid(0, 2), (QStringList{"iNo", "姓名"}));
    QCOMPARE(sheet.text(4, 1), QStringLiteral("人员3"));
    QCOMPARE(exportLog(*conn).size(), 1);
}

QTEST_MAIN(TstTabuloExport)
#include "tst_tabulo_export.moc"
