/*
 * Manages user accounts, groups, menu rights and failed sign-in counts in Sys_User, Sys_Group and
 * Sys_Right over an IConnection. Changing methods wrap their work in inOwnTransaction, so a check
 * such as requireUser() commits together with the writes that follow it. Groups live in three
 * places: the comma-joined vGroups column of each user, Sys_Group, and the principals of group
 * rights. groups() merges all three. Passwords are stored only as PasswordHash strings.
 */
#include "basalt/useraccounts.h"

#include "basalt/connection.h"
#include "basalt/dataset.h"
#include "basalt/dberror.h"
#include "basalt/passwordhash.h"
#include "basalt/transaction.h"

#include <algorithm>

namespace tavro {

namespace {

QString s(const char *latin1)
{
    return QString::fromLatin1(latin1);
}

// Turns the current row of a query on UserColumns into a UserAccount, splitting vGroups with
// groupList().
UserAccount readAccount(DataSet &rows)
{
    UserAccount a;
    a.number = rows.FieldByName(s("iNo")).AsInteger();
    a.login = rows.FieldByName(s("vLogin")).AsString();
    a.name = rows.FieldByName(s("vName")).AsString();
    a.departCode = rows.FieldByName(s("vDepartCode")).AsString();
    a.mobile = rows.FieldByName(s("vMobile")).AsString();
    a.email = rows.FieldByName(s("vEmail")).AsString();
    a.groups = UserAccounts::groupList(rows.FieldByName(s("vGroups")).AsString());
    a.admin = rows.FieldByName(s("bAdmin")).AsBoolean();
    a.disabled = rows.FieldByName(s("bDisabled")).AsBoolean();
    return a;
}

// What adding and editing store alike.
QVariantMap storedValues(const UserAccount &a)
{
    // The keys are the named parameters of both the INSERT and the UPDATE. Booleans are stored as
    // 1 or 0, and groups are joined with commas.
    return {{s("login"), a.login},
            {s("name"), a.name},
            {s("depart"), a.departCode},
            {s("groups"), a.groups.join(QLatin1Char(','))},
            {s("mobile"), a.mobile},
            {s("email"), a.email},
            {s("admin"), a.admin ? 1 : 0},
            {s("disabled"), a.disabled ? 1 : 0}};
}

// Both users() and find() select this column list, so readAccount() finds every field it reads.
const char *const UserColumns = "iNo, vLogin, vName, vDepartCode, vMobile, vEmail, vGroups, bAdmin, bDisabled";

} // namespace

// Blank entries are dropped and the rest are trimmed, so " a,,b " gives [a, b].
QStringList UserAccounts::groupList(const QString &text)
{
    QStringList groups;
    for (const QString &g : text.split(QLatin1Char(','), Qt::SkipEmptyParts))
        if (!g.trimmed().isEmpty())
            groups.append(g.trimmed());
    return groups;
}

UserAccounts::UserAccounts(IConnection &connection) : m_connection(connection)
{
}

void UserAccounts::checkNewPassword(const QString &password) const
{
    if (password.isEmpty())
        throw DbError(QStringLiteral("密码不能为空"));
}

// Rejects an empty login, a login with leading or trailing whitespace, and a login containing a
// comma. A name already found by find() also throws, and find() trims before it compares.
void UserAccounts::checkNewLogin(const QString &login)
{
    if (login.trimmed().isEmpty())
        throw DbError(QStringLiteral("用户名不能为空"));
    if (login.trimmed() != login || login.contains(QLatin1Char(',')))
        throw DbError(QStringLiteral("用户名不能包含空格或逗号: %1").arg(login));
    UserAccount existing;
    if (find(login, existing))
        throw DbError(QStringLiteral("用户名已存在: %1").arg(login));
}

void UserAccounts::requireUser(const QString &login)
{
    UserAccount existing;
    if (!find(login, existing))
        throw DbError(QStringLiteral("用户不存在: %1").arg(login));
}

void UserAccounts::insertUser(const UserAccount &a, const QString &password)
{
    checkNewLogin(a.login);
    checkNewPassword(password);
    // Each new user starts with a failed sign-in count of 0.
    m_connection.ExecSQL(s("INSERT INTO Sys_User (vLogin, vName, vPasswordHash, vDepartCode, vGroups, vMobile, vEmail, "
                           "bAdmin, bDisabled, iFailedSignIns) VALUES (:login, :name, :hash, :depart, :groups, "
                           ":mobile, :email, :admin, :disabled, 0)"),
                         [&] {
                             // The password is hashed only after both checks have passed.
                             QVariantMap values = storedValues(a);
                             values.insert(s("hash"), PasswordHash::hash(password));
                             return values;
                         }());
}

// Only the login and password come from the caller. The name is fixed and the admin flag is set.
void UserAccounts::createAdministrator(const QString &login, const QString &password)
{
    UserAccount admin;
    admin.login = login;
    admin.name = QStringLiteral("系统管理员");
    admin.admin = true;
    inOwnTransaction(m_connection, [&] { insertUser(admin, password); });
}

QList<UserAccount> UserAccounts::users()
{
    const auto rows =
        m_connection.OpenQuery(QStringLiteral("SELECT %1 FROM Sys_User ORDER BY vLogin").arg(QLatin1String(UserColumns)));
    QList<UserAccount> result;
    for (rows->First(); !rows->Eof(); rows->Next())
        result.append(readAccount(*rows));
    return result;
}

// The login is trimmed, and a missing user gives false while account stays untouched.
bool UserAccounts::find(const QString &login, UserAccount &account)
{
    const auto rows = m_connection.OpenQuery(
        QStringLiteral("SELECT %1 FROM Sys_User WHERE vLogin = :login").arg(QLatin1String(UserColumns)),
        {{s("login"), login.trimmed()}});
    rows->First();
    if (rows->Eof())
        return false;
    account = readAccount(*rows);
    return true;
}

void UserAccounts::addUser(const UserAccount &account, const QString &password)
{
    inOwnTransaction(m_connection, [&] { insertUser(account, password); });
}

// The login only identifies the row, so this method cannot rename a user. The password and failed
// count stay as they are.
void UserAccounts::updateUser(const UserAccount &a)
{
    inOwnTransaction(m_connection, [&] {
        requireUser(a.login);
        m_connection.ExecSQL(s("UPDATE Sys_User SET vName = :name, vDepartCode = :depart, vGroups = :groups, "
                               "vMobile = :mobile, vEmail = :email, bAdmin = :admin, bDisabled = :disabled "
                               "WHERE vLogin = :login"),
                             storedValues(a));
    });
}

void UserAccounts::setDisabled(const QString &login, bool disabled)
{
    inOwnTransaction(m_connection, [&] {
        requireUser(login);
        m_connection.ExecSQL(s("UPDATE Sys_User SET bDisabled = :disabled WHERE vLogin = :login"),
                             {{s("login"), login}, {s("disabled"), disabled ? 1 : 0}});
    });
}

void UserAccounts::resetPassword(const QString &login, const QString &password)
{
    checkNewPassword(password);
    // The password is checked before the transaction opens, so an empty one throws without
    // touching the database.
    inOwnTransaction(m_connection, [&] {
        requireUser(login);
        // A new password also ends the waiting that failed tries imposed.
        m_connection.ExecSQL(s("UPDATE Sys_User SET vPasswordHash = :hash, iFailedSignIns = 0 WHERE vLogin = :login"),
                             {{s("login"), login}, {s("hash"), PasswordHash::hash(password)}});
    });
}

// An unknown login or a wrong old password gives false instead of throwing, and nothing is
// written. Unlike resetPassword, this leaves iFailedSignIns unchanged.
bool UserAccounts::changeOwnPassword(const QString &login, const QString &oldPassword, const QString &newPassword)
{
    checkNewPassword(newPassword);
    bool changed = false;
    inOwnTransaction(m_connection, [&] {
        const auto rows = m_connection.OpenQuery(s("SELECT vPasswordHash FROM Sys_User WHERE vLogin = :login"),
                                                 {{s("login"), login}});
        rows->First();
        if (rows->Eof() || !PasswordHash::verify(rows->FieldAt(0).AsString(), oldPassword))
            return;
        m_connection.ExecSQL(s("UPDATE Sys_User SET vPasswordHash = :hash WHERE vLogin = :login"),
                             {{s("login"), login}, {s("hash"), PasswordHash::hash(newPassword)}});
        changed = true;
    });
    return changed;
}

// Merges Sys_Group, the principals of group rights and the groups listed on users. Duplicates are
// compared case-insensitively, and the first spelling seen is kept, with Sys_Group read first.
QStringList UserAccounts::groups()
{
    QStringList names;
    const auto add = [&names](const QString &name) {
        if (!name.trimmed().isEmpty() && !names.contains(name.trimmed(), Qt::CaseInsensitive))
            names.append(name.trimmed());
    };
    const auto own = m_connection.OpenQuery(s("SELECT vGroup FROM Sys_Group"));
    for (own->First(); !own->Eof(); own->Next())
        add(own->FieldAt(0).AsString());
    const auto granted = m_connection.OpenQuery(s("SELECT DISTINCT vPrincipal FROM Sys_Right WHERE bGroup <> 0"));
    for (granted->First(); !granted->Eof(); granted->Next())
        add(granted->FieldAt(0).AsString());
    for (const UserAccount &user : users())
        for (const QString &group : user.groups)
            add(group);
    // std::sort orders by case-sensitive comparison.
    std::sort(names.begin(), names.end());
    return names;
}

void UserAccounts::addGroup(const QString &name)
{
    const QString group = name.trimmed();
    if (group.isEmpty())
        throw DbError(QStringLiteral("组名不能为空"));
    if (group.contains(QLatin1Char(',')))
        throw DbError(QStringLiteral("组名不能包含逗号: %1").arg(group));
    // Checking against groups() counts a name that exists only on users or in rights as taken as
    // well.
    if (groups().contains(group, Qt::CaseInsensitive))
        throw DbError(QStringLiteral("组已存在: %1").arg(group));
    inOwnTransaction(m_connection, [&] { m_connection.ExecSQL(s("INSERT INTO Sys_Group (vGroup) VALUES (:g)"), {{s("g"), group}}); });
}

// Removes the group row, the group's rights, and the name from every user's vGroups, all in one
// transaction.
void UserAccounts::removeGroup(const QString &name)
{
    inOwnTransaction(m_connection, [&] {
        m_connection.ExecSQL(s("DELETE FROM Sys_Group WHERE vGroup = :g"), {{s("g"), name}});
        m_connection.ExecSQL(s("DELETE FROM Sys_Right WHERE bGroup <> 0 AND vPrincipal = :g"), {{s("g"), name}});
        for (UserAccount user : users()) {
            // removeAll matches exactly and is case-sensitive. Users without the name are not
            // written.
            if (user.groups.removeAll(name) == 0)
                continue;
            m_connection.ExecSQL(s("UPDATE Sys_User SET vGroups = :groups WHERE vLogin = :login"),
                                 {{s("login"), user.login}, {s("groups"), user.groups.join(QLatin1Char(','))}});
        }
    });
}

QSet<QString> UserAccounts::rights(const QString &principal, bool group)
{
    const auto rows = m_connection.OpenQuery(
        s("SELECT vMenuPath FROM Sys_Right WHERE vPrincipal = :p AND bGroup = :g"),
        {{s("p"), principal}, {s("g"), group ? 1 : 0}});
    QSet<QString> paths;
    for (rows->First(); !rows->Eof(); rows->Next())
        paths.insert(rows->FieldAt(0).AsString());
    return paths;
}

// Replaces the whole set of menu paths for a principal. An empty set leaves the principal with no
// rights.
void UserAccounts::setRights(const QString &principal, bool group, const QSet<QString> &menuPaths)
{
    if (principal.trimmed().isEmpty())
        throw DbError(group ? QStringLiteral("组名不能为空") : QStringLiteral("用户名不能为空"));
    // Sorting fixes the insert order, so the same set always produces the same statements.
    QStringList sorted(menuPaths.begin(), menuPaths.end());
    sorted.sort();
    inOwnTransaction(m_connection, [&] {
        // A user must exist. A group need not exist, and gets a Sys_Group row below if it has
        // none.
        if (!group)
            requireUser(principal);
        m_connection.ExecSQL(s("DELETE FROM Sys_Right WHERE vPrincipal = :p AND bGroup = :g"),
                             {{s("p"), principal}, {s("g"), group ? 1 : 0}});
        for (const QString &path : std::as_const(sorted))
            m_connection.ExecSQL(s("INSERT INTO Sys_Right (vPrincipal, bGroup, vMenuPath) VALUES (:p, :g, :path)"),
                                 {{s("p"), principal}, {s("g"), group ? 1 : 0}, {s("path"), path}});
        // A group that only had members so far becomes one of its own.
        if (group && m_connection.OpenQuery(s("SELECT vGroup FROM Sys_Group WHERE vGroup = :g"), {{s("g"), principal}})
                         ->IsEmpty())
            m_connection.ExecSQL(s("INSERT INTO Sys_Group (vGroup) VALUES (:g)"), {{s("g"), principal}});
    });
}

// An unknown login counts as 0 failures.
int UserAccounts::failedSignIns(const QString &login)
{
    const auto rows = m_connection.OpenQuery(s("SELECT iFailedSignIns FROM Sys_User WHERE vLogin = :login"),
                                             {{s("login"), login}});
    rows->First();
    return rows->Eof() ? 0 : int(rows->FieldAt(0).AsInteger());
}

void UserAccounts::noteSignIn(const QString &login, bool succeeded)
{
    inOwnTransaction(m_connection, [&] {
        // On success the count is reset only when it is not already 0, so the common case writes
        // nothing. An unknown login matches no row either way.
        if (succeeded)
            m_connection.ExecSQL(s("UPDATE Sys_User SET iFailedSignIns = 0 WHERE vLogin = :login AND iFailedSignIns <> 0"),
                                 {{s("login"), login}});
        else
            m_connection.ExecSQL(s("UPDATE Sys_User SET iFailedSignIns = iFailedSignIns + 1 WHERE vLogin = :login"),
                                 {{s("login"), login}});
    });
}

// The first three failures cost nothing. After that the delay doubles and is capped at 30 seconds.
// Failures 3, 4 and 7 give 1, 2 and 16 seconds, and 8 or more give 30 (32 capped).
int UserAccounts::signInDelaySeconds(int failures)
{
    constexpr int FreeTries = 3;
    constexpr int Longest = 30;
    if (failures < FreeTries)
        return 0;
    // Capping the exponent at 5 keeps the shift small for any failure count.
    const int doublings = std::min(failures - FreeTries, 5);
    return std::min(1 << doublings, Longest);
}

} // namespace tavro
