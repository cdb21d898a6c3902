#pragma once

#include <QString>

namespace tavro {

class IConnection;

// Queues SMS batches for the gateway in the framework's outbox table, one row per batch:
//   Sys_SMSOutbox(iNo auto key, vMobiles TEXT, vText TEXT, iCount INTEGER, vUserCode VARCHAR(50),
//                 vSendTime VARCHAR(50), vExtra VARCHAR(200), dCreateDate DATETIME, vState VARCHAR(20))
// vState starts as "待发送"; a gateway process picks the rows up.
class SmsOutbox {
public:
    explicit SmsOutbox(IConnection &connection) : m_connection(connection) {}

    // Queues one batch: mobiles is the number text (numbers each followed by ","; ";" and blanks
    // separate too). Returns a short result text for the user. Throws DbError when the text holds
    // no number or the row cannot be written.
    QString send(const QString &mobiles, const QString &text, const QString &userCode, const QString &sendTime = {},
                 const QString &extra = {});

private:
    IConnection &m_connection;
};

} // namespace tavro
