// The module through the host's batch runner on the demo database: an SQL-text export, then that
// workbook imported with the demo employees' import definition, then imported again into a table
// that refuses the rows; an export killed while it writes; a disk that fills up during an export or
// an import; export links that do not read.

#include "hostprogram.h"
#include "tabulofixture.h"

#include "basalt/connection.h"
#include "basalt/dataset.h"

#include "tavro/office/sheetreader.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QDeadlineTimer>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/resource.h>

class TstTabuloBatch : public QObject {
    Q_OBJECT
private slots:
    void exportThenImport();
    void importThatCannotStartFails();
    void exportLinksOnlyRead();
    void killedExportKeepsOldFile();
    void fullDiskKeepsWhatWasThere_data();
    void fullDiskKeepsWhatWasThere();
};

namespace {

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

void TstTabuloBatch::exportThenImport()
{
    QVERIFY2(QFile::exists(tavro::test::HostProgram::path()), "the host program is built with the tests");
    QTemporaryDir dir;
    const tavro::test::HostProgram host(dir.path());
    const QString db = QStringLiteral("sqlite:") + dir.filePath(QStringLiteral("demo.sqlite"));
    QCOMPARE(host.run({QStringLiteral("--db"), db, QStringLiteral("--init"), QStringLiteral("--demo")}).exitCode, 0);
    const auto asUser = [&](const QStringList &steps) {
        return host.batch(db, dir.path(), steps, QStringLiteral("wangfang"), QStringLiteral("123456"));
    };
    const QString out = dir.filePath(QStringLiteral("员工.xlsx"));
    tavro::test::HostRun r = asUser({QStringLiteral("--open"),
                                     QStringLiteral("app://XLSExport?SQLExport=SELECT vCode, vCustomerName, dInDate##"
                                                    "FROM HR_Employee##$Table=HR_Employee##FunctionName=员工导出"),
                                     QStringLiteral("--file"), out});
    QCOMPARE(r.exitCode, 0);
    QVERIFY2(r.lineStartingWith(QStringLiteral("error:")).isEmpty(), qPrintable(r.lines.join('\n')));
    tavro::office::SheetReader sheet;
    QVERIFY(sheet.open(out));
    QCOMPARE(sheet.rowTexts(0).mid(0, 3), (QStringList{"vCode", "vCustomerName", "dInDate"}));
    const int exported = sheet.rowCount() - 2;
    QVERIFY(exported > 0);

    r = asUser({QStringLiteral("--open"), QStringLiteral("app://XLSImport"), QStringLiteral("--set"),
                QStringLiteral("ComboType=员工档案导入"), QStringLiteral("--file"), out, QStringLiteral("--click"),
                QStringLiteral("EditFileName"), QStringLiteral("--click"), QStringLiteral("SpeedButtonImport")});
    QCOMPARE(r.exitCode, 0);
    QVERIFY2(r.hasLine(QStringLiteral("info: 已导入%1条数据！").arg(exported)), qPrintable(r.lines.join('\n')));

    // A database error in the rows reaches the error display and fails the run; the run is logged.
    {
        const auto connection = tavro::SqlConnection::open(db);
        connection->ExecSQL(QStringLiteral("CREATE TRIGGER HR_Employee_Closed BEFORE INSERT ON HR_Employee "
                                           "BEGIN SELECT RAISE(ABORT, 'employees closed'); END"));
        tavro::test::setOption(*connection, QStringLiteral("RecordIO"), QStringLiteral("导入"));
    }
    r = asUser({QStringLiteral("--open"), QStringLiteral("app://XLSImport"), QStringLiteral("--set"),
                QStringLiteral("ComboType=员工档案导入"), QStringLiteral("--file"), out, QStringLiteral("--click"),
                QStringLiteral("EditFileName"), QStringLiteral("--click"), QStringLiteral("SpeedButtonImport")});
    QCOMPARE(r.exitCode, 1);
    const QString error = r.lineStartingWith(QStringLiteral("error: 导入中断：已保存0条数据，第3行起未导入。原因："));
    QVERIFY2(error.contains(QStringLiteral("employees closed")), qPrintable(r.lines.join('\n')));
    const auto connection = tavro::SqlConnection::open(db);
    QCOMPARE(tavro::test::countRows(*connection, QStringLiteral("Sys_RecordIO"),
                                    QStringLiteral("vReceiptType = '导入' AND vType = '员工档案导入' AND iCount = 0")),
             1);
}

// An import that cannot start says why and fails the run: a link handing over a dataset nobody
// registered, a workbook that is not there.
void TstTabuloBatch::importThatCannotStartFails()
{
    QTemporaryDir dir;
    const tavro::test::HostProgram host(dir.path());
    const QString db = QStringLiteral("sqlite:") + dir.filePath(QStringLiteral("demo.sqlite"));
    QCOMPARE(host.run({QStringLiteral("--db"), db, QStringLiteral("--init"), QStringLiteral("--demo")}).exitCode, 0);
    const QString missing = dir.filePath(QStringLiteral("没有.xlsx"));
    // The type list is closed to a hand-over, so only a link without DSID chooses the type.
    const auto import = [&](const QString &link, const QStringList &choice) {
        return host.batch(db, dir.path(),
                          QStringList{QStringLiteral("--open"), link} + choice
                              + QStringList{QStringLiteral("--file"), missing, QStringLiteral("--click"),
                                            QStringLiteral("EditFileName"), QStringLiteral("--click"),
                                            QStringLiteral("SpeedButtonImport")},
                          QStringLiteral("wangfang"), QStringLiteral("123456"));
    };
    tavro::test::HostRun r = import(QStringLiteral("app://XLSImport?DSID=999"), {});
    QVERIFY2(r.hasLine(QStringLiteral("error: 没有编号为 999 的数据集")), qPrintable(r.lines.join('\n')));
    QCOMPARE(r.exitCode, 1);
    r = import(QStringLiteral("app://XLSImport"), {QStringLiteral("--set"), QStringLiteral("ComboType=员工档案导入")});
    QVERIFY2(r.hasLine(QStringLiteral("error: 文件不存在：") + missing), qPrintable(r.lines.join('\n')));
    QCOMPARE(r.exitCode, 1);
}

void TstTabuloBatch::killedExportKeepsOldFile()
{
    QVERIFY2(QFile::exists(tavro::test::HostProgram::path()), "the host program is built with the tests");
    QTemporaryDir dir;
    const tavro::test::HostProgram host(dir.path());
    const QString db = QStringLiteral("sqlite:") + dir.filePath(QStringLiteral("demo.sqlite"));
    QCOMPARE(host.run({QStringLiteral("--db"), db, QStringLiteral("--init"), QStringLiteral("--demo")}).exitCode, 0);
    // A table large enough that its export is still being written when the program is killed.
    tavro::SqlConnection::open(db)->ExecSQL(
        QStringLiteral("CREATE TABLE T_Big AS WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 500000) "
                       "SELECT i AS iNo, 'row ' || i AS vName, i * 0.5 AS fValue FROM n"));
    const QString out = dir.filePath(QStringLiteral("大表.xlsx"));
    QCOMPARE(tavro::test::writeSheet(out, {{QStringLiteral("old")}, {QStringLiteral("workbook")}}), QString());
    const QByteArray before = contents(out);

    QProcess process;
    host.start(process, tavro::test::HostProgram::batchArgs(
                            db, dir.path(),
                            {QStringLiteral("--open"),
                             QStringLiteral("app://XLSExport?SQLExport=SELECT iNo, vName, fValue FROM T_Big##"
                                            "$Table=T_Big##FunctionName=大表导出"),
                             QStringLiteral("--file"), out},
                            QStringLiteral("wangfang"), QStringLiteral("123456")));
    // Killed as soon as the export has begun writing: beside the workbook, or (wrongly) into it.
    const QDir folder(dir.path());
    const QStringList beside{QStringLiteral("大表.xlsx?*")};
    const QDeadlineTimer deadline(120000);
    bool begun = false;
    while (!begun && !process.waitForFinished(5) && !deadline.hasExpired())
        begun = !folder.entryList(beside, QDir::Files | QDir::Hidden).isEmpty() || contents(out) != before;
    QVERIFY2(begun, qPrintable(QString::fromUtf8(process.readAllStandardOutput())));
    process.kill();
    process.waitForFinished();
    QCOMPARE(process.exitStatus(), QProcess::CrashExit);
    QVERIFY(contents(out) == before);
}

// An export link is there to run a query: a signed-in user without rights who hands it anything else
// gets an error and exit status 1, and neither the users nor the folder change.
void TstTabuloBatch::exportLinksOnlyRead()
{
    QTemporaryDir dir;
    const tavro::test::HostProgram host(dir.path());
    const QString file = dir.filePath(QStringLiteral("demo.sqlite"));
    const QString db = QStringLiteral("sqlite:") + file;
    QCOMPARE(host.run({QStringLiteral("--db"), db, QStringLiteral("--init"), QStringLiteral("--demo")}).exitCode, 0);
    const auto users = [&] {
        auto connection = tavro::SqlConnection::open(db);
        const auto rows = connection->OpenQuery(QStringLiteral("SELECT vLogin, bAdmin FROM Sys_User ORDER BY iNo"));
        QStringList out;
        for (rows->First(); !rows->Eof(); rows->Next())
            out << rows->FieldAt(0).AsString() + QLatin1Char('=') + rows->FieldAt(1).AsString();
        return out;
    };
    const QStringList before = users();
    const QString out = dir.filePath(QStringLiteral("导出.xlsx"));
    for (const QString &sql : {QStringLiteral("UPDATE Sys_User SET bAdmin=1"), QStringLiteral("DELETE FROM Sys_User"),
                               QStringLiteral("SELECT 1;##UPDATE Sys_User SET bAdmin=1"),
                               QStringLiteral("VACUUM INTO '%1'").arg(dir.filePath(QStringLiteral("copy.sqlite")))}) {
        const tavro::test::HostRun r = host.batch(db, dir.path(),
                                                  {QStringLiteral("--open"), QStringLiteral("app://XLSExport?SQLExport=") + sql,
                                                   QStringLiteral("--file"), out},
                                                  QStringLiteral("wangfang"), QStringLiteral("123456"));
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.hasLine(QStringLiteral("error: 导出失败：只允许一条只读查询语句")), qPrintable(r.lines.join('\n')));
        QCOMPARE(users(), before);
        QVERIFY(!QFile::exists(out));
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("copy.sqlite"))));
    }
}

