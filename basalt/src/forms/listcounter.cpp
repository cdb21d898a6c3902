#include "listcounter.h"

#include "basalt/connection.h"

#include <QCoreApplication>
#include <QFutureWatcher>
#include <QMutex>
#include <QPointer>
#include <QPromise>
#include <QThreadPool>

namespace tavro {

// What the GUI thread and the worker share about one count.
struct TListCounter::Job {
    QMutex mutex;
    bool abandoned = false;
    IConnection *connection = nullptr; // while the statement runs, for interrupting it
};

std::optional<qint64> TListCounter::count(Job &job, const Reopener &reopen, const QString &statement,
                                          const QVariantMap &params)
{
    std::unique_ptr<IConnection> connection;
    {
        QMutexLocker lock(&job.mutex);
        if (job.abandoned) // still queued when it was dropped: no connection for nothing
            return std::nullopt;
    }
    connection = reopen();
    {
        QMutexLocker lock(&job.mutex);
        if (job.abandoned)
            return std::nullopt;
        job.connection = connection.get();
    }
    std::optional<qint64> total;
    try {
        const auto rows = connection->OpenQuery(statement, params);
        total = rows->IsEmpty() ? 0 : rows->FieldAt(0).AsInteger();
    } catch (...) { // also an interrupted count, abandoned: it reports nothing
    }
    // The GUI thread may be interrupting it right now: the connection stays until that is over.
    QMutexLocker lock(&job.mutex);
    job.connection = nullptr;
    return total;
}

QThreadPool &TListCounter::threads()
{
    // Not the global pool: the raster paint engine splits large fills over that one and waits for
    // them, so counts that run long (abandoned ones run to their end on SQL Server) would stop painting.
    // The application's end waits for its children, this pool among them.
    static QPointer<QThreadPool> pool;
    if (!pool) {
        pool = new QThreadPool(QCoreApplication::instance());
        pool->setMaxThreadCount(4);
    }
    return *pool;
}

TListCounter::TListCounter() = default;

TListCounter::~TListCounter()
{
    abandon();
}

void TListCounter::start(Reopener reopen, const QString &statement, const QVariantMap &params, Done done)
{
    abandon();
    auto job = std::make_shared<Job>();
    auto promise = std::make_shared<QPromise<qint64>>();
    promise->start();
    m_watcher = std::make_unique<QFutureWatcher<qint64>>();
    QObject::connect(m_watcher.get(), &QFutureWatcherBase::finished, m_watcher.get(), [this] { deliver(); });
    m_watcher->setFuture(promise->future());
    m_job = job;
    m_done = std::move(done);
    threads().start([job, promise, reopen = std::move(reopen), statement, params] {
        std::optional<qint64> total;
        try {
            total = count(*job, reopen, statement, params);
        } catch (...) { // the database could not be opened: the caller counts another way
        }
        if (total)
            promise->addResult(*total);
        promise->finish();
    });
}

void TListCounter::abandon()
{
    if (!m_job)
        return;
    {
        QMutexLocker lock(&m_job->mutex);
        m_job->abandoned = true;
        if (m_job->connection)
            m_job->connection->interrupt();
    }
    m_job.reset();
    m_watcher.reset();
    m_done = nullptr;
}

void TListCounter::wait()
{
    if (!m_watcher)
        return;
    m_watcher->waitForFinished();
    deliver();
}

void TListCounter::deliver()
{
    if (!m_watcher)
        return;
    // This may run inside the watcher's own signal, and done may start the next count.
    QFutureWatcher<qint64> *watcher = m_watcher.release();
    watcher->disconnect();
    watcher->deleteLater();
    const QFuture<qint64> future = watcher->future();
    const std::optional<qint64> total = future.resultCount() > 0 ? std::optional<qint64>(future.result()) : std::nullopt;
    m_job.reset();
    const Done done = std::move(m_done);
    m_done = nullptr;
    if (done)
        done(total);
}

} // namespace tavro
