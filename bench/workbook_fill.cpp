// A report fill as the list pass does it: one inserted row per record above a template row, ten texts per
// row, the template row deleted at the end, then saved. The template carries a total formula and a merged
// footer below the list, so every insertion also moves references.
// Usage: workbook_fill [rows...] [--batch]   (10000 and 40000 rows by default)
#include "tavro/office/workbook.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>
#include <sys/resource.h>
#include <xlsxwriter.h>

namespace {

// The template row counted from 1, as the Workbook calls use it with columns from 1 (c + 1).
// libxlsxwriter counts from 0, so it writes that same row as kListRow - 1.
constexpr int kListRow = 4;
constexpr int kColumns = 10;

bool writeTemplate(const QString &path)
{
    lxw_workbook *book = workbook_new(path.toLocal8Bit().constData());
    lxw_worksheet *sheet = workbook_add_worksheet(book, "模板");
    lxw_format *bold = workbook_add_format(book);
    format_set_bold(bold);
    // The title is merged across all kColumns columns of the first row.
    worksheet_merge_range(sheet, 0, 0, 0, kColumns - 1, "客户清单", bold);
    for (int c = 0; c < kColumns; ++c) {
        worksheet_write_string(sheet, 2, static_cast<lxw_col_t>(c), QStringLiteral("字段%1").arg(c).toUtf8().constData(), bold);
        // The template row holds the #Q->1 to #Q->10 markers, one per column.
        worksheet_write_string(sheet, kListRow - 1, static_cast<lxw_col_t>(c),
                               QStringLiteral("#Q->%1").arg(c + 1).toUtf8().constData(), nullptr);
    }
    worksheet_write_string(sheet, kListRow + 1, 0, "合计", bold);
    // The total sits below the list, and the range A3:A5 reaches the template row, so inserting
    // rows there makes the workbook move both the formula and its range.
    worksheet_write_formula(sheet, kListRow + 1, 1, "=COUNTA(A3:A5)", nullptr);
    // The merged footer lies below the total, so every insertion has to shift this merge as well.
    worksheet_merge_range(sheet, kListRow + 2, 0, kListRow + 2, kColumns - 1, "制表人：", nullptr);
    worksheet_set_column(sheet, 0, kColumns - 1, 14, nullptr);
    return workbook_close(book) == LXW_NO_ERROR;
}

// ru_maxrss is in KiB on Linux and is printed unchanged.
long peakRssKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

bool fill(const QString &templatePath, const QString &out, int rows, bool batch)
{
    QElapsedTimer timer;
    // The timer covers opening, filling and saving, but not writing the template.
    timer.start();
    tavro::office::Workbook book;
    if (!book.open(templatePath)) {
        std::fprintf(stderr, "%s\n", qPrintable(book.errorString()));
        return false;
    }
    book.renameSheet(0, QStringLiteral("报表数据"));
    tavro::office::Sheet &sheet = book.sheet(0);
    // Batch mode inserts every row at once, pushing the template row down to kListRow + rows.
    // Row-by-row mode inserts at kListRow + k each time (row 4, then 5, and so on), pushing it
    // down one at a time, so both modes end in the same layout.
    if (batch)
        sheet.insertRows(kListRow, rows);
    for (int k = 0; k < rows; ++k) {
        if (!batch)
            sheet.insertRows(kListRow + k);
        for (int c = 0; c < kColumns; ++c)
            sheet.setText(kListRow + k, c + 1, QStringLiteral("客户%1-字段%2").arg(k).arg(c));
    }
    // Removes the template row, which now lies below all the data. With rows = 0 it is still at
    // kListRow and is removed from there.
    sheet.deleteRows(kListRow + rows);
    if (!book.save(out)) {
        std::fprintf(stderr, "%s\n", qPrintable(book.errorString()));
        return false;
    }
    std::printf("workbook_fill rows=%d cells=%d mode=%s wall=%.3f s peak_rss=%ld KiB\n", rows, rows * kColumns,
                batch ? "batch" : "row-by-row", timer.nsecsElapsed() / 1e9, peakRssKiB());
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    // removeAll counts the removals, so --batch anywhere in the arguments sets the mode for every
    // size.
    const bool batch = args.removeAll(QStringLiteral("--batch")) > 0;
    QList<int> sizes;
    // Any other argument becomes a size, and text that is not a number becomes 0 rows.
    for (const QString &a : args)
        sizes << a.toInt();
    if (sizes.isEmpty())
        sizes = {10000, 40000};
    // The template and every filled file are deleted when the directory goes out of scope.
    QTemporaryDir dir;
    const QString templatePath = dir.filePath(QStringLiteral("template.xlsx"));
    if (!writeTemplate(templatePath))
        return 1;
    for (int rows : sizes) {
        // The first failing size ends the program with status 1, and later sizes do not run.
        if (!fill(templatePath, dir.filePath(QStringLiteral("filled-%1.xlsx").arg(rows)), rows, batch))
            return 1;
    }
    return 0;
}
