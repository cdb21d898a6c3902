// The import run on SQLite and MariaDB: batches, rejected rows, conversions, scripts, hand-over.

#include "tabulofixture.h"
#include "tabulosession.h"

#include "basalt/connection.h"
#include "basalt/dataset.h"
#include "basalt/dialogs.h"
#include "basalt/global.h"
#include "mariadbserver.h"
#include "sqlitedb.h"
#include "tavro/io/importjob.h"
#include "tavro/io/xlsexportfm.h"
#include "tavro/io/xlsimportfm.h"
#include "tavro/office/libreoffice.h"
#include "tavro/office/sheet.h"
#include "tavro/office/sheetreader.h"
#include "tavro/office/workbook.h"

#include <QCheckBox>
#include <QLabel>
#include <QComboBox>
#include <QProgressBar>
#include <QTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

using namespace tavro;

namespace {

// Row 0 of every person sheet: the field names the import maps to columns.
const QVariantList kHeader{QStringLiteral("vName"), QStringLiteral("iAge"), QStringLiteral("fScore"),
                           QStringLiteral("dBirth"), QStringLiteral("bActive")};
// Row 1: captions, which the import skips.
const QVariantList kCaptions{QStringLiteral("姓名"), QStringLiteral("年龄"), QStringLiteral("分数"),
                             QStringLiteral("生日"), QStringLiteral("在职")};

// Builds the two heading rows and then one row per person, numbered from firstAge; personSheet(5,
// 100) gives 人员100 to 人员104 with ages 100 to 104. The age is a number cell, while the score, the
// birth date and the active flag 是 are text the import must convert.
QList<QVariantList> personSheet(int rows, int firstAge = 1)
{
    QList<QVariantList> sheet{kHeader, kCaptions};
    for (int i = 0; i < rows; ++i)
        sheet.append({QStringLiteral("人员%1").arg(firstAge + i), double(firstAge + i), QStringLiteral("1.5"),
                      QStringLiteral("2013-06-07"), QStringLiteral("是")});
    return sheet;
}

// Runs one import of the sheet through the form as a user would.
struct Run {
    // Owns the form and deletes it in the destructor. The connection is set before ApplinkInit
    // fills the form.
    Run(IConnection &connection, const QString &params = {}) : form(new TXLSImportFm)
    {
        form->setConnection(&connection);
        bool show = true;
        form->ApplinkInit(params, show);
    }
    ~Run() { delete form; }
    // Each call sets the file and presses import, so one Run can import several times with the
    // same form.
    void import(const QString &file)
    {
        form->setFileName(file);
        form->SpeedButtonImportClick();
    }
    TXLSImportFm *form;
};

// A fresh SQLite database with the person table and one definition, the test user signed in, and a
// workbook of persons rows.
struct SqliteImport {
    // Members are built in declaration order, so db exists when conn opens its URL and dir exists
    // before file is derived from it. The body then adds the table and the definition before the
    // session is emplaced.
    explicit SqliteImport(int persons) : conn(SqlConnection::open(db.url()))
    {
        test::createPersonTable(*conn);
        test::addDefinition(*conn, {});
        session.emplace(*conn);
        // written is true when writeSheet returns an empty error text; each test checks it first.
        written = test::writeSheet(file, personSheet(persons)).isEmpty();
    }
    test::SqliteDb db;
    std::unique_ptr<SqlConnection> conn;
    // Declared after conn, so the session is destroyed before the connection.
    std::optional<test::Session> session;
    QTemporaryDir dir;
    QString file = dir.filePath(QStringLiteral("人员.xlsx"));
    bool written = false;
};

// Keeps every dialog line except the questions, so checks see only what the user was told.
QStringList infos(BatchDialogs *dialogs)
{
    QStringList result;
    for (const QString &line : dialogs->lines())
        if (!line.startsWith(QLatin1String("question:")))
            result.append(line);
    return result;
}

} // namespace

