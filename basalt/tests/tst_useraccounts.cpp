// Users, groups and rights as the administration stores them, on every backend: the first
// administrator, refusals, rights per user and per group, passwords, failed sign-ins.

#include "mariadbserver.h"
#include "queries.h"
#include "sqlitedb.h"

#include "basalt/connection.h"
#include "basalt/dataset.h"
#include "basalt/dberror.h"
#include "basalt/passwordhash.h"
#include "basalt/schema.h"
#include "basalt/useraccounts.h"

#include <QtTest>

using namespace tavro;

namespace {

// Reads the stored hash of a login. It returns an empty string when the login does not exist.
QString storedHash(IConnection &c, const QString &login)
{
    return test::scalar(c, QStringLiteral("SELECT vPasswordHash FROM Sys_User WHERE vLogin = :l"),
                        {{QStringLiteral("l"), login}})
        .toString();
}

// Returns the first column of the query as a 64-bit integer. Callers pass COUNT(*) queries.
qint64 count(IConnection &c, const QString &sql)
{
    return test::scalar(c, sql).toLongLong();
}

// Gives the message of the DbError that the change throws, or an empty string if it returns
// normally. Comparing that text shows both that a refusal happened and which one it was.
QString refusal(const std::function<void()> &change)
{
    try {
        change();
    } catch (const DbError &e) {
        return e.message();
    }
    return QString();
}

// The display name is the login in upper case. This fills the required name without making each
// test spell it out.
UserAccount account(const QString &login, const QStringList &groups = {})
{
    UserAccount a;
    a.login = login;
    a.name = login.toUpper();
    a.groups = groups;
    return a;
}

} // namespace

// Each case installs the schema without demo data, so Sys_User starts empty and only the accounts
// made in the case exist.
class UserAccountsTest : public QObject {
    Q_OBJECT

private slots:
    void firstAdministrator_data() { test::addBackendRows(); }
    void firstAdministrator()
    {
        // The first administrator is created in an empty user table, as the count check confirms.
        TAVRO_OPEN_BACKEND(db, c);
        Schema::install(*c, false);
        QCOMPARE(count(*c, QStringLiteral("SELECT COUNT(*) FROM Sys_User")), 0);
        UserAccounts accounts(*c);
        accounts.createAdministrator(QStringLiteral("boss"), QStringLiteral("s3cret 密码"));
        UserAccount boss;
        QVERIFY(accounts.find(QStringLiteral("boss"), boss));
        QVERIFY(boss.admin);
        QVERIFY(!boss.disabled);
        const QString hash = storedHash(*c, QStringLiteral("boss"));
        // The password must not appear in plain text inside the stored hash.
        QVERIFY(!hash.contains(QLatin1String("s3cret")));
        QVERIFY(PasswordHash::verify(hash, QStringLiteral("s3cret 密码")));

        // Refusals change nothing.
        QCOMPARE(refusal([&] { accounts.createAdministrator(QStringLiteral("boss"), QStringLiteral("other")); }),
                 QStringLiteral("用户名已存在: boss"));
        QCOMPARE(refusal([&] { accounts.createAdministrator(QStringLiteral("chief"), QString()); }),
                 QStringLiteral("密码不能为空"));
        // A login of one blank is refused as empty, so logins are judged after trimming.
        QCOMPARE(refusal([&] { accounts.createAdministrator(QStringLiteral(" "), QStringLiteral("x")); }),
                 QStringLiteral("用户名不能为空"));
        // After the three refusals there is still one user with an unchanged hash, so none of them
        // wrote anything.
        QCOMPARE(count(*c, QStringLiteral("SELECT COUNT(*) FROM Sys_User")), 1);
        QCOMPARE(storedHash(*c, QStringLiteral("boss")), hash);
    }

