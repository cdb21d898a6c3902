// The built host program in batch mode with the built Document module on a demo database it
// made itself, against a real FTP server on loopback: a document of a demo customer uploaded
// with "--file" answering the file dialog, read back from Doc_FTP and from the server, fetched
// by "Down" into the client folder's cache, and deleted with its file.

#include "ftptestserver.h"
#include "hostprogram.h"

#include "basalt/connection.h"
#include "basalt/dataset.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/resource.h>

using namespace tavro;

class TestDocumentBatch : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QTemporaryDir m_ftpRoot;
    QString m_db;
    std::unique_ptr<test::HostProgram> m_host;
    net::test::FtpTestServer m_server;

    test::HostRun asWangFang(const QStringList &steps)
    {
        return m_host->batch(m_db, m_dir.path(), steps, QStringLiteral("wangfang"), QStringLiteral("123456"));
    }
    QVariant scalar(const QString &sql, const QVariantMap &params = {})
    {
        auto c = SqlConnection::open(m_db);
        const auto rows = c->OpenQuery(sql, params);
        return rows->IsEmpty() ? QVariant() : rows->FieldAt(0).Value();
    }
    // Uploads a file of the given size as a document of a demo customer with "--file" answering the
    // file dialog; answers its number, or nothing when the run failed or left the editor editing.
    QString uploadDocument(const QString &fileName, qint64 size)
    {
        const QString customer = scalar(QStringLiteral("SELECT iCustomerNo FROM Cust_Customer WHERE vCode = 'KH0004'")).toString();
        const QString local = m_dir.filePath(fileName);
        QFile f(local);
        if (!f.open(QIODevice::WriteOnly) || f.write(QByteArray(size, '\x5a')) != size)
            return {};
        f.close();
        const test::HostRun r = asWangFang({"--file", local, "--open", "app://DocumentFTP?Action=insert&iCustomerNo=" + customer,
                                            "--click", "BtnEditFileName", "--set", "ComboboxKind=图片", "--click", "BtnSave",
                                            "--get", "BtnEdit.enabled"});
        if (r.exitCode != 0 || r.lines != QStringList{QStringLiteral("BtnEdit.enabled=true")})
            return {};
        return scalar(QStringLiteral("SELECT MAX(iNo) FROM Doc_FTP WHERE iCustomerNo = :c AND vFileName = :f"),
                      {{QStringLiteral("c"), customer}, {QStringLiteral("f"), fileName}})
            .toString();
    }
    void setOption(const char *name, const QString &value)
    {
        auto c = SqlConnection::open(m_db);
        c->ExecSQL(QStringLiteral("UPDATE Sys_Options SET vValue = :v WHERE vName = :n"),
                   {{QStringLiteral("v"), value}, {QStringLiteral("n"), QString::fromLatin1(name)}});
    }

