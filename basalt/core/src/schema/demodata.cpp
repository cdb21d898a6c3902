/*
 * Writes the demo company through SeedWriter: departments, users, groups and their menu rights,
 * then customers, followed by a raise of the customer numbering past the demo codes. The
 * organisation comes first; customers refer to its department 0102 and use user logins as owners.
 * DemoData also supplies the two sign-in passwords its users get, which are hashed as each user
 * row is built.
 */
#include "demodata.h"

#include "basalt/seedwriter.h"
#include "seedtext.h"

#include "basalt/connection.h"
#include "basalt/passwordhash.h"

#include <initializer_list>

namespace tavro {

namespace {

struct Department {
    const char *code;
    const char *name;
    // Code of the parent department; it is empty only for the root.
    const char *parent;
};

// Codes nest by prefix: each child code is its parent's code plus two digits.
const Department kDepartments[] = {
    {"01", "华信科技有限公司", ""},
    {"0101", "总经理办公室", "01"},
    {"0102", "销售部", "01"},
    {"0103", "行政部", "01"},
    {"0104", "财务部", "01"},
};

struct User {
    const char *login;
    const char *name;
    const char *departCode;
    // Group name stored in vGroups; the staff entries use the group names of kRights.
    const char *groups;
    const char *mobile;
    // Chooses the admin password and sets bAdmin.
    bool admin;
};

const User kUsers[] = {
    {"admin", "系统管理员", "0101", "", "13900000000", true},
    {"zhangwei", "张伟", "0102", "销售部", "13811110001", false},
    {"lina", "李娜", "0102", "销售部", "13811110002", false},
    {"wangfang", "王芳", "0103", "行政部", "13811110003", false},
    {"liuyang", "刘洋", "0103", "行政部", "13811110004", false},
};

struct GroupRights {
    const char *group;
    // Menu paths written as Sys_Right rows for the group.
    std::initializer_list<const char *> menuPaths;
};

const GroupRights kRights[] = {
    {"销售部",
     {"呼叫中心.呼叫", "打印管理.Excel报表列表", "打印管理.报表执行", "打印管理.单据打印", "业务.短信",
      "行政.通讯录", "行政.公告", "行政.*公告", "行政.工作流列表", "行政.*工作流", "文档管理.上传文档列表",
      "文档管理.文档上传", "系统管理.通用导出"}},
    {"行政部",
     {"行政.员工中心", "行政.*员工", "行政.通讯录", "行政.公告", "行政.*公告", "行政.工作流列表",
      "行政.*工作流", "行政.劳动合同", "行政.*合同", "业务.短信", "打印管理.报表执行", "打印管理.导出Word",
      "打印管理.单据打印", "文档管理.上传文档列表", "文档管理.文档上传", "系统管理.通用导入",
      "系统管理.通用导出"}},
};

struct Customer {
    const char *code;
    const char *name;
    const char *contact;
    const char *tel;
    const char *mobile;
    const char *address;
    const char *owner;
};

// Owners are logins from kUsers.
const Customer kCustomers[] = {
    {"KH0001", "杭州明达贸易有限公司", "陈明", "0571-88861234", "13905710001", "杭州市西湖区文三路88号", "zhangwei"},
    {"KH0002", "宁波海川机械制造厂", "周海", "0574-87651234", "13905740002", "宁波市鄞州区天童南路168号", "zhangwei"},
    {"KH0003", "上海启航信息技术有限公司", "吴晓燕", "021-62345678", "13816210003", "上海市徐汇区漕溪北路398号", "lina"},
    {"KH0004", "苏州锦绣纺织品有限公司", "郑丽", "0512-65123456", "13962120004", "苏州市姑苏区人民路1200号", "lina"},
    {"KH0005", "南京天成建材有限公司", "孙建国", "025-84561234", "13851230005", "南京市秦淮区中山南路255号", "zhangwei"},
};

void installOrganisation(const SeedWriter &writer)
{
    // iOrder follows table order, 1 to 5.
    int order = 0;
    for (const Department &department : kDepartments)
        writer.ensure(QStringLiteral("Dic_Department"), {QStringLiteral("vDepartCode")},
                      {{QStringLiteral("vDepartCode"), text(department.code)},
                       {QStringLiteral("vDepartment"), text(department.name)},
                       {QStringLiteral("vParentCode"), text(department.parent)},
                       {QStringLiteral("iOrder"), ++order}});

    for (const User &user : kUsers) {
        const QString login = text(user.login);
        // The key is the login alone, and the row comes from a lambda, so the password is hashed
        // only when the writer asks for the row.
        writer.ensure(QStringLiteral("Sys_User"), {{QStringLiteral("vLogin"), login}}, [&] {
            const QString password = user.admin ? DemoData::adminPassword() : DemoData::staffPassword();
            return QVariantMap{{QStringLiteral("vLogin"), login},
                               {QStringLiteral("vName"), text(user.name)},
                               {QStringLiteral("vPasswordHash"), PasswordHash::hash(password)},
                               {QStringLiteral("vDepartCode"), text(user.departCode)},
                               {QStringLiteral("vGroups"), text(user.groups)},
                               {QStringLiteral("vMobile"), text(user.mobile)},
                               {QStringLiteral("vEmail"), login + QStringLiteral("@example.com")},
                               {QStringLiteral("bAdmin"), user.admin},
                               {QStringLiteral("bDisabled"), false}};
        });
    }

    // Groups are written in a pass of their own before any right names them.
    for (const GroupRights &rights : kRights)
        writer.ensure(QStringLiteral("Sys_Group"), {QStringLiteral("vGroup")},
                      {{QStringLiteral("vGroup"), text(rights.group)}});
    // A right is identified by principal, group flag and menu path, so each path of a group gives
    // one row.
    for (const GroupRights &rights : kRights)
        for (const char *path : rights.menuPaths)
            writer.ensure(QStringLiteral("Sys_Right"),
                          {QStringLiteral("vPrincipal"), QStringLiteral("bGroup"), QStringLiteral("vMenuPath")},
                          {{QStringLiteral("vPrincipal"), text(rights.group)},
                           {QStringLiteral("bGroup"), true},
                           {QStringLiteral("vMenuPath"), text(path)}});
}

// Linear search by code; an unknown code gives an empty name.
QString departmentName(const char *code)
{
    for (const Department &department : kDepartments)
        if (qstrcmp(department.code, code) == 0)
            return text(department.name);
    return {};
}

// Demo rows use codes of the numbering; later codes must not collide with them.
void advanceNumbering(const SeedWriter &writer, const QString &kind, int next)
{
    // The condition iNext < next only raises the counter: with five customers next is 6, so an
    // iNext of 1 becomes 6 and an iNext of 9 stays 9.
    writer.connection().ExecSQL(
        QStringLiteral("UPDATE Sys_Numbering SET iNext = :next WHERE vKind = :kind AND iNext < :below"),
        {{QStringLiteral("next"), next}, {QStringLiteral("kind"), kind}, {QStringLiteral("below"), next}});
}

void installCustomers(const SeedWriter &writer)
{
    // Every demo customer belongs to department 0102, whose name is looked up in kDepartments.
    for (const Customer &customer : kCustomers)
        writer.ensure(QStringLiteral("Cust_Customer"), {QStringLiteral("vCode")},
                      {{QStringLiteral("vCode"), text(customer.code)},
                       {QStringLiteral("vCustomerName"), text(customer.name)},
                       {QStringLiteral("vContact"), text(customer.contact)},
                       {QStringLiteral("vTel"), text(customer.tel)},
                       {QStringLiteral("vMobile"), text(customer.mobile)},
                       {QStringLiteral("vAddress"), text(customer.address)},
                       {QStringLiteral("vDepartCode"), QStringLiteral("0102")},
                       {QStringLiteral("vDepartment"), departmentName("0102")},
                       {QStringLiteral("vOwner"), text(customer.owner)},
                       {QStringLiteral("vCreator"), text(customer.owner)},
                       {QStringLiteral("bShare"), false}});
    // Five customers give 6, the number after the last demo code.
    advanceNumbering(writer, QStringLiteral("客户"), int(std::size(kCustomers)) + 1);
}

} // namespace

QString DemoData::adminPassword()
{
    return QStringLiteral("admin");
}

QString DemoData::staffPassword()
{
    return QStringLiteral("123456");
}

void DemoData::install(const SeedWriter &writer)
{
    // Organisation before customers, since customer owners are the logins written there.
    installOrganisation(writer);
    installCustomers(writer);
}

} // namespace tavro
