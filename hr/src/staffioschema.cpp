/*
 * Declares the HR module's database schema and registers it with SchemaRegistry as one
 * SchemaComponent. The component carries six tables, a view limited to the employee list columns,
 * yes/no texts for two boolean columns, and two seeding functions. installBaseRows adds the
 * numbering counters, the document kinds and the column captions that lists use;
 * StaffioDemo::install adds the sample company. The numbering kinds and the four-digit width set
 * here are what the demo's codes and its advanceNumbering calls depend on.
 */
#include "tavro/hr/staffioschema.h"

#include "staffiodemo.h"

#include "basalt/schemaregistry.h"
#include "basalt/seedwriter.h"

// Column prefixes tell the type: v text, i integer, f float, d date/date-time, b boolean.

namespace tavro {

namespace {

// For ASCII table and column names only; text with Chinese characters goes through fromUtf8
// instead.
QString s(const char *latin1)
{
    return QString::fromLatin1(latin1);
}

// Each table is one builder chain. autoKey names the generated key, each column call takes the
// column name (and a length for text), and notNull, defaultValue and defaultNow qualify the column
// just before them. HR_Contract.iCustomerNo holds HR_Employee's generated key and is indexed for
// lookups by employee. HR_Notice.bShare defaults to 1, while HR_Employee.bShare defaults to 0.
QList<TableDef> staffTables()
{
    return {
        TableDef(s("HR_Employee")).autoKey(s("iCustomerNo")).text(s("vCode"), 50).text(s("vCustomerName"), 50)
            .text(s("vDepartCode"), 50).text(s("vDepartment"), 100).text(s("vTel"), 50).text(s("vMobile"), 50)
            .text(s("vHousePhone"), 50).text(s("vMail"), 100).text(s("vEmergent"), 100).text(s("vIdentity"), 30)
            .text(s("vIdAddress"), 200).text(s("vAddress"), 200).memo(s("vMemo")).text(s("vSex"), 4)
            .text(s("vEmpCode"), 50).date(s("dBirthday")).text(s("vMarried"), 20).text(s("vPolity"), 20)
            .text(s("vHometown"), 100).text(s("vHouseholdRegister"), 100).text(s("vKind"), 50)
            .text(s("vPosition"), 50).text(s("vTitle"), 50).text(s("vSource"), 50).text(s("vLanguageLevel"), 50)
            .real(s("fSalary")).text(s("vSecure"), 50).date(s("dInDate")).date(s("dOfficial")).date(s("dOutDate"))
            .text(s("vDegree"), 20).text(s("vUniversity"), 100).text(s("vProfessional"), 100).date(s("dGraduate"))
            .text(s("vComputerLevel"), 50).text(s("vOtherSkills"), 200).date(s("dJobStart")).date(s("dJobRecent"))
            .text(s("vRecentPost"), 100).text(s("vRecentPosition"), 100).text(s("vOwner"), 50)
            .boolean(s("bShare")).notNull().defaultValue(0).text(s("vCreator"), 50)
            .dateTime(s("dCreateDate")).defaultNow().text(s("vBatchNo"), 50).integer(s("iXLSRow"))
            .index(s("IX_HR_Employee_Depart"), {s("vDepartCode")}),
        TableDef(s("HR_Contract")).autoKey(s("iNo")).text(s("vCode"), 50).text(s("vDepartCode"), 50)
            .text(s("vDepartment"), 100).integer(s("iCustomerNo")).text(s("vCustomerName"), 50).text(s("vKind"), 50)
            .text(s("vPosition"), 50).text(s("vOperator"), 50).real(s("fSalary")).date(s("dDate"))
            .date(s("dStartDate")).date(s("dEndDate")).text(s("vContractName"), 100).text(s("vContractKind"), 50)
            .text(s("vContractEdition"), 50).text(s("vContractNo"), 50).real(s("fTimeLimit")).memo(s("vMemo"))
            .text(s("vCreator"), 50).dateTime(s("dCreateDate")).defaultNow()
            .index(s("IX_HR_Contract_Customer"), {s("iCustomerNo")}),
        TableDef(s("HR_NoticeSetup")).autoKey(s("iNo")).text(s("vKind"), 50).notNull().text(s("vUserName"), 500)
            .text(s("vSigner"), 50).integer(s("iLimitDays")).notNull().defaultValue(0)
            .boolean(s("bSign")).notNull().defaultValue(0),
        TableDef(s("HR_Notice")).autoKey(s("iNo")).text(s("vTopic"), 200).text(s("vKind"), 50).dateTime(s("dDate"))
            .integer(s("iValidity")).notNull().defaultValue(0).memo(s("vText")).integer(s("iUserNo"))
            .text(s("vUserName"), 50).integer(s("iLimitDays")).notNull().defaultValue(0)
            .boolean(s("bSign")).notNull().defaultValue(0).boolean(s("bShare")).notNull().defaultValue(1)
            .text(s("vAllowedUsers"), 1000).memo(s("vReader")).text(s("vSignState"), 20).text(s("vSigner"), 50)
            .dateTime(s("dSignDate")).text(s("vNotion"), 1000).text(s("vCreator"), 50)
            .dateTime(s("dCreateDate")).defaultNow(),
        TableDef(s("WF_Record")).autoKey(s("iNo")).text(s("vCode"), 50).text(s("vKind"), 50).date(s("dDate"))
            .dateTime(s("dDate1")).dateTime(s("dDate2")).real(s("fDays")).memo(s("vText")).text(s("vResult"), 500)
            .memo(s("vMemo")).text(s("vDepartCode"), 50).text(s("vDepartment"), 100).text(s("vUserName"), 50)
            .text(s("vTakeOver"), 500).text(s("vCreator"), 50).dateTime(s("dCreateDate")).defaultNow()
            .text(s("vSignState"), 20).text(s("vSigner"), 50).dateTime(s("dSignDate")).text(s("vNotion"), 1000),
        TableDef(s("HR_AddressList")).autoKey(s("iNo")).text(s("vCompany"), 200).text(s("vContact"), 50)
            .text(s("vMobile"), 50).text(s("vTel"), 50).text(s("vMail"), 100).text(s("vDescription"), 500)
            .text(s("vCreator"), 50).dateTime(s("dCreateDate")).defaultNow(),
    };
}

// A counter kind and the prefix its codes start with.
struct Numbering {
    const char *kind;
    const char *prefix;
};

// The kinds must equal the strings the demo passes to advanceNumbering, whose UPDATE finds rows by
// vKind; the prefixes YG and HT match the codes the demo builds.
const Numbering kNumbering[] = {{"员工", "YG"}, {"劳动合同", "HT"}};

// The employee lists read the columns they show, not the whole record of some fifty columns: a
// list of many thousand employees opens, searches and pages as fast as a plain table's.
const char kEmployeeListColumns[] = "iCustomerNo, vCode, vCustomerName, vDepartCode, vDepartment, vSex, vTel, "
                                    "vMobile, vMail, vKind, vPosition, vDegree, dBirthday, dInDate, dOutDate, "
                                    "vOwner, bShare, vCreator";

// A document kind: its name, the table and key column that hold its records, and the table or view
// its list reads.
struct DocKind {
    const char *docKind;
    const char *table;
    const char *keyField;
    const char *listTable;
};

// Only the employee kind lists from a view, View_HR_Employee; the other kinds list straight from
// their own table.
const DocKind kDocKinds[] = {
    {"员工", "HR_Employee", "iCustomerNo", "View_HR_Employee"}, {"劳动合同", "HR_Contract", "iNo", "HR_Contract"},
    {"公告", "HR_Notice", "iNo", "HR_Notice"},                  {"工作流", "WF_Record", "iNo", "WF_Record"},
    {"通讯录", "HR_AddressList", "iNo", "HR_AddressList"},
};

// Each entry gives a column, its caption and whether lists show the column by default.
void installCaptions(const SeedWriter &writer)
{
    // Every column a list can show has a caption; columns only the program needs stay hidden.
    writer.fieldCaptions(
        "HR_Employee",
        {{"iCustomerNo", "员工号", false}, {"vCode", "编号", true}, {"vCustomerName", "姓名", true},
         {"vDepartCode", "部门编码", false}, {"vDepartment", "部门", true}, {"vSex", "性别", true},
         {"vMobile", "手机", true}, {"vTel", "电话", true}, {"vMail", "邮箱", true}, {"vKind", "工种", true},
         {"vPosition", "职务", true}, {"vDegree", "学历", true}, {"dBirthday", "生日", true},
         {"dInDate", "入职日期", true}, {"dOutDate", "离职日期", true}, {"fSalary", "薪资", false},
         {"vHousePhone", "家庭电话", false}, {"vEmergent", "紧急联系人", false}, {"vIdentity", "身份证号", false},
         {"vIdAddress", "身份证地址", false}, {"vAddress", "现住址", false}, {"vMemo", "备注", false},
         {"vEmpCode", "工号", false}, {"vMarried", "婚否", false}, {"vPolity", "政治面貌", false},
         {"vHometown", "籍贯", false}, {"vHouseholdRegister", "户籍", false}, {"vTitle", "职称", false},
         {"vSource", "来源", false}, {"vLanguageLevel", "外语水平", false}, {"vSecure", "保险", false},
         {"dOfficial", "转正日期", false}, {"vUniversity", "院校", false}, {"vProfessional", "专业", false},
         {"dGraduate", "毕业时间", false}, {"vComputerLevel", "计算机水平", false},
         {"vOtherSkills", "其他技能", false}, {"dJobStart", "工作起始日期", false},
         {"dJobRecent", "最近工作时间", false}, {"vRecentPost", "最近工作岗位", false},
         {"vRecentPosition", "最近职务", false}, {"vOwner", "所有者", false}, {"bShare", "共享", false},
         {"vCreator", "创建人", false}, {"dCreateDate", "创建时间", false}, {"vBatchNo", "导入批号", false},
         {"iXLSRow", "导入行号", false}});
    // Captions exactly the view's 18 columns; a column added to kEmployeeListColumns needs an
    // entry here too, or the list shows it uncaptioned.
    writer.fieldCaptions(
        "View_HR_Employee",
        {{"iCustomerNo", "员工号", false}, {"vCode", "编号", true}, {"vCustomerName", "姓名", true},
         {"vDepartCode", "部门编码", false}, {"vDepartment", "部门", true}, {"vSex", "性别", true},
         {"vTel", "电话", true}, {"vMobile", "手机", true}, {"vMail", "邮箱", true}, {"vKind", "工种", true},
         {"vPosition", "职务", true}, {"vDegree", "学历", true}, {"dBirthday", "生日", true},
         {"dInDate", "入职日期", true}, {"dOutDate", "离职日期", true}, {"vOwner", "所有者", false},
         {"bShare", "共享", false}, {"vCreator", "创建人", false}});
    writer.fieldCaptions(
        "HR_Contract",
        {{"iNo", "序号", false}, {"vCode", "单号", true}, {"vDepartment", "部门", true},
         {"vCustomerName", "员工", true}, {"vContractName", "名称", true}, {"vContractKind", "类型", true},
         {"vContractNo", "编号", true}, {"dDate", "签订日期", true}, {"dStartDate", "开始日期", true},
         {"dEndDate", "终止日期", true}, {"fTimeLimit", "期限（年）", true}, {"vOperator", "经手人", true},
         {"vDepartCode", "部门编码", false}, {"iCustomerNo", "员工号", false}, {"vKind", "工种", false},
         {"vPosition", "职务", false}, {"fSalary", "薪资", false}, {"vContractEdition", "版本", false},
         {"vMemo", "备注", false}, {"vCreator", "创建人", false}, {"dCreateDate", "创建时间", false}});
    writer.fieldCaptions(
        "HR_Notice",
        {{"iNo", "编号", true}, {"vTopic", "主题", true}, {"vKind", "类别", true}, {"dDate", "日期", true},
         {"vUserName", "发布人", true}, {"iValidity", "有效期", true}, {"vSignState", "状态", true},
         {"vSigner", "审批人", true}, {"dSignDate", "审批日期", false}, {"vNotion", "审批意见", false},
         {"vText", "内容", false}, {"vReader", "已阅人员", false}, {"iUserNo", "发布人编号", false},
         {"iLimitDays", "期限天数", false}, {"bSign", "需审批", false}, {"bShare", "完全共享", false},
         {"vAllowedUsers", "发布范围", false}, {"vCreator", "创建人", false}, {"dCreateDate", "创建时间", false}});
    writer.fieldCaptions(
        "WF_Record",
        {{"iNo", "编号", true}, {"vKind", "类别", true}, {"dDate", "日期", true}, {"dDate1", "开始时间", true},
         {"dDate2", "结束时间", true}, {"fDays", "天数", true}, {"vUserName", "员工", true},
         {"vDepartment", "部门", true}, {"vResult", "工作结果", true}, {"vSignState", "状态", true},
         {"vSigner", "审批人", true}, {"vText", "内容", false}, {"vCode", "类别编码", false},
         {"vDepartCode", "部门编码", false}, {"vTakeOver", "工作交接", false}, {"vMemo", "备注", false},
         {"dSignDate", "审批日期", false}, {"vNotion", "审批意见", false}, {"vCreator", "创建人", false},
         {"dCreateDate", "创建时间", false}});
    writer.fieldCaptions(
        "HR_AddressList",
        {{"iNo", "序号", false}, {"vCompany", "企业", true}, {"vContact", "联系人", true}, {"vMobile", "手机", true},
         {"vTel", "电话", true}, {"vMail", "邮箱", true}, {"vDescription", "描述", true},
         {"vCreator", "创建人", false}, {"dCreateDate", "创建时间", false}});
}

// Runs as the component's base rows and writes through ensure, keyed like the demo rows.
void installBaseRows(const SeedWriter &writer)
{
    // One counter per kind, starting at 1 with width 4, the same padding the demo's code() uses;
    // vDateFormat stays empty.
    for (const Numbering &numbering : kNumbering)
        writer.ensure(QStringLiteral("Sys_Numbering"), {QStringLiteral("vKind")},
                      {{QStringLiteral("vKind"), QString::fromUtf8(numbering.kind)},
                       {QStringLiteral("vPrefix"), QString::fromUtf8(numbering.prefix)},
                       {QStringLiteral("iNext"), 1},
                       {QStringLiteral("iWidth"), 4},
                       {QStringLiteral("vDateFormat"), QString()}});
    for (const DocKind &kind : kDocKinds)
        writer.docKind(kind.docKind, kind.table, kind.keyField, kind.listTable, kind.docKind);

    installCaptions(writer);
}

} // namespace

// The component's name; registerStaffioSchema takes it from here, so every caller sees the same
// string.
QString staffioSchemaName()
{
    return QStringLiteral("Staffio");
}

// Nothing is created here: the registry receives the table definitions, the view, the code texts
// and the two seeding functions, and acts on them later.
void registerStaffioSchema()
{
    SchemaComponent component;
    component.name = staffioSchemaName();
    component.tables = staffTables();
    // The view's SQL is the same for every Dialect; it selects only the list columns, not the
    // employee's fifty-odd.
    component.objects = {SchemaObject::view(QStringLiteral("View_HR_Employee"), [](const Dialect &) {
        return QStringLiteral("SELECT %1 FROM HR_Employee").arg(QLatin1String(kEmployeeListColumns));
    })};
    // Passed as function pointers, so seeding runs when the registry calls them, not at
    // registration.
    component.baseRows = &installBaseRows;
    component.demoRows = &StaffioDemo::install;
    // bShare gets yes/no texts in the employee table, its view and notices; bSign gets them in
    // notices and the notice setup.
    component.codeTexts = {CodeTexts::yesNo({s("HR_Employee"), s("View_HR_Employee"), s("HR_Notice")}, s("bShare")),
                           CodeTexts::yesNo({s("HR_Notice"), s("HR_NoticeSetup")}, s("bSign"))};
    SchemaRegistry::add(component);
}

} // namespace tavro
