/*
 * Registers the Document schema component: three tables (documents, document kinds, client update
 * files), two views, yes/no code texts for bShare, base rows and demo rows. The base rows register
 * the two document kinds with their views and give every view column a caption and a flag. The
 * demo rows come from DocumentDemo::install.
 */
#include "tavro/document/documentschema.h"

#include "documentdemo.h"

#include "basalt/dialect.h"
#include "basalt/schemaregistry.h"
#include "basalt/seedwriter.h"

// Column prefixes tell the type: v text, i integer, f float, d date/date-time, b boolean.

namespace tavro {

namespace {

QString s(const char *latin1)
{
    return QString::fromLatin1(latin1);
}

QList<TableDef> documentTables()
{
    // Doc_FTP stores its owner as a table name plus key number, and IX_Doc_FTP_Owner indexes that
    // pair.
    return {
        TableDef(s("Doc_FTP")).autoKey(s("iNo")).text(s("vMainkind"), 50).text(s("vTableName"), 100)
            .text(s("vKeyField"), 50).text(s("vNameField"), 50).integer(s("iCustomerNo"))
            .text(s("vCustomerName"), 200).text(s("vKind"), 50).text(s("vTopic"), 200).text(s("vFileName"), 200)
            .memo(s("vMemo")).date(s("dDate")).text(s("vVersion"), 50).boolean(s("bShare")).notNull().defaultValue(0)
            .text(s("vCreator"), 50).dateTime(s("dCreateDate")).defaultNow()
            .index(s("IX_Doc_FTP_Owner"), {s("vTableName"), s("iCustomerNo")}),
        TableDef(s("Dic_documentkind")).autoKey(s("iNo")).text(s("vDocumentkind"), 50).notNull()
            .text(s("vMainKind"), 50).integer(s("iOrder")).notNull().defaultValue(0),
        TableDef(s("Sys_ClientUpdate")).autoKey(s("iNo")).text(s("vFilePath"), 500).text(s("vFileName"), 200)
            .text(s("vDepartment"), 100).dateTime(s("dFileDate")).text(s("vMemo"), 500).text(s("vOwner"), 50)
            .blob(s("imgFile")),
    };
}

void installBaseRows(const SeedWriter &writer)
{
    writer.docKind("文档", "Doc_FTP", "iNo", "View_Doc_FTP", "文档");
    writer.docKind("客户端升级", "Sys_ClientUpdate", "iNo", "View_Sys_ClientUpdate", "客户端升级");
    // The owner's table name, field names and key number are the entries marked false; all other
    // columns are marked true.
    writer.fieldCaptions("View_Doc_FTP",
                         {{"iNo", "编号", true}, {"vMainkind", "所属类别", true}, {"vCustomerName", "所属", true},
                          {"vKind", "文档类型", true}, {"vTopic", "主题", true}, {"vFileName", "文件", true},
                          {"dDate", "日期", true}, {"vCreator", "发布人", true}, {"vMemo", "备注", true},
                          {"vVersion", "版本", true}, {"bShare", "共享", true}, {"dCreateDate", "创建时间", true},
                          {"vTableName", "所属表", false}, {"vKeyField", "所属关键字段", false},
                          {"vNameField", "所属名称字段", false}, {"iCustomerNo", "所属编号", false}});
    // iFileSize is not a table column; View_Sys_ClientUpdate computes it from the blob.
    writer.fieldCaptions("View_Sys_ClientUpdate",
                         {{"iNo", "编号", true}, {"vFilePath", "路径", true}, {"vFileName", "文件", true},
                          {"vDepartment", "部门", true}, {"dFileDate", "日期", true}, {"vMemo", "备注", true},
                          {"vOwner", "发布人", true}, {"iFileSize", "大小（字节）", true}});
}

} // namespace

QString documentSchemaName()
{
    return QStringLiteral("Document");
}

void registerDocumentSchema()
{
    SchemaComponent component;
    component.name = documentSchemaName();
    component.tables = documentTables();
    // bShare gets the yes/no code texts in both the table and its view.
    component.codeTexts = {CodeTexts::yesNo({s("Doc_FTP"), s("View_Doc_FTP")}, s("bShare"))};
    component.objects = {
        SchemaObject::view(QStringLiteral("View_Doc_FTP"),
                           [](const Dialect &) {
                               return QStringLiteral(
                                   "SELECT iNo, vMainkind, vTableName, vKeyField, vNameField, iCustomerNo, vCustomerName, "
                                   "vKind, vTopic, vFileName, vMemo, dDate, vVersion, bShare, vCreator, dCreateDate "
                                   "FROM Doc_FTP");
                           }),
        // The list shows the file's size instead of the file.
        SchemaObject::view(QStringLiteral("View_Sys_ClientUpdate"),
                           [](const Dialect &dialect) {
                               // The blob length expression comes from the dialect, so each
                               // database uses its own function, and the blob itself is not
                               // selected.
                               return QStringLiteral("SELECT iNo, vFilePath, vFileName, vDepartment, dFileDate, vMemo, "
                                                     "vOwner, %1 AS iFileSize FROM Sys_ClientUpdate")
                                   .arg(dialect.blobLength(QStringLiteral("imgFile")));
                           }),
    };
    component.baseRows = &installBaseRows;
    component.demoRows = &DocumentDemo::install;
    SchemaRegistry::add(component);
}

} // namespace tavro
