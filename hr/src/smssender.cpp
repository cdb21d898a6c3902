/*
 * Splits a list of mobile numbers into comma-joined batches and queues each batch through a stored
 * procedure or the outbox gateway, as pathOf chooses. It then turns the resulting Outcome into the
 * message the user sees. send stops at the first batch that fails, so Outcome.submitted counts
 * only the numbers of batches that committed before it.
 */
#include "tavro/hr/smssender.h"

#include "tavro/hr/smsoutbox.h"

#include "basalt/connection.h"
#include "basalt/dataset.h"
#include "basalt/dberror.h"
#include "basalt/transaction.h"
#include "tavro/frame/gbk.h"

#include <exception>

namespace tavro::sms {

int actualLength(const QString &text)
{
    // Rounds the GBK byte count up to two-byte units: two Chinese characters and one ASCII letter
    // make 5 bytes, which gives 3.
    return (gbk::byteLength(text) + 1) / 2;
}

int computedLength(const QString &text)
{
    return int(text.size());
}

QList<Batch> batches(const QStringList &lines)
{
    QList<Batch> result;
    Batch current;
    const qsizetype last = lines.size() - 1;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString number = lines.at(i).trimmed();
        if (number.isEmpty())
            continue;
        current.numbers += number + QLatin1Char(',');
        ++current.count;
        // Flushes at the last line and at every index divisible by 100. The first batch therefore
        // covers indices 0 to 100 (up to 101 numbers) and each later one 100 indices; skipped
        // blank lines make a batch smaller.
        if (i == last || (i > 0 && i % 100 == 0)) {
            result << current;
            current = Batch();
        }
    }
    // Catches a trailing batch when the last line was blank and so never reached the flush above.
    if (current.count > 0)
        result << current;
    return result;
}

Path pathOf(const QString &smsType)
{
    return smsType.trimmed().compare(QLatin1String("HTTP"), Qt::CaseInsensitive) == 0 ? Path::Gateway
                                                                                      : Path::Procedure;
}

Outcome send(IConnection &connection, Path path, const QString &text, const QList<Batch> &batches,
             const QString &userCode)
{
    Outcome outcome;
    for (const Batch &batch : batches) {
        // Each batch is queued whole or not at all: a procedure that fails after some of its
        // inserts (a trigger, a full disk) must not leave part of a batch that nobody resends.
        try {
            inOwnTransaction(connection, [&] {
                if (path == Path::Procedure) {
                    connection.CallProcedure(QStringLiteral("SP_SendSMS_Mobile"),
                                             {text, batch.numbers, batch.count, userCode});
                } else {
                    // Each gateway batch overwrites the reply, so only the last committed batch's
                    // reply reaches the report.
                    outcome.gatewayReply = SmsOutbox(connection).send(batch.numbers, text, userCode);
                }
            });
        } catch (const DbError &e) {
            // Batches already handed over stay sent; the user must learn which were not.
            outcome.error = e.message();
            return outcome;
        } catch (const std::exception &e) {
            outcome.error = QString::fromUtf8(e.what());
            return outcome;
        }
        outcome.submitted += batch.count;
    }
    return outcome;
}

QString report(const Outcome &outcome)
{
    if (outcome.failed())
        return QStringLiteral("已提交短信%1条，其余号码未发送！\n%2").arg(outcome.submitted).arg(outcome.error);
    const QString suffix = outcome.gatewayReply.isEmpty() ? QString()
                                                          : QStringLiteral("结果：") + outcome.gatewayReply + QStringLiteral("。");
    return QStringLiteral("已提交短信%1条！%2").arg(outcome.submitted).arg(suffix);
}

} // namespace tavro::sms
