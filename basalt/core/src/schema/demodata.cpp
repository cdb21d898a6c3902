#include "demodata.h"

#include "basalt/seedwriter.h"
#include "seedtext.h"

#include "basalt/connection.h"
#include "basalt/passwordhash.h"

#include <QDate>
#include <QDateTime>

#include <initializer_list>

namespace tavro {

namespace {

struct Department {
    const char *code;
    const char *name;
    const char *parent;
};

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
    const char *groups;
    const char *mobile;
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

const Customer kCustomers[] = {
    {"KH0001", "杭州明达贸易有限公司", "陈明", "0571-88861234", "13905710001", "杭州市西湖区文三路88号", "zhangwei"},
    {"KH0002", "宁波海川机械制造厂", "周海", "0574-87651234", "13905740002", "宁波市鄞州区天童南路168号", "zhangwei"},
    {"KH0003", "上海启航信息技术有限公司", "吴晓燕", "021-62345678", "13816210003", "上海市徐汇区漕溪北路398号", "lina"},
    {"KH0004", "苏州锦绣纺织品有限公司", "郑丽", "0512-65123456", "13962120004", "苏州市姑苏区人民路1200号", "lina"},
    {"KH0005", "南京天成建材有限公司", "孙建国", "025-84561234", "13851230005", "南京市秦淮区中山南路255号", "zhangwei"},
};

struct Employee {
    const char *code;
    const char *name;
    const char *departCode;
    const char *sex;
    const char *mobile;
    const char *kind;
    const char *position;
    const char *degree;
    int birthYear;
    int inYear;
    double salary;
};

const Employee kEmployees[] = {
    {"YG0001", "赵刚", "0101", "男", "13811110000", "管理", "总经理", "硕士", 1975, 2010, 30000},
    {"YG0002", "张伟", "0102", "男", "13811110001", "销售", "部门经理", "本科", 1985, 2014, 15000},
    {"YG0003", "李娜", "0102", "女", "13811110002", "销售", "职员", "本科", 1992, 2018, 8000},
    {"YG0004", "王芳", "0103", "女", "13811110003", "行政", "部门经理", "本科", 1988, 2015, 12000},
    {"YG0005", "刘洋", "0103", "男", "13811110004", "行政", "职员", "大专", 1995, 2020, 6500},
    {"YG0006", "陈静", "0104", "女", "13811110005", "财务", "主管", "本科", 1990, 2016, 10000},
};

struct Contact {
    const char *company;
    const char *contact;
    const char *mobile;
    const char *tel;
    const char *mail;
    const char *description;
};

const Contact kAddressList[] = {
    {"中国电信杭州分公司", "黄磊", "13357100001", "0571-10000", "huanglei@example.com", "办公电话与宽带"},
    {"顺达快递", "马超", "13357100002", "0571-95500", "", "快递收发"},
    {"诚信会计师事务所", "林芳", "13357100003", "0571-87000001", "linfang@example.com", "年度审计"},
};

struct DocumentKind {
    const char *kind;
    const char *mainKind;
};

const DocumentKind kDocumentKinds[] = {
    {"合同", "客户"}, {"报价单", "客户"}, {"资料", "客户"}, {"图片", "客户"},
    {"证件照片", "员工"}, {"简历", "员工"}, {"资料", "员工"},
};

void installOrganisation(const SeedWriter &writer)
{
    int order = 0;
    for (const Department &department : kDepartments)
        writer.ensure(QStringLiteral("Dic_Department"), {QStringLiteral("vDepartCode")},
                      {{QStringLiteral("vDepartCode"), text(department.code)},
                       {QStringLiteral("vDepartment"), text(department.name)},
                       {QStringLiteral("vParentCode"), text(department.parent)},
                       {QStringLiteral("iOrder"), ++order}});

    for (const User &user : kUsers) {
        const QString login = text(user.login);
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

    for (const GroupRights &rights : kRights)
        for (const char *path : rights.menuPaths)
            writer.ensure(QStringLiteral("Sys_Right"),
                          {QStringLiteral("vPrincipal"), QStringLiteral("bGroup"), QStringLiteral("vMenuPath")},
                          {{QStringLiteral("vPrincipal"), text(rights.group)},
                           {QStringLiteral("bGroup"), true},
                           {QStringLiteral("vMenuPath"), text(path)}});
}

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
    writer.connection().ExecSQL(
        QStringLiteral("UPDATE Sys_Numbering SET iNext = :next WHERE vKind = :kind AND iNext < :below"),
        {{QStringLiteral("next"), next}, {QStringLiteral("kind"), kind}, {QStringLiteral("below"), next}});
}

void installCustomers(const SeedWriter &writer)
{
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
    advanceNumbering(writer, QStringLiteral("客户"), int(std::size(kCustomers)) + 1);
}

void installEmployees(const SeedWriter &writer)
{
    for (const Employee &employee : kEmployees)
        writer.ensure(QStringLiteral("HR_Employee"), {QStringLiteral("vCode")},
                      {{QStringLiteral("vCode"), text(employee.code)},
                       {QStringLiteral("vEmpCode"), text(employee.code)},
                       {QStringLiteral("vCustomerName"), text(employee.name)},
                       {QStringLiteral("vDepartCode"), text(employee.departCode)},
                       {QStringLiteral("vDepartment"), departmentName(employee.departCode)},
                       {QStringLiteral("vSex"), text(employee.sex)},
                       {QStringLiteral("vMobile"), text(employee.mobile)},
                       {QStringLiteral("vMail"), QStringLiteral("%1@example.com").arg(text(employee.code).toLower())},
                       {QStringLiteral("vKind"), text(employee.kind)},
                       {QStringLiteral("vPosition"), text(employee.position)},
                       {QStringLiteral("vDegree"), text(employee.degree)},
                       {QStringLiteral("vMarried"), employee.birthYear < 1990 ? text("已婚") : text("未婚")},
                       {QStringLiteral("vPolity"), text("群众")},
                       {QStringLiteral("vSecure"), text("五险一金")},
                       {QStringLiteral("dBirthday"), QDate(employee.birthYear, 6, 15)},
                       {QStringLiteral("dInDate"), QDate(employee.inYear, 3, 1)},
                       {QStringLiteral("dOfficial"), QDate(employee.inYear, 6, 1)},
                       {QStringLiteral("fSalary"), employee.salary},
                       {QStringLiteral("vCreator"), QStringLiteral("admin")},
                       {QStringLiteral("bShare"), true}});
    advanceNumbering(writer, QStringLiteral("员工"), int(std::size(kEmployees)) + 1);
}

void installContracts(const SeedWriter &writer)
{
    struct ContractOf {
        const char *code;
        const char *employeeCode;
        int year;
    };
    const ContractOf contracts[] = {{"HT0001", "YG0003", 2024}, {"HT0002", "YG0005", 2023}};
    for (const ContractOf &contract : contracts) {
        const Employee *employee = nullptr;
        for (const Employee &candidate : kEmployees)
            if (qstrcmp(candidate.code, contract.employeeCode) == 0)
                employee = &candidate;
        const QVariant employeeNo = writer.keyOf(QStringLiteral("HR_Employee"), QStringLiteral("iCustomerNo"),
                                                 {{QStringLiteral("vCode"), text(employee->code)}});
        if (!employeeNo.isValid())
            continue;
        writer.ensure(QStringLiteral("HR_Contract"), {QStringLiteral("vCode")},
                      {{QStringLiteral("vCode"), text(contract.code)},
                       {QStringLiteral("vDepartCode"), text(employee->departCode)},
                       {QStringLiteral("vDepartment"), departmentName(employee->departCode)},
                       {QStringLiteral("iCustomerNo"), employeeNo},
                       {QStringLiteral("vCustomerName"), text(employee->name)},
                       {QStringLiteral("vKind"), text(employee->kind)},
                       {QStringLiteral("vPosition"), text(employee->position)},
                       {QStringLiteral("vOperator"), text("王芳")},
                       {QStringLiteral("fSalary"), employee->salary},
                       {QStringLiteral("dDate"), QDate(contract.year, 2, 20)},
                       {QStringLiteral("dStartDate"), QDate(contract.year, 3, 1)},
                       {QStringLiteral("dEndDate"), QDate(contract.year + 3, 2, 28)},
                       {QStringLiteral("vContractName"), text("劳动合同")},
                       {QStringLiteral("vContractKind"), text("固定期限")},
                       {QStringLiteral("vContractEdition"), text("2024版")},
                       {QStringLiteral("vContractNo"), QStringLiteral("LD-%1-%2").arg(contract.year).arg(text(contract.code).right(3))},
                       {QStringLiteral("fTimeLimit"), 3.0},
                       {QStringLiteral("vCreator"), QStringLiteral("wangfang")}});
    }
    advanceNumbering(writer, QStringLiteral("劳动合同"), int(std::size(contracts)) + 1);
}

void installNotices(const SeedWriter &writer)
{
    struct NoticeKind {
        const char *kind;
        const char *userNames;
        const char *signer;
        int limitDays;
        bool sign;
    };
    const NoticeKind kinds[] = {
        {"通知", "wangfang;liuyang", "wangfang", 7, true},
        {"制度", "", "admin", 30, true},
        {"新闻", "wangfang;liuyang;zhangwei;lina", "liuyang", 0, false},
    };
    for (const NoticeKind &kind : kinds)
        writer.ensure(QStringLiteral("HR_NoticeSetup"), {QStringLiteral("vKind")},
                      {{QStringLiteral("vKind"), text(kind.kind)},
                       {QStringLiteral("vUserName"), text(kind.userNames)},
                       {QStringLiteral("vSigner"), text(kind.signer)},
                       {QStringLiteral("iLimitDays"), kind.limitDays},
                       {QStringLiteral("bSign"), kind.sign}});

    const QVariant publisher = writer.keyOf(QStringLiteral("Sys_User"), QStringLiteral("iNo"),
                                            {{QStringLiteral("vLogin"), QStringLiteral("wangfang")}});
    writer.ensure(QStringLiteral("HR_Notice"), {QStringLiteral("vTopic")},
                  {{QStringLiteral("vTopic"), text("关于春节放假安排的通知")},
                   {QStringLiteral("vKind"), text("通知")},
                   {QStringLiteral("dDate"), QDateTime(QDate(2025, 1, 20), QTime(9, 30))},
                   {QStringLiteral("iValidity"), 15},
                   {QStringLiteral("vText"),
                    text("各部门：\n根据国家规定，春节放假时间为1月28日至2月4日，共8天。"
                         "请各部门做好节前安全检查和工作交接。\n行政部")},
                   {QStringLiteral("iUserNo"), publisher},
                   {QStringLiteral("vUserName"), QStringLiteral("wangfang")},
                   {QStringLiteral("iLimitDays"), 7},
                   {QStringLiteral("bSign"), true},
                   {QStringLiteral("bShare"), true},
                   {QStringLiteral("vReader"), QStringLiteral("wangfang")},
                   {QStringLiteral("vSignState"), text("未确认")},
                   {QStringLiteral("vCreator"), QStringLiteral("wangfang")}});
}

void installWorkflow(const SeedWriter &writer)
{
    const QDateTime start(QDate(2025, 3, 10), QTime(8, 0));
    const QDateTime end(QDate(2025, 3, 11), QTime(20, 0));
    writer.ensure(QStringLiteral("WF_Record"),
                  {QStringLiteral("vCreator"), QStringLiteral("vText")},
                  {{QStringLiteral("vCode"), QStringLiteral("02")},
                   {QStringLiteral("vKind"), text("出差")},
                   {QStringLiteral("dDate"), QDate(2025, 3, 7)},
                   {QStringLiteral("dDate1"), start},
                   {QStringLiteral("dDate2"), end},
                   {QStringLiteral("fDays"), start.secsTo(end) / 86400.0},
                   {QStringLiteral("vText"), text("赴宁波海川机械制造厂洽谈年度采购合同。")},
                   {QStringLiteral("vDepartCode"), QStringLiteral("0102")},
                   {QStringLiteral("vDepartment"), departmentName("0102")},
                   {QStringLiteral("vUserName"), QStringLiteral("zhangwei")},
                   {QStringLiteral("vTakeOver"), QStringLiteral("lina")},
                   {QStringLiteral("vCreator"), QStringLiteral("zhangwei")}});
}

void installLists(const SeedWriter &writer)
{
    for (const Contact &contact : kAddressList)
        writer.ensure(QStringLiteral("HR_AddressList"), {QStringLiteral("vCompany"), QStringLiteral("vContact")},
                      {{QStringLiteral("vCompany"), text(contact.company)},
                       {QStringLiteral("vContact"), text(contact.contact)},
                       {QStringLiteral("vMobile"), text(contact.mobile)},
                       {QStringLiteral("vTel"), text(contact.tel)},
                       {QStringLiteral("vMail"), text(contact.mail)},
                       {QStringLiteral("vDescription"), text(contact.description)},
                       {QStringLiteral("vCreator"), QStringLiteral("wangfang")}});

    int order = 0;
    for (const DocumentKind &kind : kDocumentKinds)
        writer.ensure(QStringLiteral("Dic_documentkind"), {QStringLiteral("vDocumentkind"), QStringLiteral("vMainKind")},
                      {{QStringLiteral("vDocumentkind"), text(kind.kind)},
                       {QStringLiteral("vMainKind"), text(kind.mainKind)},
                       {QStringLiteral("iOrder"), ++order}});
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
    installOrganisation(writer);
    installCustomers(writer);
    installEmployees(writer);
    installContracts(writer);
    installNotices(writer);
    installWorkflow(writer);
    installLists(writer);
}

} // namespace tavro
