/*
 * Queues one message in the Sys_SMSOutbox table as a single row. The row keeps the number text
 * exactly as given, together with the count of numbers found in it, and is marked as pending.
 */
#include "tavro/hr/smsoutbox.h"

#include "basalt/connection.h"
#include "basalt/dberror.h"

#include <QDateTime>
#include <QRegularExpression>

namespace tavro {

QString SmsOutbox::send(const QString &mobiles, const QString &text, const QString &userCode,
                        const QString &sendTime, const QString &extra)
{
    // Numbers may be separated by commas, semicolons or any whitespace. For example, "138 139;140"
    // gives three.
    static const QRegularExpression separators(QStringLiteral("[,;\\s]+"));
    QStringList numbers;
    for (const QString &part : mobiles.split(separators, Qt::SkipEmptyParts))
        numbers << part.trimmed();
    if (numbers.isEmpty())
        throw DbError(QStringLiteral("没有手机号码"));
    // The row gets a new key in iNo and stores the text, the user, the optional send time and
    // extra data, and the creation time.
    m_connection.InsertWithNewKey(QStringLiteral("Sys_SMSOutbox"), QStringLiteral("iNo"),
                                  {{QStringLiteral("vMobiles"), mobiles},
                                   {QStringLiteral("vText"), text},
                                   {QStringLiteral("iCount"), numbers.size()},
                                   {QStringLiteral("vUserCode"), userCode},
                                   {QStringLiteral("vSendTime"), sendTime},
                                   {QStringLiteral("vExtra"), extra},
                                   {QStringLiteral("dCreateDate"), QDateTime::currentDateTime()},
                                   {QStringLiteral("vState"), QStringLiteral("待发送")}});
    return QStringLiteral("已提交%1条").arg(numbers.size());
}

} // namespace tavro
