#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace tavro {
class SqlConnection;
}

namespace tavro::test {

// A fresh SQLite database file in its own temporary folder, removed with the object.
class SqliteDb {
public:
    SqliteDb();
    bool isValid() const { return m_dir.isValid(); }
    QString path() const { return m_dir.filePath(QStringLiteral("test.db")); }
    QString folder() const { return m_dir.path(); }
    QString url() const { return QStringLiteral("sqlite:") + path(); }

private:
    QTemporaryDir m_dir;
};

// The database backends the data tests run on, by name: "sqlite", "mariadb" or "odbc".
// open() gives a connection to a new, empty database of that backend; it returns null and sets
// *why when the backend cannot run here (tests then skip, or fail when CI is set).
class TestDatabase {
public:
    explicit TestDatabase(const QString &backend);
    ~TestDatabase();

    std::unique_ptr<SqlConnection> open(QString *why = nullptr);
    // Another connection to the same database (as a second client would have).
    std::unique_ptr<SqlConnection> openAgain();
    QString url() const { return m_url; }
    QString backend() const { return m_backend; }

private:
    QString m_backend;
    QString m_url;
    std::unique_ptr<SqliteDb> m_sqlite;
};

// The "backend" column of a data-driven test with one row per backend.
void addBackendRows();
// The same with a row "odbc" besides: the private MariaDB server reached through its ODBC driver
// and a DSN, for the tests of the data layer itself.
void addDataLayerBackendRows();
// The backend names, for tables that cross their own cases with the backends.
QStringList backendNames();

} // namespace tavro::test

// Inside a data-driven test function: a connection to a fresh database of the backend named by
// the current row's "backend" column, or skip (fail under CI) when that backend cannot run.
#define TAVRO_OPEN_BACKEND(db, conn)                                                                   \
    QFETCH(QString, backend);                                                                          \
    tavro::test::TestDatabase db(backend);                                                             \
    QString tavroWhy_;                                                                                 \
    std::unique_ptr<tavro::SqlConnection> conn = db.open(&tavroWhy_);                                  \
    if (!conn) {                                                                                       \
        if (backend != QLatin1String("sqlite") && !tavro::test::MariaDbServer::required())             \
            QSKIP(qPrintable(tavroWhy_));                                                              \
        QFAIL(qPrintable(tavroWhy_));                                                                  \
    }
