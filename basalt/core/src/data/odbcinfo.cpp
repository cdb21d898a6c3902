/*
 * Asks the ODBC driver behind a Qt connection about its database: the reported product name, the
 * dialect that name implies, and the column size of its timestamp type. Each function first pulls
 * the raw connection handle out of the Qt driver's handle variant, and falls back to an empty name
 * or 19 when there is no such handle or the ODBC call fails.
 */
#include "odbcinfo.h"

#include <QSqlDriver>
#include <QVariant>

#include <sql.h>
#include <sqlext.h>

namespace tavro::odbcinfo {

namespace {

// The Qt driver hands out the connection handle as an SQLHANDLE (a plain pointer).
SQLHANDLE connectionHandle(const QSqlDriver *driver)
{
    const QVariant handle = driver ? driver->handle() : QVariant();
    // Only a variant holding exactly an SQLHANDLE yields a pointer; any other type or an invalid
    // variant gives null.
    if (!handle.isValid() || handle.metaType() != QMetaType::fromType<SQLHANDLE>())
        return nullptr;
    return *static_cast<const SQLHANDLE *>(handle.constData());
}

} // namespace

QString dbmsName(const QSqlDatabase &db)
{
    SQLHANDLE connection = connectionHandle(db.driver());
    if (!connection)
        return QString();
    SQLCHAR name[256] = {};
    SQLSMALLINT length = 0;
    if (!SQL_SUCCEEDED(SQLGetInfo(connection, SQL_DBMS_NAME, name, SQLSMALLINT(sizeof name), &length)))
        return QString();
    return QString::fromUtf8(reinterpret_cast<const char *>(name)).trimmed();
}

Dialect::Kind dialectFor(const QString &dbmsName)
{
    // Any name not matched below, including an empty one, falls through to SQL Server.
    if (dbmsName.contains(QLatin1String("MariaDB"), Qt::CaseInsensitive) ||
        dbmsName.contains(QLatin1String("MySQL"), Qt::CaseInsensitive))
        return Dialect::Kind::MySQL;
    if (dbmsName.contains(QLatin1String("SQLite"), Qt::CaseInsensitive))
        return Dialect::Kind::SQLite;
    return Dialect::Kind::MSSQL;
}

int timestampSize(const QSqlDriver *driver)
{
    constexpr int withoutFractions = 19;
    SQLHANDLE connection = connectionHandle(driver);
    SQLHANDLE statement = nullptr;
    if (!connection || !SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, connection, &statement)))
        return withoutFractions;
    SQLINTEGER size = withoutFractions;
    SQLLEN indicator = 0;
    // COLUMN_SIZE is the third column of the type's description.
    if (!SQL_SUCCEEDED(SQLGetTypeInfo(statement, SQL_TYPE_TIMESTAMP)) || !SQL_SUCCEEDED(SQLFetch(statement))
        || !SQL_SUCCEEDED(SQLGetData(statement, 3, SQL_C_SLONG, &size, 0, &indicator)) || indicator == SQL_NULL_DATA)
        size = withoutFractions;
    // Reached on every path after a successful allocation, so the statement is freed even when
    // reading the type information fails.
    SQLFreeHandle(SQL_HANDLE_STMT, statement);
    return size;
}

} // namespace tavro::odbcinfo
