// Import and export of a 10-column table through the Tabulo jobs, with wall time and peak memory.
//   tabulo_io prepare ROWS DIR [URL]  B_Data (ROWS rows) and the empty B_Import in the database, DIR/data.csv
//   tabulo_io export DIR [URL]        B_Data to DIR/export.xlsx through the export job
//   tabulo_io export-sql DIR [URL]    the same rows by the SQL text of a user's own export
//   tabulo_io import DIR [URL]        DIR/export.xlsx into the empty B_Import through the import job
//   tabulo_io import-dataset DIR [URL] the same with the rows going through a dataset (the older way)
//   tabulo_io serve DIR               a private MariaDB server until standard input ends: its URL in
//                                     DIR/mariadb.url, options for its command-line client in DIR/client.cnf
// URL is the database (default: the SQLite file DIR/bench.db); on MariaDB prepare also creates the empty
// B_Csv for the server's own LOAD DATA of DIR/data.csv. Each step runs in its own process so that its peak
// memory is its own. bench/run.sh runs them beside their references.

#include "basalt/connection.h"
#include "basalt/dataset.h"
#include "basalt/schema.h"
#include "tavro/io/definitions.h"
#include "tavro/io/exportjob.h"
#include "tavro/io/importjob.h"
#include "tavro/io/tabuloschema.h"
#include "mariadbserver.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTextStream>
#include <QUrl>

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

QString databaseUrl(const QStringList &args, int at, const QString &dir)
{
    return args.size() > at ? args[at] : QStringLiteral("sqlite:") + dir + QStringLiteral("/bench.db");
}

int prepare(int rows, const QString &dir, const QString &url)
{
    if (url.startsWith(QLatin1String("sqlite:")))
        QFile::remove(url.mid(7));
    auto conn = SqlConnection::open(url);
    tavro::registerTabuloSchema();
    Schema::install(*conn, false);
    for (const char *table : {"B_Data", "B_Import", "B_Csv"}) {
        const QString name = QString::fromLatin1(table);
        if (name == QLatin1String("B_Csv") && url.startsWith(QLatin1String("sqlite:")))
            continue;
        conn->ExecSQL(QStringLiteral("DROP TABLE IF EXISTS ") + name);
        conn->ExecSQL(tableSql(conn->dialect(), name));
    }
    conn->ExecSQL(QStringLiteral("DELETE FROM Sys_IO WHERE vType = 'bench'"));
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
                fields.append(v.typeId() == QMetaType::QDate  ? v.toDate().toString(Qt::ISODate)
                              : v.typeId() == QMetaType::Bool ? QString::number(int(v.toBool()))
                                                              : v.toString());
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

int run(bool exportRun, const QString &dir, const QString &url, bool throughDataSet = false, bool bySql = false)
{
    auto conn = SqlConnection::open(url);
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
        if (bySql)
            request.sql = QStringLiteral("SELECT * FROM B_Data ORDER BY iNo");
        request.typeName = user;
        request.userName = user;
        timer.start();
        const ExportResult result = ExportJob::run(*conn, request, progress);
        std::printf("tabulo export: %d rows  %.2f s  peak %.1f MiB\n", result.rows, timer.elapsed() / 1000.0, peakMiB());
        printMessages(result.messages);
    } else {
        // The import starts on an empty table in the state its reference starts from (a new table for
        // sqlite3 .import, TRUNCATE for LOAD DATA): the rows of the previous round must not leave the
        // server purging them, or SQLite reusing their freed pages, inside the timed run.
        if (conn->dialect().kind() == Dialect::Kind::MySQL) {
            conn->ExecSQL(QStringLiteral("TRUNCATE TABLE B_Import"));
        } else {
            conn->ExecSQL(QStringLiteral("DELETE FROM B_Import"));
            conn->ExecSQL(QStringLiteral("VACUUM"));
        }
        auto definitions = conn->NewDataSet();
        openDefinitions(*conn, *definitions, QStringLiteral("导入"), QString());
        ImportRequest request;
        request.definition = ImportDefinition::current(*definitions);
        request.typeName = user;
        request.fileName = file;
        request.userName = user;
        request.throughDataSet = throughDataSet;
        timer.start();
        const ImportResult result = ImportJob::run(*conn, request, progress);
        std::printf("tabulo import: %d rows  %.2f s  peak %.1f MiB\n", result.imported, timer.elapsed() / 1000.0,
                    peakMiB());
        printMessages(result.messages);
    }
    return 0;
}

int serve(const QString &dir)
{
    test::MariaDbServer server;
    if (!server.start()) {
        std::fprintf(stderr, "no MariaDB server: %s\n", qPrintable(server.error()));
        return 1;
    }
    const QUrl url(server.url());
    QFile cnf(dir + QStringLiteral("/client.cnf"));
    QFile urlFile(dir + QStringLiteral("/mariadb.url"));
    if (!cnf.open(QIODevice::WriteOnly) || !urlFile.open(QIODevice::WriteOnly))
        return 1;
    cnf.write(QStringLiteral("[client]\nuser=%1\npassword=%2\nsocket=%3\ndatabase=tavro_test\nlocal-infile=1\n")
                  .arg(url.userName(), url.password(), server.socketPath())
                  .toUtf8());
    cnf.close();
    // The same server through its socket, the way the client options reach it.
    QFile socketUrlFile(dir + QStringLiteral("/mariadb-socket.url"));
    if (!socketUrlFile.open(QIODevice::WriteOnly))
        return 1;
    socketUrlFile.write(server.socketUrl().toUtf8());
    socketUrlFile.close();
    // The URL file appears last: whoever waits for it finds the client options in place.
    urlFile.write(server.url().toUtf8());
    urlFile.close();
    while (std::fgetc(stdin) != EOF) {
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() >= 4 && args[1] == QLatin1String("prepare"))
        return prepare(args[2].toInt(), args[3], databaseUrl(args, 4, args[3]));
    if (args.size() >= 3 && (args[1] == QLatin1String("export") || args[1] == QLatin1String("import")))
        return run(args[1] == QLatin1String("export"), args[2], databaseUrl(args, 3, args[2]));
    if (args.size() >= 3 && args[1] == QLatin1String("export-sql"))
        return run(true, args[2], databaseUrl(args, 3, args[2]), false, true);
    if (args.size() >= 3 && args[1] == QLatin1String("import-dataset"))
        return run(false, args[2], databaseUrl(args, 3, args[2]), true);
    if (args.size() >= 3 && args[1] == QLatin1String("serve"))
        return serve(args[2]);
    std::fprintf(stderr, "usage: tabulo_io prepare ROWS DIR [URL] | export DIR [URL] | export-sql DIR [URL] | import DIR [URL] | import-dataset DIR [URL] | serve DIR\n");
    return 2;
}
