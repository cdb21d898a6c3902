// A list form shows its first page before its rows are counted, with a person at the screen: the
// status line while the count runs and after it, paging without it, reloads and closing while it
// runs, and the places where no second connection can count; on SQLite and on MariaDB.

#include "formsmodule/testforms.h"

#include "mariadbserver.h"
#include "queries.h"
#include "signedinsession.h"
#include "sqlitedb.h"

#include "basalt/connection.h"
#include "basalt/dberror.h"
#include "basalt/dialogs.h"
#include "basalt/forms/listmodel.h"
#include "basalt/forms/listpanel.h"
#include "basalt/schema.h"
#include "basalt/services.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QMutex>
#include <QPointer>
#include <QPushButton>
#include <QSemaphore>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QTest>
#include <QThread>
#include <QThreadPool>

#include <atomic>
#include <signal.h>
#include <thread>

using namespace tavro;
using namespace tavro::testforms;

namespace {

// Answers like the batch dialogs, but says a person is there, as on a desktop.
class TAttendedDialogs : public BatchDialogs {
public:
    bool isBatch() const override { return false; }
};

// Holds every thread the counts run on, so a count started meanwhile waits in the queue.
class PoolHold {
public:
    PoolHold()
        : m_count(TListModel::countThreads().maxThreadCount())
    {
        for (int i = 0; i < m_count; ++i)
            TListModel::countThreads().start([this] { m_release.acquire(); });
    }
    ~PoolHold() { release(); }
    void release()
    {
        m_release.release(m_count);
        m_count = 0;
    }

private:
    int m_count;
    QSemaphore m_release;
};

// Lets every count that was started end, and what it would report arrive.
void settleCounts()
{
    TListModel::countThreads().waitForDone();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// How many statements of this database the server is running whose text starts with start.
int running(IConnection &conn, const QString &start)
{
    return test::scalar(conn,
                        QStringLiteral("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE DB = DATABASE() "
                                       "AND INFO LIKE :p"),
                        {{QStringLiteral("p"), start + QLatin1Char('%')}})
        .toInt();
}

// The server's process, from the file it keeps its id in.
qint64 serverProcess(IConnection &conn)
{
    QFile file(test::scalar(conn, QStringLiteral("SELECT @@pid_file")).toString());
    return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed().toLongLong() : 0;
}

QString counting(int shown)
{
    return QStringLiteral("已显示 %1 条记录，正在统计总数…").arg(shown);
}

QString counted(int total)
{
    return QStringLiteral("共 %1 条记录").arg(total);
}

// The framework schema, the test table with rows topics 主题0000.. and a signed-in user.
struct ListDatabase {
    std::unique_ptr<test::SignedInSession> session;

    ListDatabase(SqlConnection &conn, const QString &folder, int rows)
    {
        Schema::install(conn, false);
        createTables(conn);
        conn.BeginTrans();
        for (int i = 0; i < rows; ++i)
            conn.ExecSQL(QStringLiteral("INSERT INTO Test_Order (vCode, vTopic) VALUES (:c, :t)"),
                         {{QStringLiteral("c"), QStringLiteral("C%1").arg(i)},
                          {QStringLiteral("t"), QStringLiteral("主题%1").arg(i, 4, 10, QLatin1Char('0'))}});
        conn.CommitTrans();
        session = std::make_unique<test::SignedInSession>(&conn, folder);
    }
};

} // namespace

class TestListCount : public QObject {
    Q_OBJECT

    QTemporaryDir m_client;

    static TTestOrderListFm *openList()
    {
        auto *list = new TTestOrderListFm;
        list->InitForm();
        return list;
    }
    static void search(TTestOrderListFm *list, const QString &text)
    {
        list->ListPanel->EditSearch->setText(text);
        list->ListPanel->BtnSearch->click();
    }

private slots:
    void initTestCase()
    {
        Dialogs::install(new TAttendedDialogs);
        TWBaseFm::SetDefaultService(new HostServices(this));
    }

    void cleanup()
    {
        closeForms();
        settleCounts();
    }

