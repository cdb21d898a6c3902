#include "sqlitedb.h"

#include "mariadbserver.h"

#include "basalt/connection.h"
#include "basalt/dberror.h"

#include <QAtomicInt>
#include <QTest>

namespace tavro::test {

namespace {
QAtomicInt databaseCounter;
}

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
            MariaDbServer *server = MariaDbServer::shared(why);
            if (!server)
                return nullptr;
            m_url = server->createDatabase(QStringLiteral("tavro_t%1").arg(databaseCounter.fetchAndAddRelaxed(1) + 1));
            if (m_url.isEmpty()) {
                if (why)
                    *why = QStringLiteral("cannot create a test database");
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

void addBackendRows()
{
    QTest::addColumn<QString>("backend");
    for (const QString &backend : backendNames())
        QTest::newRow(qPrintable(backend)) << backend;
}

std::unique_ptr<SqlConnection> TestDatabase::openAgain() { return SqlConnection::open(m_url); }

} // namespace tavro::test