class TstTabuloImport : public QObject {
    Q_OBJECT
private slots:
    void batchesOf100_data() { test::addBackendRows(); }
    void batchesOf100();
    void tooManyRejectedEndTheRun_data() { test::addBackendRows(); }
    void tooManyRejectedEndTheRun();
    void convertsCells_data() { test::addBackendRows(); }
    void convertsCells();
    void completionWithOneColumn_data() { test::addBackendRows(); }
    void completionWithOneColumn();
    void completionMarksRejectedRows_data() { test::addBackendRows(); }
    void completionMarksRejectedRows();
    void handoverSavesNothing_data() { test::addBackendRows(); }
    void handoverSavesNothing();
    void failingPreScriptClearsNothing_data() { test::addBackendRows(); }
    void failingPreScriptClearsNothing();
    void refusesBeforeStarting();
    void legacyWorkbookMarkedAsCopy();
    void missingHandedOverDataset();
    void cancelStopsTheRun();
    void formsUseTheSpace();
};

void TstTabuloImport::batchesOf100()
{
    TAVRO_OPEN_BACKEND(db, conn);
    test::createPersonTable(*conn);
    // vName is the check field. The next test shows that rows with an empty check field are
    // rejected.
    test::addDefinition(*conn, {{"vCheckField", "vName"}});
    test::Session session(*conn);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("人员.xlsx"));
    // 250 persons after the two heading rows.
    QCOMPARE(test::writeSheet(file, personSheet(250)), QString());

    Run run(*conn);
    // The only definition is preselected.
    QCOMPARE(run.form->ComboType->currentText(), QStringLiteral("人员导入"));
    run.import(file);
    // Batches of 100 give two full ones, then the last 50 reported as the running total 250.
    QCOMPARE(run.form->progressTexts(), (QStringList{"正在导入：100", "正在导入：200", "正在导入：250"}));
    QCOMPARE(infos(session.dialogs), QStringList{"info: 已导入250条数据！"});
    QCOMPARE(test::countRows(*conn, "T_Person"), 250);
    QCOMPARE(run.form->BitbtnCancel->text(), QStringLiteral("退出"));
    // The run's rows carry who imported them and where they stood in the sheet.
    auto last = conn->OpenQuery(QStringLiteral("SELECT vCreator, vOwner, iXLSRow, vBatchNo FROM T_Person WHERE vName = :n"),
                                {{"n", QStringLiteral("人员250")}});
    QCOMPARE(last->FieldAt(0).AsString(), QStringLiteral("tester"));
    QCOMPARE(last->FieldAt(1).AsString(), QStringLiteral("tester"));
    // iXLSRow is the 0-based sheet row. Person 250 follows the two heading rows and 249 persons,
    // so it stands at row 251.
    QCOMPARE(last->FieldAt(2).AsInteger(), 251);
    QCOMPARE(last->FieldAt(3).AsString(), run.form->batchNo());
    // A batch number is expected on SQLite and an empty one on MariaDB, whose dialect reports
    // MySQL.
    QCOMPARE(run.form->batchNo().isEmpty(), conn->dialect().kind() == Dialect::Kind::MySQL);

    // A sheet without data rows imports nothing and says so.
    session.dialogs->clearLines();
    // Rewrites the same file with only the field-name row, and the same form imports it again.
    QCOMPARE(test::writeSheet(file, {kHeader}), QString());
    run.import(file);
    QCOMPARE(infos(session.dialogs), QStringList{"info: 已导入0条数据！"});
}

void TstTabuloImport::tooManyRejectedEndTheRun()
{
    TAVRO_OPEN_BACKEND(db, conn);
    test::createPersonTable(*conn);
    // The check field is given in capitals.
    test::addDefinition(*conn, {{"vCheckField", "VNAME"}});
    test::Session session(*conn);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("空.xlsx"));
    QList<QVariantList> sheet = personSheet(10);
    // 600 rows without a name follow the 10 good ones. Five more good persons, 人员100 to 人员104,
    // come last without heading rows.
    for (int i = 0; i < 600; ++i)
        sheet.append({QString(), double(i), QStringLiteral("1")});
    sheet.append(personSheet(5, 100).mid(2));
    // The check field is compared with the header exactly while reading rows.
    sheet[0][0] = QStringLiteral("VNAME");
    QCOMPARE(test::writeSheet(file, sheet), QString());

    Run run(*conn);
    run.import(file);
    // The run ends on the rejected rows, so the five good rows after them are never reached and
    // only the first 10 are saved.
    QCOMPARE(test::countRows(*conn, "T_Person"), 10);
    QCOMPARE(run.form->progressTexts(), QStringList{"正在导入：10"});
    QCOMPARE(infos(session.dialogs), QStringList{"info: 已导入10条数据！"});
}