void TstTabuloBatch::fullDiskKeepsWhatWasThere_data()
{
    QTest::addColumn<bool>("exporting"); // else importing
    QTest::newRow("export") << true;
    QTest::newRow("import") << false;
}

// The program runs with a bound on the size of the files it writes, as on a disk with little room
// left: the export fails and keeps the old workbook; the import keeps the batches it saved, says how
// many, and the database stays whole. Both fail the run.
void TstTabuloBatch::fullDiskKeepsWhatWasThere()
{
    QFETCH(bool, exporting);
    QTemporaryDir dir;
    const tavro::test::HostProgram host(dir.path());
    const QString file = dir.filePath(QStringLiteral("demo.sqlite"));
    const QString db = QStringLiteral("sqlite:") + file;
    QCOMPARE(host.run({QStringLiteral("--db"), db, QStringLiteral("--init"), QStringLiteral("--demo")}).exitCode, 0);
    const QString workbook = dir.filePath(QStringLiteral("数据.xlsx"));
    QStringList steps;
    if (exporting) {
        tavro::SqlConnection::open(db)->ExecSQL(
            QStringLiteral("CREATE TABLE T_Big AS WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200000) "
                           "SELECT i AS iNo, 'row ' || i AS vName, i * 0.5 AS fValue FROM n"));
        QCOMPARE(tavro::test::writeSheet(workbook, {{QStringLiteral("old")}, {QStringLiteral("workbook")}}), QString());
        steps = {QStringLiteral("--open"),
                 QStringLiteral("app://XLSExport?SQLExport=SELECT iNo, vName, fValue FROM T_Big##$Table=T_Big##FunctionName=大表导出"),
                 QStringLiteral("--file"), workbook};
    } else {
        QList<QVariantList> rows{{QStringLiteral("vCode"), QStringLiteral("vCustomerName"), QStringLiteral("dInDate")},
                                 {QStringLiteral("工号"), QStringLiteral("姓名"), QStringLiteral("入职日期")}};
        for (int i = 1; i <= 20000; ++i)
            rows.append({QStringLiteral("T%1").arg(i, 5, 10, QLatin1Char('0')), QStringLiteral("批量员工%1").arg(i),
                         QStringLiteral("2020-01-01")});
        QCOMPARE(tavro::test::writeSheet(workbook, rows), QString());
        steps = {QStringLiteral("--open"), QStringLiteral("app://XLSImport"), QStringLiteral("--set"),
                 QStringLiteral("ComboType=员工档案导入"), QStringLiteral("--file"), workbook, QStringLiteral("--click"),
                 QStringLiteral("EditFileName"), QStringLiteral("--click"), QStringLiteral("SpeedButtonImport")};
    }
    const QByteArray before = contents(workbook);
    // Room for the database as it is and a little more, far less than the export or the import needs.
    const rlim_t room = rlim_t(QFileInfo(file).size() + 256 * 1024);

    QProcess process;
    process.setChildProcessModifier([room] {
        ::signal(SIGXFSZ, SIG_IGN); // a write past the bound fails instead of ending the program
        const rlimit bound{room, room};
        ::setrlimit(RLIMIT_FSIZE, &bound);
    });
    host.start(process, tavro::test::HostProgram::batchArgs(db, dir.path(), steps, QStringLiteral("wangfang"),
                                                            QStringLiteral("123456")));
    QVERIFY(process.waitForFinished(180000));
    const QString output = QString::fromUtf8(process.readAllStandardOutput());
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QVERIFY2(process.exitCode() == 1, qPrintable(output));
    QVERIFY(contents(workbook) == before);
    const auto connection = tavro::SqlConnection::open(db);
    QCOMPARE(connection->OpenQuery(QStringLiteral("PRAGMA integrity_check"))->FieldAt(0).AsString(), QStringLiteral("ok"));
    if (exporting) {
        QVERIFY2(output.contains(QStringLiteral("error: 导出失败")), qPrintable(output));
        QVERIFY(QDir(dir.path()).entryList({QStringLiteral("数据.xlsx?*")}, QDir::Files | QDir::Hidden).isEmpty());
        return;
    }
    const QRegularExpression said(QStringLiteral("error: 导入中断：已保存(\\d+)条数据，第(\\d+)行起未导入。原因："));
    const QRegularExpressionMatch m = said.match(output);
    QVERIFY2(m.hasMatch(), qPrintable(output));
    const int saved = m.captured(1).toInt();
    QVERIFY(saved < 20000);
    QCOMPARE(m.captured(2).toInt(), saved + 3);
    QCOMPARE(tavro::test::countRows(*connection, QStringLiteral("HR_Employee"), QStringLiteral("vCode LIKE 'T%'")), saved);
}

QTEST_MAIN(TstTabuloBatch)
#include "tst_tabulo_batch.moc"
