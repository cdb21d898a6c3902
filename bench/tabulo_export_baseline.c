/* The write limit for the table export: a plain C program writing the same 10 columns from memory
 * with libxlsxwriter in constant-memory mode (header row, caption row, then the data rows).
 * Usage: tabulo_export_baseline ROWS OUTPUT.xlsx */
#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <time.h>
#include <xlsxwriter.h>

/* Seconds from the monotonic clock, which wall-clock changes do not move; only differences between
   two calls are meaningful. */
static double now(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (double)ts.tv_sec + (double)ts.tv_nsec / 1e9;
}

int main(int argc, char **argv)
{
    /* atoi gives 0 for non-numeric text, and then only the two top rows are written. */
    const int rows = argc > 1 ? atoi(argv[1]) : 100000;
    const char *path = argc > 2 ? argv[2] : "tabulo_export_baseline.xlsx";
    static const char *names[10] = {"iNo", "vName", "vCode", "iQty", "fPrice", "fAmount", "dDate", "bFlag", "vMemo", "iLevel"};
    const double start = now();
    /* In constant-memory mode each row is flushed once a later row is started, so rows must be
       written in ascending order, which the loop does. A NULL tmpdir leaves the temporary location
       to the library. */
    lxw_workbook_options options = {.constant_memory = LXW_TRUE, .tmpdir = NULL};
    lxw_workbook *book = workbook_new_opt(path, &options);
    lxw_worksheet *sheet = workbook_add_worksheet(book, "Sheet1");
    /* Both formats fill the cell solid white; the date format adds yyyy-mm-dd on top of that. */
    lxw_format *white = workbook_add_format(book);
    format_set_bg_color(white, 0xFFFFFF);
    format_set_pattern(white, LXW_PATTERN_SOLID);
    lxw_format *date = workbook_add_format(book);
    format_set_bg_color(date, 0xFFFFFF);
    format_set_pattern(date, LXW_PATTERN_SOLID);
    format_set_num_format(date, "yyyy-mm-dd");
    /* Widens column 6 (dDate) to 12 so the dates fit. */
    worksheet_set_column(sheet, 6, 6, 12, NULL);
    for (int c = 0; c < 10; ++c)
        worksheet_write_string(sheet, 0, (lxw_col_t)c, names[c], NULL);
    /* Row 1 repeats the names as the caption row. */
    for (int c = 0; c < 10; ++c)
        worksheet_write_string(sheet, 1, (lxw_col_t)c, names[c], NULL);
    char text[64];
    for (int i = 1; i <= rows; ++i) {
        /* Data rows start right after the two top rows: i = 1 goes to zero-based row 2. */
        const lxw_row_t r = (lxw_row_t)(i + 1);
        worksheet_write_number(sheet, r, 0, i, white);
        snprintf(text, sizeof text, "客户%d张三", i);
        worksheet_write_string(sheet, r, 1, text, white);
        snprintf(text, sizeof text, "C%07d", i);
        worksheet_write_string(sheet, r, 2, text, white);
        worksheet_write_number(sheet, r, 3, i % 1000, white);
        worksheet_write_number(sheet, r, 4, i * 0.25, white);
        worksheet_write_number(sheet, r, 5, i * 1.5, white);
        /* The day cycles from 1 to 28 (i = 27 gives 28, i = 28 gives 1), so every date is valid. */
        lxw_datetime d = {2020, 1, 1 + i % 28, 0, 0, 0};
        worksheet_write_datetime(sheet, r, 6, &d, date);
        worksheet_write_boolean(sheet, r, 7, i % 2, white);
        snprintf(text, sizeof text, "备注第%d行", i);
        worksheet_write_string(sheet, r, 8, text, white);
        worksheet_write_number(sheet, r, 9, i % 7, white);
    }
    /* The file is finished here, so write errors only show up at close. */
    if (workbook_close(book) != LXW_NO_ERROR) {
        fprintf(stderr, "write failed\n");
        return 1;
    }
    struct rusage usage;
    /* On Linux ru_maxrss is in KiB, so dividing by 1024 gives MiB. */
    getrusage(RUSAGE_SELF, &usage);
    printf("libxlsxwriter baseline: %d rows  %.2f s  peak %.1f MiB\n", rows, now() - start, usage.ru_maxrss / 1024.0);
    return 0;
}