void TstTabuloImport::convertsCells()
{
    TAVRO_OPEN_BACKEND(db, conn);
    test::createPersonTable(*conn);
    test::addDefinition(*conn, {});
    test::Session session(*conn);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("格式.xlsx"));
    // Field names in other cases still map, so VNAME and iage reach vName and iAge. iNo is the key
    // and is never written, and unknown matches no field and is ignored.
    const QVariantList header{QStringLiteral("iNo"), QStringLiteral("VNAME"), QStringLiteral("iage"),
                              QStringLiteral("dBirth"), QStringLiteral("bActive"), QStringLiteral("fScore"),
                              QStringLiteral("unknown")};
    // Row 1, normally the captions, is empty here. The data rows try other spellings of the same
    // date and of booleans and numbers.
    QCOMPARE(test::writeSheet(file, {header, {},
                                     {999.0, "a", "12", "2013.06.07", "√", "2.5", "x"},
                                     {998.0, "b", "abc", "20130607", "N", "", "x"},
                                     {997.0, "c", 41432.0, 41432.0, "", "zz", "x"},
                                     {996.0, "d", "7", "2013-6-7", "true", "Infinity", "x"}}),
             QString());
    Run run(*conn);
    run.import(file);
    QCOMPARE(infos(session.dialogs), QStringList{"info: 已导入4条数据！"});
    // Ordered by name, rows 0 to 3 are a, b, c and d.
    auto rows = conn->OpenQuery(QStringLiteral("SELECT iNo, vName, iAge, dBirth, bActive, fScore FROM T_Person ORDER BY vName"));
    QCOMPARE(rows->RecordCount(), 4);
    const QDate june7(2013, 6, 7);
    const auto at = [&](int row, int col) { return rows->Value(row, col); };
    for (int r = 0; r < 4; ++r) {
        QVERIFY2(at(r, 0).toInt() < 996, "the key column is never imported");
        QCOMPARE(rows->FieldAt(3).Def().name, QStringLiteral("dBirth"));
        // SetRecNo counts from 1, so r + 1 selects row r. All four date spellings, including the
        // number 41432, become 2013-06-07.
        rows->SetRecNo(r + 1);
        QCOMPARE(rows->FieldByName(QStringLiteral("dBirth")).AsDate(), june7);
    }
    // The text 12 becomes the integer 12; the number cell 41432 stays 41432.
    QCOMPARE(at(0, 2).toInt(), 12);
    QVERIFY(at(1, 2).isNull()); // letters in an integer column leave it empty
    QCOMPARE(at(2, 2).toInt(), 41432);
    rows->SetRecNo(1);
    // Row a: √ is true, and the text 2.5 becomes 2.5.
    QCOMPARE(rows->FieldByName(QStringLiteral("bActive")).AsBoolean(), true);
    QCOMPARE(rows->FieldByName(QStringLiteral("fScore")).AsFloat(), 2.5);
    rows->SetRecNo(2);
    // Row b: N is false, and an empty score cell stays null.
    QCOMPARE(rows->FieldByName(QStringLiteral("bActive")).AsBoolean(), false);
    QVERIFY(rows->FieldByName(QStringLiteral("fScore")).IsNull());
    // Row c: an empty flag cell, and the text zz, which is no number, for the score.
    rows->SetRecNo(3);
    QVERIFY(rows->FieldByName(QStringLiteral("bActive")).IsNull()); // an empty cell leaves it untouched
    QVERIFY(rows->FieldByName(QStringLiteral("fScore")).IsNull());
    // Row d: the text true is taken as true, while Infinity gives no score.
    rows->SetRecNo(4);
    QCOMPARE(rows->FieldByName(QStringLiteral("bActive")).AsBoolean(), true);
    QVERIFY(rows->FieldByName(QStringLiteral("fScore")).IsNull()); // a word is no number, however spelt
}

