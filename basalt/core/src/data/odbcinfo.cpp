#include "odbcinfo.h"

#include <QSqlDriver>
#include <QVariant>

#include <sql.h>
#include <sqlext.h>

namespace tavro::odbcinfo {

QString dbmsName(const QSqlDatabase &db)
{
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    // The Qt driver hands out the connection handle as an SQLHANDLE (a plain pointer).
    if (!handle.isValid() || handle.metaType() != QMetaType::fromType<SQLHANDLE>())
        return QString();
    SQLHANDLE connection = *static_cast<const SQLHANDLE *>(handle.constData());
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
    if (dbmsName.contains(QLatin1String("MariaDB"), Qt::CaseInsensitive) ||
        dbmsName.contains(QLatin1String("MySQL"), Qt::CaseInsensitive))
        return Dialect::Kind::MySQL;
    if (dbmsName.contains(QLatin1String("SQLite"), Qt::CaseInsensitive))
        return Dialect::Kind::SQLite;
    return Dialect::Kind::MSSQL;
}

} // namespace tavro::odbcinfo
