/*
 * Reads the import and export definitions of one receipt type from Sys_IO and picks out those a
 * user may run. openDefinitions fills a DataSet in iNo order, optionally keeping only rows whose
 * vCode begins with a given code. DefinitionList::allowed then scans that DataSet and pairs each
 * permitted row with its vType, so rowOf can turn a chosen type back into a row.
 * ImportDefinition::current reads the table and script columns of whichever record the DataSet is
 * positioned on.
 */
#include "tavro/io/definitions.h"

#include "basalt/clientutils.h"
#include "basalt/connection.h"
#include "basalt/dataset.h"

namespace tavro {

void openDefinitions(IConnection &connection, DataSet &into, const QString &receiptType, const QString &code)
{
    QString sql = QStringLiteral("SELECT * FROM Sys_IO WHERE vReceiptType = :receiptType");
    QVariantMap params{{QStringLiteral("receiptType"), receiptType}};
    // An empty code skips the filter; the dialect's prefix test takes the code through two
    // placeholders, so both are bound to the same value.
    if (!code.isEmpty()) {
        sql += QStringLiteral(" AND ")
            + connection.dialect().beginsWith(QStringLiteral("vCode"), QStringLiteral(":code"), QStringLiteral(":codeText"));
        params.insert(QStringLiteral("code"), code);
        params.insert(QStringLiteral("codeText"), code);
    }
    connection.OpenInto(into, sql + QStringLiteral(" ORDER BY iNo"), params);
}

DefinitionList DefinitionList::allowed(const DataSet &definitions, const QString &userName, const QStringList &userGroups)
{
    DefinitionList list;
    const int usersCol = definitions.FieldIndex(QStringLiteral("vAllowedUsers"));
    const int groupsCol = definitions.FieldIndex(QStringLiteral("vAllowedGroups"));
    const int typeCol = definitions.FieldIndex(QStringLiteral("vType"));
    // Commas around both sides make this a whole-name match: ",ann," is found in ",bob,ann," but
    // not in ",joanna,".
    const QString user = QLatin1Char(',') + userName + QLatin1Char(',');
    for (int row = 0; row < definitions.RecordCount(); ++row) {
        bool allowed = false;
        // Without a vAllowedUsers column no row matches by name, and only the groups can allow it.
        if (usersCol >= 0) {
            const QString users = QLatin1Char(',') + definitions.Value(row, usersCol).toString() + QLatin1Char(',');
            allowed = users.contains(user, Qt::CaseSensitive);
        }
        if (!allowed && groupsCol >= 0)
            allowed = TClientUtils::IntersectStr(userGroups, definitions.Value(row, groupsCol).toString());
        if (!allowed)
            continue;
        list.rows.append(row);
        list.types.append(definitions.Value(row, typeCol).toString());
    }
    return list;
}

int DefinitionList::rowOf(const QString &type) const
{
    const qsizetype i = types.indexOf(type);
    // indexOf finds the first match, so with duplicate types the earliest allowed row wins; an
    // unknown type gives -1.
    return i < 0 ? -1 : rows[i];
}

ImportDefinition ImportDefinition::current(const DataSet &definitions)
{
    const auto value = [&definitions](const char *column) {
        const Field *field = definitions.FindField(QLatin1String(column));
        // A missing column or an empty DataSet yields an empty string rather than a failure.
        return field && !definitions.IsEmpty() ? field->AsString() : QString();
    };
    return {value("vTable"),     value("vKeyField"),    value("vCheckField"), value("vPreSQL"),
            value("vTargetTable"), value("vCompleteSQL"), value("vFinalSQL")};
}

} // namespace tavro