void TstTabuloImport::completionWithOneColumn()
{
    TAVRO_OPEN_BACKEND(db, conn);
    test::createPersonTable(*conn);
    // [%vUserName%] and [%vType%] are replaced by the signed-in user and the definition type
    // before the scripts run. A one-column completion result is told as a plain message, here the
    // count 3, and the final script then runs.
    test::addDefinition(*conn, {{"vCompleteSQL", "SELECT COUNT(*) AS n FROM T_Person WHERE vCreator = '[%vUserName%]'"},
                                {"vFinalSQL", "UPDATE T_Person SET vOwner = '[%vType%]' WHERE vCreator = '[%vUserName%]'"}});
    // Both receipt types are logged, so the import writes one Sys_RecordIO row.
    test::setOption(*conn, QStringLiteral("RecordIO"), QStringLiteral("导入,导出"));
    test::Session session(*conn);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("人员.xlsx"));
    QCOMPARE(test::writeSheet(file, personSheet(3)), QString());
    Run run(*conn);
    run.import(file);
    QCOMPARE(infos(session.dialogs), QStringList{"info: 3"});
    // The final script set vOwner to the definition type on the user's three rows.
    QCOMPARE(test::countRows(*conn, "T_Person", QStringLiteral("vOwner = '人员导入'")), 3);
    auto log = conn->OpenQuery(QStringLiteral("SELECT vType, vReceiptType, vTable, iCount, vUserName FROM Sys_RecordIO"));
    QCOMPARE(log->RecordCount(), 1);
    QCOMPARE(log->FieldAt(0).AsString(), QStringLiteral("人员导入"));
    QCOMPARE(log->FieldAt(1).AsString(), QStringLiteral("导入"));
    QCOMPARE(log->FieldAt(2).AsString(), QStringLiteral("T_Person"));
    QCOMPARE(log->FieldAt(3).AsInteger(), 3);
    QCOMPARE(log->FieldAt(4).AsString(), QStringLiteral("tester"));
    // The run is over: the file must be chosen again.
    QVERIFY(run.form->EditFileName->text().isEmpty());
}

void TstTabuloImport::completionMarksRejectedRows()
{
    TAVRO_OPEN_BACKEND(db, conn);
    test::createPersonTable(*conn);
    // The completion query returns persons 4 and 5 with their sheet rows. With rows returned, the
    // result dialog shows, the final script is skipped and those rows are marked in the workbook.
    test::addDefinition(*conn, {{"vCompleteSQL", "SELECT iXLSRow, vName FROM T_Person WHERE iAge > 3 ORDER BY iXLSRow"},
                                {"vFinalSQL", "DELETE FROM T_Person"}});
    test::Session session(*conn);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("人员.xlsx"));
    QCOMPARE(test::writeSheet(file, personSheet(5)), QString());
    Run run(*conn);
    run.import(file);
    QCOMPARE(infos(session.dialogs), QStringList{"dialog: 导入结果"});
    QCOMPARE(test::countRows(*conn, "T_Person"), 5); // the final script did not run

    office::Workbook book;
    QVERIFY(book.open(file));
    office::Sheet &sheet = book.sheet(0);
    // Persons 4 and 5 stand in sheet rows 5 and 6, which the spreadsheet numbers 6 and 7.
    for (int col = 1; col <= 5; ++col) {
        // Marked rows 6 and 7 share a style that differs from the unmarked rows 3 and 5.
        QVERIFY(sheet.cellStyle(6, col) != sheet.cellStyle(5, col));
        QCOMPARE(sheet.cellStyle(7, col), sheet.cellStyle(6, col));
        QCOMPARE(sheet.cellStyle(5, col), sheet.cellStyle(3, col));
    }
    QCOMPARE(sheet.cellStyle(6, 6), sheet.cellStyle(5, 6)); // only the header's columns
    QCOMPARE(sheet.cellText(6, 1), QStringLiteral("人员4"));
    QCOMPARE(sheet.cellText(7, 1), QStringLiteral("人员5"));
}

