// Export of a whole table in pages of 1000 rows, as the Excel export reads it: first in order
// (each page continues after the last key of the one before) and then the same pages in reverse
// order, which can only be served by OFFSET. Prints wall time per run, time per 1000 rows and
// peak memory, for each table size given (default 10000 and 100000 rows).
#include "basalt/connection.h"
#include "basalt/dataset.h"
#include "basalt/dberror.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <cstdio>

using namespace tavro;

namespace {

constexpr int pageSize = 1000;

void fill(SqlConnection &c, int rows)
{
    QStringList columns{c.dialect().autoKeyColumn(QStringLiteral("iNo"))};
    for (int f = 1; f < 20; ++f)
        columns << QStringLiteral("v%1 VARCHAR(40)").arg(f);
    c.ExecSQL(QStringLiteral("CREATE TABLE T_Bench (%1)").arg(columns.join(QStringLiteral(", "))));
    QStringList holders;
    QVariantMap values;
    for (int f = 1; f < 20; ++f) {
        holders << QStringLiteral(":v%1").arg(f);
        values.insert(QStringLiteral("v%1").arg(f), QStringLiteral("数据%1-abcdefghij").arg(f));
    }
    const QString insert = QStringLiteral("INSERT INTO T_Bench (%1) VALUES (%2)")
                               .arg(QString(holders.join(QStringLiteral(", "))).remove(QLatin1Char(':')),
                                    holders.join(QStringLiteral(", ")));
    c.BeginTrans();
    for (int r = 0; r < rows; ++r)
        c.ExecSQL(insert, values);
    c.CommitTrans();
}

// Reads every page into one export dataset; returns the milliseconds taken.
qint64 exportPages(SqlConnection &c, int rows, bool reverse)
{
    const QString sql = QStringLiteral(" Select  * From T_Bench");
    const int pages = (rows + pageSize - 1) / pageSize;
    DataSet all;
    DataSet page;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < pages; ++i) {
        const int p = reverse ? pages - 1 - i : i;
        c.OpenPage(i == 0 ? all : page, sql, QStringLiteral("iNo"), qint64(p) * pageSize, pageSize);
        if (i > 0)
            all.AppendFrom(page);
    }
    const qint64 ms = timer.elapsed();
    if (all.RecordCount() != rows)
        std::fprintf(stderr, "expected %d rows, got %d\n", rows, all.RecordCount());
    return ms;
}

long peakKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QList<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes << QByteArray(argv[i]).toInt();
    if (sizes.isEmpty())
        sizes = {10000, 100000};
    try {
        std::printf("%10s %14s %14s %14s %14s %10s\n", "rows", "in order ms", "ms/1000 rows", "reverse ms",
                    "ms/1000 rows", "peak MiB");
        for (int rows : sizes) {
            QTemporaryDir dir;
            const auto c = SqlConnection::open(QStringLiteral("sqlite:") + dir.filePath(QStringLiteral("bench.db")));
            fill(*c, rows);
            const qint64 forward = exportPages(*c, rows, false);
            const qint64 backward = exportPages(*c, rows, true);
            std::printf("%10d %14lld %14.2f %14lld %14.2f %10.1f\n", rows, forward, forward * 1000.0 / rows, backward,
                        backward * 1000.0 / rows, peakKiB() / 1024.0);
        }
    } catch (const DbError &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