private slots:
    void initTestCase()
    {
        const QString build = qEnvironmentVariable("TAVRO_BUILD_DIR");
        QVERIFY2(QFile::exists(test::HostProgram::path()), "the host program is built with the tests");
        QVERIFY(QFile::exists(build + QStringLiteral("/bin/modules/libDocument.so")));
        QVERIFY(m_server.start(m_ftpRoot.path(), QStringLiteral("demo"), QStringLiteral("demo-ftp")));
        m_host = std::make_unique<test::HostProgram>(m_dir.path());
        m_db = QStringLiteral("sqlite:") + m_dir.filePath(QStringLiteral("demo.sqlite"));
        QCOMPARE(m_host->run({QStringLiteral("--db"), m_db, QStringLiteral("--init"), QStringLiteral("--demo")}).exitCode, 0);
        // The demo's account, on this test's port.
        QCOMPARE(scalar(QStringLiteral("SELECT vValue FROM Sys_Options WHERE vName = 'FTPUserName'")).toString(), QStringLiteral("demo"));
        setOption("FTPPost", QString::number(m_server.port()));
    }

    void registeredEntries()
    {
        const test::HostRun r = m_host->run({QStringLiteral("--list-links")});
        QCOMPARE(r.exitCode, 0);
        for (const char *line : {"文档管理.客户端升级列表\tClientUpdateList\tTDocClientUpdateListfm",
                                 "文档管理.客户端升级\tClientUpdate\tTDocClientUpdateFm",
                                 "文档管理.上传文档列表\tFTPList\tTFTPListfm", "文档管理.文档上传\tDocumentFTP\tTDocument_FTPFm",
                                 "文档管理.*删除他人文档\tDocumentFTP\tTDocument_FTPFm"})
            QVERIFY2(r.hasLine(QString::fromUtf8(line)), line);
    }

    void uploadReadBackDownloadDelete()
    {
        const QString number = uploadDocument(QStringLiteral("样品照片.jpg"), 300000);
        QVERIFY(!number.isEmpty());
        QCOMPARE(scalar(QStringLiteral("SELECT vKind FROM Doc_FTP WHERE iNo = :n"), {{QStringLiteral("n"), number}}).toString(),
                 QStringLiteral("图片"));
        QCOMPARE(scalar(QStringLiteral("SELECT vCustomerName FROM Doc_FTP WHERE iNo = :n"), {{QStringLiteral("n"), number}}).toString(),
                 QStringLiteral("苏州锦绣纺织品有限公司"));
        const QString remote = number + QStringLiteral("_样品照片.jpg");
        QCOMPARE(QFileInfo(m_ftpRoot.filePath(remote)).size(), 300000);

        // "Down" as a Word report asks for it: into the cache of the client folder, no window.
        test::HostRun r = asWangFang({"--open", "app://DocumentFTP?KeyField=" + number + "&Action=Down"});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(QFileInfo(m_dir.filePath(QStringLiteral("Local/") + remote)).size(), 300000);

        r = asWangFang({"--answer", "yes", "--open", "app://DocumentFTP?KeyField=" + number + "&Action=Delete"});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM Doc_FTP WHERE iNo = :n"), {{QStringLiteral("n"), number}}).toInt(), 0);
        QVERIFY(!QFile::exists(m_ftpRoot.filePath(remote)));
    }

    // The program runs with a bound on the size of the files it writes, as on a disk with little
    // room left: "Down" says that the download failed and leaves neither the file nor a part of it
    // in the cache, where a later open would take it for a good copy. With room it works.
    void fullDiskDownloadLeavesNothing()
    {
        const QString number = uploadDocument(QStringLiteral("大文件.bin"), 3000000);
        QVERIFY(!number.isEmpty());
        const QString remote = number + QStringLiteral("_大文件.bin");
        const QString cache = m_dir.filePath(QStringLiteral("Local/") + remote);
        QFile::remove(cache);
        const QString link = "app://DocumentFTP?KeyField=" + number + "&Action=Down";
        const rlim_t room = rlim_t(QFileInfo(m_dir.filePath(QStringLiteral("demo.sqlite"))).size() + 256 * 1024);

        QProcess process;
        process.setChildProcessModifier([room] {
            ::signal(SIGXFSZ, SIG_IGN); // a write past the bound fails instead of ending the program
            const rlimit bound{room, room};
            ::setrlimit(RLIMIT_FSIZE, &bound);
        });
        m_host->start(process, test::HostProgram::batchArgs(m_db, m_dir.path(), {"--open", link}, QStringLiteral("wangfang"),
                                                            QStringLiteral("123456")));
        QVERIFY(process.waitForFinished(60000));
        const QString output = QString::fromUtf8(process.readAllStandardOutput());
        QVERIFY2(output.contains(QStringLiteral("warning: 下载文档失败，文件未保存。")), qPrintable(output));
        QVERIFY(QDir(m_dir.filePath(QStringLiteral("Local"))).entryList({number + QStringLiteral("_*")}, QDir::Files).isEmpty());

        const test::HostRun r = asWangFang({"--open", link});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(QFileInfo(cache).size(), 3000000);
    }
};

QTEST_MAIN(TestDocumentBatch)
#include "tst_document_batch.moc"
