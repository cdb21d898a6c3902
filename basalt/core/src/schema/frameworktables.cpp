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
            .boolean(s("bDisabled")).notNull().defaultValue(0),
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

QList<TableDef> customerAndDocumentTables()
{
    return {
        TableDef(s("Cust_Customer")).autoKey(s("iCustomerNo")).text(s("vCode"), 50).text(s("vCustomerName"), 200)
            .text(s("vContact"), 50).text(s("vTel"), 100).text(s("vMobile"), 100).text(s("vFax"), 50)
            .text(s("vMail"), 100).text(s("vAddress"), 200).text(s("vDepartCode"), 50).text(s("vDepartment"), 100)
            .memo(s("vMemo")).text(s("vOwner"), 50).boolean(s("bShare")).notNull().defaultValue(0)
            .text(s("vCreator"), 50).dateTime(s("dCreateDate")).defaultNow().text(s("vBatchNo"), 50)
            .integer(s("iXLSRow")),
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

} // namespace

QList<TableDef> FrameworkSchema::tables()
{
    return systemTables() + staffTables() + customerAndDocumentTables();
}

} // namespace tavro
