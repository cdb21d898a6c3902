#include "dberrortext.h"

#include <QRegularExpression>
#include <QStringDecoder>

#include <sqlite3.h>

namespace tavro::dberrortext {

namespace {

const QString Locked = QStringLiteral("数据库被其他程序锁定，等待超时，请稍后再试");
const QString Lost = QStringLiteral("与数据库服务器的连接已断开");
const QString Constraint = QStringLiteral("数据不符合数据库的约束条件");
const QString Duplicate = QStringLiteral("记录重复，已有相同的值");
const QString DiskFull = QStringLiteral("磁盘已满，数据库无法写入");

QString explained(const QString &sentence, const QString &driverText)
{
    // The leading words stay those of every database error: callers and logs recognise them.
    return QStringLiteral("数据库错误：") + sentence + QStringLiteral("：") + driverText;
}

QString plain(const QString &driverText)
{
    return QStringLiteral("数据库错误: ") + driverText;
}

// The sentence (with "%1" for the column) about the column the driver's text names in the pattern's
// first group, by its caption where there is one; fallback when the text names none.
QString aboutColumn(const QString &driverText, const QRegularExpression &pattern, const QString &sentence,
                    const QString &fallback, const ColumnCaption &caption = {})
{
    const QString column = pattern.match(driverText).captured(1);
    if (column.isEmpty())
        return fallback;
    const QString shown = caption ? caption(column) : QString();
    return explained(sentence.arg(shown.isEmpty() ? column : shown), driverText);
}

const QString TooLong = QStringLiteral("字段“%1”的内容太长");
const QString Required = QStringLiteral("字段“%1”不能为空");

} // namespace

QString fromSqlite(int extendedCode, const QString &driverText)
{
    switch (extendedCode & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return explained(Locked, driverText);
    case SQLITE_FULL:
        return explained(DiskFull, driverText);
    case SQLITE_READONLY:
        return explained(QStringLiteral("数据库是只读的，无法写入"), driverText);
    case SQLITE_CONSTRAINT:
        break;
    default:
        return plain(driverText);
    }
    switch (extendedCode) {
    case SQLITE_CONSTRAINT_UNIQUE:
    case SQLITE_CONSTRAINT_PRIMARYKEY:
        return explained(Duplicate, driverText);
    case SQLITE_CONSTRAINT_NOTNULL: {
        // "NOT NULL constraint failed: T_Person.vName"
        static const QRegularExpression column(QStringLiteral("failed: (?:[^.\\s]+\\.)?(\\S+)"));
        return aboutColumn(driverText, column, Required, explained(Constraint, driverText));
    }
    default:
        return explained(Constraint, driverText);
    }
}

QString fromMySql(int code, const QString &driverText, const ColumnCaption &caption)
{
    switch (code) {
    case 1205: // lock wait timeout
        return explained(Locked, driverText);
    case 2006: // server has gone away
    case 2013: // lost connection during query
        return explained(Lost, driverText);
    case 1062: // duplicate entry
        return explained(Duplicate, driverText);
    case 1406: { // "Data too long for column 'vName' at row 1"
        static const QRegularExpression column(QStringLiteral("column '([^']+)'"));
        return aboutColumn(driverText, column, TooLong, explained(QStringLiteral("内容太长"), driverText), caption);
    }
    case 1048: { // "Column 'vName' cannot be null"
        static const QRegularExpression column(QStringLiteral("Column '([^']+)'"));
        return aboutColumn(driverText, column, Required, plain(driverText), caption);
    }
    case 1114: // the table is full
    case 1021: // disk full
        return explained(DiskFull, driverText);
    default:
        break;
    }
    return plain(driverText);
}

QString serverText(const QString &driverText)
{
    bool beyondAscii = false;
    for (const QChar c : driverText) {
        if (c.unicode() > 0xff)
            return driverText;
        beyondAscii = beyondAscii || c.unicode() >= 0x80;
    }
    if (!beyondAscii)
        return driverText;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8(driverText.toLatin1());
    return utf8.hasError() ? driverText : text;
}

bool isLostConnection(int mysqlCode)
{
    return mysqlCode == 2006 || mysqlCode == 2013;
}

QString lostInTransaction(const QString &driverText)
{
    return explained(Lost + QStringLiteral("，未完成的事务已撤销，请重新操作"), driverText);
}

} // namespace tavro::dberrortext
