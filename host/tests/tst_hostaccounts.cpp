// The built client program, black-box, on SQLite and MariaDB: the first administrator from
// standard input, the administration form driven by the batch runner, rights of users and groups
// as the menu and the links enforce them, disabled users and slowed wrong passwords.

#include "hostprogram.h"
#include "mariadbserver.h"
#include "queries.h"
#include "sqlitedb.h"

#include "basalt/connection.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace tavro;

using Run = test::HostRun;

class HostAccountsTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_home;

    test::HostProgram host() const
    {
        test::HostProgram h(m_home.path());
        h.loadTestModules();
        return h;
    }

    QString clientDir() const { return m_home.filePath(QStringLiteral("client")); }

    Run initAdmin(const QString &url, const QString &login, const QByteArray &input) const
    {
        return host().run({QStringLiteral("--db"), url, QStringLiteral("--init"), QStringLiteral("--admin"), login}, 120000,
                          input);
    }

    Run batch(const QString &url, const QString &user, const QString &password, const QStringList &steps) const
    {
        return host().batch(url, clientDir(), steps, user, password);
    }

    static QString all(const Run &r) { return r.lines.join(QLatin1Char('\n')) + QLatin1Char('\n') + r.errors; }

private slots:
    void initTestCase() { QVERIFY(m_home.isValid()); }

    void firstAdministrator_data() { test::addBackendRows(); }
    void firstAdministrator()
    {
        TAVRO_OPEN_BACKEND(db, connection);
        const QString url = db.url();
        // An empty password creates nobody.
        Run r = initAdmin(url, QStringLiteral("boss"), "\n");
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.hasLine(QStringLiteral("error: 密码不能为空（标准输入的第一行是管理员 boss 的密码）")), qPrintable(all(r)));

        r = initAdmin(url, QStringLiteral("boss"), "Zx9-老板\n");
        QCOMPARE(r.exitCode, 0);
        QVERIFY2(r.hasLine(QStringLiteral("已创建管理员: boss")), qPrintable(all(r)));
        QVERIFY(!all(r).contains(QStringLiteral("Zx9")));

        // The schema is there and boss holds every right, the administration included.
        r = batch(url, QStringLiteral("boss"), QStringLiteral("Zx9-老板"),
                  {QStringLiteral("--list-menu"), QStringLiteral("--open"), QStringLiteral("app://UserAdmin"),
                   QStringLiteral("--get"), QStringLiteral("ComboUser")});
        QCOMPARE(r.exitCode, 0);
        QVERIFY(r.hasLine(QStringLiteral("menu: 系统管理.用户管理")));
        QVERIFY(r.hasLine(QStringLiteral("menu: 测试.列表")));
        QVERIFY(r.hasLine(QStringLiteral("ComboUser=boss|系统管理员")));

        // An existing login is refused and keeps its password.
        r = initAdmin(url, QStringLiteral("boss"), "other\n");
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.hasLine(QStringLiteral("error: 用户名已存在: boss")), qPrintable(all(r)));
        QCOMPARE(batch(url, QStringLiteral("boss"), QStringLiteral("other"), {}).exitCode, 3);
        QCOMPARE(batch(url, QStringLiteral("boss"), QStringLiteral("Zx9-老板"), {}).exitCode, 0);

        // --admin belongs to --init.
        r = host().run({QStringLiteral("--db"), url, QStringLiteral("--admin"), QStringLiteral("x")});
        QCOMPARE(r.exitCode, 2);
        QVERIFY(r.errors.contains(QStringLiteral("--admin 只能与 --init 一起使用")));
    }

    // The whole path of a new company: administrator, a group with two rights, a user in it who
    // sees only those entries and is refused any other link, a disabled user refused.
    void groupRightsThroughTheAdministration_data() { test::addBackendRows(); }
    void groupRightsThroughTheAdministration()
    {
        TAVRO_OPEN_BACKEND(db, connection);
        const QString url = db.url();
        QCOMPARE(initAdmin(url, QStringLiteral("boss"), "b0ss\n").exitCode, 0);
        Run r = batch(url, QStringLiteral("boss"), QStringLiteral("b0ss"),
                      {QStringLiteral("--open"), QStringLiteral("app://UserAdmin"),
                       QStringLiteral("--set"), QStringLiteral("EditGroupName=销售二部"), QStringLiteral("--click"), QStringLiteral("BtnAddGroup"),
                       QStringLiteral("--set"), QStringLiteral("TreeRights=测试.列表\\n测试.编辑"), QStringLiteral("--click"), QStringLiteral("BtnSaveRights"),
                       QStringLiteral("--click"), QStringLiteral("BtnNewUser"),
                       QStringLiteral("--set"), QStringLiteral("EditLogin=xiaoli"), QStringLiteral("--set"), QStringLiteral("EditName=小李"),
                       QStringLiteral("--set"), QStringLiteral("TreeUserGroups=销售二部"), QStringLiteral("--set"), QStringLiteral("EditPassword=li-pass"),
                       QStringLiteral("--click"), QStringLiteral("BtnSaveUser"),
                       QStringLiteral("--click"), QStringLiteral("BtnNewUser"),
                       QStringLiteral("--set"), QStringLiteral("EditLogin=xiaozhao"), QStringLiteral("--set"), QStringLiteral("EditPassword=zhao-pass"),
                       QStringLiteral("--click"), QStringLiteral("BtnSaveUser"),
                       QStringLiteral("--set"), QStringLiteral("CheckDisabled=true"), QStringLiteral("--click"), QStringLiteral("BtnSaveUser"),
                       QStringLiteral("--set"), QStringLiteral("RadioRightsGroup=true"), QStringLiteral("--get"), QStringLiteral("TreeRights")});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.lines, (QStringList{QStringLiteral("info: 组已创建: 销售二部"), QStringLiteral("info: 权限已保存: 组 销售二部"),
                                       QStringLiteral("info: 用户已保存: xiaoli"), QStringLiteral("info: 用户已保存: xiaozhao"),
                                       QStringLiteral("info: 用户已保存: xiaozhao"), QStringLiteral("TreeRights=测试.列表\\n测试.编辑")}));
        QVERIFY(!all(r).contains(QStringLiteral("pass")));

        r = batch(url, QStringLiteral("xiaoli"), QStringLiteral("li-pass"),
                  {QStringLiteral("--list-menu"), QStringLiteral("--open"), QStringLiteral("app://TestEdit"), QStringLiteral("--get"),
                   QStringLiteral("EditName.visible")});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.lines, (QStringList{QStringLiteral("menu: 测试.列表"), QStringLiteral("menu: 测试.编辑"),
                                       QStringLiteral("EditName.visible=true")}));

        const struct {
            const char *link;
            const char *refusal;
        } refused[] = {
            {"app://UserAdmin", "warning: 您没有“系统管理.用户管理”的权限，不能打开 app://UserAdmin"},
            {"app://TestTarget?x=1", "warning: 您没有“测试.*目标”的权限，不能打开 app://TestTarget"},
            {"app://TestReport?ReportName=日报", "warning: 您没有“测试.报表”的权限，不能打开 app://TestReport"},
        };
        for (const auto &link : refused) {
            r = batch(url, QStringLiteral("xiaoli"), QStringLiteral("li-pass"),
                      {QStringLiteral("--open"), QString::fromUtf8(link.link), QStringLiteral("--get"), QStringLiteral("EditName")});
            QCOMPARE(r.exitCode, 2); // nothing opened, so the control step finds no form
            QCOMPARE(r.lines.value(0), QString::fromUtf8(link.refusal));
            QCOMPARE(r.lines.value(1), QStringLiteral("error: 没有打开的窗体，找不到控件: EditName"));
        }
        // Every signed-in user changes his own password.
        r = batch(url, QStringLiteral("xiaoli"), QStringLiteral("li-pass"),
                  {QStringLiteral("--open"), QStringLiteral("app://ChangePassword"), QStringLiteral("--set"),
                   QStringLiteral("EditOldPassword=wrong"), QStringLiteral("--set"), QStringLiteral("EditNewPassword=neu"),
                   QStringLiteral("--set"), QStringLiteral("EditConfirmPassword=neu"), QStringLiteral("--click"), QStringLiteral("BtnOK"),
                   QStringLiteral("--set"), QStringLiteral("EditOldPassword=li-pass"), QStringLiteral("--set"),
                   QStringLiteral("EditNewPassword=neu"), QStringLiteral("--set"), QStringLiteral("EditConfirmPassword=neu"),
                   QStringLiteral("--click"), QStringLiteral("BtnOK")});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.lines, (QStringList{QStringLiteral("warning: 原密码不正确"), QStringLiteral("info: 密码已修改，下次登录时请使用新密码")}));
        QCOMPARE(batch(url, QStringLiteral("xiaoli"), QStringLiteral("li-pass"), {}).exitCode, 3);
        QCOMPARE(batch(url, QStringLiteral("xiaoli"), QStringLiteral("neu"), {}).exitCode, 0);

        r = batch(url, QStringLiteral("xiaozhao"), QStringLiteral("zhao-pass"), {});
        QCOMPARE(r.exitCode, 3);
        QCOMPARE(r.lines, QStringList{QStringLiteral("error: 用户名或密码错误")});
    }

    // A right granted to the user himself counts as one of his group does; wrong passwords in a
    // row are counted in the database (the next tries wait) until a sign-in succeeds.
    void userRightsAndFailedSignIns()
    {
        test::SqliteDb db;
        QCOMPARE(initAdmin(db.url(), QStringLiteral("boss"), "b0ss\n").exitCode, 0);
        Run r = batch(db.url(), QStringLiteral("boss"), QStringLiteral("b0ss"),
                      {QStringLiteral("--open"), QStringLiteral("app://UserAdmin"), QStringLiteral("--click"), QStringLiteral("BtnNewUser"),
                       QStringLiteral("--set"), QStringLiteral("EditLogin=wu"), QStringLiteral("--set"), QStringLiteral("EditPassword=wu-pass"),
                       QStringLiteral("--click"), QStringLiteral("BtnSaveUser"), QStringLiteral("--set"),
                       QStringLiteral("TreeRights=测试.*目标,没有的.权限"), QStringLiteral("--click"), QStringLiteral("BtnSaveRights"),
                       QStringLiteral("--set"), QStringLiteral("TreeRights=测试.*目标"), QStringLiteral("--click"), QStringLiteral("BtnSaveRights")});
        QCOMPARE(r.exitCode, 1);
        QCOMPARE(r.lines, (QStringList{QStringLiteral("info: 用户已保存: wu"), QStringLiteral("error: 没有这个权限: 没有的.权限"),
                                       QStringLiteral("info: 权限已保存: 用户 wu")}));
        r = batch(db.url(), QStringLiteral("wu"), QStringLiteral("wu-pass"),
                  {QStringLiteral("--list-menu"), QStringLiteral("--open"), QStringLiteral("app://TestTarget?甲=1")});
        QCOMPARE(r.exitCode, 0);
        QVERIFY2(r.lines.isEmpty(), qPrintable(all(r))); // a "*" right is no menu entry, yet its link opens

        const auto failures = [&] {
            return test::scalar(*SqlConnection::open(db.url()), QStringLiteral("SELECT iFailedSignIns FROM Sys_User WHERE vLogin = 'wu'"))
                .toInt();
        };
        QCOMPARE(batch(db.url(), QStringLiteral("wu"), QStringLiteral("guess1"), {}).exitCode, 3);
        QCOMPARE(batch(db.url(), QStringLiteral("wu"), QStringLiteral("guess2"), {}).exitCode, 3);
        QCOMPARE(failures(), 2);
        QCOMPARE(batch(db.url(), QStringLiteral("wu"), QStringLiteral("wu-pass"), {}).exitCode, 0);
        QCOMPARE(failures(), 0);
    }
};

QTEST_GUILESS_MAIN(HostAccountsTest)
#include "tst_hostaccounts.moc"
