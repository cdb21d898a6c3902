#include "sqlitedb.h"

#include "mariadbserver.h"

#include "basalt/connection.h"
#include "basalt/dberror.h"

#include <QAtomicInt>
#include <QFile>
#include <QUrl>
#include <QTest>

namespace tavro::test {

namespace {
QAtomicInt databaseCounter;

const char *const OdbcDriver = "/usr/lib/x86_64-linux-gnu/odbc/libmaodbc.so";

// The test program's own ODBC configuration: the system's drivers plus the MariaDB driver, and
// an odbc.ini for the DSNs of the test databases. unixODBC reads ODBCSYSINI / ODBCINI once, at the
// first ODBC call of the process, so they are set before anything else runs.
QTemporaryDir *odbcFolder()
{
    static QTemporaryDir folder;
    return &folder;
}

const bool odbcConfigured = [] {
    QTemporaryDir *folder = odbcFolder();
    if (!folder->isValid())
        return false;
    QFile system(QStringLiteral("/etc/odbcinst.ini"));
    QByteArray drivers = system.open(QIODevice::ReadOnly) ? system.readAll() + "\n" : QByteArray();
    drivers += QByteArray("[TavroMariaDB]\nDriver=") + OdbcDriver + "\n";
    QFile own(folder->filePath(QStringLiteral("odbcinst.ini")));
    if (!own.open(QIODevice::WriteOnly) || own.write(drivers) != drivers.size())
        return false;
    QFile(folder->filePath(QStringLiteral("odbc.ini"))).open(QIODevice::WriteOnly);
    qputenv("ODBCSYSINI", folder->path().toLocal8Bit());
    qputenv("ODBCINI", folder->filePath(QStringLiteral("odbc.ini")).toLocal8Bit());
    return true;
}();

// A DSN for the MariaDB database at mysqlUrl through Debian's MariaDB ODBC driver.
QString odbcDsnFor(const QString &mysqlUrl, QString *why)
{
    if (!QFile::exists(QString::fromLatin1(OdbcDriver)) || !odbcConfigured) {
        if (why)
            *why = QStringLiteral("the MariaDB ODBC driver is not installed (odbc-mariadb)");
        return QString();
    }
    const QUrl url(mysqlUrl);
    const QString dsn = QStringLiteral("tavro_dsn_") + url.path().mid(1);
    QFile sources(odbcFolder()->filePath(QStringLiteral("odbc.ini")));
    if (!sources.open(QIODevice::Append))
        return QString();
    sources.write(QStringLiteral("[%1]\nDriver=TavroMariaDB\nCHARSET=utf8mb4\nServer=%2\nPort=%3\nDatabase=%4\nUser=%5\nPassword=%6\n\n")
                      .arg(dsn, url.host())
                      .arg(url.port())
                      .arg(url.path().mid(1), url.userName(), url.password())
                      .toUtf8());
    return QStringLiteral("odbc:") + dsn;
}
} // namespace

SqliteDb::SqliteDb() = default;

TestDatabase::TestDatabase(const QString &backend)
    : m_backend(backend)
{
}

TestDatabase::~TestDatabase() = default;

std::unique_ptr<SqlConnection> TestDatabase::open(QString *why)
{
    try {
        if (m_backend == QLatin1String("sqlite")) {
            m_sqlite = std::make_unique<SqliteDb>();
            m_url = m_sqlite->url();
        } else {
            // "mariadb" and "odbc" both use the private server; odbc reaches it through a DSN.
            MariaDbServer *server = MariaDbServer::shared(why);
            if (!server)
                return nullptr;
            m_url = server->createDatabase(QStringLiteral("tavro_t%1").arg(databaseCounter.fetchAndAddRelaxed(1) + 1));
            if (m_url.isEmpty()) {
                if (why)
                    *why = QStringLiteral("cannot create a test database");
                return nullptr;
            }
            if (m_backend == QLatin1String("odbc")) {
                m_url = odbcDsnFor(m_url, why);
                if (m_url.isEmpty())
                    return nullptr;
            }
        }
        return SqlConnection::open(m_url);
    } catch (const DbError &e) {
        if (why)
            *why = e.message();
        return nullptr;
    }
}

QStringList backendNames()
{
    return {QStringLiteral("sqlite"), QStringLiteral("mariadb")};
}

void addDataLayerBackendRows()
{
    QTest::addColumn<QString>("backend");
    for (const QString &backend : backendNames() + QStringList{QStringLiteral("odbc")})
        QTest::newRow(qPrintable(backend)) << backend;
}

void addBackendRows()
{
    QTest::addColumn<QString>("backend");
    for (const QString &backend : backendNames())
        QTest::newRow(qPrintable(backend)) << backend;
}

std::unique_ptr<SqlConnection> TestDatabase::openAgain() { return SqlConnection::open(m_url); }

} // namespace tavro::test
