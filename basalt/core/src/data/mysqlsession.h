#pragma once

#include <QSqlDatabase>

struct st_mysql;

namespace tavro::mysqlsession {

// The client library's handle of a connection the Qt driver opened; null for other drivers (ODBC).
st_mysql *clientHandle(const QSqlDatabase &db);

// What every MySQL connection sets up after it opens (and again after it reopens): Unicode texts,
// one statement per call, and a bounded wait for row locks. Throws DbError when the driver's
// client handle cannot take the single-statement setting.
void prepare(QSqlDatabase &db, int lockWaitMs);
void setLockWait(QSqlDatabase &db, int lockWaitMs);

// The server's id of the session (what KILL QUERY names), from the client handle where the Qt driver
// has one, else asked of the server (ODBC); 0 when neither answers.
quint64 serverThreadId(const QSqlDatabase &db);

} // namespace tavro::mysqlsession
