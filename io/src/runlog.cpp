/*
 * Records an import or export run as one row of Sys_RecordIO, but only for receipt types that the
 * RecordIO system option contains.
 */
#include "tavro/io/runlog.h"

#include "basalt/connection.h"
#include "basalt/systemoptions.h"

namespace tavro {

void writeRunLog(IConnection &connection, const RunLogEntry &entry)
{
    // With the option unset, the empty default contains no receipt type, so nothing is logged.
    if (!TSystemOptions::read(connection, QStringLiteral("RecordIO"), QString()).contains(entry.receiptType))
        return;
    // iNo and dDate are left out: the schema generates iNo and gives dDate the current time by
    // default.
    connection.ExecSQL(QStringLiteral("INSERT INTO Sys_RecordIO (vType, vReceiptType, vTable, iCount, vUserName) "
                                      "VALUES (:type, :receiptType, :table, :count, :user)"),
                       {{QStringLiteral("type"), entry.type},
                        {QStringLiteral("receiptType"), entry.receiptType},
                        {QStringLiteral("table"), entry.table},
                        {QStringLiteral("count"), entry.count},
                        {QStringLiteral("user"), entry.userName}});
}

} // namespace tavro
