#pragma once

#include "tavro/office/sheet.h"
#include "tavro/office/unpacklimits.h"

#include <QString>
#include <memory>

namespace tavro::office {

// An .xlsx workbook opened for editing. Everything it does not touch (styles, widths, heights, merges,
// formulas, print settings, other sheets, parts it does not know) is written back as it was.
class Workbook
{
public:
    Workbook();
    ~Workbook();
    Workbook(const Workbook &) = delete;
    Workbook &operator=(const Workbook &) = delete;

    bool open(const QString &path, const UnpackLimits &limits = {});
    QString errorString() const;

    int sheetCount() const;
    QString sheetName(int index) const;
    // Also rewrites references to the sheet in defined names and in the formulas of every sheet.
    bool renameSheet(int index, const QString &name);
    // Sheets are read on first use; a sheet that cannot be read comes back empty, errorString() says why
    // and save() refuses so that nothing is lost.
    Sheet &sheet(int index);
    bool date1904() const;

    bool save(const QString &path);

private:
    std::unique_ptr<WorkbookData> d;
};

} // namespace tavro::office
