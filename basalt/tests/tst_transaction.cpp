#include "basalt/connection.h"
#include "basalt/dataset.h"
#include "basalt/dberror.h"
#include "basalt/transaction.h"

#include "mariadbserver.h"
#include "sqlitedb.h"

#include <QtTest>

using namespace tavro;

namespace {

void insert(IConnection &c, int number)
{
    c.ExecSQL(QStringLiteral("INSERT INTO T_Row (iNo) VALUES (:n)"), {{QStringLiteral("n"), number}});
}

// The rows another client sees: only what was committed.
QList<int> committedRows(const test::SqliteDb &db)
{
    auto other = SqlConnection::open(db.url());
    QList<int> rows;
    const auto ds = other->OpenQuery(QStringLiteral("SELECT iNo FROM T_Row ORDER BY iNo"));
    for (ds->First(); !ds->Eof(); ds->Next())
        rows << int(ds->FieldAt(0).AsInteger());
    return rows;
}

std::unique_ptr<SqlConnection> openWithTable(const test::SqliteDb &db)
{
    auto c = SqlConnection::open(db.url());
    c->ExecSQL(QStringLiteral("CREATE TABLE T_Row (iNo INT PRIMARY KEY)"));
    return c;
}

} // namespace

class TestTransaction : public QObject {
    Q_OBJECT

private slots:
    // Alone, the work is committed or undone with it; inside the caller's transaction neither
    // happens: a failure leaves the caller free to commit what came before it, and success
    // commits nothing the caller then undoes.
    void ownOrCallers_data()
    {
        QTest::addColumn<bool>("callerOpen");
        QTest::addColumn<bool>("throws");
        QTest::addColumn<bool>("callerCommits");
        QTest::addColumn<QList<int>>("committed");
        QTest::newRow("own, succeeds") << false << false << false << QList<int>{1};
        QTest::newRow("own, fails") << false << true << false << QList<int>{};
        QTest::newRow("caller's, fails, caller commits") << true << true << true << QList<int>{1};
        QTest::newRow("caller's, succeeds, caller undoes") << true << false << false << QList<int>{};
    }
    void ownOrCallers()
    {
        QFETCH(bool, callerOpen);
        QFETCH(bool, throws);
        QFETCH(bool, callerCommits);
        QFETCH(QList<int>, committed);
        test::SqliteDb db;
        auto c = openWithTable(db);
        if (callerOpen)
            c->BeginTrans();
        bool failed = false;
        try {
            inOwnTransaction(*c, [&] {
                insert(*c, 1);
                if (throws)
                    throw DbError(QStringLiteral("failed"));
            });
        } catch (const DbError &e) {
            failed = true;
            QCOMPARE(e.message(), QStringLiteral("failed"));
        }
        QCOMPARE(failed, throws);
        QCOMPARE(c->InTransaction(), callerOpen);
        if (callerOpen) {
            if (callerCommits)
                c->CommitTrans();
            else
                c->RollbackTrans();
        }
        QCOMPARE(committedRows(db), committed);
    }

    // A nested call joins the outer one: its failure, caught by the outer work, undoes nothing,
    // and the outer failure undoes what the nested call did too. The work's answer comes back.
    void nestedCallJoins()
    {
        test::SqliteDb db;
        auto c = openWithTable(db);
        bool outerWentOn = false;
        const int answer = inOwnTransaction(*c, [&] {
            insert(*c, 1);
            try {
                inOwnTransaction(*c, [&] {
                    insert(*c, 2);
                    throw DbError(QStringLiteral("inner"));
                });
            } catch (const DbError &) {
            }
            outerWentOn = c->InTransaction();
            insert(*c, 3);
            return 42;
        });
        QCOMPARE(answer, 42);
        QVERIFY2(outerWentOn, "the nested failure ended the outer transaction");
        QCOMPARE(committedRows(db), (QList<int>{1, 2, 3}));

        QVERIFY_THROWS_EXCEPTION(DbError, inOwnTransaction(*c, [&] {
                                     inOwnTransaction(*c, [&] { insert(*c, 4); });
                                     throw DbError(QStringLiteral("outer"));
                                 }));
        QVERIFY(!c->InTransaction());
        QCOMPARE(committedRows(db), (QList<int>{1, 2, 3}));
    }

    // Starting with the write lock keeps other writers out from the first statement on, also
    // while the work only reads; a plain start lets them in until the work writes.
    void writeLockStart_data()
    {
        QTest::addColumn<bool>("writeLock");
        QTest::newRow("plain") << false;
        QTest::newRow("write lock") << true;
    }
    void writeLockStart()
    {
        QFETCH(bool, writeLock);
        test::SqliteDb db;
        auto c = openWithTable(db);
        auto other = SqlConnection::open(db.url());
        other->setLockWait(0);
        bool otherWrote = false;
        inOwnTransaction(
            *c,
            [&] {
                c->OpenQuery(QStringLiteral("SELECT COUNT(*) FROM T_Row"));
                try {
                    insert(*other, 7);
                    otherWrote = true;
                } catch (const DbError &) {
                }
            },
            writeLock ? TransactionStart::WriteLock : TransactionStart::Plain);
        QCOMPARE(otherWrote, !writeLock);
    }

    // A server gone in the middle of the work fails the work's statement with the reason the user
    // needs, and then the rollback too; the caller gets the first error, not the rollback's.
    void rollbackFailureKeepsTheFirstError()
    {
        if (!test::MariaDbServer::available()) {
            if (test::MariaDbServer::required())
                QFAIL("MariaDB server binaries not found");
            QSKIP("MariaDB server binaries not found");
        }
        // A server of its own, stopped by deleting it.
        auto server = std::make_unique<test::MariaDbServer>();
        QVERIFY2(server->start(), qPrintable(server->error()));
        auto c = SqlConnection::open(server->url());
        c->ExecSQL(QStringLiteral("CREATE TABLE T_Row (iNo INT PRIMARY KEY)"));
        QString message;
        try {
            inOwnTransaction(*c, [&] {
                insert(*c, 1);
                server.reset();
                insert(*c, 2);
            });
        } catch (const DbError &e) {
            message = e.message();
        }
        QVERIFY2(message.startsWith(QStringLiteral("数据库错误：与数据库服务器的连接已断开，未完成的事务已撤销")),
                 qPrintable(message));
        QVERIFY(!c->InTransaction());
    }
};

QTEST_GUILESS_MAIN(TestTransaction)
#include "tst_transaction.moc"
