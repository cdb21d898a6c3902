#include "mysqlsession.h"

#include "basalt/dberror.h"

#include <QSqlDriver>
#include <QSqlQuery>

#include <mysql.h>

namespace tavro::mysqlsession {

MYSQL *clientHandle(const QSqlDatabase &db)
{
    const QVariant handle = db.driver()->handle();
    // Qt names the type by the declared name or by the structure's, depending on how it registers it.
    if (!handle.isValid() || (qstrcmp(handle.typeName(), "MYSQL*") != 0 && qstrcmp(handle.typeName(), "st_mysql*") != 0))
        return nullptr;
    return *static_cast<MYSQL *const *>(handle.constData());
}

void prepare(QSqlDatabase &db, int lockWaitMs)
{
    // Texts are Unicode end to end whatever the server's default character set is.
    QSqlQuery(db).exec(QStringLiteral("SET NAMES utf8mb4"));
    // The Qt driver connects with several statements per call allowed (for procedures' results), which
    // would let "SELECT 1; DROP TABLE t" through any call; results of procedures stay allowed.
    MYSQL *mysql = clientHandle(db);
    if (!mysql || mysql_set_server_option(mysql, MYSQL_OPTION_MULTI_STATEMENTS_OFF) != 0)
        throw DbError(QStringLiteral("无法连接数据库: %1")
                          .arg(mysql ? QString::fromUtf8(mysql_error(mysql)) : QStringLiteral("no client handle")));
    setLockWait(db, lockWaitMs);
}

void setLockWait(QSqlDatabase &db, int lockWaitMs)
{
    // The server counts whole seconds, at least one.
    const int seconds = qMax(1, (lockWaitMs + 999) / 1000);
    QSqlQuery(db).exec(QStringLiteral("SET SESSION innodb_lock_wait_timeout = %1").arg(seconds));
}

quint64 serverThreadId(const QSqlDatabase &db)
{
    if (MYSQL *mysql = clientHandle(db))
        return mysql_thread_id(mysql);
    QSqlQuery query(db);
    return query.exec(QStringLiteral("SELECT CONNECTION_ID()")) && query.next() ? query.value(0).toULongLong() : 0;
}

} // namespace tavro::mysqlsession
