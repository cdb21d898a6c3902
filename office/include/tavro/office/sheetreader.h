#pragma once

#include "tavro/office/unpacklimits.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

namespace tavro::office {

// Reads one sheet of an .xlsx or a legacy .xls workbook (told apart by content, not by name) for import.
// Rows and columns count from 0 here, the way the import describes its layout (row 0 holds field names).
class SheetReader
{
public:
    SheetReader();
    ~SheetReader();
    SheetReader(const SheetReader &) = delete;
    SheetReader &operator=(const SheetReader &) = delete;

    bool open(const QString &path, int sheetIndex = 0, const UnpackLimits &limits = {});
    QString errorString() const;
    bool isLegacyXls() const;

    // Up to and including the last row that holds a value (rows holding only formats do not count).
    int rowCount() const;
    int columnCount() const;

    // double, QString, bool, QDate/QTime/QDateTime; invalid for empty cells and error values.
    QVariant value(int row, int col) const;
    // The displayed text (through the cell's number format for .xlsx; dates as yyyy-mm-dd for .xls).
    QString text(int row, int col) const;
    QStringList rowTexts(int row) const;

private:
    struct Data;
    std::unique_ptr<Data> d;
};

} // namespace tavro::office
