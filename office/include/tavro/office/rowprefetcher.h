#pragma once

#include "tavro/office/sheetrowreader.h"

#include <memory>

namespace tavro::office {

// Reads the rows of an opened sheet on a worker thread, a few blocks ahead of the caller, so that
// unpacking and parsing the sheet go on while the caller converts and saves the rows before them.
// Rows come in the same order and with the same end and error as from the reader itself; memory
// stays bounded by the blocks waiting. Destroying the prefetcher stops the worker.
// Rows come as SheetRowReader::Row or, for callers that convert cells themselves, as RawRow.
template<typename RowType>
class BasicRowPrefetcher
{
public:
    explicit BasicRowPrefetcher(std::unique_ptr<SheetRowReader> reader, int rowsPerBlock = 256, int blocksAhead = 4);
    ~BasicRowPrefetcher();
    BasicRowPrefetcher(const BasicRowPrefetcher &) = delete;
    BasicRowPrefetcher &operator=(const BasicRowPrefetcher &) = delete;

    bool readRow(RowType &row);
    QString errorString() const;

private:
    struct Data;
    std::unique_ptr<Data> d;
};

extern template class BasicRowPrefetcher<SheetRowReader::Row>;
extern template class BasicRowPrefetcher<SheetRowReader::RawRow>;
using RowPrefetcher = BasicRowPrefetcher<SheetRowReader::Row>;
using RawRowPrefetcher = BasicRowPrefetcher<SheetRowReader::RawRow>;

} // namespace tavro::office
