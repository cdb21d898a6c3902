#pragma once

#include <QString>

namespace tavro {

class IConnection;

// One finished import or export as Sys_RecordIO keeps it.
struct RunLogEntry {
    QString type;        // the definition's name
    QString receiptType; // "导入" or "导出"
    QString table;
    int count = 0;
    QString userName;
};

// Inserts the entry when the system option "RecordIO" names its receipt type. Throws DbError when
// the insert fails.
void writeRunLog(IConnection &connection, const RunLogEntry &entry);

} // namespace tavro
