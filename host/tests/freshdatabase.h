#pragma once

// A fresh, empty database of the row's backend for tests that let the host program install the
// schema: a SQLite file, or a new database on the private MariaDB server.

#include "mariadbserver.h"
#include "sqlitedb.h"

#include <QtTest>

namespace tavro::test {

inline QString freshDatabase(const QString &backend, SqliteDb &sqlite, QString &why)
{
    if (backend == QLatin1String("sqlite"))
        return sqlite.url();
    MariaDbServer *server = MariaDbServer::shared(&why);
    if (!server)
        return QString();
    static int counter = 0;
    return server->createDatabase(QStringLiteral("tavro_accounts%1").arg(++counter));
}

} // namespace tavro::test

#define TAVRO_FRESH_DATABASE(url)                                                                      \
    QFETCH(QString, backend);                                                                          \
    tavro::test::SqliteDb sqliteFile_;                                                                 \
    QString why_;                                                                                      \
    const QString url = tavro::test::freshDatabase(backend, sqliteFile_, why_);                        \
    if (url.isEmpty()) {                                                                               \
        if (tavro::test::MariaDbServer::required())                                                    \
            QFAIL(qPrintable(why_));                                                                   \
        QSKIP(qPrintable(why_));                                                                       \
    }
