/*
 * Seeds the demo company database through SeedWriter. It adds document kinds, documents of demo
 * customers, client-update files with their content, and the FTP options. Each row is handed to
 * ensure with the columns that identify it and the full values; install runs the four steps in a
 * fixed order.
 */
#include "documentdemo.h"

#include "basalt/connection.h"
#include "basalt/seedwriter.h"

#include <QDate>
#include <QDateTime>

namespace tavro {

namespace {

QString text(const char *utf8)
{
    // The literals in the tables are UTF-8 Chinese text, decoded here into QString.
    return QString::fromUtf8(utf8);
}

struct DocumentKind {
    const char *kind;
    const char *mainKind;
};

// "资料" and "图片" appear under more than one main kind, so both columns identify a kind below.
const DocumentKind kDocumentKinds[] = {
    {"合同", "客户"}, {"报价单", "客户"}, {"资料", "客户"}, {"图片", "客户"},
    {"证件照片", "员工"}, {"简历", "员工"}, {"资料", "员工"},
    {"图片", "公告"}, {"资料", "公告"},
};

struct Document {
    const char *customerCode;
    const char *kind;
    const char *topic;
    const char *fileName;
    const char *memo;
    const char *creator;
    QDate date;
};

// The files of these documents are put on the demo FTP server by the demo start script.
const Document kDocuments[] = {
    {"KH0001", "合同", "年度采购合同", "采购合同.txt", "2025年度框架合同", "zhangwei", QDate(2025, 1, 8)},
    {"KH0002", "报价单", "机床配件报价", "报价单.csv", "含税报价", "zhangwei", QDate(2025, 2, 14)},
    {"KH0003", "资料", "公司介绍", "company.txt", "", "lina", QDate(2025, 3, 3)},
};

struct UpdateFile {
    const char *path;
    const char *fileName;
    const char *department;
    const char *memo;
    const char *content;
};

// Paths end with a backslash or are empty; the content strings are stored as the file bytes in
// imgFile.
const UpdateFile kUpdateFiles[] = {
    {"Report\\", "客户报表.xlsx", "销售部", "新版客户报表模板", "demo report template"},
    {"", "setting.ini", "行政部", "默认设置", "[Main]\r\nSkin=Blue\r\n"},
};

struct Option {
    const char *name;
    const char *before; // the framework's default, replaced only while it is still in place
    QString value;
};

void installKinds(const SeedWriter &writer)
{
    // The order runs 1 to 9 in array order across all main kinds.
    int order = 0;
    for (const DocumentKind &kind : kDocumentKinds)
        writer.ensure(QStringLiteral("Dic_documentkind"), {QStringLiteral("vDocumentkind"), QStringLiteral("vMainKind")},
                      {{QStringLiteral("vDocumentkind"), text(kind.kind)},
                       {QStringLiteral("vMainKind"), text(kind.mainKind)},
                       {QStringLiteral("iOrder"), ++order}});
}

void installDocuments(const SeedWriter &writer)
{
    for (const Document &document : kDocuments) {
        const QVariant owner = writer.keyOf(QStringLiteral("Cust_Customer"), QStringLiteral("iCustomerNo"),
                                            {{QStringLiteral("vCode"), text(document.customerCode)}});
        // A customer code that has no customer row is skipped, so its document is not seeded.
        if (!owner.isValid())
            continue;
        // The owner key came from Cust_Customer just above, so the name row is read without an
        // empty check.
        const auto name = writer.connection().OpenQuery(
            QStringLiteral("SELECT vCustomerName FROM Cust_Customer WHERE iCustomerNo = :k"), {{QStringLiteral("k"), owner}});
        // A document is identified by owner table, customer and file name; topic, memo and date
        // are not part of it.
        writer.ensure(QStringLiteral("Doc_FTP"), {QStringLiteral("vTableName"), QStringLiteral("iCustomerNo"), QStringLiteral("vFileName")},
                      {{QStringLiteral("vMainkind"), text("客户")},
                       {QStringLiteral("vTableName"), QStringLiteral("Cust_Customer")},
                       {QStringLiteral("vKeyField"), QStringLiteral("iCustomerNo")},
                       {QStringLiteral("vNameField"), QStringLiteral("vCustomerName")},
                       {QStringLiteral("iCustomerNo"), owner},
                       {QStringLiteral("vCustomerName"), name->FieldAt(0).AsString()},
                       {QStringLiteral("vKind"), text(document.kind)},
                       {QStringLiteral("vTopic"), text(document.topic)},
                       {QStringLiteral("vFileName"), text(document.fileName)},
                       {QStringLiteral("vMemo"), text(document.memo)},
                       {QStringLiteral("dDate"), document.date},
                       {QStringLiteral("bShare"), true},
                       {QStringLiteral("vCreator"), text(document.creator)}});
    }
}

void installUpdateFiles(const SeedWriter &writer)
{
    for (const UpdateFile &file : kUpdateFiles)
        writer.ensure(QStringLiteral("Sys_ClientUpdate"), {QStringLiteral("vFilePath"), QStringLiteral("vFileName")},
                      {{QStringLiteral("vFilePath"), text(file.path)},
                       {QStringLiteral("vFileName"), text(file.fileName)},
                       {QStringLiteral("vDepartment"), text(file.department)},
                       {QStringLiteral("dFileDate"), QDateTime(QDate(2025, 3, 1), QTime(9, 0))},
                       {QStringLiteral("vMemo"), text(file.memo)},
                       {QStringLiteral("vOwner"), QStringLiteral("admin")},
                       {QStringLiteral("imgFile"), QByteArray(file.content)}});
}

// The demo's FTP account; a value someone already changed stays.
void installFtpOptions(const SeedWriter &writer)
{
    // "FTPPost" is the option name as the options table uses it; its framework default is "21".
    const Option options[] = {
        {"FTPHost", "", QStringLiteral("127.0.0.1")},
        {"FTPPost", "21", QString::number(DocumentDemo::ftpPort())},
        {"FTPUserName", "", DocumentDemo::ftpUser()},
        {"FTPPassword", "", DocumentDemo::ftpPassword()},
    };
    for (const Option &option : options)
        writer.connection().ExecSQL(
            QStringLiteral("UPDATE Sys_Options SET vValue = :v WHERE vName = :n AND (vValue = :before OR vValue IS NULL)"),
            {{QStringLiteral("v"), option.value},
             {QStringLiteral("n"), text(option.name)},
             {QStringLiteral("before"), text(option.before)}});
}

} // namespace

int DocumentDemo::ftpPort()
{
    // The demo account is fixed; the option writer above takes the port, user and password from
    // here.
    return 2121;
}

QString DocumentDemo::ftpUser()
{
    return QStringLiteral("demo");
}

QString DocumentDemo::ftpPassword()
{
    return QStringLiteral("demo-ftp");
}

void DocumentDemo::install(const SeedWriter &writer)
{
    // Kinds, documents, update files, then options.
    installKinds(writer);
    installDocuments(writer);
    installUpdateFiles(writer);
    installFtpOptions(writer);
}

} // namespace tavro
