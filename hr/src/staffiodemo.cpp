/*
 * Seeds the demo company's HR data: departments, employees, their contracts, notice settings and
 * notices, a picture attachment, two work-flow records, the address list and the SMS limit option.
 * Every row goes through SeedWriter::ensure together with the columns it is matched on, and rows
 * that point at other rows get those keys through keyOf. Employee and contract codes are a prefix
 * plus a four-digit sequence. After seeding them, advanceNumbering raises the shared counter past
 * the seeded codes, so records entered later do not reuse them.
 */
#include "staffiodemo.h"

#include "basalt/connection.h"
#include "basalt/seedwriter.h"

#include <QDate>
#include <QDateTime>

namespace tavro {

namespace {

// Turns a UTF-8 literal into a QString; the tables below hold Chinese text, which a Latin-1
// conversion would garble.
QString t(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// One department row; code and name are UTF-8 literals, and the code is what employees and
// contracts refer to.
struct Department {
    const char *code;
    const char *name;
};

// The framework's demo company has the first four; the module adds the two it staffs.
const Department kDepartments[] = {
    {"0101", "总经理办公室"}, {"0102", "销售部"}, {"0103", "行政部"},
    {"0104", "财务部"},       {"0105", "技术部"}, {"0106", "客服部"},
};

// One seeded employee. The employee code is not stored here but built from the row's position, and
// the two years become the birthday and the joining, dOfficial and contract dates.
struct Employee {
    const char *name;
    const char *departCode;
    const char *sex;
    const char *kind;
    const char *position;
    const char *degree;
    int birthYear;
    int inYear;
    double salary;
};

// Codes follow the order: YG0001, YG0002, ... The first six are the company's long-standing staff
// (the demo users among them); reports of the demo count the sales department's two.
const Employee kEmployees[] = {
    {"赵刚", "0101", "男", "管理", "总经理", "硕士", 1975, 2010, 30000},
    {"张伟", "0102", "男", "销售", "部门经理", "本科", 1985, 2014, 15000},
    {"李娜", "0102", "女", "销售", "职员", "本科", 1992, 2018, 8000},
    {"王芳", "0103", "女", "行政", "部门经理", "本科", 1988, 2015, 12000},
    {"刘洋", "0103", "男", "行政", "职员", "大专", 1995, 2020, 6500},
    {"陈静", "0104", "女", "财务", "主管", "本科", 1990, 2016, 10000},
    {"杨帆", "0101", "男", "管理", "主管", "硕士", 1983, 2012, 18000},
    {"黄蓉", "0101", "女", "行政", "职员", "本科", 1994, 2019, 7000},
    {"周杰", "0101", "男", "管理", "职员", "本科", 1991, 2017, 9000},
    {"吴敏", "0103", "女", "行政", "主管", "本科", 1987, 2013, 9500},
    {"徐磊", "0103", "男", "行政", "职员", "大专", 1997, 2021, 5800},
    {"孙丽", "0103", "女", "行政", "实习生", "本科", 2002, 2024, 3500},
    {"马骏", "0104", "男", "财务", "职员", "本科", 1993, 2019, 7500},
    {"朱琳", "0104", "女", "财务", "职员", "大专", 1996, 2020, 6200},
    {"胡斌", "0104", "男", "财务", "部门经理", "硕士", 1982, 2011, 16000},
    {"郭晓梅", "0104", "女", "财务", "实习生", "本科", 2001, 2024, 3500},
    {"何军", "0105", "男", "技术", "部门经理", "硕士", 1984, 2012, 22000},
    {"高远", "0105", "男", "技术", "主管", "本科", 1989, 2015, 17000},
    {"林晓", "0105", "女", "技术", "职员", "本科", 1995, 2019, 12000},
    {"罗斌", "0105", "男", "技术", "职员", "硕士", 1994, 2020, 13500},
    {"梁静", "0105", "女", "技术", "职员", "本科", 1996, 2021, 11000},
    {"宋涛", "0105", "男", "技术", "职员", "本科", 1993, 2018, 12500},
    {"郑浩", "0105", "男", "技术", "职员", "博士", 1990, 2022, 20000},
    {"谢婷", "0105", "女", "技术", "实习生", "本科", 2002, 2025, 4000},
    {"韩冰", "0105", "女", "技术", "职员", "大专", 1998, 2021, 8500},
    {"唐亮", "0106", "男", "客服", "部门经理", "本科", 1986, 2014, 11000},
    {"冯雪", "0106", "女", "客服", "主管", "大专", 1992, 2017, 7800},
    {"于洋", "0106", "男", "客服", "职员", "大专", 1997, 2020, 5500},
    {"董佳", "0106", "女", "客服", "职员", "高中及以下", 1999, 2021, 5000},
    {"萧然", "0106", "男", "客服", "职员", "大专", 1998, 2022, 5200},
    {"程露", "0106", "女", "客服", "职员", "本科", 2000, 2023, 5600},
    {"曹阳", "0106", "男", "客服", "实习生", "大专", 2003, 2025, 3200},
};

// One address-list entry, matched later on company and contact.
struct Contact {
    const char *company;
    const char *contact;
    const char *mobile;
    const char *tel;
    const char *mail;
    const char *description;
};

// Ten outside contacts; entries without mail carry an empty string in that field.
const Contact kAddressList[] = {
    {"中国电信杭州分公司", "黄磊", "13357100001", "0571-10000", "huanglei@example.com", "办公电话与宽带"},
    {"顺达快递", "马超", "13357100002", "0571-95500", "", "快递收发"},
    {"诚信会计师事务所", "林芳", "13357100003", "0571-87000001", "linfang@example.com", "年度审计"},
    {"西湖物业管理有限公司", "王建", "13357100004", "0571-87000002", "", "办公楼物业"},
    {"杭州人才市场", "李红", "13357100005", "0571-87000003", "lihong@example.com", "招聘会与人事代理"},
    {"华东办公设备公司", "陈刚", "13357100006", "0571-87000004", "", "打印机与复印机维修"},
    {"平安保险杭州分公司", "赵雪", "13357100007", "0571-95511", "zhaoxue@example.com", "员工商业保险"},
    {"好味道餐饮", "孙明", "13357100008", "0571-87000005", "", "员工午餐配送"},
    {"蓝天旅行社", "周婷", "13357100009", "0571-87000006", "zhouting@example.com", "团建与差旅"},
    {"明律师事务所", "吴律", "13357100010", "0571-87000007", "wulv@example.com", "劳动合同法律咨询"},
};

// Linear search of kDepartments; a code not in the table gives an empty QString, so the department
// name written with it is then empty.
QString departmentName(const char *code)
{
    for (const Department &department : kDepartments)
        if (qstrcmp(department.code, code) == 0)
            return t(department.name);
    return {};
}

// Prefix plus the number zero-padded to at least four digits: code("YG", 7) gives YG0007, while
// 12345 would keep all five digits.
QString code(const char *prefix, int number)
{
    return QStringLiteral("%1%2").arg(QLatin1String(prefix)).arg(number, 4, 10, QLatin1Char('0'));
}

// Demo rows use codes of the numbering; later codes must not collide with them.
void advanceNumbering(const SeedWriter &writer, const QString &kind, int next)
{
    // Only ever raises iNext. If the counter already stands at or past next it is left alone, and
    // a kind with no Sys_Numbering row makes this a no-op.
    writer.connection().ExecSQL(
        QStringLiteral("UPDATE Sys_Numbering SET iNext = :next WHERE vKind = :kind AND iNext < :below"),
        {{QStringLiteral("next"), next}, {QStringLiteral("kind"), kind}, {QStringLiteral("below"), next}});
}

void installDepartments(const SeedWriter &writer)
{
    // Pre-incremented, so the six departments get orders 2 to 7, all under parent code 01.
    int order = 1; // after the company itself
    for (const Department &department : kDepartments)
        writer.ensure(QStringLiteral("Dic_Department"), {QStringLiteral("vDepartCode")},
                      {{QStringLiteral("vDepartCode"), t(department.code)},
                       {QStringLiteral("vDepartment"), t(department.name)},
                       {QStringLiteral("vParentCode"), QStringLiteral("01")},
                       {QStringLiteral("iOrder"), ++order}});
}

void installEmployees(const SeedWriter &writer)
{
    int number = 0;
    for (const Employee &employee : kEmployees) {
        // number is 1-based, so row 1 gets YG0001; installContracts rebuilds the same codes from
        // each row's position to find the employee.
        const QString employeeCode = code("YG", ++number);
        // Of the 32 rows, only rows 11 and 22 are seeded as having left, and only they get an out
        // date.
        const bool left = number % 11 == 0;
        // Several fields derive from number. The mobile ends in number - 1 padded to two digits
        // (00 to 31), and the phone ends in 6600 + number. The birthday month is 1 + number % 12
        // and its day 1 + number % 28; row 12 gives month 1, day 13, and days stop at 28 so every
        // month is valid. Party, source and hometown rotate on number modulo 4, 3 and 2.
        writer.ensure(QStringLiteral("HR_Employee"), {QStringLiteral("vCode")},
                      {{QStringLiteral("vCode"), employeeCode},
                       {QStringLiteral("vEmpCode"), employeeCode},
                       {QStringLiteral("vCustomerName"), t(employee.name)},
                       {QStringLiteral("vDepartCode"), t(employee.departCode)},
                       {QStringLiteral("vDepartment"), departmentName(employee.departCode)},
                       {QStringLiteral("vSex"), t(employee.sex)},
                       {QStringLiteral("vMobile"), QStringLiteral("138111100%1").arg(number - 1, 2, 10, QLatin1Char('0'))},
                       {QStringLiteral("vTel"), QStringLiteral("0571-8886%1").arg(6600 + number)},
                       {QStringLiteral("vMail"), employeeCode.toLower() + QStringLiteral("@example.com")},
                       {QStringLiteral("vKind"), t(employee.kind)},
                       {QStringLiteral("vPosition"), t(employee.position)},
                       {QStringLiteral("vDegree"), t(employee.degree)},
                       {QStringLiteral("vMarried"), employee.birthYear < 1990 ? t("已婚") : t("未婚")},
                       {QStringLiteral("vPolity"), number % 4 == 0 ? t("中共党员") : t("群众")},
                       {QStringLiteral("vSource"), number % 3 == 0 ? t("校园招聘") : t("招聘网站")},
                       {QStringLiteral("vSecure"), t("五险一金")},
                       {QStringLiteral("vHometown"), number % 2 == 0 ? t("浙江杭州") : t("江苏苏州")},
                       {QStringLiteral("vAddress"), t("杭州市西湖区文三路%1号").arg(100 + number)},
                       {QStringLiteral("dBirthday"), QDate(employee.birthYear, 1 + number % 12, 1 + number % 28)},
                       {QStringLiteral("dInDate"), QDate(employee.inYear, 3, 1)},
                       {QStringLiteral("dOfficial"), QDate(employee.inYear, 6, 1)},
                       {QStringLiteral("dOutDate"), left ? QVariant(QDate(2025, 12, 31)) : QVariant()},
                       {QStringLiteral("fSalary"), employee.salary},
                       {QStringLiteral("vCreator"), QStringLiteral("admin")},
                       {QStringLiteral("bShare"), true}});
    }
    // 32 employees set the counter to 33, unless it already stands higher.
    advanceNumbering(writer, QStringLiteral("员工"), number + 1);
}

void installContracts(const SeedWriter &writer)
{
    // Everyone but the trainees has a contract; the first two codes went to the earliest ones.
    struct Placed {
        int employee; // 1-based place in kEmployees
        // Year the contract is signed and starts; it ends three years later.
        int year;
    };
    // Rows 3 and 5 go first so they receive HT0001 and HT0002; the loop below skips them so they
    // get no second contract.
    QList<Placed> contracts{{3, 2024}, {5, 2023}};
    // Every other non-trainee follows in table order, while the four trainees (rows 12, 16, 24 and
    // 32) get none, which gives 28 contracts. The contract year is the joining year, raised to a
    // fixed floor for earlier joiners.
    for (int i = 1; i <= int(std::size(kEmployees)); ++i)
        if (i != 3 && i != 5 && qstrcmp(kEmployees[i - 1].position, "实习生") != 0)
            contracts.append({i, qMax(kEmployees[i - 1].inYear, 2022)});
    int number = 0;
    for (const Placed &placed : contracts) {
        const Employee &employee = kEmployees[placed.employee - 1];
        // Incremented before the lookup, so an employee missing from HR_Employee still uses up its
        // code, and later contracts keep the codes their list position gives them.
        const QString contractCode = code("HT", ++number);
        const QVariant employeeNo = writer.keyOf(QStringLiteral("HR_Employee"), QStringLiteral("iCustomerNo"),
                                                 {{QStringLiteral("vCode"), code("YG", placed.employee)}});
        // Without an employee row there is no contract, since iCustomerNo must carry the
        // employee's generated key.
        if (!employeeNo.isValid())
            continue;
        // vContractNo joins the year with the code's last three digits: HT0012 gives
        // LD-<year>-012.
        writer.ensure(QStringLiteral("HR_Contract"), {QStringLiteral("vCode")},
                      {{QStringLiteral("vCode"), contractCode},
                       {QStringLiteral("vDepartCode"), t(employee.departCode)},
                       {QStringLiteral("vDepartment"), departmentName(employee.departCode)},
                       {QStringLiteral("iCustomerNo"), employeeNo},
                       {QStringLiteral("vCustomerName"), t(employee.name)},
                       {QStringLiteral("vKind"), t(employee.kind)},
                       {QStringLiteral("vPosition"), t(employee.position)},
                       {QStringLiteral("vOperator"), t("王芳")},
                       {QStringLiteral("fSalary"), employee.salary},
                       {QStringLiteral("dDate"), QDate(placed.year, 2, 20)},
                       {QStringLiteral("dStartDate"), QDate(placed.year, 3, 1)},
                       {QStringLiteral("dEndDate"), QDate(placed.year + 3, 2, 28)},
                       {QStringLiteral("vContractName"), t("劳动合同")},
                       {QStringLiteral("vContractKind"), t("固定期限")},
                       {QStringLiteral("vContractEdition"), placed.year >= 2025 ? t("2025版") : t("2024版")},
                       {QStringLiteral("vContractNo"), QStringLiteral("LD-%1-%2").arg(placed.year).arg(contractCode.right(3))},
                       {QStringLiteral("fTimeLimit"), 3.0},
                       {QStringLiteral("vCreator"), QStringLiteral("wangfang")}});
    }
    // 28 contracts set the counter to 29. The kind string must equal the one kNumbering creates,
    // or the UPDATE matches no row.
    advanceNumbering(writer, QStringLiteral("劳动合同"), number + 1);
}

void installNotices(const SeedWriter &writer)
{
    // One HR_NoticeSetup row per notice kind, matched on vKind; userNames lists logins separated
    // by semicolons and may be empty.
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
                      {{QStringLiteral("vKind"), t(kind.kind)},
                       {QStringLiteral("vUserName"), t(kind.userNames)},
                       {QStringLiteral("vSigner"), t(kind.signer)},
                       {QStringLiteral("iLimitDays"), kind.limitDays},
                       {QStringLiteral("bSign"), kind.sign}});

    // iUserNo holds the publisher's Sys_User key rather than the login, so the key is looked up by
    // login first.
    const QVariant publisher = writer.keyOf(QStringLiteral("Sys_User"), QStringLiteral("iNo"),
                                            {{QStringLiteral("vLogin"), QStringLiteral("wangfang")}});
    // Notices are matched on vTopic, and installNoticePicture finds this notice by the same topic
    // text, so the two must stay identical.
    writer.ensure(QStringLiteral("HR_Notice"), {QStringLiteral("vTopic")},
                  {{QStringLiteral("vTopic"), t("关于春节放假安排的通知")},
                   {QStringLiteral("vKind"), t("通知")},
                   {QStringLiteral("dDate"), QDateTime(QDate(2025, 1, 20), QTime(9, 30))},
                   {QStringLiteral("iValidity"), 15},
                   {QStringLiteral("vText"),
                    t("各部门：\n根据国家规定，春节放假时间为1月28日至2月4日，共8天。"
                      "请各部门做好节前安全检查和工作交接。\n行政部")},
                   {QStringLiteral("iUserNo"), publisher},
                   {QStringLiteral("vUserName"), QStringLiteral("wangfang")},
                   {QStringLiteral("iLimitDays"), 7},
                   {QStringLiteral("bSign"), true},
                   {QStringLiteral("bShare"), true},
                   {QStringLiteral("vReader"), QStringLiteral("wangfang")},
                   {QStringLiteral("vSignState"), t("未确认")},
                   {QStringLiteral("vCreator"), QStringLiteral("wangfang")}});

    // One that waits for its signer (wangfang), and news that two colleagues have read.
    const QVariant liuyang = writer.keyOf(QStringLiteral("Sys_User"), QStringLiteral("iNo"),
                                          {{QStringLiteral("vLogin"), QStringLiteral("liuyang")}});
    writer.ensure(QStringLiteral("HR_Notice"), {QStringLiteral("vTopic")},
                  {{QStringLiteral("vTopic"), t("关于办公用品领用的通知")},
                   {QStringLiteral("vKind"), t("通知")},
                   {QStringLiteral("dDate"), QDateTime(QDate(2025, 3, 3), QTime(10, 0))},
                   {QStringLiteral("iValidity"), 30},
                   {QStringLiteral("vText"), t("各部门：\n办公用品每月第一周到行政部领用，请提前报送需求清单。\n行政部")},
                   {QStringLiteral("iUserNo"), liuyang},
                   {QStringLiteral("vUserName"), QStringLiteral("liuyang")},
                   {QStringLiteral("iLimitDays"), 7},
                   {QStringLiteral("bSign"), true},
                   {QStringLiteral("bShare"), true},
                   {QStringLiteral("vCreator"), QStringLiteral("liuyang")}});
    // Here vReader lists logins separated by a newline, while the setup rows above separate logins
    // with semicolons.
    writer.ensure(QStringLiteral("HR_Notice"), {QStringLiteral("vTopic")},
                  {{QStringLiteral("vTopic"), t("公司荣获年度优秀供应商称号")},
                   {QStringLiteral("vKind"), t("新闻")},
                   {QStringLiteral("dDate"), QDateTime(QDate(2025, 2, 18), QTime(14, 0))},
                   {QStringLiteral("vText"), t("本公司在宁波海川机械制造厂年度供应商评比中获评优秀供应商。")},
                   {QStringLiteral("iUserNo"), liuyang},
                   {QStringLiteral("vUserName"), QStringLiteral("liuyang")},
                   {QStringLiteral("bShare"), true},
                   {QStringLiteral("vReader"), QStringLiteral("liuyang\nzhangwei")},
                   {QStringLiteral("vCreator"), QStringLiteral("liuyang")}});
}

// The holiday notice carries a picture, which its Word document shows. The attachment row belongs
// to the document module's table; without that module there is nothing to attach to. The demo start
// script puts the file on the demo FTP server.
void installNoticePicture(const SeedWriter &writer)
{
    if (!writer.connection().tableExists(QStringLiteral("Doc_FTP")))
        return;
    const QString topic = t("关于春节放假安排的通知");
    // Finds the holiday notice by the topic installNotices used; if that notice is missing,
    // nothing is attached.
    const QVariant notice = writer.keyOf(QStringLiteral("HR_Notice"), QStringLiteral("iNo"), {{QStringLiteral("vTopic"), topic}});
    if (!notice.isValid())
        return;
    // Matched on table, record key and file name, so one notice can carry several files, each file
    // name once.
    writer.ensure(QStringLiteral("Doc_FTP"), {QStringLiteral("vTableName"), QStringLiteral("iCustomerNo"), QStringLiteral("vFileName")},
                  {{QStringLiteral("vMainkind"), t("公告")},
                   {QStringLiteral("vTableName"), QStringLiteral("HR_Notice")},
                   {QStringLiteral("vKeyField"), QStringLiteral("iNo")},
                   {QStringLiteral("vNameField"), QStringLiteral("vTopic")},
                   {QStringLiteral("iCustomerNo"), notice},
                   {QStringLiteral("vCustomerName"), topic},
                   {QStringLiteral("vKind"), t("图片")},
                   {QStringLiteral("vTopic"), t("春节放假安排")},
                   {QStringLiteral("vFileName"), t("春节放假安排.png")},
                   {QStringLiteral("dDate"), QDate(2025, 1, 20)},
                   {QStringLiteral("bShare"), true},
                   {QStringLiteral("vCreator"), QStringLiteral("wangfang")}});
}

void installWorkflow(const SeedWriter &writer)
{
    const QDateTime start(QDate(2025, 3, 10), QTime(8, 0));
    const QDateTime end(QDate(2025, 3, 11), QTime(20, 0));
    // Matched on creator and text. fDays is derived from the span: 36 hours over 86400 seconds a
    // day gives 1.5.
    writer.ensure(QStringLiteral("WF_Record"), {QStringLiteral("vCreator"), QStringLiteral("vText")},
                  {{QStringLiteral("vCode"), QStringLiteral("02")},
                   {QStringLiteral("vKind"), t("出差")},
                   {QStringLiteral("dDate"), QDate(2025, 3, 7)},
                   {QStringLiteral("dDate1"), start},
                   {QStringLiteral("dDate2"), end},
                   {QStringLiteral("fDays"), start.secsTo(end) / 86400.0},
                   {QStringLiteral("vText"), t("赴宁波海川机械制造厂洽谈年度采购合同。")},
                   {QStringLiteral("vDepartCode"), QStringLiteral("0102")},
                   {QStringLiteral("vDepartment"), departmentName("0102")},
                   {QStringLiteral("vUserName"), QStringLiteral("zhangwei")},
                   {QStringLiteral("vTakeOver"), QStringLiteral("lina")},
                   {QStringLiteral("vCreator"), QStringLiteral("zhangwei")}});
    const QDateTime leave(QDate(2025, 3, 14), QTime(8, 0));
    // Here the half day is given outright; the 12-hour span would also compute to 0.5.
    writer.ensure(QStringLiteral("WF_Record"), {QStringLiteral("vCreator"), QStringLiteral("vText")},
                  {{QStringLiteral("vCode"), QStringLiteral("01")},
                   {QStringLiteral("vKind"), t("请假")},
                   {QStringLiteral("dDate"), QDate(2025, 3, 12)},
                   {QStringLiteral("dDate1"), leave},
                   {QStringLiteral("dDate2"), leave.addSecs(12 * 3600)},
                   {QStringLiteral("fDays"), 0.5},
                   {QStringLiteral("vText"), t("家中有事，请假半天。")},
                   {QStringLiteral("vDepartCode"), QStringLiteral("0103")},
                   {QStringLiteral("vDepartment"), departmentName("0103")},
                   {QStringLiteral("vUserName"), QStringLiteral("wangfang")},
                   {QStringLiteral("vTakeOver"), QStringLiteral("liuyang")},
                   {QStringLiteral("vCreator"), QStringLiteral("wangfang")}});
}

// The SMS form refuses every text while the company has set no limit; the demo has one, unless
// the option was set already.
void installSmsLimit(const SeedWriter &writer)
{
    // Leaves an option that already has a value untouched; if no SMSCharControl row exists,
    // nothing is written.
    writer.connection().ExecSQL(QStringLiteral("UPDATE Sys_Options SET vValue = '70' WHERE vName = 'SMSCharControl' "
                                               "AND (vValue IS NULL OR vValue = '')"));
}

void installAddressList(const SeedWriter &writer)
{
    // Matched on company and contact together, so the same contact name under two companies stays
    // two rows.
    for (const Contact &contact : kAddressList)
        writer.ensure(QStringLiteral("HR_AddressList"), {QStringLiteral("vCompany"), QStringLiteral("vContact")},
                      {{QStringLiteral("vCompany"), t(contact.company)},
                       {QStringLiteral("vContact"), t(contact.contact)},
                       {QStringLiteral("vMobile"), t(contact.mobile)},
                       {QStringLiteral("vTel"), t(contact.tel)},
                       {QStringLiteral("vMail"), t(contact.mail)},
                       {QStringLiteral("vDescription"), t(contact.description)},
                       {QStringLiteral("vCreator"), QStringLiteral("wangfang")}});
}

} // namespace

// Contracts read employee keys and the picture reads the holiday notice's key. Moving employees
// after contracts, or notices after the picture, would seed no contracts or no attachment on a
// fresh database.
void StaffioDemo::install(const SeedWriter &writer)
{
    installDepartments(writer);
    installEmployees(writer);
    installContracts(writer);
    installNotices(writer);
    installNoticePicture(writer);
    installWorkflow(writer);
    installAddressList(writer);
    installSmsLimit(writer);
}

} // namespace tavro
