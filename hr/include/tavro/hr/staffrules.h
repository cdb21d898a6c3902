#pragma once

#include <QDate>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace tavro {

class IConnection;

// The small rules of the staff records that the editors apply, kept apart from the widgets.
namespace staffrules {

// Longest name stored beside a code (department, employee), in GBK bytes.
constexpr int NameBytes = 50;

// The age shown beside a birthday: the years between the two calendar years, whatever the day
// of the year. None for a missing birthday.
std::optional<int> ageOf(const QDate &birthday, const QDate &today);

// A "code|name" text split at its first "|", the name cut to at most maxNameBytes GBK bytes
// without splitting a character (a cut in the middle of one would store a broken character).
// A text without "|" is all name.
struct CodeName {
    QString code;
    QString name;
};
CodeName splitCodeName(const QString &text, int maxNameBytes = NameBytes);

// The "code|name" items of the employees of a department given as "code|name" (number and name
// of each employee, in the order of their numbers). A department text without "|" has none.
QStringList employeesOfDepartment(IConnection &connection, const QString &department);

// The department ("code|name") and item ("number|name") of an employee by number; both empty
// when there is no such employee or the number is no number.
struct EmployeePlace {
    QString department;
    QString item;
};
EmployeePlace employeePlace(IConnection &connection, const QString &employeeNo);

} // namespace staffrules

} // namespace tavro
