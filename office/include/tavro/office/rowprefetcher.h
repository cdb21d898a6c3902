#pragma once

#include "tavro/office/sheetrowreader.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace tavro::office {

// Reads the rows of an opened sheet on a worker thread, a few blocks ahead of the caller, so that
// unpacking and parsing the sheet go on while the caller converts and saves the rows before them.
// Rows come in the same order and with the same end and error as from the reader itself; memory
// stays bounded by the blocks waiting. Destroying the prefetcher stops the worker.
// Rows come as SheetRowReader::Row, or as a type derived from RawRow that prepare,
// called on the worker thread with each row read, fills further (a caller's own conversion).
template<typename RowType>
class BasicRowPrefetcher
{
public:
    explicit BasicRowPrefetcher(std::unique_ptr<SheetRowReader> reader, int rowsPerBlock = 256, int blocksAhead = 4,
                                std::function<void(RowType &)> prepare = {});
    ~BasicRowPrefetcher();
    BasicRowPrefetcher(const BasicRowPrefetcher &) = delete;
    BasicRowPrefetcher &operator=(const BasicRowPrefetcher &) = delete;

    bool readRow(RowType &row);
    QString errorString() const;

private:
    struct Data;
    std::unique_ptr<Data> d;
};

template<typename RowType>
struct BasicRowPrefetcher<RowType>::Data
{
    using Block = std::vector<RowType>;

    std::unique_ptr<SheetRowReader> reader;
    std::function<void(RowType &)> prepare;
    size_t rowsPerBlock = 256;
    size_t blocksAhead = 4;

    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Block> ready;  // guarded by mutex
    std::vector<Block> spare; // guarded by mutex: blocks the caller is done with, rows kept for reuse
    bool finished = false;    // guarded by mutex: the worker has read its last row
    bool stopping = false;    // guarded by mutex: the owner goes away
    QString error;            // guarded by mutex, set before finished

    Block current;            // the caller's block
    size_t next = 0;
    std::thread worker;

    void work();
    bool hand(Block &block, size_t rows);
    Block takeSpare();
};

// Passes the first rows of a block to the caller, waiting while enough are ahead; false when the
// owner stops.
template<typename RowType>
bool BasicRowPrefetcher<RowType>::Data::hand(Block &block, size_t rows)
{
    block.resize(rows);
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return stopping || ready.size() < blocksAhead; });
    if (stopping)
        return false;
    ready.push_back(std::move(block));
    changed.notify_all();
    return true;
}

// A block to fill: one the caller has finished with when there is one, since its rows still hold
// their lists (filling them again allocates nothing), else a new one.
template<typename RowType>
typename BasicRowPrefetcher<RowType>::Data::Block BasicRowPrefetcher<RowType>::Data::takeSpare()
{
    std::lock_guard lock(mutex);
    if (spare.empty())
        return Block(rowsPerBlock);
    Block block = std::move(spare.back());
    spare.pop_back();
    block.resize(rowsPerBlock);
    return block;
}

template<typename RowType>
void BasicRowPrefetcher<RowType>::Data::work()
{
    Block block = takeSpare();
    size_t filled = 0;
    while (reader->readRow(block[filled])) {
        if (prepare)
            prepare(block[filled]);
        if (++filled == rowsPerBlock) {
            if (!hand(block, filled))
                return;
            block = takeSpare();
            filled = 0;
        }
    }
    const QString readError = reader->errorString();
    block.resize(filled);
    std::unique_lock lock(mutex);
    if (!block.empty())
        ready.push_back(std::move(block));
    error = readError;
    finished = true;
    changed.notify_all();
}

template<typename RowType>
BasicRowPrefetcher<RowType>::BasicRowPrefetcher(std::unique_ptr<SheetRowReader> reader, int rowsPerBlock, int blocksAhead,
                                                std::function<void(RowType &)> prepare)
    : d(std::make_unique<Data>())
{
    d->reader = std::move(reader);
    d->prepare = std::move(prepare);
    d->rowsPerBlock = size_t(qMax(1, rowsPerBlock));
    d->blocksAhead = size_t(qMax(1, blocksAhead));
    d->worker = std::thread([data = d.get()] {
        try {
            data->work();
        } catch (const std::exception &e) {
            // The caller sees the end of the rows with the error.
            std::lock_guard lock(data->mutex);
            data->error = QStringLiteral("读取工作表时出错：%1").arg(QString::fromLocal8Bit(e.what()));
            data->finished = true;
            data->changed.notify_all();
        }
    });
}

template<typename RowType>
BasicRowPrefetcher<RowType>::~BasicRowPrefetcher()
{
    {
        std::lock_guard lock(d->mutex);
        d->stopping = true;
    }
    d->changed.notify_all();
    d->worker.join();
}

template<typename RowType>
bool BasicRowPrefetcher<RowType>::readRow(RowType &row)
{
    if (d->next >= d->current.size()) {
        std::unique_lock lock(d->mutex);
        if (!d->current.empty())
            d->spare.push_back(std::move(d->current));
        d->current.clear();
        d->next = 0;
        d->changed.wait(lock, [&] { return !d->ready.empty() || d->finished; });
        if (d->ready.empty())
            return false;
        d->current = std::move(d->ready.front());
        d->ready.pop_front();
        d->next = 0;
        d->changed.notify_all();
    }
    // The caller's previous row goes back into the block, so that its lists are filled again later.
    std::swap(row, d->current[d->next++]);
    return true;
}

template<typename RowType>
QString BasicRowPrefetcher<RowType>::errorString() const
{
    std::lock_guard lock(d->mutex);
    return d->error;
}

extern template class BasicRowPrefetcher<SheetRowReader::Row>;
using RowPrefetcher = BasicRowPrefetcher<SheetRowReader::Row>;

} // namespace tavro::office
