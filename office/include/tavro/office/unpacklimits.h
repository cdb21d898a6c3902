#pragma once

#include <QtGlobal>

namespace tavro::office {

// Bounds on what reading a workbook may unpack, so that a hostile file cannot exhaust memory.
struct UnpackLimits
{
    qint64 maxTotalBytes = qint64(512) << 20; // all parts read from one file together
    qint64 maxEntryBytes = qint64(256) << 20; // any single part
    qint64 maxFileBytes = qint64(256) << 20;  // the packed file itself
    qint64 maxEntries = 10000;
    // The table of shared strings as held in memory, each string counted with its bookkeeping: a small
    // part of short strings holds far more than its size.
    qint64 maxSharedStringBytes = qint64(256) << 20;
    // Cells the sheets of a legacy .xls may claim together (or one per byte of the file, if that is more):
    // the reading library sets aside room for each claimed cell, however few the file holds.
    qint64 maxXlsCells = qint64(1) << 20;
};

} // namespace tavro::office
