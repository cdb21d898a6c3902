#pragma once

#include <QVariantList>

#include <memory>

namespace tavro {

class DataSet;
class IConnection;

// SP_SendSMS_Mobile for databases without stored procedures; the same contract as the MariaDB
// procedure in frameworkschema.cpp: (text, numbers each followed by ",", count, sender code) queues one
// Sys_SMSOutbox row per non-blank number and, like the procedure, answers no rows.
class SmsProcedure {
public:
    static std::unique_ptr<DataSet> sendMobile(IConnection &connection, const QVariantList &args);
};

} // namespace tavro
