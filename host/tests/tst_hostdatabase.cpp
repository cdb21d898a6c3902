#include "hostdatabase.h"

#include "basalt/connection.h"
#include "basalt/dberror.h"
#include "basalt/schema.h"
#include "mariadbserver.h"
#include "queries.h"
#include "sqlitedb.h"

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

    // The demo database of an older version brings itself up to date when the client opens it:
    // the newer tables appear, the demo's users and their passwords stay.
    void olderDemoDatabaseUpgradesItself()
    {
        test::SqliteDb db;
        {
            auto c = SqlConnection::open(db.url());
            Schema::install(*c, true);
            c->ExecSQL(QStringLiteral("DROP TABLE Sys_UserToken"));
            c->ExecSQL(QStringLiteral("DELETE FROM Sys_SchemaVersion"));
            c->ExecSQL(QStringLiteral("INSERT INTO Sys_SchemaVersion (iVersion, vMemo) VALUES (2, 'Tavro')"));
            c->ExecSQL(QStringLiteral("UPDATE Sys_User SET vName = '改过的名字' WHERE vLogin = 'admin'"));
            QVERIFY(!Schema::isInstalled(*c));
        }
        auto c = HostDatabase::open(db.url(), true, false);
        QVERIFY(Schema::isInstalled(*c));
        QVERIFY(c->tableExists(QStringLiteral("Sys_UserToken")));
        QCOMPARE(test::scalar(*c, QStringLiteral("SELECT MAX(iVersion) FROM Sys_SchemaVersion")).toInt(), Schema::version());
        QCOMPARE(test::scalar(*c, QStringLiteral("SELECT vName FROM Sys_User WHERE vLogin = 'admin'")).toString(),
                 QStringLiteral("改过的名字"));
    }

    // A value too long for its column is reported with the column's grid caption.
    void refusedValueNamesTheCaption()
    {
        TAVRO_REQUIRE_MARIADB(server);
        const QString url = server->createDatabase(QStringLiteral("tavro_hostcaption"));
        QVERIFY(!url.isEmpty());
        auto c = HostDatabase::open(url, false, true);
        Schema::install(*c, false);
        c->ExecSQL(QStringLiteral("CREATE TABLE T_Label (vTestLabel VARCHAR(4))"));
        c->ExecSQL(QStringLiteral("INSERT INTO Sys_FieldCaption (vTable, vField, vCaption) VALUES ('T_Label', 'vTestLabel', '名称')"));
        QString message;
        try {
            c->ExecSQL(QStringLiteral("INSERT INTO T_Label (vTestLabel) VALUES ('abcdefgh')"));
        } catch (const DbError &e) {
            message = e.message();
        }
        QVERIFY2(message.startsWith(QStringLiteral("数据库错误：字段“名称”的内容太长：")), qPrintable(message));
    }
};

QTEST_GUILESS_MAIN(TestHostDatabase)
#include "tst_hostdatabase.moc"
