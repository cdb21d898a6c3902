/*
 * Describes the import and export plugin to the host and gives the two forms it registers, each
 * under a menu path and an applink name, with the same paths listed for removal.
 */
#include "tavro/io/tabuloclient.h"

#include "basalt/applinkform.h"
#include "tavro/io/xlsexportfm.h"
#include "tavro/io/xlsimportfm.h"

namespace tavro {

const ModuleDescription &TTabuloClient::moduleDescription()
{
    // Built once on the first call and kept for the program's life, so the returned reference
    // stays valid.
    static const ModuleDescription description{"导入导出模块[Tavro插件] ", "Ver 5.0 最后更新于 2013-06-07",
                                               "app://XLSImport", ModuleDescription::EntryOwner::HostModule, false};
    return description;
}

const RegistrationTable &TTabuloClient::registrationTable()
{
    static const RegistrationEntry entries[] = {
        {"系统管理.通用导入", formClass<TXLSImportFm>("TXLSImportFm", ClassDescriptor::Form), "XLSImport"},
        {"系统管理.通用导出", formClass<TXLSExportFm>("TXLSExportFm", ClassDescriptor::Form), "XLSExport"},
    };
    // These must match the paths in entries, or unregistering leaves a menu entry behind.
    static const char *const unregisterPaths[] = {"系统管理.通用导入", "系统管理.通用导出"};
    static const RegistrationTable table{entries, "Applink", unregisterPaths};
    return table;
}

} // namespace tavro
