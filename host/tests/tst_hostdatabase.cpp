#include "hostdatabase.h"

#include <QtTest>

using namespace tavro;

class TestHostDatabase : public QObject {
    Q_OBJECT

private slots:
    // What the window title and the batch output show of the --db address.
    void displayUrlHidesSecrets_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("shown");
        QTest::newRow("server password") << "mysql://tavro:s3cr3t@db.example:3306/erp" << "mysql://db.example:3306/erp";
        QTest::newRow("password with @ and socket") << "mariadb://u:p@ss@localhost/erp?socket=/run/s.sock"
                                                    << "mariadb://localhost/erp?socket=***";
        QTest::newRow("odbc password") << "odbc:DSN=erp;UID=u;PWD=secret;" << "odbc:DSN=erp;UID=u;PWD=***;";
        QTest::newRow("sqlite file") << "sqlite:/home/a/数据#1.sqlite" << "sqlite:/home/a/数据#1.sqlite";
    }

    void displayUrlHidesSecrets()
    {
        QFETCH(QString, url);
        QFETCH(QString, shown);
        QCOMPARE(HostDatabase::displayUrl(url), shown);
    }
};

QTEST_GUILESS_MAIN(TestHostDatabase)
#include "tst_hostdatabase.moc"