void TstTabuloImport::handoverSavesNothing()
{
    TAVRO_OPEN_BACKEND(db, conn);
    test::createPersonTable(*conn);
    // Neither the completion query nor the pre-script may run on a hand-over. The clearing option
    // is on, yet the table's two rows must stay.
    test::addDefinition(*conn, {{"vCompleteSQL", "SELECT 'should not run'"}, {"vPreSQL", "DELETE FROM T_Person"}});
    test::fillPersons(*conn, 2);
    test::setOption(*conn, QStringLiteral("ImportClear"), QStringLiteral("是"));
    test::Session session(*conn);
    // An empty dataset with T_Person's columns, registered globally; its id goes into the DSID
    // link.
    auto handed = conn->OpenQuery(conn->dialect().emptyStructureQuery(QStringLiteral("T_Person")));
    const int id = TGlobal::GetInstance().RegisterDataset(handed.get());
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("人员.xlsx"));
    QCOMPARE(test::writeSheet(file, personSheet(120)), QString());

    Run run(*conn, QStringLiteral("DSID=%1").arg(id));
    QVERIFY(run.form->CheckBoxClear->isHidden());
    run.import(file);
    // Unregistered as soon as the run ends and before the checks, so a failing check cannot leave
    // the id registered.
    TGlobal::GetInstance().UnRegisterDataset(id);
    // All 120 rows landed in the dataset as unsaved changes, and none landed in the table.
    QCOMPARE(handed->RecordCount(), 120);
    QVERIFY(handed->HasPendingChanges());
    QCOMPARE(test::countRows(*conn, "T_Person"), 2);
    // A hand-over uses the same batches of 100.
    QCOMPARE(run.form->progressTexts(), (QStringList{"正在导入：100", "正在导入：120"}));
    QVERIFY(!infos(session.dialogs).contains("info: should not run"));
}

void TstTabuloImport::failingPreScriptClearsNothing()
{
    TAVRO_OPEN_BACKEND(db, conn);
    test::createPersonTable(*conn);
    // The pre-script names a table that does not exist, so it fails after its placeholder is
    // replaced.
    test::addDefinition(*conn, {{"vPreSQL", "UPDATE No_Such_Table SET x = '[%vUserName%]'"}});
    test::fillPersons(*conn, 4);
    test::setOption(*conn, QStringLiteral("ImportClear"), QStringLiteral("是"));
    test::Session session(*conn);
    // The queued Yes answers the clearing confirmation, which is asked before the pre-script runs.
    session.dialogs->addAnswer(BatchDialogs::Yes);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("人员.xlsx"));
    QCOMPARE(test::writeSheet(file, personSheet(3)), QString());
    Run run(*conn);
    run.form->CheckBoxClear->setChecked(true);
    run.import(file);
    QCOMPARE(session.dialogs->lines(),
             (QStringList{"question: 原数据清除后将不可恢复，是否确定？", "info: 预处理脚本执行出错！"}));
    // The failing pre-script stops the run before anything is cleared, so the four filled rows
    // stay and the form is enabled again.
    QCOMPARE(test::countRows(*conn, "T_Person"), 4);
    QVERIFY(run.form->isEnabled());

    // Without the failing script the confirmed clearing empties the table first.
    conn->ExecSQL(QStringLiteral("UPDATE Sys_IO SET vPreSQL = NULL"));
    session.dialogs->addAnswer(BatchDialogs::Yes);
    // A new form reads the changed definition. Its confirmed clearing leaves only the three
    // imported rows.
    Run again(*conn);
    again.form->CheckBoxClear->setChecked(true);
    again.import(file);
    QCOMPARE(test::countRows(*conn, "T_Person"), 3);
}

