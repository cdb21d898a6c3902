#pragma once

#include <QString>
#include <QtGlobal>

namespace tavro::office {

// The grids the sheets of a legacy .xls workbook claim, read from the compound file before the library
// that reads the cells opens it: that library sets aside room for every claimed cell at once, so that a
// file of a few kilobytes claiming full sheets would take hundreds of megabytes.
struct XlsClaim
{
    quint32 rows = 0; // of the largest grid
    quint32 cols = 0;
    qint64 totalCells = 0; // of all sheets

    // False when the file is no compound file with a workbook stream this can follow; the reading
    // library then judges it.
    bool read(const QString &path);
};

} // namespace tavro::office
