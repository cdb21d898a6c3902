#pragma once

#include "basalt/export.h"

#include <QString>
#include <QStringList>

namespace tavro {

class IConnection;
class SqlConnection;

// The tables, views and procedures of the company database, the rows they need to run (options
// at their defaults, numbering, document kinds, dictionaries, grid captions) and an optional demo
// company. Each component defines its own part (basalt/schemaregistry.h): the framework's is always
// there, a module's once the module registered it (the host loads the modules first).
//
// Spelling of table names: SQLite compares table names without case, MariaDB on Linux with case.
// Queries must use the spelling below. The framework's tables and views:
//   Sys_User, Sys_UserToken, Sys_Group, Sys_Right, Sys_Options, Sys_Numbering, Sys_DocKind,
//   Sys_Dictionary, Sys_FieldCaption, Sys_SMSOutbox, Sys_SchemaVersion, Dic_Department,
//   Cust_Customer; and the procedure SP_SendSMS_Mobile
//   (a C++ function on SQLite connections, see registerProcedures).
// The modules': HR_Employee, HR_Contract, HR_Notice, HR_NoticeSetup, WF_Record, HR_AddressList
// (human resources); Doc_FTP, View_Doc_FTP, Dic_documentkind, Sys_ClientUpdate,
// View_Sys_ClientUpdate (documents); Sys_DialoraUser (call centre); sys_ExcelReports, view_EXCELReports, sys_FrReports
// (reports; on a case-sensitive MariaDB the report table is also reachable as Sys_ExcelReports
// and Sys_EXCELReports, views over sys_ExcelReports); Sys_IO, Sys_RecordIO (import and export).
//
// Drop-down lists: Sys_Dictionary rows whose vDictName is the column the list edits (vMarried,
// vPolity, vKind, vPosition, vSource, vLanguageLevel, vSecure, vDegree, vComputerLevel,
// vOperator, vContractName, vContractKind, vContractEdition); vName is the item as stored,
// iOrder its place. The work-flow kind tree, whose control carries only the hint "类别", is the
// dictionary "类别" (vCode and vName of each kind).
class BASALT_CORE_EXPORT Schema {
public:
    // Creates what every registered component needs and the database lacks: tables, views,
    // indexes, procedures, plain columns that older databases lack, and the rows the components
    // need; withDemoData adds the demo company.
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

    // The tables and views that install() makes for the registered components, in the spelling
    // queries must use (without the spelling aliases).
    static QStringList tableNames();
};

} // namespace tavro
