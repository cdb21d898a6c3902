#include "smsprocedure.h"

#include "basalt/connection.h"
#include "basalt/dataset.h"
#include "basalt/dberror.h"
#include "basalt/transaction.h"

#include <QDateTime>

namespace tavro {

std::unique_ptr<DataSet> SmsProcedure::sendMobile(IConnection &connection, const QVariantList &args)
{
    const QString content = args.value(0).toString();
    const QStringList numbers = args.value(1).toString().split(QLatin1Char(','));
    const QString sender = args.value(3).toString();
    QStringList mobiles;
    for (const QString &number : numbers) {
        const QString mobile = number.trimmed();
        // The same limit and message as the server procedures, which vMobile's width imposes there.
        if (mobile.size() > 50)
            throw DbError(QStringLiteral("手机号码过长: %1").arg(mobile.left(60)));
        if (!mobile.isEmpty())
            mobiles << mobile;
    }

    // A batch is queued whole or not at all, so a failure never leaves half a batch to resend.
    inOwnTransaction(connection, [&] {
        const QDateTime now = QDateTime::currentDateTime();
        for (const QString &mobile : mobiles) {
            connection.ExecSQL(QStringLiteral("INSERT INTO Sys_SMSOutbox (vMobile, vContent, vSender, dCreateDate, vState) "
                                              "VALUES (:mobile, :content, :sender, :created, :state)"),
                               {{QStringLiteral("mobile"), mobile},
                                {QStringLiteral("content"), content},
                                {QStringLiteral("sender"), sender},
                                {QStringLiteral("created"), now},
                                {QStringLiteral("state"), QStringLiteral("待发送")}});
        }
    });

    return connection.NewDataSet();
}

} // namespace tavro
