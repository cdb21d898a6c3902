/*
 * Helpers for client code: option values, the next receipt number of a kind, the current user's
 * code and display name, string lists filled from a query, comparison of separated item lists, and
 * normalised phone numbers. Each overload taking IServicesInterface first finds a connection with
 * connectionOf and then calls the IConnection overload. Receipt numbers are taken in a
 * write-locked transaction of their own unless the caller already has a transaction open.
 */
#include "basalt/clientutils.h"

#include "basalt/connection.h"
#include "basalt/dberror.h"
#include "basalt/global.h"
#include "basalt/systemoptions.h"
#include "basalt/transaction.h"
#include "tavro/frame/applink.h"
#include "tavro/frame/interfaces.h"

#include <QDate>
#include <QRegularExpression>

namespace tavro {

namespace {

// Prefers the global default connection and falls back to the services' connection under the empty
// key; with neither, including a null services, it throws DbError.
IConnection &connectionOf(IServicesInterface *services)
{
    if (IConnection *c = TGlobal::GetInstance().DefaultConnection)
        return *c;
    if (services)
        if (IConnection *c = services->GetConnectionByKey(""))
            return *c;
    throw DbError(QStringLiteral("没有数据库连接"));
}

QStringList listItems(const QString &text)
{
    // Splits on ASCII and full-width commas and semicolons, trims each piece and drops empty ones,
    // so "a, ;b，" gives ["a", "b"].
    static const QRegularExpression separators(QStringLiteral("[,;，；]"));
    QStringList items;
    for (const QString &part : text.split(separators, Qt::SkipEmptyParts)) {
        const QString item = part.trimmed();
        if (!item.isEmpty())
            items << item;
    }
    return items;
}

// One attempt inside a transaction that holds the write lock: bump the counter, read it back.
QString takeReceiptNo(IConnection &connection, const QString &kind)
{
    const QVariantMap params{{QStringLiteral("kind"), kind}};
    if (connection.ExecSQL(QStringLiteral("UPDATE Sys_Numbering SET iNext = iNext + 1 WHERE vKind = :kind"), params) == 0) {
        // A kind nobody has numbered yet starts at 1 with four digits and no prefix.
        connection.ExecSQL(QStringLiteral("INSERT INTO Sys_Numbering (vKind, vPrefix, iNext, iWidth, vDateFormat) "
                                          "VALUES (:kind, '', 2, 4, '')"),
                           params);
    }
    const auto ds = connection.OpenQuery(
        QStringLiteral("SELECT vPrefix, iNext, iWidth, vDateFormat FROM Sys_Numbering WHERE vKind = :kind"), params);
    if (ds->IsEmpty())
        throw DbError(QStringLiteral("编号规则不存在: %1").arg(kind));
    // The UPDATE has already moved iNext past the number being taken, hence the minus one: a kind
    // stored at 7 is bumped to 8 and yields 7, and a new kind inserted at 2 yields 1.
    const qint64 number = ds->FieldByName(QStringLiteral("iNext")).AsInteger() - 1;
    // The width is clamped to 0..18, and arg pads with zeros without cutting: 7 at width 4 gives
    // "0007", and 12345 at width 4 stays "12345".
    const int width = int(qBound<qint64>(qint64(0), ds->FieldByName(QStringLiteral("iWidth")).AsInteger(), qint64(18)));
    const QString dateFormat = ds->FieldByName(QStringLiteral("vDateFormat")).AsString().trimmed();
    // The receipt is the prefix, then today's date in vDateFormat when one is set, then the padded
    // number; with an empty prefix and format the result is just "0007".
    return ds->FieldByName(QStringLiteral("vPrefix")).AsString()
         + (dateFormat.isEmpty() ? QString() : QDate::currentDate().toString(dateFormat))
         + QStringLiteral("%1").arg(number, width, 10, QLatin1Char('0'));
}

} // namespace

QString TClientUtils::GetOptionValue(IServicesInterface *services, const QString &name, const QString &defaultValue)
{
    return GetOptionValue(connectionOf(services), name, defaultValue);
}

QString TClientUtils::GetOptionValue(IConnection &connection, const QString &name, const QString &defaultValue)
{
    return TSystemOptions::read(connection, name, defaultValue);
}

QString TClientUtils::GetReceiptNo(IServicesInterface *services, const QString &kind)
{
    return GetReceiptNo(connectionOf(services), kind);
}

QString TClientUtils::GetReceiptNo(IConnection &connection, const QString &kind)
{
    // Only a call that starts the transaction itself retries. Inside the caller's transaction a
    // failure stays with the caller, and a second attempt would run in that transaction's state.
    const bool own = !connection.InTransaction();
    // Two first-time callers of a new kind may both try to insert it; the loser tries once more.
    for (int attempt = 0;; ++attempt) {
        try {
            return inOwnTransaction(connection, [&] { return takeReceiptNo(connection, kind); },
                                    TransactionStart::WriteLock);
        } catch (const DbError &) {
            // The first DbError of an own transaction allows one more attempt (the insert race
            // described above); a failure on the second attempt is thrown.
            if (!own || attempt > 0)
                throw;
        }
    }
}

QString TClientUtils::GetCurrentUserCode(IConnection *) { return TGlobal::GetInstance().CurrentUserCode; }
QString TClientUtils::GetCurrentUserName(IConnection *)
{
    // The person's name, for what people read (the maker of a report, a signer); records that
    // name their user keep the login of TGlobal::CurrentUserName.
    const SessionInfo &session = TGlobal::GetInstance().session();
    // The display name comes first, then a fixed administrator caption for admins, and only then
    // the login held in CurrentUserName.
    if (!session.displayName.isEmpty())
        return session.displayName;
    if (session.admin)
        return QStringLiteral("系统管理员");
    return TGlobal::GetInstance().CurrentUserName;
}

void TClientUtils::SetItemsBySQL(QStringList &items, IConnection &connection, const QString &sql,
                                 const QVariantMap &params, const QString &column)
{
    const auto ds = connection.OpenQuery(sql, params);
    items.clear();
    // A result without columns leaves items empty. Otherwise an empty column name takes the first
    // column, and each row's value is added as text in row order.
    if (ds->FieldCount() == 0)
        return;
    const Field &field = column.isEmpty() ? ds->FieldAt(0) : ds->FieldByName(column);
    items.reserve(ds->RecordCount());
    for (int row = 0; row < ds->RecordCount(); ++row)
        items << ds->Value(row, field.Index()).toString();
}

QList<QPair<QString, QString>> TClientUtils::GetAppLinkListValue(const QString &text)
{
    return ApplinkParams(text).pairs();
}

bool TClientUtils::IntersectStr(const QString &a, const QString &b)
{
    return IntersectStr(listItems(a), b);
}

bool TClientUtils::IntersectStr(const QStringList &a, const QString &b)
{
    // Each entry of a may itself hold a separated list, so both sides are flattened first. The
    // result is true when any item of a equals any item of b, ignoring case, and false when either
    // side has no items.
    QStringList left;
    for (const QString &item : a)
        left += listItems(item);
    const QStringList right = listItems(b);
    for (const QString &x : left)
        for (const QString &y : right)
            if (x.compare(y, Qt::CaseInsensitive) == 0)
                return true;
    return false;
}

QString TClientUtils::ConvertPhone(const QString &phone)
{
    QString n = phone;
    // Removes whitespace, hyphens and ASCII or full-width parentheses, then a leading +86 or 0086:
    // "+86 (138) 0000-0000" becomes "13800000000".
    n.remove(QRegularExpression(QStringLiteral("[\\s\\-()（）]")));
    if (n.startsWith(QLatin1String("+86")))
        n.remove(0, 3);
    else if (n.startsWith(QLatin1String("0086")))
        n.remove(0, 4);
    return n;
}

QString TClientUtils::ConvertPhone(const QString &prefix, const QString &areaCode, const QString &phone, int)
{
    const QString n = ConvertPhone(phone);
    // Only a number of 7 or 8 digits starting with 2-9 counts as local and gets the area code in
    // front, with a 0 added where the code lacks one: area "10" and phone "6123 4567" give
    // "01061234567". An 11-digit mobile number stays as it is.
    static const QRegularExpression local(QStringLiteral("^[2-9]\\d{6,7}$"));
    QString area = ConvertPhone(areaCode);
    if (!area.isEmpty() && !area.startsWith(QLatin1Char('0')))
        area.prepend(QLatin1Char('0'));
    return prefix + (local.match(n).hasMatch() ? area + n : n);
}

} // namespace tavro
