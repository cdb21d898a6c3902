// Import and export of a 10-column table through the Tabulo jobs, with wall time and peak memory.
//   tabulo_io prepare ROWS DIR   the SQLite file DIR/bench.db with B_Data (ROWS rows) and DIR/data.csv
//   tabulo_io export DIR         B_Data to DIR/export.xlsx through the export job
//   tabulo_io import DIR         DIR/export.xlsx into the empty B_Import through the import job
// Each step runs in its own process so that its peak memory is its own. bench/tabulo_io.sh runs
// them beside sqlite3's .import and the plain libxlsxwriter program.

#include "basalt/connection.h"
#include "basalt/dataset.h"
#include "basalt/schema.h"
#include "tavro/io/definitions.h"
#include "tavro/io/exportjob.h"
#include "tavro/io/importjob.h"
#include "tavro/io/tabuloschema.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTextStream>

#include <sys/resource.h>

#include <cstdio>

using namespace tavro;

namespace {

double peakMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

QString tableSql(const Dialect &d, const QString &name)
{
    return QStringLiteral("CREATE TABLE %1 (%2, vName %3, vCode %3, iQty %4, fPrice %5, fAmount %5, dDate %6, bFlag %7, "
                          "vMemo %3, iLevel %4)")
        .arg(name, d.autoKeyColumn(QStringLiteral("iNo")), d.columnType(FieldType::String, 50),
             d.columnType(FieldType::Integer), d.columnType(FieldType::Float), d.columnType(FieldType::Date),
             d.columnType(FieldType::Boolean));
}

int prepare(int rows, const QString &dir)
{
    QFile::remove(dir + QStringLiteral("/bench.db"));
    auto conn = SqlConnection::open(QStringLiteral("sqlite:") + dir + QStringLiteral("/bench.db"));
    tavro::registerTabuloSchema();
    Schema::install(*conn, false);
    conn->ExecSQL(tableSql(conn->dialect(), QStringLiteral("B_Data")));
    conn->ExecSQL(tableSql(conn->dialect(), QStringLiteral("B_Import")));
    for (const char *kind : {"导入", "导出"})
        conn->InsertWithNewKey(QStringLiteral("Sys_IO"), QStringLiteral("iNo"),
                               {{QStringLiteral("vReceiptType"), QString::fromUtf8(kind)},
                                {QStringLiteral("vType"), QStringLiteral("bench")},
                                {QStringLiteral("vAllowedUsers"), QStringLiteral("bench")},
                                {QStringLiteral("vTable"), QString::fromUtf8(kind) == QStringLiteral("导入")
                                                               ? QStringLiteral("B_Import") : QStringLiteral("B_Data")},
                                {QStringLiteral("vKeyField"), QStringLiteral("iNo")}});
    QFile csv(dir + QStringLiteral("/data.csv"));
    if (!csv.open(QIODevice::WriteOnly))
        return 1;
    QTextStream out(&csv);
    conn->BeginTrans();
    constexpr int chunk = 10000;
    for (int start = 1; start <= rows; start += chunk) {
        auto set = conn->OpenQuery(conn->dialect().emptyStructureQuery(QStringLiteral("B_Data")));
        for (int i = start; i < start + chunk && i <= rows; ++i) {
            const QDate date(2020, 1, 1 + i % 28);
            const QVariantList values{i, QStringLiteral("客户%1张三").arg(i), QStringLiteral("C%1").arg(i, 7, 10, QLatin1Char('0')),
                                      i % 1000, i * 0.25, i * 1.5, date, bool(i % 2), QStringLiteral("备注第%1行").arg(i), i % 7};
            set->AppendRecord(values);
            QStringList fields;
            for (const QVariant &v : values)
                fields.append(v.typeId() == QMetaType::QDate ? v.toDate().toString(Qt::ISODate) : v.toString());
            out << fields.join(QLatin1Char(',')) << '\n';
        }
        conn->SaveDataSet(*set, QStringLiteral("B_Data"), QStringLiteral("iNo"));
    }
    conn->CommitTrans();
    std::printf("prepared %d rows in %s\n", rows, qPrintable(dir));
    return 0;
}

// Progress as the forms take it, without anything to repaint.
struct Progress : JobProgress {
    bool step(const QString &) override { return true; }
};

void printMessages(const JobMessages &messages)
{
    for (const JobMessage &m : messages)
        if (m.kind != JobMessage::Information)
            std::printf("  %s: %s\n", m.kind == JobMessage::Error ? "error" : "warning", qPrintable(m.text));
}

int run(bool exportRun, const QString &dir)
{
    auto conn = SqlConnection::open(QStringLiteral("sqlite:") + dir + QStringLiteral("/bench.db"));
    const QString file = dir + QStringLiteral("/export.xlsx");
    const QString user = QStringLiteral("bench");
    Progress progress;
    QElapsedTimer timer;
    if (exportRun) {
        QFile::remove(file);
        ExportRequest request;
        request.fileName = file;
        request.table = QStringLiteral("B_Data");
        request.keyField = QStringLiteral("iNo");
        request.typeName = user;
        request.userName = user;
        timer.start();
        const ExportResult result = ExportJob::run(*conn, request, progress);
        std::printf("tabulo export: %d rows  %.2f s  peak %.1f MiB\n", result.rows, timer.elapsed() / 1000.0, peakMiB());
        printMessages(result.messages);
    } else {
        conn->ExecSQL(QStringLiteral("DELETE FROM B_Import"));
        auto definitions = conn->NewDataSet();
        openDefinitions(*conn, *definitions, QStringLiteral("导入"), QString());
        ImportRequest request;
        request.definition = ImportDefinition::current(*definitions);
        request.typeName = user;
        request.fileName = file;
        request.userName = user;
        timer.start();
        const ImportResult result = ImportJob::run(*conn, request, progress);
        std::printf("tabulo import: %d rows  %.2f s  peak %.1f MiB\n", result.imported, timer.elapsed() / 1000.0,
                    peakMiB());
        printMessages(result.messages);
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() >= 4 && args[1] == QLatin1String("prepare"))
        return prepare(args[2].toInt(), args[3]);
    if (args.size() >= 3 && (args[1] == QLatin1String("export") || args[1] == QLatin1String("import")))
        return run(args[1] == QLatin1String("export"), args[2]);
    std::fprintf(stderr, "usage: tabulo_io prepare ROWS DIR | export DIR | import DIR\n");
    return 2;
}
