#pragma once

#include "basalt/dialect.h"

#include <QSqlDatabase>
#include <QString>

namespace tavro::odbcinfo {

// The database behind an open ODBC connection as its driver reports it (SQL_DBMS_NAME, e.g.
// "Microsoft SQL Server", "MariaDB", "MySQL"); empty when the driver does not say.
QString dbmsName(const QSqlDatabase &db);

// The dialect for that database: MySQL for MariaDB and MySQL, SQLite for SQLite, SQL Server for
// anything else (the databases that ODBC deployments use).
Dialect::Kind dialectFor(const QString &dbmsName);

} // namespace tavro::odbcinfo