    void rightsOfUsersAndGroups_data() { test::addBackendRows(); }
    void rightsOfUsersAndGroups()
    {
        TAVRO_OPEN_BACKEND(db, c);
        Schema::install(*c, false);
        UserAccounts accounts(*c);
        accounts.addGroup(QStringLiteral("销售二部"));
        // Adding an existing group is refused with a message that names the group.
        QCOMPARE(refusal([&] { accounts.addGroup(QStringLiteral("销售二部")); }), QStringLiteral("组已存在: 销售二部"));
        accounts.addUser(account(QStringLiteral("xiaoli"), {QStringLiteral("销售二部")}), QStringLiteral("pw"));
        accounts.addUser(account(QStringLiteral("xiaozhao")), QStringLiteral("pw"));
        const QSet<QString> groupRights{QStringLiteral("行政.通讯录"), QStringLiteral("行政.*员工")};
        // The second argument says whether the principal is a group (true) or a user (false).
        accounts.setRights(QStringLiteral("销售二部"), true, groupRights);
        accounts.setRights(QStringLiteral("xiaozhao"), false, {QStringLiteral("业务.短信"), QStringLiteral("行政.公告")});
        // Replacing keeps only the new set.
        accounts.setRights(QStringLiteral("xiaozhao"), false, {QStringLiteral("业务.短信")});

        // rights reads back the stored set for the principal, and the replaced user set keeps only
        // its newest member.
        QCOMPARE(accounts.rights(QStringLiteral("销售二部"), true), groupRights);
        QCOMPARE(accounts.rights(QStringLiteral("xiaozhao"), false), QSet<QString>{QStringLiteral("业务.短信")});
        // A user and a group of one name are different principals.
        QVERIFY(accounts.rights(QStringLiteral("销售二部"), false).isEmpty());
        // Rights for an unknown user are refused, unlike rights for an unknown group just below.
        QCOMPARE(refusal([&] { accounts.setRights(QStringLiteral("nobody"), false, {QStringLiteral("业务.短信")}); }),
                 QStringLiteral("用户不存在: nobody"));

        // A group that only rights name is a group too; removing one takes rights and membership.
        accounts.setRights(QStringLiteral("临时组"), true, {QStringLiteral("业务.短信")});
        // The list holds both the group added with addGroup and the group named only by rights.
        QCOMPARE(accounts.groups(), (QStringList{QStringLiteral("临时组"), QStringLiteral("销售二部")}));
        // Removing the group clears its rights and takes it out of xiaoli's groups.
        accounts.removeGroup(QStringLiteral("销售二部"));
        QVERIFY(accounts.rights(QStringLiteral("销售二部"), true).isEmpty());
        UserAccount xiaoli;
        QVERIFY(accounts.find(QStringLiteral("xiaoli"), xiaoli));
        QVERIFY(xiaoli.groups.isEmpty());
        QCOMPARE(accounts.groups(), QStringList{QStringLiteral("临时组")});
    }

    void usersAreEditedAndDisabledNeverDeleted_data() { test::addBackendRows(); }
    // A login with a comma is refused, and updateUser stores the name, groups, mobile and
    // department.
    void usersAreEditedAndDisabledNeverDeleted()
    {
        TAVRO_OPEN_BACKEND(db, c);
        Schema::install(*c, false);
        UserAccounts accounts(*c);
        accounts.addUser(account(QStringLiteral("lee")), QStringLiteral("first"));
        QCOMPARE(refusal([&] { accounts.addUser(account(QStringLiteral("lee")), QStringLiteral("x")); }),
                 QStringLiteral("用户名已存在: lee"));
        QCOMPARE(refusal([&] { accounts.addUser(account(QStringLiteral("a,b")), QStringLiteral("x")); }),
                 QStringLiteral("用户名不能包含空格或逗号: a,b"));
        UserAccount lee = account(QStringLiteral("lee"), {QStringLiteral("甲"), QStringLiteral("乙")});
        lee.name = QStringLiteral("李雷");
        lee.mobile = QStringLiteral("13900000000");
        lee.departCode = QStringLiteral("0101");
        accounts.updateUser(lee);
        accounts.setDisabled(QStringLiteral("lee"), true);
        UserAccount read;
        QVERIFY(accounts.find(QStringLiteral("lee"), read));
        QCOMPARE(read.name, QStringLiteral("李雷"));
        QCOMPARE(read.groups, (QStringList{QStringLiteral("甲"), QStringLiteral("乙")}));
        QCOMPARE(read.departCode, QStringLiteral("0101"));
        // setDisabled is stored, and find reads it back.
        QVERIFY(read.disabled);
        // Editing changes no password.
        QVERIFY(PasswordHash::verify(storedHash(*c, QStringLiteral("lee")), QStringLiteral("first")));
        // After the edits and the disabling there is still exactly one user.
        QCOMPARE(accounts.users().size(), 1);
    }

