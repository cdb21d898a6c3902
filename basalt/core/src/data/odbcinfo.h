#pragma once

#include "basalt/dialect.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QString>

namespace tavro::odbcinfo {

// The database behind an open ODBC connection as its driver reports it (SQL_DBMS_NAME, e.g.
// "Microsoft SQL Server", "MariaDB", "MySQL"); empty when the driver does not say.
QString dbmsName(const QSqlDatabase &db);

// The dialect for that database: MySQL for MariaDB and MySQL, SQLite for SQLite, SQL Server for
// anything else (the databases that ODBC deployments use).
Dialect::Kind dialectFor(const QString &dbmsName);

// The column size of the driver's timestamp type: 19 without fractions of a second, 23 with
// milliseconds; 19 when the driver does not say (as the Qt driver assumes).
int timestampSize(const QSqlDriver *driver);

} // namespace tavro::odbcinfo
