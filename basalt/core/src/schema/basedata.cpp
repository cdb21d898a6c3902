/*
 * Writes the base rows that every installation gets, taken from constant tables: system options,
 * numbering kinds, document kinds, dictionary items, work-flow kinds and the field captions of
 * Cust_Customer. Each row goes to SeedWriter::ensure together with the columns that identify it.
 */
#include "basedata.h"

#include "basalt/seedwriter.h"
#include "seedtext.h"

#include <initializer_list>

namespace tavro {

namespace {

struct Option {
    const char *name;
    // An empty default makes TSystemOptions readers fall back to their own default value.
    const char *value;
    const char *memo;
};

// Defaults as the modules document them. The FTP account is a deployment setting: no user name
// or password is built in, and an empty host means the application server's address.
const Option kOptions[] = {
    {"MG_DirectPrint", "否", "Excel报表是否直接打印：是/否"},
    {"SMSType", "DB", "短信发送方式：DB 存储过程 SP_SendSMS_Mobile，HTTP 短信网关"},
    {"SMSCharControl", "", "短信计算字数上限（整数，空为0）"},
    {"RecordIO", "", "记录运行日志的类型，可含“导入”“导出”"},
    {"ImportClear", "", "导入前允许清除原数据：是/否"},
    {"MainCustomer", "", "文档默认所属：类别:表名，例如 客户:Cust_Customer"},
    {"FTPLimit", "10", "上传文件大小上限（MB）"},
    {"FTPHost", "", "FTP服务器地址，空为应用服务器地址"},
    {"FTPPost", "21", "FTP服务器端口"},
    {"FTPUserName", "", "FTP用户名"},
    {"FTPPassword", "", "FTP密码"},
};

struct Numbering {
    // Key of Sys_Numbering; the demo data looks up this kind when it advances the customer
    // counter.
    const char *kind;
    // Prefix and digit count of generated codes; the demo customer codes KH0001 to KH0005 have
    // this shape.
    const char *prefix;
    int width;
    const char *dateFormat;
};

const Numbering kNumbering[] = {
    {"客户", "KH", 4, ""},
    {"导入", "DR", 4, "yyyyMMdd"},
};

// One Sys_DocKind row: the table a document kind lives in, its key field, the table listed for it
// and its caption.
struct DocKind {
    const char *docKind;
    const char *table;
    const char *keyField;
    const char *listTable;
    const char *caption;
};

const DocKind kDocKinds[] = {
    {"客户", "Cust_Customer", "iCustomerNo", "Cust_Customer", "客户"},
};

// A dictionary name and its items in display order; each item's position gives both its code and
// its iOrder.
struct Dictionary {
    const char *name;
    std::initializer_list<const char *> items;
};

const Dictionary kDictionaries[] = {
    {"vMarried", {"未婚", "已婚", "离异", "丧偶"}},
    {"vPolity", {"群众", "共青团员", "中共党员", "民主党派"}},
    {"vKind", {"管理", "销售", "技术", "行政", "财务", "客服"}},
    {"vPosition", {"总经理", "部门经理", "主管", "职员", "实习生"}},
    {"vSource", {"招聘网站", "校园招聘", "内部推荐", "猎头", "其他"}},
    {"vLanguageLevel", {"无", "英语四级", "英语六级", "英语专业八级", "其他"}},
    {"vSecure", {"五险一金", "五险", "商业保险", "无"}},
    {"vDegree", {"高中及以下", "大专", "本科", "硕士", "博士"}},
    {"vComputerLevel", {"一般", "熟练", "计算机二级", "计算机三级", "专业"}},
    {"vOperator", {"王芳", "刘洋"}},
    {"vContractName", {"劳动合同", "保密协议", "竞业限制协议", "实习协议"}},
    {"vContractKind", {"固定期限", "无固定期限", "以完成一定工作任务为期限"}},
    {"vContractEdition", {"2024版", "2025版"}},
};

// An item with a fixed code, unlike dictionary items, whose codes come from their position.
struct CodedItem {
    const char *code;
    const char *name;
};

const CodedItem kWorkflowKinds[] = {
    {"01", "请假"}, {"02", "出差"}, {"03", "加班"}, {"04", "外出"}, {"05", "报销"},
};

// Captions for one table, handed together to SeedWriter::fieldCaptions.
struct TableCaptions {
    const char *table;
    std::initializer_list<SeedWriter::Caption> captions;
};

const TableCaptions kCaptions[] = {
    {"Cust_Customer",
     {{"iCustomerNo", "客户号", false}, {"vCode", "编号", true}, {"vCustomerName", "客户名称", true},
      {"vContact", "联系人", true}, {"vTel", "电话", true}, {"vMobile", "手机", true}, {"vMail", "邮箱", true},
      {"vFax", "传真", true}, {"vAddress", "地址", true}, {"vDepartCode", "部门编码", false},
      {"vDepartment", "部门", true}, {"vMemo", "备注", true}, {"vOwner", "负责人", true}, {"bShare", "共享", false},
      {"vCreator", "创建人", true}, {"dCreateDate", "创建日期", true}, {"vBatchNo", "导入批号", false},
      {"iXLSRow", "导入行号", false}}},
};

} // namespace

void BaseData::install(const SeedWriter &writer)
{
    // Only vName identifies an option row.
    for (const Option &option : kOptions)
        writer.ensure(QStringLiteral("Sys_Options"), {QStringLiteral("vName")},
                      {{QStringLiteral("vName"), text(option.name)},
                       {QStringLiteral("vValue"), text(option.value)},
                       {QStringLiteral("vMemo"), text(option.memo)}});

    // Every numbering kind starts with iNext 1.
    for (const Numbering &numbering : kNumbering)
        writer.ensure(QStringLiteral("Sys_Numbering"), {QStringLiteral("vKind")},
                      {{QStringLiteral("vKind"), text(numbering.kind)},
                       {QStringLiteral("vPrefix"), text(numbering.prefix)},
                       {QStringLiteral("iNext"), 1},
                       {QStringLiteral("iWidth"), numbering.width},
                       {QStringLiteral("vDateFormat"), text(numbering.dateFormat)}});

    for (const DocKind &kind : kDocKinds)
        writer.docKind(kind.docKind, kind.table, kind.keyField, kind.listTable, kind.caption);

    // Dictionary items are identified by dictionary name and code together, so the same code can
    // appear in each dictionary.
    auto dictionaryItem = [&writer](const QString &dictionary, const QString &code, const QString &name,
                                    int order) {
        writer.ensure(QStringLiteral("Sys_Dictionary"), {QStringLiteral("vDictName"), QStringLiteral("vCode")},
                      {{QStringLiteral("vDictName"), dictionary},
                       {QStringLiteral("vCode"), code},
                       {QStringLiteral("vName"), name},
                       {QStringLiteral("iOrder"), order}});
    };
    for (const Dictionary &dictionary : kDictionaries) {
        int order = 0;
        for (const char *item : dictionary.items) {
            ++order;
            // Codes are the position padded to two digits: the third item of vMarried gets code
            // "03" and iOrder 3.
            dictionaryItem(text(dictionary.name), QStringLiteral("%1").arg(order, 2, 10, QLatin1Char('0')),
                           text(item), order);
        }
    }
    // A fresh counter for the work-flow kinds: their codes come from the table, and iOrder runs
    // from 1 to 5 in table order.
    int order = 0;
    for (const CodedItem &kind : kWorkflowKinds)
        dictionaryItem(text("类别"), text(kind.code), text(kind.name), ++order);

    for (const TableCaptions &table : kCaptions)
        writer.fieldCaptions(table.table, table.captions);
}

} // namespace tavro
