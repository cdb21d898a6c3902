// Names of document files: the remote name of a number and a file, and cache names that stay
// inside the cache folder whatever the database or the server hands over.

#include "tavro/document/documentfiles.h"

#include <QDir>
#include <QtTest>

using namespace tavro;

class TestDocumentFiles : public QObject {
    Q_OBJECT

private slots:
    void remoteNames_data()
    {
        QTest::addColumn<qint64>("number");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("remote");
        QTest::newRow("plain") << qint64(57) << "report.doc" << "57_report.doc";
        QTest::newRow("chosen with folder") << qint64(57) << "/home/u/文档/报告.doc" << "57_报告.doc";
        QTest::newRow("windows folder") << qint64(3) << "C:\\Users\\u\\a b.xls" << "3_a b.xls";
        QTest::newRow("large number") << qint64(5000000000) << "x" << "5000000000_x";
    }
    void remoteNames()
    {
        QFETCH(qint64, number);
        QFETCH(QString, file);
        QFETCH(QString, remote);
        QCOMPARE(DocumentFiles::remoteName(number, file), remote);
    }

    // Whatever the name, the cache file is a direct child of the cache folder.
    void cacheNamesStayInside_data()
    {
        QTest::addColumn<QString>("remote");
        QTest::addColumn<QString>("expected"); // empty: refused
        QTest::newRow("ordinary") << "57_report.doc" << "57_report.doc";
        QTest::newRow("chinese") << "8_合同.pdf" << "8_合同.pdf";
        QTest::newRow("parent") << "../x" << "_x";
        QTest::newRow("absolute") << "/etc/x" << "_etc_x";
        QTest::newRow("backslash parent") << "a\\..\\b" << "a_.._b";
        QTest::newRow("drive letter") << "C:\\Windows\\x.dll" << "C__Windows_x.dll";
        QTest::newRow("dots only") << ".." << "";
        QTest::newRow("hidden") << ".bashrc" << "bashrc";
        QTest::newRow("line break") << "1_a\nb" << "1_a_b";
        QTest::newRow("empty") << "" << "";
    }
    void cacheNamesStayInside()
    {
        QFETCH(QString, remote);
        QFETCH(QString, expected);
        const QString client = QStringLiteral("/opt/tavro/");
        const QString path = DocumentFiles::cachePath(client, remote);
        if (expected.isEmpty()) {
            QVERIFY(path.isEmpty());
            return;
        }
        QCOMPARE(path, client + QStringLiteral("Local/") + expected);
        QCOMPARE(QFileInfo(QDir::cleanPath(path)).absolutePath(), QStringLiteral("/opt/tavro/Local"));
    }
};

QTEST_GUILESS_MAIN(TestDocumentFiles)
#include "tst_documentfiles.moc"
