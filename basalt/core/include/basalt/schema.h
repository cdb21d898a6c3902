#pragma once

#include "basalt/export.h"

#include <QString>
#include <QStringList>

namespace tavro {

class IConnection;
class SqlConnection;

// The tables, views and procedures of the company database, the rows the framework needs to run
// (options at their defaults, numbering, document kinds, dictionaries, grid captions) and an
// optional demo company.
//
// Spelling of table names: SQLite compares table names without case, MariaDB on Linux with case.
// Queries must use the spelling below; on a case-sensitive MariaDB the installer also makes the
// report table reachable as Sys_ExcelReports and Sys_EXCELReports (views over sys_ExcelReports).
//   Sys_User, Sys_Right, Sys_Options, Sys_Numbering, Sys_DocKind, Sys_Dictionary,
//   Sys_FieldCaption, Sys_SMSOutbox, Sys_SchemaVersion, Dic_Department, Sys_DialoraUser,
//   sys_ExcelReports, view_EXCELReports, sys_FrReports, HR_Employee, HR_Contract, HR_Notice,
//   HR_NoticeSetup, WF_Record, HR_AddressList, Cust_Customer, Doc_FTP, View_Doc_FTP,
//   Dic_documentkind, Sys_ClientUpdate, View_Sys_ClientUpdate, Sys_IO, Sys_RecordIO.
//
// Drop-down lists: Sys_Dictionary rows whose vDictName is the column the list edits (vMarried,
// vPolity, vKind, vPosition, vSource, vLanguageLevel, vSecure, vDegree, vComputerLevel,
// vOperator, vContractName, vContractKind, vContractEdition); vName is the item as stored,
// iOrder its place. The work-flow kind tree, whose control carries only the hint "类别", is the
// dictionary "类别" (vCode and vName of each kind).
class BASALT_CORE_EXPORT Schema {
public:
    // Creates what is missing: tables, views, indexes, procedures, plain columns that older
    // databases lack, and the rows the framework needs; withDemoData adds the demo company.
    // Running it again changes nothing. Data goes in one transaction; on SQLite the structure
    // too (MariaDB commits every structure statement by itself). Throws DbError.
    static void install(IConnection &connection, bool withDemoData);

    // Whether the database holds this program's schema version (or a newer one).
    static bool isInstalled(IConnection &connection);

    // The schema version this program installs (a Sys_SchemaVersion row).
    static int version();

    // Databases without stored procedures (SQLite) get them as C++ functions on the connection.
    // Call it once for every SQLite connection that the modules will use; install() does it too.
    static void registerProcedures(SqlConnection &connection);

    // The tables and views that install() makes, in the spelling queries must use.
    static QStringList tableNames();
};

} // namespace tavro