    // The status names the rows shown until the count is in, then the total; a search that fits the
    // first page is counted by it.
    void statusWhileAndAfterCounting_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("search");
        QTest::addColumn<int>("total");
        for (const QString &backend : test::backendNames()) {
            QTest::addRow("%s, every row", qPrintable(backend)) << backend << QString() << 1050;
            QTest::addRow("%s, searched", qPrintable(backend)) << backend << QStringLiteral("主题0") << 1000;
            QTest::addRow("%s, searched, one page", qPrintable(backend)) << backend << QStringLiteral("主题077") << 10;
        }
    }
    void statusWhileAndAfterCounting()
    {
        TAVRO_OPEN_BACKEND(db, conn);
        QFETCH(QString, search);
        QFETCH(int, total);
        ListDatabase data(*conn, m_client.path(), 1050);
        TTestOrderListFm *list = openList();
        TListModel *model = list->ListPanel->Model;
        QCOMPARE(list->StatusText(0), counting(200));
        QTRY_COMPARE(list->StatusText(0), counted(1050));

        TestListCount::search(list, search);
        if (total <= model->pageSize()) {
            QCOMPARE(list->StatusText(0), counted(total));
            QVERIFY(!model->isCounting());
        } else {
            QCOMPARE(list->StatusText(0), counting(200));
            model->fetchMore();
            QCOMPARE(list->StatusText(0), counting(400));
        }
        QTRY_COMPARE(list->StatusText(0), counted(total));
        QCOMPARE(model->totalCount(), total);
        QCOMPARE(list->ListPanel->countText(), counted(total));
    }

    // A search while the previous count runs shows only the count of the search.
    void reloadDuringCountNeverShowsTheOldCount_data() { test::addBackendRows(); }
    void reloadDuringCountNeverShowsTheOldCount()
    {
        TAVRO_OPEN_BACKEND(db, conn);
        ListDatabase data(*conn, m_client.path(), 1050);
        TTestOrderListFm *list = openList();
        QStringList shown;
        connect(list->ListPanel, &TListPanel::countChanged, list, [&] { shown << list->StatusText(0); });
        QSignalSpy totals(list->ListPanel->Model, &TListModel::totalChanged);
        search(list, QStringLiteral("主题0"));
        QTRY_COMPARE(list->StatusText(0), counted(1000));
        settleCounts(); // the first count, had it not been dropped, would arrive by now
        QCOMPARE(list->StatusText(0), counted(1000));
        QCOMPARE(totals.size(), 1);
        QCOMPARE(shown, (QStringList{counting(200), counted(1000)}));
    }

