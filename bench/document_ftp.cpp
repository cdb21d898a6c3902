// Document transfers of a large file on loopback against the curl command-line program on the
// same FTP server (pyftpdlib) in one run: upload and download time, throughput and peak resident
// memory of both. Usage: document_ftp [megabytes=200]

#include "tavro/document/documentftp.h"

#include "basalt/messages.h"
#include "ftptestserver.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

extern char **environ;

using namespace tavro;

namespace {

struct Run {
    double seconds = 0;
    long peakKb = 0;
    bool ok = false;
};

long ownPeakKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return 0;
}

// The curl program, with its own peak memory from the kernel's accounting of the child.
Run curl(const QStringList &args)
{
    QList<QByteArray> bytes{"curl", "-s", "-S"};
    for (const QString &a : args)
        bytes << a.toLocal8Bit();
    std::vector<char *> argv;
    for (QByteArray &b : bytes)
        argv.push_back(b.data());
    argv.push_back(nullptr);
    Run run;
    QElapsedTimer clock;
    clock.start();
    pid_t pid = 0;
    if (posix_spawnp(&pid, "curl", nullptr, nullptr, argv.data(), environ) != 0)
        return run;
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    run.seconds = clock.nsecsElapsed() / 1e9;
    run.peakKb = usage.ru_maxrss;
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

void print(const char *what, const Run &run, qint64 bytes)
{
    std::printf("%-26s %s %8.2f s %9.1f MB/s  peak RSS %7.1f MB\n", what, run.ok ? "ok  " : "FAIL", run.seconds,
                bytes / 1e6 / run.seconds, run.peakKb / 1024.0);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const qint64 megabytes = argc > 1 ? QByteArray(argv[1]).toLongLong() : 200;
    const qint64 size = megabytes * 1000000;
    QTemporaryDir work;
    QTemporaryDir root;
    net::test::FtpTestServer server;
    if (!server.start(root.path(), QStringLiteral("bench"), QStringLiteral("bench"))) {
        std::fprintf(stderr, "FTP server: %s\n", qPrintable(server.error()));
        return 1;
    }
    const QString source = work.filePath(QStringLiteral("source.bin"));
    {
        QFile f(source);
        f.open(QIODevice::WriteOnly);
        QByteArray chunk(1 << 20, Qt::Uninitialized);
        for (qsizetype i = 0; i < chunk.size(); ++i)
            chunk[i] = char(i * 31);
        for (qint64 left = size; left > 0; left -= chunk.size())
            f.write(chunk.constData(), std::min<qint64>(left, chunk.size()));
    }
    const QString url = QStringLiteral("ftp://bench:bench@127.0.0.1:%1/").arg(server.port());
    std::printf("%lld MB on loopback, pyftpdlib\n", megabytes);

    FtpAccount account;
    account.host = QStringLiteral("127.0.0.1");
    account.port = server.port();
    account.user = QStringLiteral("bench");
    account.password = QStringLiteral("bench");
    DocumentFtp ftp(account);

    QElapsedTimer clock;
    clock.start();
    Run up;
    up.ok = ftp.upload(source, QStringLiteral("1_tavro.bin"), size);
    up.seconds = clock.nsecsElapsed() / 1e9;
    up.peakKb = ownPeakKb();
    const Run curlUp = curl({QStringLiteral("-T"), source, url + QStringLiteral("2_curl.bin")});

    clock.restart();
    Run down;
    down.ok = ftp.download(QStringLiteral("2_curl.bin"), work.filePath(QStringLiteral("Local/2_curl.bin")));
    down.seconds = clock.nsecsElapsed() / 1e9;
    down.peakKb = ownPeakKb();
    const Run curlDown = curl({QStringLiteral("-o"), work.filePath(QStringLiteral("curl.bin")), url + QStringLiteral("1_tavro.bin")});

    print("upload   DocumentFtp", up, size);
    print("upload   curl", curlUp, size);
    print("download DocumentFtp", down, size);
    print("download curl", curlDown, size);
    std::printf("throughput against curl: upload %.2fx, download %.2fx\n", curlUp.seconds / up.seconds,
                curlDown.seconds / down.seconds);
    return up.ok && down.ok && curlUp.ok && curlDown.ok ? 0 : 1;
}
