/*
 * Defines the print module's database schema and registers it with SchemaRegistry. It holds two
 * report tables and the demo order tables, a view that lists reports with their blob sizes,
 * spelling alias views over the report table, column captions as base rows, and demo rows.
 * printComponent assembles all of this, and registerPrintSchema adds it. The alias views are
 * wanted only on servers where lower_case_table_names is 0.
 */
#include "tavro/report/printschema.h"

#include "demoorders.h"
#include "demoreports.h"

#include "basalt/connection.h"
#include "basalt/dataset.h"
#include "basalt/schemaregistry.h"
#include "basalt/seedwriter.h"

namespace tavro {

namespace {

// MariaDB on Linux compares table names with case; the report table is written three ways by the
// module, so the other two spellings become views over the one table there.
bool namesWithCase(IConnection &connection)
{
    const auto setting = connection.OpenQuery(QStringLiteral("SELECT @@lower_case_table_names"));
    // The result is true only when the query returns a row and the setting is 0. Any other value,
    // or no row, means the aliases are not created.
    return setting->RecordCount() > 0 && setting->FieldAt(0).AsInteger() == 0;
}

SchemaObject spellingAlias(const QString &alias)
{
    SchemaObject object;
    object.name = alias;
    // The installer's existence check compares names without case and would find the table.
    object.selfGuarded = true;
    // wanted is checked against the target connection to decide whether this view is created
    // there.
    object.wanted = &namesWithCase;
    // Only the MySQL dialect gets SQL for the alias. IF NOT EXISTS makes a repeated install
    // harmless, and the alias name is quoted by that dialect.
    object.sql.insert(Dialect::Kind::MySQL, QStringLiteral("CREATE VIEW IF NOT EXISTS %1 AS SELECT * FROM sys_ExcelReports")
                                                .arg(Dialect::create(Dialect::Kind::MySQL)->quoteIdentifier(alias)));
    return object;
}

SchemaComponent printComponent()
{
    SchemaComponent component;
    component.name = QStringLiteral("Print");
    component.tables << TableDef(QStringLiteral("sys_ExcelReports"))
                            .autoKey(QStringLiteral("iNo"))
                            .text(QStringLiteral("vReportType"), 50)
                            .text(QStringLiteral("vReportName"), 100)
                            .text(QStringLiteral("vDataFileName"), 500)
                            .text(QStringLiteral("vFormatFileName"), 500)
                            .blob(QStringLiteral("imgDatas"))
                            .blob(QStringLiteral("imgFormats"))
                     << TableDef(QStringLiteral("sys_FrReports"))
                            .autoKey(QStringLiteral("iNo"))
                            .text(QStringLiteral("vReportName"), 100)
                            .text(QStringLiteral("vLoadType"), 50)
                            .blob(QStringLiteral("imgFormats"));
    component.tables << DemoOrders::tables();
    // The list shows the sizes of the definition and the template instead of the files.
    component.objects << SchemaObject::view(QStringLiteral("view_EXCELReports"), [](const Dialect &dialect) {
        return QStringLiteral("SELECT iNo, vReportType, vReportName, vDataFileName, vFormatFileName, "
                              "%1 AS iDataSize, %2 AS iFormatSize FROM sys_ExcelReports")
            .arg(dialect.blobLength(QStringLiteral("imgDatas")), dialect.blobLength(QStringLiteral("imgFormats")));
    });
    // The same two spellings feed the aliases list and the alias views built in the loop below.
    component.aliases = {QStringLiteral("Sys_ExcelReports"), QStringLiteral("Sys_EXCELReports")};
    for (const QString &alias : std::as_const(component.aliases))
        component.objects << spellingAlias(alias);
    component.baseRows = [](const SeedWriter &writer) {
        // Captions are seeded for five of the table's columns; the blob columns get none.
        writer.fieldCaptions("sys_ExcelReports", {{"iNo", "序号", false},
                                                  {"vReportType", "所属组", true},
                                                  {"vReportName", "报表名称", true},
                                                  {"vDataFileName", "数据文件", true},
                                                  {"vFormatFileName", "格式文件", true}});
    };
    component.demoRows = [](const SeedWriter &writer) {
        // Demo rows install the sample reports and then the sample orders.
        DemoReports::install(writer);
        DemoOrders::install(writer);
    };
    return component;
}

} // namespace

void registerPrintSchema()
{
    SchemaRegistry::add(printComponent());
}

} // namespace tavro
