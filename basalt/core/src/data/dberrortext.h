#pragma once

#include <QString>

#include <functional>

namespace tavro::dberrortext {

// The caption users know a column by; empty when there is none (the column's name is shown then).
using ColumnCaption = std::function<QString(const QString &column)>;

// The user's message for a failed statement: for the failures a user can act on (a lock held by
// another program, a lost connection, a full disk, a refused value) a sentence saying what failed,
// then "：" and the driver's own text; anything else as "数据库错误: " and the driver's text.
// Codes are SQLite's extended result codes and MySQL's error numbers.
QString fromSqlite(int extendedCode, const QString &driverText);
QString fromMySql(int code, const QString &driverText, const ColumnCaption &caption = {});

// The server's text as it sent it: Qt's MySQL driver reads the server's UTF-8 messages as Latin-1 (a
// duplicate "中文" reads "ä¸­æ..."). Texts that are no such reading stay as they are.
QString serverText(const QString &driverText);

// MySQL errors of a connection the server closed or that broke.
bool isLostConnection(int mysqlCode);
// The message of a lost connection inside a transaction, whose statements are not replayed.
QString lostInTransaction(const QString &driverText);

} // namespace tavro::dberrortext
