/*
 * Turns employee records into the "code|name" texts the forms show and reads such texts back.
 * ageOf and splitCodeName work on values alone. employeesOfDepartment and employeePlace query
 * HR_Employee through the given connection, split a department text at its first bar and build
 * "number|name" or "code|name" items.
 */
#include "tavro/hr/staffrules.h"

#include "basalt/connection.h"
#include "basalt/dataset.h"
#include "tavro/frame/gbk.h"

namespace tavro::staffrules {

std::optional<int> ageOf(const QDate &birthday, const QDate &today)
{
    if (!birthday.isValid())
        return std::nullopt;
    // Only the years are subtracted and month and day are ignored, so a birthday of 1980-12-31 on
    // 2015-01-18 gives 35.
    return today.year() - birthday.year();
}

CodeName splitCodeName(const QString &text, int maxNameBytes)
{
    const qsizetype bar = text.indexOf(QLatin1Char('|'));
    CodeName parts;
    // Without a bar the code stays empty and the whole text becomes the name. Only the first bar
    // splits, so "01|a|b" gives code "01" and name "a|b".
    if (bar >= 0)
        parts.code = text.left(bar);
    parts.name = gbk::truncateToBytes(bar >= 0 ? text.mid(bar + 1) : text, maxNameBytes);
    return parts;
}

QStringList employeesOfDepartment(IConnection &connection, const QString &department)
{
    const qsizetype bar = department.indexOf(QLatin1Char('|'));
    // A text without a bar, including an empty one, returns an empty list before any query runs.
    if (bar < 0)
        return {};
    // Code and name are compared apart (the code's index serves) rather than joined in SQL,
    // whose concatenation differs between databases.
    const auto rows = connection.OpenQuery(
        QStringLiteral("SELECT iCustomerNo, vCustomerName FROM HR_Employee "
                       "WHERE vDepartCode = :code AND vDepartment = :name ORDER BY iCustomerNo"),
        {{QStringLiteral("code"), department.left(bar)}, {QStringLiteral("name"), department.mid(bar + 1)}});
    QStringList items;
    for (rows->First(); !rows->Eof(); rows->Next())
        items << rows->FieldAt(0).AsString() + QLatin1Char('|') + rows->FieldAt(1).AsString();
    return items;
}

EmployeePlace employeePlace(IConnection &connection, const QString &employeeNo)
{
    bool isNumber = false;
    // Surrounding spaces are trimmed, so " 12 " finds employee 12 and "012" comes back as "12".
    // Any text that is not a number gives an empty place without a query.
    const qint64 number = employeeNo.trimmed().toLongLong(&isNumber);
    if (!isNumber)
        return {};
    const auto row = connection.OpenQuery(
        QStringLiteral("SELECT vDepartCode, vDepartment, vCustomerName FROM HR_Employee WHERE iCustomerNo = :no"),
        {{QStringLiteral("no"), number}});
    if (row->IsEmpty())
        return {};
    return {row->FieldAt(0).AsString() + QLatin1Char('|') + row->FieldAt(1).AsString(),
            QString::number(number) + QLatin1Char('|') + row->FieldAt(2).AsString()};
}

} // namespace tavro::staffrules
