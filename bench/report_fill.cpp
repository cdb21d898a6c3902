// Excel reports end to end on a SQLite file: a list report of N records and a master/detail report
// of M masters with 10 details each, 10 columns per row. Each run is its own process so that its
// peak memory is its own; the libxlsxwriter baseline (same rows and columns written from memory)
// runs beside it when it was built.
// Usage: report_fill                 all runs: list 10000 and 40000, master/detail 1000 and 4000
//        report_fill list N | md M   one run
#include "basalt/connection.h"
#include "basalt/dialogs.h"
#include "basalt/shell.h"
#include "tavro/report/exreport.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cstdio>
#include <sys/resource.h>
#include <xlsxwriter.h>

namespace {

constexpr int kColumns = 10;
constexpr int kDetails = 10;

// Processor seconds of this process (or of its finished children): unlike wall time it hardly moves
// when other jobs share the machine.
double cpuSeconds(int who = RUSAGE_SELF)
{
    rusage usage{};
    getrusage(who, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

long peakRssKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Header, a template row (two for master/detail) of kColumns "#" cells, a total and a footer below.
QByteArray makeTemplate(const QString &path, bool masterDetail)
{
    lxw_workbook *book = workbook_new(path.toLocal8Bit().constData());
    lxw_worksheet *sheet = workbook_add_worksheet(book, "模板");
    lxw_format *bold = workbook_add_format(book);
    format_set_bold(bold);
    lxw_format *border = workbook_add_format(book);
    format_set_border(border, LXW_BORDER_THIN);
    worksheet_merge_range(sheet, 0, 0, 0, kColumns - 1, "@", bold);
    const QStringList aliases = masterDetail ? QStringList{"M", "D"} : QStringList{"Q"};
    for (int t = 0; t < aliases.size(); ++t) {
        for (int c = 0; c < kColumns; ++c)
            worksheet_write_string(sheet, lxw_row_t(2 + t), lxw_col_t(c),
                                   QStringLiteral("#%1->%2").arg(aliases[t]).arg(c + 1).toUtf8().constData(), border);
    }
    const lxw_row_t below = lxw_row_t(2 + aliases.size());
    worksheet_write_string(sheet, below, 0, "合计", bold);
    worksheet_write_formula(sheet, below, 1, "=COUNTA(A2:A4)", nullptr);
    worksheet_merge_range(sheet, below + 1, 0, below + 1, kColumns - 1, "制表人：", nullptr);
    worksheet_set_column(sheet, 0, kColumns - 1, 14, nullptr);
    workbook_close(book);
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

void createTable(tavro::IConnection &db, const QString &table, const QString &keyColumn, int rows, int perKey)
{
    QStringList columns{keyColumn + QStringLiteral(" INTEGER")};
    QStringList holders{QStringLiteral(":k")};
    for (int c = 1; c < kColumns; ++c) {
        columns << QStringLiteral("f%1 VARCHAR(40)").arg(c);
        holders << QStringLiteral(":f%1").arg(c);
    }
    db.ExecSQL(QStringLiteral("CREATE TABLE %1 (%2)").arg(table, columns.join(QStringLiteral(", "))));
    const QString insert = QStringLiteral("INSERT INTO %1 VALUES (%2)").arg(table, holders.join(QStringLiteral(", ")));
    db.BeginTrans();
    for (int r = 0; r < rows; ++r) {
        QVariantMap values{{QStringLiteral("k"), r / perKey}};
        for (int c = 1; c < kColumns; ++c)
            values.insert(QStringLiteral("f%1").arg(c), QStringLiteral("客户%1-字段%2").arg(r).arg(c));
        db.ExecSQL(insert, values);
    }
    db.CommitTrans();
}

int runOne(const QString &kind, int count)
{
    tavro::Dialogs::install(new tavro::BatchDialogs);
    auto *shell = new tavro::BatchShell;
    shell->setEcho(false);
    tavro::Shell::install(shell);

    QTemporaryDir dir;
    auto db = tavro::SqlConnection::open(QStringLiteral("sqlite:") + dir.filePath(QStringLiteral("bench.db")));
    const bool md = kind == QLatin1String("md");
    QString definition = QStringLiteral("[REPPROPERTY]\nWIDTH=%1\nHEIGHT=8\n").arg(kColumns);
    if (md) {
        createTable(*db, QStringLiteral("M"), QStringLiteral("mno"), count, 1);
        createTable(*db, QStringLiteral("D"), QStringLiteral("mno"), count * kDetails, kDetails);
        db->ExecSQL(QStringLiteral("CREATE INDEX d_mno ON D (mno)"));
        definition += QStringLiteral("MASTER=M.MNO\nDETAIL=D.MNO\n[RECORDSETIN]\nM=select * from M order by mno\n"
                                     "D=select * from D where mno=[%MASTERFIELD%]\n");
    } else {
        createTable(*db, QStringLiteral("Q"), QStringLiteral("id"), count, 1);
        definition += QStringLiteral("[RECORDSETIN]\nQ=select * from Q order by id\n");
    }
    definition += QStringLiteral("[CELLDEFINE]\nselect '客户清单'\n");
    const int rows = md ? count * (1 + kDetails) : count;

    QByteArray tpl = makeTemplate(dir.filePath(QStringLiteral("template.xlsx")), md);
    QByteArray defBytes = definition.toUtf8();
    QBuffer defStream(&defBytes);
    QBuffer tplStream(&tpl);

    QElapsedTimer total;
    total.start();
    tavro::TExReport report(db.get());
    report.LoadFromStream(defStream);
    report.OpenQueries(*db);
    const double opened = total.nsecsElapsed() / 1e9;
    QElapsedTimer filling;
    filling.start();
    const double cpuBefore = cpuSeconds();
    report.ExportToExcel(tplStream, dir.filePath(QStringLiteral("Local/report.xlsx")));
    const double filled = filling.nsecsElapsed() / 1e9;
    const double fillCpu = cpuSeconds() - cpuBefore;
    report.CloseQueries();
    std::printf("report_fill kind=%s records=%d rows=%d cells=%d open=%.3f s fill=%.3f s fill_cpu=%.3f s wall=%.3f s peak_rss=%ld KiB\n",
                md ? "master/detail" : "list", count, rows, rows * kColumns, opened, filled, fillCpu,
                total.nsecsElapsed() / 1e9, peakRssKiB());
    std::fflush(stdout);
    return 0;
}

// Runs a child process and returns its output line ("" when it failed).
QString run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(-1) || p.exitCode() != 0)
        return {};
    return QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
}

double field(const QString &line, const QString &name)
{
    const QRegularExpression re(QStringLiteral("\\b%1=([0-9.]+)").arg(name));
    return re.match(line).captured(1).toDouble();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() == 2)
        return runOne(args[0], args[1].toInt());

    const QString self = app.applicationFilePath();
    const QString baseline = QDir(app.applicationDirPath()).filePath(QStringLiteral("xlsxwriter_baseline"));
    QTemporaryDir dir;
    struct Run {
        QString kind;
        int count;
        int rows;
    };
    const QList<Run> runs{{"list", 10000, 10000}, {"list", 40000, 40000},
                          {"md", 1000, 1000 * (1 + kDetails)}, {"md", 4000, 4000 * (1 + kDetails)}};
    QMap<QString, double> fills;
    for (const Run &r : runs) {
        const QString line = run(self, {r.kind, QString::number(r.count)});
        std::printf("%s\n", qPrintable(line.isEmpty() ? QStringLiteral("report_fill %1 %2 failed").arg(r.kind).arg(r.count) : line));
        fills[r.kind + QString::number(r.count)] = field(line, QStringLiteral("fill"));
        if (QFile::exists(baseline)) {
            const double childCpu = cpuSeconds(RUSAGE_CHILDREN);
            const QString base = run(baseline, {QString::number(r.rows), dir.filePath(QStringLiteral("b%1.xlsx").arg(r.rows))});
            const double baseCpu = cpuSeconds(RUSAGE_CHILDREN) - childCpu;
            std::printf("%s cpu=%.3f s\n", qPrintable(base), baseCpu);
            const double b = field(base, QStringLiteral("wall"));
            if (b > 0 && baseCpu > 0)
                std::printf("  fill/baseline: wall %.2f, cpu %.2f\n", fills[r.kind + QString::number(r.count)] / b,
                            field(line, QStringLiteral("fill_cpu")) / baseCpu);
        }
    }
    if (fills.value("list10000") > 0)
        std::printf("list 40000/10000 = %.2f\n", fills.value("list40000") / fills.value("list10000"));
    if (fills.value("md1000") > 0)
        std::printf("master/detail 4000/1000 = %.2f\n", fills.value("md4000") / fills.value("md1000"));
    return 0;
}
