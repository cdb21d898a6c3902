/*
 * Describes the print module to the host and lists what it registers. Each entry ties a menu path
 * to a form class and a link name, and a separate list holds the paths to unregister. The
 * description and the table are built once as function statics and returned by reference.
 */
#include "tavro/report/xlreportclient.h"

#include "tavro/report/fastreport.h"
#include "tavro/report/reporteditform.h"
#include "tavro/report/wordreport.h"
#include "tavro/report/xlreportexecuteobject.h"
#include "tavro/report/xlreportlistfm.h"

#include "basalt/applinkform.h"

namespace tavro {

const ModuleDescription &TXLReportClient::moduleDescription()
{
    static const ModuleDescription description{"打印模块[Tavro插件] ", "Ver 3.0 最后更新于2011-05-21",
                                               "app://FastReport", ModuleDescription::EntryOwner::Client, true};
    return description;
}

const RegistrationTable &TXLReportClient::registrationTable()
{
    static const RegistrationEntry entries[] = {
        {"打印管理.Excel报表列表", formClass<TXLReportListfm>("TXLReportListfm", ClassDescriptor::ListForm),
         "EXReportList"},
        {"打印管理.报表编辑", formClass<TReportEditForm>("TReportEditForm", ClassDescriptor::Form), "EXReportEdit"},
        {"打印管理.报表执行",
         formClass<TXLReportExecuteObject>("TXLReportExecuteObject", ClassDescriptor::Object), "ExecuteReport"},
        {"打印管理.导出Word", formClass<TWordReport>("TWordReport", ClassDescriptor::Object), "WordReport"},
        {"打印管理.单据打印", formClass<TFastReport>("TFastReport", ClassDescriptor::Object), "FastReport"},
    };
    static const char *const unregisterPaths[] = {"打印管理.Excel报表列表", "打印管理.报表编辑", "打印管理.报表执行",
                                                  "打印管理.单据打印"};
    // The table refers to the static arrays above, which live until the program ends, so the
    // returned reference stays valid.
    static const RegistrationTable table{entries, "Applink", unregisterPaths};
    return table;
}

} // namespace tavro
