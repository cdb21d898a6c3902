// A Word template of 30 field markers (every third split over runs, as a word processor leaves
// them) and one picture marker, filled from one record with an 800x600 JPEG:
//   engine   the .docx engine alone, in this process (mean of many fills);
//   peer     python-docx (the Debian package python3-docx) on the same template and values, inside
//            its interpreter and as a whole process (median of five);
//   process  the whole request through the batch runner: the host program signs in to a SQLite
//            demo database with a sign-in token file (as a cron job does), runs
//            "app://WordReport?FReceiptType=...&SQL=..." and hands the file over (median of five);
//   password the same request signed in with user and password instead, with the part of it that
//            comparing the password with its hash takes.
// Usage: word_fill [RUNS]     (the host program is looked for beside this one)
#include "basalt/connection.h"
#include "basalt/dataset.h"
#include "basalt/passwordhash.h"
#include "basalt/schema.h"
#include "tavro/office/wordtemplate.h"
#include "tavro/office/wordwriter.h"
#include "tavro/report/printschema.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace tavro;

namespace {

constexpr int kFields = 30;

std::string run(const std::string &text, bool bold = false)
{
    return std::string("<w:r>") + (bold ? "<w:rPr><w:b/></w:rPr>" : "") + "<w:t xml:space=\"preserve\">" + text +
           "</w:t></w:r>";
}

office::WordDocumentParts templateParts()
{
    office::WordDocumentParts parts;
    for (int i = 0; i < kFields; ++i) {
        char name[8];
        std::snprintf(name, sizeof name, "F%02d", i);
        const std::string marker = "&lt;#" + std::string(name) + "&gt;";
        const std::string runs = i % 3 == 0 ? run("&lt;", true) + "<w:proofErr w:type=\"spellStart\"/>" +
                                                  run("#" + std::string(name)) + run("&gt;")
                                            : run(marker);
        parts.body += "<w:p>" + run("字段" + std::to_string(i) + "：") + runs + "</w:p>";
    }
    parts.body += "<w:p>" + run("&lt;#Pic=照片&gt;") + "</w:p>";
    parts.header = "<w:p>" + run("&lt;#F00&gt;") + "</w:p>";
    return parts;
}

office::WordFields record()
{
    office::WordFields fields;
    for (int i = 0; i < kFields; ++i)
        fields.set(QStringLiteral("f%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("值%1 & <%2>").arg(i, 2, 10, QLatin1Char('0')).arg(i));
    return fields;
}

double engineMs(const QString &templ, const QString &picture, const QString &out, int runs)
{
    const office::WordFields fields = record();
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < runs; ++i) {
        office::WordTemplate doc;
        QString error;
        if (!doc.open(templ, &error) ||
            !doc.fill(fields, [&](const QString &) { return std::optional<QString>(picture); }, &error) ||
            !doc.save(out, &error)) {
            std::fprintf(stderr, "engine: %s\n", qPrintable(error));
            return -1;
        }
    }
    return timer.nsecsElapsed() / 1e6 / runs;
}

// Wall milliseconds of one process, with what it printed; input goes to its standard input.
double processMs(const QString &program, const QStringList &args, QString *output = nullptr, const QByteArray &input = {})
{
    QProcess p;
    // The host's phase times (TAVRO_STARTUP_TRACE) go where this program's own errors go.
    if (qEnvironmentVariableIsSet("TAVRO_STARTUP_TRACE"))
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer timer;
    timer.start();
    p.start(program, args);
    p.write(input);
    p.closeWriteChannel();
    if (!p.waitForFinished(300000) || p.exitCode() != 0) {
        // A batch run's messages go to standard output.
        std::fprintf(stderr, "%s failed: %s%s\n", qPrintable(program), p.readAllStandardOutput().constData(),
                     p.readAllStandardError().constData());
        return -1;
    }
    const double ms = timer.nsecsElapsed() / 1e6;
    if (output)
        *output = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    return ms;
}

// The middle of five whole-process runs, which a busy machine disturbs less than one.
struct ProcessTimes {
    double median = -1;
    double fastest = -1;
    double slowest = -1;
};

ProcessTimes processTimes(const QString &program, const QStringList &args, QString *output = nullptr)
{
    constexpr int Runs = 5;
    std::vector<double> ms;
    for (int i = 0; i < Runs; ++i) {
        const double one = processMs(program, args, output);
        if (one < 0)
            return {};
        ms.push_back(one);
    }
    std::sort(ms.begin(), ms.end());
    return {ms[Runs / 2], ms.front(), ms.back()};
}

void printProcess(const char *who, const ProcessTimes &t, const char *what)
{
    std::printf("%-8s %8.2f ms whole process, %s (median of 5, %.0f to %.0f ms)\n", who, t.median, what, t.fastest,
                t.slowest);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 50;
    QTemporaryDir dir;
    const QString templ = dir.filePath(QStringLiteral("template.docx"));
    const QString picture = dir.filePath(QStringLiteral("photo.jpg"));
    QString error;
    QImage image(800, 600, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    if (!office::writeWordDocument(templ, templateParts(), &error) || !image.save(picture, "JPEG")) {
        std::fprintf(stderr, "cannot write the template: %s\n", qPrintable(error));
        return 1;
    }

    std::printf("engine   %8.2f ms per fill (mean of %d)\n", engineMs(templ, picture, dir.filePath("engine.docx"), runs), runs);

    const QString peerScript = QStringLiteral(TAVRO_SOURCE_DIR "/bench/word_fill_peer.py");
    const ProcessTimes peerProcess = processTimes(
        QStringLiteral("/usr/bin/python3"), {peerScript, templ, picture, dir.filePath("peer.docx"), QStringLiteral("1")});
    QString many;
    processMs(QStringLiteral("/usr/bin/python3"),
              {peerScript, templ, picture, dir.filePath("peer.docx"), QString::number(runs)}, &many);
    std::printf("peer     %8s ms per fill inside python-docx (mean of %d)\n", qPrintable(many), runs);
    printProcess("peer", peerProcess, "one fill");

    // The whole request: a demo database with the template stored and one record to fill.
    const QString host = QCoreApplication::applicationDirPath() + QStringLiteral("/tavro");
    if (!QFile::exists(host)) {
        std::printf("process  (the host program is not built beside this one)\n");
        return 0;
    }
    const QString db = QStringLiteral("sqlite:") + dir.filePath(QStringLiteral("bench.sqlite"));
    if (processMs(host, {QStringLiteral("--db"), db, QStringLiteral("--init"), QStringLiteral("--demo")}) < 0)
        return 1;
    {
        auto connection = SqlConnection::open(db);
        QFile file(templ);
        file.open(QIODevice::ReadOnly);
        connection->ExecSQL(QStringLiteral("delete from sys_ExcelReports where vReportName = 'bench1'"));
        connection->InsertWithNewKey(QStringLiteral("sys_ExcelReports"), QStringLiteral("iNo"),
                                     {{QStringLiteral("vReportType"), QStringLiteral("Word")},
                                      {QStringLiteral("vReportName"), QStringLiteral("bench1")},
                                      {QStringLiteral("imgFormats"), file.readAll()}});
        QStringList columns;
        for (int i = 0; i < kFields; ++i)
            columns << QStringLiteral("'值%1 & <%2>' as F%1").arg(i, 2, 10, QLatin1Char('0')).arg(i);
        connection->ExecSQL(QStringLiteral("create table bench_record as select ") + columns.join(QStringLiteral(", ")));
    }
    // A token for admin, issued against the password and kept where only this user can read it.
    QString token;
    if (processMs(host, {QStringLiteral("--db"), db, QStringLiteral("--issue-token"), QStringLiteral("admin")}, &token,
                  "admin\n") < 0)
        return 1;
    const QString tokenFile = dir.filePath(QStringLiteral("token"));
    {
        QFile file(tokenFile);
        file.open(QIODevice::WriteOnly);
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        file.write(token.toUtf8());
    }
    const QStringList request{QStringLiteral("--batch"), QStringLiteral("--db"), db, QStringLiteral("--client-dir"),
                              dir.path(), QStringLiteral("--open"),
                              QStringLiteral("app://WordReport?FReceiptType=bench&SQL=select * from bench_record")};
    QString opened;
    const ProcessTimes whole = processTimes(host, request + QStringList{QStringLiteral("--token-file"), tokenFile}, &opened);
    printProcess("process", whole, "the request through the batch runner, signed in by a token file");
    std::printf("         %s\n", qPrintable(opened));
    const ProcessTimes withPassword = processTimes(
        host, request + QStringList{QStringLiteral("--user"), QStringLiteral("admin"), QStringLiteral("--password"), QStringLiteral("admin")});
    printProcess("password", withPassword, "the same request, signed in by user and password");
    // Part of every start, and not to be made cheaper: the sign-in compares the password with the
    // stored hash, whose cost is chosen to make guessing slow.
    const QString stored = SqlConnection::open(db)
                               ->OpenQuery(QStringLiteral("SELECT vPasswordHash FROM Sys_User WHERE vLogin = 'admin'"))
                               ->FieldAt(0)
                               .AsString();
    QElapsedTimer timer;
    timer.start();
    const bool matches = PasswordHash::verify(stored, QStringLiteral("admin"));
    std::printf("sign-in  %8.2f ms of it comparing the password with its stored hash%s\n", timer.nsecsElapsed() / 1e6,
                matches ? "" : " (no match!)");
    return 0;
}
