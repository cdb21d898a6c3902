#include "basalt/connection.h"
#include "basalt/dberror.h"

#include "mariadbserver.h"
#include "queries.h"
#include "sqlitedb.h"

#include <QtTest>

using namespace tavro;
using test::failureOf;

namespace {

void createNames(SqlConnection &c)
{
    c.ExecSQL(QStringLiteral("CREATE TABLE T_Name (iNo INT PRIMARY KEY, vName VARCHAR(4) NOT NULL)"));
    c.ExecSQL(QStringLiteral("INSERT INTO T_Name (iNo, vName) VALUES (1, 'a')"));
}

QStringList names(SqlConnection &c)
{
    QStringList out;
    const auto ds = c.OpenQuery(QStringLiteral("SELECT vName FROM T_Name ORDER BY iNo"));
    for (ds->First(); !ds->Eof(); ds->Next())
        out << ds->FieldByName(QStringLiteral("vName")).AsString();
    return out;
}

} // namespace

// Failures of the connection itself and of the statements it is given, on real databases.
class TestConnectionFaults : public QObject {
    Q_OBJECT

private slots:
    // A failure the user can act on says so in Chinese, names the column by its caption where the
    // database names one, and keeps the driver's own text after it; other failures read as before.
    void errorsSayWhatFailed_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("sentence");
        for (const char *backend : {"sqlite", "mariadb"}) {
            const bool maria = QByteArray(backend) == "mariadb";
            QTest::addRow("%s: duplicate key", backend)
                << backend << "INSERT INTO T_Name (iNo, vName) VALUES (1, 'b')" << "数据库错误：记录重复，已有相同的值：";
            // SQLite names the column in its text; the caption is what MySQL's message gets.
            QTest::addRow("%s: empty required column", backend)
                << backend << "INSERT INTO T_Name (iNo, vName) VALUES (2, NULL)"
                << (maria ? "数据库错误：字段“名称”不能为空：" : "数据库错误：字段“vName”不能为空：");
            QTest::addRow("%s: unknown table", backend) << backend << "SELECT * FROM T_Missing" << "数据库错误: ";
        }
        // SQLite keeps texts of any length.
        QTest::addRow("mariadb: value too long") << "mariadb" << "UPDATE T_Name SET vName = 'abcdefgh' WHERE iNo = 1"
                                                 << "数据库错误：字段“名称”的内容太长：";
    }

    void errorsSayWhatFailed()
    {
        TAVRO_OPEN_BACKEND(db, c);
        QFETCH(QString, statement);
        QFETCH(QString, sentence);
        createNames(*c);
        c->setColumnCaptions([](const QString &column) {
            return column == QLatin1String("vName") ? QStringLiteral("名称") : QString();
        });
        const QString message = failureOf([&] { c->ExecSQL(statement); });
        QVERIFY2(message.startsWith(sentence), qPrintable(message));
        QVERIFY2(message.size() > sentence.size() + 3, qPrintable(message)); // the driver's text follows
        QCOMPARE(names(*c), QStringList{QStringLiteral("a")});
    }

    // A write another program's lock holds up fails after the set wait, saying so; nothing is written and
    // the dataset keeps its changes, which save once the lock is gone.
    void heldLockFailsClearlyAfterTheWait_data() { test::addBackendRows(); }
    void heldLockFailsClearlyAfterTheWait()
    {
        TAVRO_OPEN_BACKEND(db, c);
        createNames(*c);
        auto other = db.openAgain();
        other->BeginWriteTrans();
        other->ExecSQL(QStringLiteral("UPDATE T_Name SET vName = 'o' WHERE iNo = 1"));

        c->setLockWait(200);
        const auto ds = c->OpenQuery(QStringLiteral("SELECT * FROM T_Name"));
        ds->First();
        ds->FieldByName(QStringLiteral("vName")).SetValue(QStringLiteral("mine"));
        ds->Post();
        const QString message = failureOf([&] { c->SaveDataSet(*ds, QStringLiteral("T_Name"), QStringLiteral("iNo")); });
        QVERIFY2(message.startsWith(QStringLiteral("数据库错误：数据库被其他程序锁定")), qPrintable(message));
        QVERIFY(!c->InTransaction());
        QVERIFY(ds->HasPendingChanges());
        const QString direct = failureOf([&] { c->ExecSQL(QStringLiteral("UPDATE T_Name SET vName = 'x' WHERE iNo = 1")); });
        QVERIFY2(direct.startsWith(QStringLiteral("数据库错误：数据库被其他程序锁定")), qPrintable(direct));

        other->RollbackTrans();
        QCOMPARE(names(*c), QStringList{QStringLiteral("a")});
        c->SaveDataSet(*ds, QStringLiteral("T_Name"), QStringLiteral("iNo"));
        QCOMPARE(names(*c), QStringList{QStringLiteral("mine")});
    }

    // A call runs one statement: what follows a ";" is refused, not run.
    void stackedStatementsAreRefused_data() { test::addBackendRows(); }
    void stackedStatementsAreRefused()
    {
        TAVRO_OPEN_BACKEND(db, c);
        createNames(*c);
        const QString stacked = QStringLiteral("SELECT 1; DROP TABLE T_Name");
        QVERIFY_THROWS_EXCEPTION(DbError, c->OpenQuery(stacked));
        QVERIFY_THROWS_EXCEPTION(DbError, c->ExecSQL(stacked));
        QVERIFY_THROWS_EXCEPTION(DbError, c->ExecSQL(QStringLiteral("UPDATE T_Name SET vName = 'x'; DROP TABLE T_Name")));
        QVERIFY(c->tableExists(QStringLiteral("T_Name")));
        QCOMPARE(names(*c), QStringList{QStringLiteral("a")});
    }

    // After the server restarts, the next action reconnects; a transaction the restart broke fails with a
    // clear message and is not replayed in part.
    void mariaDbRestartReconnects()
    {
        TAVRO_OWN_MARIADB(server);
        auto c = SqlConnection::open(server.url());
        createNames(*c);

        QVERIFY2(server.restart(), qPrintable(server.error()));
        qint64 count = -1;
        QCOMPARE(failureOf([&] { count = c->OpenQuery(QStringLiteral("SELECT COUNT(*) FROM T_Name"))->FieldAt(0).AsInteger(); }),
                 QStringLiteral("(no failure)"));
        QCOMPARE(count, 1);
        // The reopened connection is set up like the first: still one statement a call.
        QVERIFY_THROWS_EXCEPTION(DbError, c->ExecSQL(QStringLiteral("SELECT 1; DROP TABLE T_Name")));

        c->BeginTrans();
        c->ExecSQL(QStringLiteral("INSERT INTO T_Name (iNo, vName) VALUES (2, 'b')"));
        QVERIFY2(server.restart(), qPrintable(server.error()));
        const QString message = failureOf([&] { c->ExecSQL(QStringLiteral("INSERT INTO T_Name (iNo, vName) VALUES (3, 'c')")); });
        QVERIFY2(message.startsWith(QStringLiteral("数据库错误：与数据库服务器的连接已断开，未完成的事务已撤销")), qPrintable(message));
        c->RollbackTrans();
        QVERIFY(!c->InTransaction());
        QCOMPARE(names(*c), QStringList{QStringLiteral("a")});
        c->ExecSQL(QStringLiteral("INSERT INTO T_Name (iNo, vName) VALUES (4, 'd')"));
        QCOMPARE(names(*c), QStringList({QStringLiteral("a"), QStringLiteral("d")}));
    }
};

QTEST_GUILESS_MAIN(TestConnectionFaults)
#include "tst_connectionfaults.moc"
