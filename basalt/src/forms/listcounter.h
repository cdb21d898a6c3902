#pragma once

#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

template <typename T>
class QFutureWatcher;
class QThreadPool;

namespace tavro {

class IConnection;

// Counts the rows of a list on a worker thread, over a connection opened there for the count, so the
// GUI thread shows the first page meanwhile. A count that is abandoned (by starting another, by
// abandon() or with this object) never reports: it is interrupted where the database allows and
// otherwise left to end on its own, after which its connection closes on the worker.
class TListCounter {
public:
    using Reopener = std::function<std::unique_ptr<IConnection>()>;
    // The figure, or nothing when the count failed (the connection could not be opened, the
    // statement failed).
    using Done = std::function<void(std::optional<qint64> total)>;

    TListCounter();
    ~TListCounter();
    TListCounter(const TListCounter &) = delete;
    TListCounter &operator=(const TListCounter &) = delete;

    // Runs statement, whose first column of its first row is the figure; done runs on this thread
    // once the count is over, unless it is abandoned first.
    void start(Reopener reopen, const QString &statement, const QVariantMap &params, Done done);
    void abandon();
    bool isRunning() const { return bool(m_watcher); }
    // Blocks until the running count is over and runs its done before returning.
    void wait();

    // The threads every count runs on.
    static QThreadPool &threads();

private:
    struct Job;
    // On the worker; throws when the connection cannot be opened.
    static std::optional<qint64> count(Job &job, const Reopener &reopen, const QString &statement,
                                       const QVariantMap &params);
    void deliver();

    std::shared_ptr<Job> m_job;
    std::unique_ptr<QFutureWatcher<qint64>> m_watcher;
    Done m_done;
};

} // namespace tavro
