/*
 * Declares the two tables the import and export forms use and registers them as one schema
 * component. Sys_IO holds one definition per import or export type: its receipt type, code, type
 * name, allowed users and groups, table, key and check fields, and memo columns for statements.
 * Sys_RecordIO holds the run log that writeRunLog() fills. Four demo definitions for two sample
 * tables are attached through the component's demoRows callback.
 */
#include "tavro/io/tabuloschema.h"

#include "basalt/schemaregistry.h"
#include "basalt/seedwriter.h"

namespace tavro {

namespace {

// One demo Sys_IO row as UTF-8 C strings, converted to QString only when it is written.
struct IoDefinition {
    const char *receiptType;
    const char *code;
    const char *type;
    const char *allowedGroups;
    const char *table;
    const char *keyField;
    const char *checkField;
};

// Import and export rows share codes but differ in receipt type; export rows leave the check field
// empty, and allowed groups are comma-separated.
const IoDefinition kDemoDefinitions[] = {
    {"导入", "KH", "客户资料导入", "销售部", "Cust_Customer", "iCustomerNo", "vCustomerName"},
    {"导入", "YG", "员工档案导入", "行政部", "HR_Employee", "iCustomerNo", "vCustomerName"},
    {"导出", "KH", "客户资料导出", "销售部,行政部", "Cust_Customer", "iCustomerNo", ""},
    {"导出", "YG", "员工档案导出", "行政部", "HR_Employee", "iCustomerNo", ""},
};

// ensure() is given vReceiptType and vType as the columns that identify a row, so the same type
// name may appear once per receipt type. Every demo row also allows the user admin besides its
// groups.
void installDemoDefinitions(const SeedWriter &writer)
{
    for (const IoDefinition &io : kDemoDefinitions)
        writer.ensure(QStringLiteral("Sys_IO"), {QStringLiteral("vReceiptType"), QStringLiteral("vType")},
                      {{QStringLiteral("vReceiptType"), QString::fromUtf8(io.receiptType)},
                       {QStringLiteral("vCode"), QString::fromUtf8(io.code)},
                       {QStringLiteral("vType"), QString::fromUtf8(io.type)},
                       {QStringLiteral("vAllowedUsers"), QStringLiteral("admin")},
                       {QStringLiteral("vAllowedGroups"), QString::fromUtf8(io.allowedGroups)},
                       {QStringLiteral("vTable"), QString::fromUtf8(io.table)},
                       {QStringLiteral("vKeyField"), QString::fromUtf8(io.keyField)},
                       {QStringLiteral("vCheckField"), QString::fromUtf8(io.checkField)}});
}

SchemaComponent tabuloComponent()
{
    SchemaComponent component;
    component.name = QStringLiteral("Tabulo");
    // Text lengths bound what a definition may hold. For example, vReceiptType takes at most 10
    // characters, and the receipt types used here are two characters long.
    component.tables << TableDef(QStringLiteral("Sys_IO"))
                            .autoKey(QStringLiteral("iNo"))
                            .text(QStringLiteral("vReceiptType"), 10).notNull()
                            .text(QStringLiteral("vCode"), 50)
                            .text(QStringLiteral("vType"), 100).notNull()
                            .text(QStringLiteral("vAllowedUsers"), 1000)
                            .text(QStringLiteral("vAllowedGroups"), 1000)
                            .text(QStringLiteral("vTable"), 100).notNull()
                            .text(QStringLiteral("vKeyField"), 50).notNull()
                            .text(QStringLiteral("vCheckField"), 50)
                            .memo(QStringLiteral("vPreSQL"))
                            .text(QStringLiteral("vTargetTable"), 100)
                            .memo(QStringLiteral("vCompleteSQL"))
                            .memo(QStringLiteral("vFinalSQL"))
                            .text(QStringLiteral("vMemo"), 500)
                     << TableDef(QStringLiteral("Sys_RecordIO"))
                            .autoKey(QStringLiteral("iNo"))
                            .text(QStringLiteral("vType"), 100)
                            .text(QStringLiteral("vReceiptType"), 10)
                            .text(QStringLiteral("vTable"), 100)
                            .integer(QStringLiteral("iCount")).notNull().defaultValue(0)
                            .text(QStringLiteral("vUserName"), 50)
                            .dateTime(QStringLiteral("dDate")).defaultNow();
    component.demoRows = &installDemoDefinitions;
    return component;
}

} // namespace

// Only adds the component to the registry; creating the tables and seeding are left to
// SchemaRegistry.
void registerTabuloSchema()
{
    SchemaRegistry::add(tabuloComponent());
}

} // namespace tavro