    void passwords_data() { test::addBackendRows(); }
    void passwords()
    {
        TAVRO_OPEN_BACKEND(db, c);
        Schema::install(*c, false);
        UserAccounts accounts(*c);
        accounts.addUser(account(QStringLiteral("lee")), QStringLiteral("first"));
        // A wrong current password returns false without throwing, and the old hash stays.
        QVERIFY(!accounts.changeOwnPassword(QStringLiteral("lee"), QStringLiteral("wrong"), QStringLiteral("second")));
        QVERIFY(PasswordHash::verify(storedHash(*c, QStringLiteral("lee")), QStringLiteral("first")));
        // An empty new password is refused by an exception, not by a false result.
        QCOMPARE(refusal([&] { accounts.changeOwnPassword(QStringLiteral("lee"), QStringLiteral("first"), QString()); }),
                 QStringLiteral("密码不能为空"));
        QVERIFY(accounts.changeOwnPassword(QStringLiteral("lee"), QStringLiteral("first"), QStringLiteral("second")));
        QVERIFY(PasswordHash::verify(storedHash(*c, QStringLiteral("lee")), QStringLiteral("second")));

        // Failed tries count up until a sign-in succeeds or the password is reset.
        for (int i = 0; i < 3; ++i)
            accounts.noteSignIn(QStringLiteral("lee"), false);
        // Three failed sign-ins are counted.
        QCOMPARE(accounts.failedSignIns(QStringLiteral("lee")), 3);
        // A successful sign-in resets the count to 0.
        accounts.noteSignIn(QStringLiteral("lee"), true);
        QCOMPARE(accounts.failedSignIns(QStringLiteral("lee")), 0);
        accounts.noteSignIn(QStringLiteral("lee"), false);
        // After one more failure, resetting the password also clears the count.
        accounts.resetPassword(QStringLiteral("lee"), QStringLiteral("third"));
        QCOMPARE(accounts.failedSignIns(QStringLiteral("lee")), 0);
        QVERIFY(PasswordHash::verify(storedHash(*c, QStringLiteral("lee")), QStringLiteral("third")));
        QCOMPARE(refusal([&] { accounts.resetPassword(QStringLiteral("ghost"), QStringLiteral("x")); }),
                 QStringLiteral("用户不存在: ghost"));
    }

    // Each row pairs a number of failed sign-ins with the expected wait in seconds. No wait up to
    // 2 failures, 1 second at 3, then doubling, so 5 failures give 1·2·2 = 4, with a cap of 30
    // reached by 40.
    void signInDelayGrows_data()
    {
        QTest::addColumn<int>("failures");
        QTest::addColumn<int>("seconds");
        QTest::newRow("first tries are free") << 2 << 0;
        QTest::newRow("then one second") << 3 << 1;
        QTest::newRow("doubling") << 5 << 4;
        QTest::newRow("capped") << 40 << 30;
    }
    // Calls the static delay function directly, without any database.
    void signInDelayGrows()
    {
        QFETCH(int, failures);
        QFETCH(int, seconds);
        QCOMPARE(UserAccounts::signInDelaySeconds(failures), seconds);
    }
};

// A test main without a GUI application. The moc include supplies the slot metadata that Qt Test
// uses to find the cases.
QTEST_GUILESS_MAIN(UserAccountsTest)
#include "tst_useraccounts.moc"
