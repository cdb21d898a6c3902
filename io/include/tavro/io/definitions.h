#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace tavro {

class DataSet;
class IConnection;

// The Sys_IO rows of one receipt type ("导入", "导出") in number order; with a code only those whose
// vCode begins with it ("%" and "_" in the code are ordinary characters).
void openDefinitions(IConnection &connection, DataSet &into, const QString &receiptType, const QString &code);

// The definitions a user may use, in the order of the rows: the user is named in vAllowedUsers
// (",user," inside ",list,", exact characters) or shares a group with vAllowedGroups.
struct DefinitionList {
    QList<int> rows;   // rows of the definitions dataset, from 0
    QStringList types; // their vType, the names listed to the user

    static DefinitionList allowed(const DataSet &definitions, const QString &userName, const QStringList &userGroups);
    // The row of the listed definition named type (exact match), or -1.
    int rowOf(const QString &type) const;
};

// The columns of an import definition that a run uses; columns a definitions table lacks read as empty.
struct ImportDefinition {
    QString table;
    QString keyField;
    QString checkField;
    QString preSql;
    QString targetTable;
    QString completeSql;
    QString finalSql;

    // The current row of definitions (all empty when it holds none).
    static ImportDefinition current(const DataSet &definitions);
};

} // namespace tavro
