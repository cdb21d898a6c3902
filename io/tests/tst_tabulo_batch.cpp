// The module through the host's batch runner on the demo database: an SQL-text export, then that
// workbook imported with the demo employees' import definition.

#include "hostprogram.h"

#include "tavro/office/sheetreader.h"

#include <QTemporaryDir>
#include <QTest>

class TstTabuloBatch : public QObject {
    Q_OBJECT
private slots:
    void exportThenImport();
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

QTEST_MAIN(TstTabuloBatch)
#include "tst_tabulo_batch.moc"
