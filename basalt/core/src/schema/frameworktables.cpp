#include "frameworkschema.h"

// Column prefixes tell the type: v text, i integer, f float, d date/date-time, b boolean,
// img binary content. Dates are stored as ISO text on SQLite.

namespace tavro {

namespace {

QString s(const char *latin1)
{
    return QString::fromLatin1(latin1);
}

QList<TableDef> systemTables()
{
    return {
        TableDef(s("Sys_SchemaVersion")).integer(s("iVersion")).primaryKey().dateTime(s("dInstalled"))
            .text(s("vMemo"), 200),
        TableDef(s("Sys_User")).autoKey(s("iNo")).text(s("vLogin"), 50).notNull().unique().text(s("vName"), 50)
            .text(s("vPasswordHash"), 200).text(s("vDepartCode"), 50).text(s("vGroups"), 500).text(s("vMobile"), 50)
            .text(s("vEmail"), 100).boolean(s("bAdmin")).notNull().defaultValue(0)
            .boolean(s("bDisabled")).notNull().defaultValue(0)
            .integer(s("iFailedSignIns")).notNull().defaultValue(0),
        // Sign-in tokens of scripted runs: only a hash of each token is kept.
        TableDef(s("Sys_UserToken")).autoKey(s("iNo")).text(s("vLogin"), 50).notNull().text(s("vName"), 100)
            .text(s("vTokenHash"), 64).notNull().dateTime(s("dCreated")).dateTime(s("dLastUsed"))
            .index(s("IX_Sys_UserToken_Login"), {s("vLogin")}),
        TableDef(s("Sys_Group")).text(s("vGroup"), 50).primaryKey().text(s("vMemo"), 200),
        TableDef(s("Sys_Right")).autoKey(s("iNo")).text(s("vPrincipal"), 50).notNull()
            .boolean(s("bGroup")).notNull().defaultValue(0).text(s("vMenuPath"), 100).notNull()
            .index(s("IX_Sys_Right_Principal"), {s("vPrincipal"), s("vMenuPath")}),
        TableDef(s("Sys_Options")).text(s("vName"), 50).primaryKey().text(s("vValue"), 1000).text(s("vMemo"), 200),
        TableDef(s("Sys_Numbering")).text(s("vKind"), 50).primaryKey().text(s("vPrefix"), 20)
            .integer(s("iNext")).notNull().defaultValue(1).integer(s("iWidth")).notNull().defaultValue(4)
            .text(s("vDateFormat"), 20),
        TableDef(s("Sys_DocKind")).text(s("vDocKind"), 50).primaryKey().text(s("vTable"), 100).notNull()
            .text(s("vKeyField"), 50).notNull().text(s("vListTable"), 100).text(s("vCaption"), 50),
        TableDef(s("Sys_Dictionary")).autoKey(s("iNo")).text(s("vDictName"), 50).notNull().text(s("vCode"), 50)
            .text(s("vName"), 100).integer(s("iOrder")).notNull().defaultValue(0)
            .index(s("IX_Sys_Dictionary_Name"), {s("vDictName"), s("iOrder")}),
        TableDef(s("Sys_FieldCaption")).text(s("vTable"), 100).primaryKey().text(s("vField"), 50).primaryKey()
            .text(s("vCaption"), 100).boolean(s("bVisible")).notNull().defaultValue(1)
            .integer(s("iOrder")).notNull().defaultValue(0),
        TableDef(s("Dic_Department")).autoKey(s("iNo")).text(s("vDepartCode"), 50).notNull().unique()
            .text(s("vDepartment"), 100).text(s("vParentCode"), 50).integer(s("iOrder")).notNull().defaultValue(0),
        // Outgoing SMS for the gateway: the stored procedure queues one row per number (vMobile,
        // vContent, vSender); the SMS outbox service queues one row per batch (vMobiles, vText, iCount, ...).
        TableDef(s("Sys_SMSOutbox")).autoKey(s("iNo")).text(s("vMobile"), 50).memo(s("vContent"))
            .text(s("vSender"), 50).dateTime(s("dCreateDate")).defaultNow().text(s("vState"), 20)
            .text(s("vResult"), 200).memo(s("vMobiles")).memo(s("vText")).integer(s("iCount"))
            .text(s("vUserCode"), 50).text(s("vSendTime"), 50).text(s("vExtra"), 200),
    };
}

// The customer table stays here until its module takes it over.
QList<TableDef> customerTables()
{
    return {
        TableDef(s("Cust_Customer")).autoKey(s("iCustomerNo")).text(s("vCode"), 50).text(s("vCustomerName"), 200)
            .text(s("vContact"), 50).text(s("vTel"), 100).text(s("vMobile"), 100).text(s("vFax"), 50)
            .text(s("vMail"), 100).text(s("vAddress"), 200).text(s("vDepartCode"), 50).text(s("vDepartment"), 100)
            .memo(s("vMemo")).text(s("vOwner"), 50).boolean(s("bShare")).notNull().defaultValue(0)
            .text(s("vCreator"), 50).dateTime(s("dCreateDate")).defaultNow().text(s("vBatchNo"), 50)
            .integer(s("iXLSRow")),
    };
}

} // namespace

QList<TableDef> FrameworkSchema::tables()
{
    return systemTables() + customerTables();
}

} // namespace tavro
