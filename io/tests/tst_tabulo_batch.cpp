// The module through the host's batch runner on the demo database: an SQL-text export, then that
// workbook imported with the demo employees' import definition.

#include "tavro/office/sheetreader.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>


class TstTabuloBatch : public QObject {
    Q_OBJECT
private slots:
    void exportThenImport();

private:
    QString run(const QStringList &args, int *exitCode = nullptr)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        p.setProcessEnvironment(env);
        p.start(m_program, args);
        p.waitForFinished(120000);
        if (exitCode)
            *exitCode = p.exitCode();
        return QString::fromUtf8(p.readAllStandardOutput());
    }
    QString m_program = qEnvironmentVariable("TAVRO_BUILD_DIR") + QStringLiteral("/bin/tavro");
};

void TstTabuloBatch::exportThenImport()
{
    QVERIFY2(QFile::exists(m_program), "the host program is built with the tests");
    QTemporaryDir dir;
    const QString db = QStringLiteral("sqlite:") + dir.filePath(QStringLiteral("demo.sqlite"));
    int rc = -1;
    run({QStringLiteral("--db"), db, QStringLiteral("--init"), QStringLiteral("--demo")}, &rc);
    QCOMPARE(rc, 0);
    const QStringList signIn{QStringLiteral("--db"), db, QStringLiteral("--batch"), QStringLiteral("--user"),
                             QStringLiteral("wangfang"), QStringLiteral("--password"), QStringLiteral("123456")};
    const QString out = dir.filePath(QStringLiteral("员工.xlsx"));
    QString lines = run(signIn + QStringList{QStringLiteral("--open"),
                                             QStringLiteral("app://XLSExport?SQLExport=SELECT vCode, vCustomerName, dInDate##"
                                                            "FROM HR_Employee##$Table=HR_Employee##FunctionName=员工导出"),
                                             QStringLiteral("--file"), out},
                        &rc);
    QCOMPARE(rc, 0);
    QVERIFY2(!lines.contains(QLatin1String("error:")), qPrintable(lines));
    tavro::office::SheetReader sheet;
    QVERIFY(sheet.open(out));
    QCOMPARE(sheet.rowTexts(0).mid(0, 3), (QStringList{"vCode", "vCustomerName", "dInDate"}));
    const int exported = sheet.rowCount() - 2;
    QVERIFY(exported > 0);

    lines = run(signIn + QStringList{QStringLiteral("--open"), QStringLiteral("app://XLSImport"), QStringLiteral("--set"),
                                     QStringLiteral("ComboType=员工档案导入"), QStringLiteral("--file"), out,
                                     QStringLiteral("--click"), QStringLiteral("EditFileName"), QStringLiteral("--click"),
                                     QStringLiteral("SpeedButtonImport")},
                &rc);
    QCOMPARE(rc, 0);
    QVERIFY2(lines.contains(QStringLiteral("info: 已导入%1条数据！").arg(exported)), qPrintable(lines));
}

QTEST_MAIN(TstTabuloBatch)
#include "tst_tabulo_batch.moc"