    // Closing a list whose count is queued or running neither waits for it nor leaves its connection open.
    void closingWhileCounting_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<bool>("queued");
        for (const QString &backend : test::backendNames()) {
            QTest::addRow("%s, started", qPrintable(backend)) << backend << false;
            QTest::addRow("%s, queued", qPrintable(backend)) << backend << true;
        }
    }
    void closingWhileCounting()
    {
        TAVRO_OPEN_BACKEND(db, conn);
        QFETCH(bool, queued);
        ListDatabase data(*conn, m_client.path(), 1050);
        const QStringList connections = QSqlDatabase::connectionNames();
        PoolHold hold;
        if (!queued)
            hold.release();
        QPointer<TTestOrderListFm> list = openList();
        QVERIFY(list->ListPanel->Model->isCounting());
        delete list.data();
        hold.release();
        settleCounts();
        QCOMPARE(QSqlDatabase::connectionNames(), connections);
    }

    // Paging reaches the end before the count comes in, and the end gives the total.
    void scrollingToTheEndWithoutTheCount_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<int>("rows");
        for (const QString &backend : test::backendNames()) {
            QTest::addRow("%s, short last page", qPrintable(backend)) << backend << 1050;
            QTest::addRow("%s, full last page", qPrintable(backend)) << backend << 1000;
        }
    }
    void scrollingToTheEndWithoutTheCount()
    {
        TAVRO_OPEN_BACKEND(db, conn);
        QFETCH(int, rows);
        ListDatabase data(*conn, m_client.path(), rows);
        PoolHold hold; // the count cannot start
        TTestOrderListFm *list = openList();
        TListModel *model = list->ListPanel->Model;
        QCOMPARE(model->totalCount(), -1);
        while (model->canFetchMore())
            model->fetchMore();
        QCOMPARE(model->rowCount(), rows);
        QCOMPARE(model->data(model->index(rows - 1, model->rows().FieldIndex(QStringLiteral("vTopic")))).toString(),
                 QStringLiteral("主题%1").arg(rows - 1, 4, 10, QLatin1Char('0')));
        QCOMPARE(model->totalCount(), rows);
        QCOMPARE(list->StatusText(0), counted(rows));
        QVERIFY(!model->isCounting());
        hold.release();
        settleCounts();
        QCOMPARE(list->StatusText(0), counted(rows));
    }

    // Where another connection would not see the rows this one sees, they are counted here once the
    // first page is shown.
    void countsHereWhereAnotherConnectionCannot_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("inTransaction");
        QTest::newRow("in-memory database") << QStringLiteral("sqlite::memory:") << false;
        QTest::newRow("open transaction") << QString() << true;
    }
    void countsHereWhereAnotherConnectionCannot()
    {
        QFETCH(QString, url);
        QFETCH(bool, inTransaction);
        test::SqliteDb file;
        auto conn = SqlConnection::open(url.isEmpty() ? file.url() : url);
        ListDatabase data(*conn, m_client.path(), 1050);
        if (inTransaction) {
            conn->BeginTrans();
            conn->ExecSQL(QStringLiteral("INSERT INTO Test_Order (vTopic) VALUES ('未提交')"));
        }
        const int total = inTransaction ? 1051 : 1050;
        const QStringList connections = QSqlDatabase::connectionNames();
        TTestOrderListFm *list = openList();
        QCOMPARE(list->StatusText(0), counting(200));
        QTRY_COMPARE(list->StatusText(0), counted(total));
        QCOMPARE(QSqlDatabase::connectionNames(), connections);
        if (inTransaction)
            conn->RollbackTrans();
    }

    // Another connection reaches the same data unless the database lives in memory; a statement
    // running on it stops when interrupted from another thread.
    void reopenerAndInterrupt_data()
    {
        QTest::addColumn<QString>("url");
        QTest::newRow("file") << QString();
        QTest::newRow("in memory") << QStringLiteral("sqlite::memory:");
    }
    void reopenerAndInterrupt()
    {
        QFETCH(QString, url);
        test::SqliteDb file;
        auto conn = SqlConnection::open(url.isEmpty() ? file.url() : url);
        conn->ExecSQL(QStringLiteral("CREATE TABLE T (n INTEGER)"));
        conn->ExecSQL(QStringLiteral("INSERT INTO T (n) VALUES (7)"));
        const auto reopen = conn->reopener();
        QCOMPARE(bool(reopen), url.isEmpty());
        if (!reopen)
            return;

        QMutex mutex;
        IConnection *running = nullptr;
        std::atomic<int> seen = 0;
        std::atomic<bool> stopped = false, over = false;
        std::thread worker([&] {
            auto other = reopen();
            seen = int(other->OpenQuery(QStringLiteral("SELECT n FROM T"))->FieldAt(0).AsInteger());
            {
                QMutexLocker lock(&mutex);
                running = other.get();
            }
            try {
                // Runs for half a minute unless interrupted; a result means it was not.
                other->OpenQuery(QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c "
                                                "WHERE x < 100000000) SELECT COUNT(*) FROM c"));
            } catch (const DbError &) {
                stopped = true;
            }
            {
                QMutexLocker lock(&mutex);
                running = nullptr;
            }
            over = true;
        });
        const auto join = qScopeGuard([&] { worker.join(); });
        // Interrupting before the statement starts does nothing, so keep at it until it ends.
        QTRY_VERIFY_WITH_TIMEOUT(([&] {
                                     QMutexLocker lock(&mutex);
                                     if (running)
                                         running->interrupt();
                                     return over.load();
                                 }()),
                                 60000);
        QVERIFY(stopped);
        QCOMPARE(seen.load(), 7);
    }

    // On MariaDB (also through ODBC) an interrupted statement stops on the server, not only for the
    // client, and the connection runs the next one.
    void interruptStopsTheStatementOnTheServer_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::newRow("mariadb") << QStringLiteral("mariadb");
        QTest::newRow("odbc") << QStringLiteral("odbc");
    }
    void interruptStopsTheStatementOnTheServer()
    {
        TAVRO_OPEN_BACKEND(db, conn);
        conn->ExecSQL(QStringLiteral("CREATE TABLE T (n INTEGER)"));
        conn->ExecSQL(QStringLiteral("INSERT INTO T (n) VALUES (7)"));
        const QString slow = QStringLiteral("SELECT COUNT(*) FROM T WHERE SLEEP(600) = 0");
        QMutex mutex;
        IConnection *statementOn = nullptr;
        std::atomic<bool> stopped = false, over = false;
        std::atomic<int> next = 0;
        std::atomic<qint64> session = 0;
        std::thread worker([&, reopen = conn->reopener()] {
            auto other = reopen();
            session = test::scalar(*other, QStringLiteral("SELECT CONNECTION_ID()")).toLongLong();
            {
                QMutexLocker lock(&mutex);
                statementOn = other.get();
            }
            try {
                other->OpenQuery(slow);
            } catch (const DbError &) {
                stopped = true;
            }
            {
                QMutexLocker lock(&mutex);
                statementOn = nullptr;
            }
            next = int(test::scalar(*other, QStringLiteral("SELECT n FROM T")).toInt());
            over = true;
        });
        const auto join = qScopeGuard([&] {
            if (!over && session) // a failed test does not wait for the statement's end
                db.openAgain()->ExecSQL(QStringLiteral("KILL QUERY %1").arg(session.load()));
            worker.join();
        });
        QTRY_COMPARE_WITH_TIMEOUT(running(*conn, slow), 1, 30000);
        {
            QMutexLocker lock(&mutex);
            QVERIFY(statementOn);
            statementOn->interrupt();
        }
        QTRY_VERIFY_WITH_TIMEOUT(over, 20000);
        QVERIFY(stopped);
        QCOMPARE(running(*conn, slow), 0);
        QCOMPARE(next.load(), 7);
    }

    // A count dropped while the server runs it stops there: it is never shown, and the count after it
    // comes in. The count is held by a lock on its table, which a connection of its own takes and
    // gives back on one thread once the count is gone from the server (or after a bounded wait).
    // A server that answers no new connection while the form closes (stopped, its port still taking
    // them) does not hold the close up: the kill waits for it elsewhere and stops the count once it
    // wakes; had the close waited, the kill's connect would have given up before.
    void abandonedCountStopsOnTheServer_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<bool>("close");
        QTest::addColumn<bool>("serverAsleep");
        QTest::newRow("mariadb, form closed") << QStringLiteral("mariadb") << true << false;
        QTest::newRow("mariadb, form closed, server asleep") << QStringLiteral("mariadb") << true << true;
        QTest::newRow("mariadb, new search") << QStringLiteral("mariadb") << false << false;
    }
    void abandonedCountStopsOnTheServer()
    {
        TAVRO_OPEN_BACKEND(db, conn);
        QFETCH(bool, close);
        QFETCH(bool, serverAsleep);
        const qint64 serverPid = serverProcess(*conn);
        QVERIFY(serverPid > 0);
        ListDatabase data(*conn, m_client.path(), 1050);
        const QString count = QStringLiteral("SELECT COUNT(*) AS n FROM");
        PoolHold hold; // the count starts once the table is locked
        QPointer<TTestOrderListFm> list = openList();
        QStringList shown;
        connect(list->ListPanel, &TListPanel::countChanged, list, [&] { shown << list->StatusText(0); });

        QSemaphore locked;
        std::atomic<bool> countSeen = false, countGone = false;
        std::thread locker([&, reopen = conn->reopener()] {
            auto own = reopen();
            own->ExecSQL(QStringLiteral("LOCK TABLES Test_Order WRITE"));
            locked.release();
            for (int i = 0; i < 400 && !countGone; ++i) {
                const bool counting = running(*own, count) > 0;
                countSeen = countSeen || counting;
                countGone = countSeen && !counting;
                if (!countGone)
                    QThread::msleep(50);
            }
            own->ExecSQL(QStringLiteral("UNLOCK TABLES"));
        });
        const auto join = qScopeGuard([&] {
            if (locker.joinable())
                locker.join();
        });
        locked.acquire();
        hold.release();
        QTRY_VERIFY_WITH_TIMEOUT(countSeen, 20000);

        if (close && serverAsleep) {
            ::kill(pid_t(serverPid), SIGSTOP);
            const auto wake = qScopeGuard([&] { ::kill(pid_t(serverPid), SIGCONT); });
            delete list.data();
        } else if (close)
            delete list.data();
        else
            search(list, QStringLiteral("主题0")); // its first page waits for the lock
        locker.join();
        QVERIFY(countGone);
        if (!close)
            QTRY_COMPARE(list->StatusText(0), counted(1000));
        settleCounts();
        if (close) {
            list = openList();
            QTRY_COMPARE(list->StatusText(0), counted(1050));
        } else {
            QCOMPARE(shown, (QStringList{counting(200), counted(1000)}));
        }
        QCOMPARE(running(*conn, count), 0);
    }
};

QTEST_MAIN(TestListCount)
#include "tst_listcount.moc"