void TstTabuloImport::refusesBeforeStarting()
{
    test::SqliteDb fileDb;
    auto conn = SqlConnection::open(fileDb.url());
    test::createPersonTable(*conn);
    test::addDefinition(*conn, {});
    // There are two definitions, so none is preselected and the first press finds no type.
    test::addDefinition(*conn, {{"vType", "另一个"}});
    test::Session session(*conn);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("人员.xlsx"));
    QCOMPARE(test::writeSheet(file, personSheet(1)), QString());
    Run run(*conn);
    run.form->SpeedButtonImportClick();
    // With a type typed in but no file, the second press finds no file.
    run.form->ComboType->setEditText(QStringLiteral("人员导入"));
    run.form->SpeedButtonImportClick();
    // A LibreOffice lock file beside the workbook makes the third attempt refuse the file as open.
    QFile lock(dir.filePath(QStringLiteral(".~lock.人员.xlsx#")));
    QVERIFY(lock.open(QIODevice::WriteOnly));
    run.import(file);
    // Each refusal shows one message and stops before anything is imported.
    QCOMPARE(session.dialogs->lines(), (QStringList{"info: 未选择类型！", "info: 未选择文件！", "info: 导入前请先关闭该文件！"}));
    QCOMPARE(test::countRows(*conn, "T_Person"), 0);
}

// In a wide tab the import and export forms keep their choices together at the top, let the type
// list take the width, show no empty banner, and the import form states the layout it reads.
void TstTabuloImport::formsUseTheSpace()
{
    test::SqliteDb fileDb;
    auto conn = SqlConnection::open(fileDb.url());
    test::createPersonTable(*conn);
    test::addDefinition(*conn, {});
    test::Session session(*conn);
    TXLSImportFm importForm;
    TXLSExportFm exportForm;
    // Both forms share the TXLSFm base, so one loop checks the layout of each.
    for (TXLSFm *form : std::initializer_list<TXLSFm *>{&importForm, &exportForm}) {
        bool show = true;
        form->ApplinkInit(QString(), show);
        // A 1200 by 700 window stands for a wide tab. The type list must then be over 700 pixels
        // wide near the top, and the count label near the bottom.
        form->resize(1200, 700);
        form->show();
        // The geometry is final only once the window is shown and exposed.
        QVERIFY(QTest::qWaitForWindowExposed(form));
        QVERIFY(form->RzPanel1->isHidden()); // no picture in the client folder
        QVERIFY2(form->ComboType->width() > 700, qPrintable(QString::number(form->ComboType->width())));
        QVERIFY(form->ComboType->geometry().top() < 100);
        QVERIFY(form->LabelCount->geometry().top() > 600);
        form->hide();
    }
    // The action buttons stay within the top 250 pixels.
    QVERIFY(importForm.SpeedButtonImport->geometry().bottom() < 250);
    QVERIFY(exportForm.SpeedButtonExport->geometry().bottom() < 250);
    QVERIFY(!importForm.LabelLayout->isHidden());
    // The label shows ImportJob's layout text, including the phrase that row 1 holds field names.
    QCOMPARE(importForm.LabelLayout->text(), ImportJob::layoutText());
    QVERIFY(importForm.LabelLayout->text().contains(QStringLiteral("第1行为字段名")));
}

