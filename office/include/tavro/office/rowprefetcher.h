#pragma once

#include "tavro/office/sheetrowreader.h"

#include <memory>

namespace tavro::office {

// Reads the rows of an opened sheet on a worker thread, a few blocks ahead of the caller, so that
// unpacking and parsing the sheet go on while the caller converts and saves the rows before them.
// Rows come in the same order and with the same end and error as from the reader itself; memory
// stays bounded by the blocks waiting. Destroying the prefetcher stops the worker.
class RowPrefetcher
{
public:
    explicit RowPrefetcher(std::unique_ptr<SheetRowReader> reader, int rowsPerBlock = 256, int blocksAhead = 4);
    ~RowPrefetcher();
    RowPrefetcher(const RowPrefetcher &) = delete;
    RowPrefetcher &operator=(const RowPrefetcher &) = delete;

    bool readRow(SheetRowReader::Row &row);
    QString errorString() const;

private:
    struct Data;
    std::unique_ptr<Data> d;
};

} // namespace tavro::office
