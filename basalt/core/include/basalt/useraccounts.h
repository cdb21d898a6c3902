#pragma once

#include "basalt/export.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

namespace tavro {

class IConnection;

// One row of Sys_User as the administration sees it (never the password hash).
struct BASALT_CORE_EXPORT UserAccount {
    qint64 number = 0; // iNo; 0 for a user not stored yet
    QString login;
    QString name;
    QString departCode;
    QString mobile;
    QString email;
    QStringList groups;
    bool admin = false;
    bool disabled = false;
};

// Users, groups and rights of the company database (Sys_User, Sys_Group, Sys_Right). Every
// change runs in one transaction, so a failure leaves the database as it was; what it changes
// takes effect at the user's next sign-in. Refusals and database failures throw DbError with a
// text for the user; no text ever carries a password.
class BASALT_CORE_EXPORT UserAccounts {
public:
    explicit UserAccounts(IConnection &connection);

    // The first administrator of a new company: a user holding every right.
    void createAdministrator(const QString &login, const QString &password);

    QList<UserAccount> users();
    // False when no user has that login.
    bool find(const QString &login, UserAccount &account);
    // Stores a new user with its first password.
    void addUser(const UserAccount &account, const QString &password);
    // Stores everything but the login (records name their user by it) and the password.
    void updateUser(const UserAccount &account);
    // Users are disabled, never deleted: stored records keep naming them.
    void setDisabled(const QString &login, bool disabled);
    void resetPassword(const QString &login, const QString &password);
    // False, changing nothing, when oldPassword is not the user's password.
    bool changeOwnPassword(const QString &login, const QString &oldPassword, const QString &newPassword);

    // Sys_Group and every group that users or rights name, sorted.
    QStringList groups();
    void addGroup(const QString &name);
    // Takes the group's rights and its members' membership with it.
    void removeGroup(const QString &name);

    // The menu paths granted to a user (group false) or a group.
    QSet<QString> rights(const QString &principal, bool group);
    // Replaces the principal's rights by menuPaths.
    void setRights(const QString &principal, bool group, const QSet<QString> &menuPaths);

    // Failed sign-ins in a row of a login, and their bookkeeping at sign-in.
    int failedSignIns(const QString &login);
    void noteSignIn(const QString &login, bool succeeded);
    // How long a sign-in waits before a password is checked, after that many failures in a row:
    // nothing for the first few, then doubling up to half a minute.
    static int signInDelaySeconds(int failures);
    // The groups of a user as Sys_User.vGroups lists them (joined by ",").
    static QStringList groupList(const QString &text);

private:
    void checkNewPassword(const QString &password) const;
    void checkNewLogin(const QString &login);
    void insertUser(const UserAccount &account, const QString &password);
    void requireUser(const QString &login);

    IConnection &m_connection;
};

} // namespace tavro
