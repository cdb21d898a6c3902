// The module through the host's batch runner on the demo database: an SQL-text export, then that
// workbook imported with the demo employees' import definition; export links that do not read.

#include "hostprogram.h"

#include "basalt/connection.h"
#include "basalt/dataset.h"

#include "tavro/office/sheetreader.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TstTabuloBatch : public QObject {
    Q_OBJECT
private slots:
    void exportThenImport();
    void exportLinksOnlyRead();
};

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
        QVERIFY2(r.hasLine(QStringLiteral("error: 只允许一条只读查询语句")), qPrintable(r.lines.join('\n')));
        QCOMPARE(users(), before);
        QVERIFY(!QFile::exists(out));
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("copy.sqlite"))));
    }
}

QTEST_MAIN(TstTabuloBatch)
#include "tst_tabulo_batch.moc"