void TstTabuloImport::legacyWorkbookMarkedAsCopy()
{
    if (office::libreOfficeProgram().isEmpty())
        QSKIP("LibreOffice makes the legacy workbook of this test");
    test::SqliteDb fileDb;
    auto conn = SqlConnection::open(fileDb.url());
    test::createPersonTable(*conn);
    // The completion query returns person 2 as rejected, so a marked workbook is written.
    test::addDefinition(*conn, {{"vCompleteSQL", "SELECT iXLSRow, vName FROM T_Person WHERE iAge = 2"}});
    test::Session session(*conn);
    QTemporaryDir dir;
    const QString xlsx = dir.filePath(QStringLiteral("旧.xlsx"));
    QCOMPARE(test::writeSheet(xlsx, personSheet(3)), QString());
    // The legacy file is converted into its own folder, xls, where the marked copy is then
    // expected.
    QDir(dir.path()).mkdir(QStringLiteral("xls"));
    const office::ConversionResult xls = office::convertWithLibreOffice(xlsx, QStringLiteral("xls"), dir.filePath(QStringLiteral("xls")));
    QVERIFY2(xls.ok, qPrintable(xls.error));

    Run run(*conn);
    run.import(xls.outputPath);
    QCOMPARE(test::countRows(*conn, "T_Person"), 3);
    // The legacy workbook imports with the same conversions: the date text and 是 end up as
    // 2013-06-07 and 1.
    QCOMPARE(test::countRows(*conn, "T_Person", QStringLiteral("dBirth = '2013-06-07' AND bActive = 1")), 3);
    // The legacy file stays as it was; the marked copy beside it is named to the user.
    const QString copy = dir.filePath(QStringLiteral("xls/旧_标记.xlsx"));
    QCOMPARE(infos(session.dialogs), (QStringList{"info: 导入失败的行已标记在文件：" + copy, "dialog: 导入结果"}));
    QCOMPARE(office::spreadsheetKind(xls.outputPath), office::SpreadsheetKind::LegacyXls);
    office::Workbook book;
    QVERIFY(book.open(copy));
    // Person 2 stands in spreadsheet row 4 of the copy and is styled unlike persons 1 and 3 in
    // rows 3 and 5.
    QVERIFY(book.sheet(0).cellStyle(4, 1) != book.sheet(0).cellStyle(3, 1));
    QCOMPARE(book.sheet(0).cellStyle(5, 1), book.sheet(0).cellStyle(3, 1));
    QCOMPARE(book.sheet(0).cellText(4, 1), QStringLiteral("人员2"));
}

// A link that hands over a dataset nobody registered says so instead of importing nowhere.
void TstTabuloImport::missingHandedOverDataset()
{
    // Three persons are written, but the DSID names no registered dataset.
    const SqliteImport data(3);
    QVERIFY(data.written);
    Run run(*data.conn, QStringLiteral("DSID=999"));
    run.import(data.file);
    // Only the error line appears, with no question and no import result.
    QCOMPARE(data.session->dialogs->lines(), QStringList{"error: 没有编号为 999 的数据集"});
    // The form is enabled again after the refusal.
    QVERIFY(run.form->isEnabled());
}

// The window keeps answering through a long run: a timer fires between the batches, the progress bar
// shows, and the cancel button, pressed then, stops the run at its next save point. The batches saved
// stay and the message says how many rows that is; the form is ready again.
void TstTabuloImport::cancelStopsTheRun()
{
    // 3000 rows give 30 batches, so the cancel lands well before the end.
    const SqliteImport data(3000);
    QVERIFY(data.written);
    Run run(*data.conn);
    // The form's progress bar, looked up by type.
    auto *bar = run.form->findChild<QProgressBar *>();
    int firedDuringRun = 0;
    bool barShown = false;
    QTimer press;
    // Does nothing before the first batch is reported. Each later firing is counted and records
    // whether the bar is visible, and once two batches are reported it clicks cancel.
    QObject::connect(&press, &QTimer::timeout, [&] {
        if (run.form->progressTexts().isEmpty())
            return;
        ++firedDuringRun;
        barShown = bar && !bar->isHidden();
        if (run.form->progressTexts().size() == 2)
            run.form->BitbtnCancel->click();
    });
    // A zero interval makes the timer fire at every chance the event loop gets during the run.
    press.start(0);
    run.import(data.file);
    press.stop();
    QVERIFY(firedDuringRun > 0);
    QVERIFY(barShown);
    // Cancel stops the run at the next save point after batch 200, so no third batch is reported.
    QCOMPARE(run.form->progressTexts(), (QStringList{"正在导入：100", "正在导入：200"}));
    QCOMPARE(infos(data.session->dialogs), QStringList{"info: 导入已取消：已保存200条数据。"});
    // The two saved batches stay in the table.
    QCOMPARE(test::countRows(*data.conn, "T_Person"), 200);
    // Ready for the next run.
    QVERIFY(run.form->isEnabled());
    QVERIFY(run.form->SpeedButtonImport->isEnabled());
    // The bar is hidden again after the run.
    QVERIFY(bar->isHidden());
}

QTEST_MAIN(TstTabuloImport)
#include "tst_tabulo_import.moc"
