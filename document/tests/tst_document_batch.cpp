// The built host program in batch mode with the built Document module on a demo database it
// made itself, against a real FTP server on loopback: a document of a demo customer uploaded
// with "--file" answering the file dialog, read back from Doc_FTP and from the server, fetched
// by "Down" into the client folder's cache, and deleted with its file.

#include "ftptestserver.h"
#include "hostprogram.h"

#include "basalt/connection.h"
#include "basalt/dataset.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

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
        const QString customer = scalar(QStringLiteral("SELECT iCustomerNo FROM Cust_Customer WHERE vCode = 'KH0004'")).toString();
        const QString local = m_dir.filePath(QStringLiteral("样品照片.jpg"));
        {
            QFile f(local);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(300000, '\x5a'));
        }
        test::HostRun r = asWangFang({"--file", local, "--open", "app://DocumentFTP?Action=insert&iCustomerNo=" + customer,
                                      "--click", "BtnEditFileName", "--set", "ComboboxKind=图片", "--click", "BtnSave",
                                      "--get", "BtnEdit.enabled"});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.lines, QStringList{QStringLiteral("BtnEdit.enabled=true")});
        const QString number = scalar(QStringLiteral("SELECT MAX(iNo) FROM Doc_FTP WHERE iCustomerNo = :c AND vFileName = :f"),
                                      {{QStringLiteral("c"), customer}, {QStringLiteral("f"), QStringLiteral("样品照片.jpg")}})
                                   .toString();
        QVERIFY(!number.isEmpty());
        QCOMPARE(scalar(QStringLiteral("SELECT vKind FROM Doc_FTP WHERE iNo = :n"), {{QStringLiteral("n"), number}}).toString(),
                 QStringLiteral("图片"));
        QCOMPARE(scalar(QStringLiteral("SELECT vCustomerName FROM Doc_FTP WHERE iNo = :n"), {{QStringLiteral("n"), number}}).toString(),
                 QStringLiteral("苏州锦绣纺织品有限公司"));
        const QString remote = number + QStringLiteral("_样品照片.jpg");
        QCOMPARE(QFileInfo(m_ftpRoot.filePath(remote)).size(), 300000);

        // "Down" as a Word report asks for it: into the cache of the client folder, no window.
        r = asWangFang({"--open", "app://DocumentFTP?KeyField=" + number + "&Action=Down"});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(QFileInfo(m_dir.filePath(QStringLiteral("Local/") + remote)).size(), 300000);

        r = asWangFang({"--answer", "yes", "--open", "app://DocumentFTP?KeyField=" + number + "&Action=Delete"});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM Doc_FTP WHERE iNo = :n"), {{QStringLiteral("n"), number}}).toInt(), 0);
        QVERIFY(!QFile::exists(m_ftpRoot.filePath(remote)));
    }
};

QTEST_MAIN(TestDocumentBatch)
#include "tst_document_batch.moc"
