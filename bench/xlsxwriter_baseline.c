/* The floor for a report fill: a plain C program writing the same cells with libxlsxwriter.
 * Usage: xlsxwriter_baseline [rows] [output.xlsx]  (10,000 rows x 10 columns by default) */
#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <time.h>
#include <xlsxwriter.h>

static double now(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (double)ts.tv_sec + (double)ts.tv_nsec / 1e9;
}

int main(int argc, char **argv)
{
    const int rows = argc > 1 ? atoi(argv[1]) : 10000;
    const char *path = argc > 2 ? argv[2] : "xlsxwriter_baseline.xlsx";
    const double start = now();
    lxw_workbook *book = workbook_new(path);
    lxw_worksheet *sheet = workbook_add_worksheet(book, "报表数据");
    char text[64];
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < 10; ++c) {
            snprintf(text, sizeof text, "客户%d-字段%d", r, c);
            worksheet_write_string(sheet, (lxw_row_t)(r + 3), (lxw_col_t)c, text, NULL);
        }
    }
    if (workbook_close(book) != LXW_NO_ERROR) {
        fprintf(stderr, "write failed\n");
        return 1;
    }
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    printf("xlsxwriter_baseline rows=%d cells=%d wall=%.3f s peak_rss=%ld KiB\n", rows, rows * 10, now() - start,
           usage.ru_maxrss);
    return 0;
}
