/*
 * Describes the HR plugin to its host. It provides a module description, a registration table that
 * pairs each menu path with a form class, its kind and an app-link name, and the current user
 * number from the global state. Both tables are function-local statics, built on the first call
 * and returned by reference after that.
 */
#include "tavro/hr/hrclient.h"

#include "tavro/hr/fmemployee.h"
#include "tavro/hr/fmhrcontract.h"
#include "tavro/hr/fmhrcontractlist.h"
#include "tavro/hr/hraddresslistfm.h"
#include "tavro/hr/hrempcentrefm.h"
#include "tavro/hr/hrnoticefm.h"
#include "tavro/hr/hrnoticelistfm.h"
#include "tavro/hr/hrworkflowfm.h"
#include "tavro/hr/hrworkflowlistfm.h"
#include "tavro/hr/hrsmsfm.h"

#include "basalt/applinkform.h"
#include "basalt/global.h"

namespace tavro {

const ModuleDescription &THRClient::moduleDescription()
{
    // Entries go under the module reference the host gave to Register.
    static const ModuleDescription description{"行政模块[Tavro插件] ", "Ver 5.42 最后更新于2015-01-18",
                                               "app://HREmployeeCentre", ModuleDescription::EntryOwner::HostModule,
                                               true};
    return description;
}

const RegistrationTable &THRClient::registrationTable()
{
    using K = ClassDescriptor;
    // The list forms name these link names as their editors, e.g. the contract list uses
    // HRContract and the notice list uses HRNotice. The contract list is registered under 行政.劳动合同,
    // while its own InitData sets a different MenuPath.
    static const RegistrationEntry entries[] = {
        {"行政.员工中心", formClass<THR_EmpCentreFm>("THR_EmpCentreFm", K::ListForm), "HREmployeeCentre"},
        {"行政.*员工", formClass<TFmEmployee>("TFmEmployee", K::Form), "HREmployee"},
        {"行政.通讯录", formClass<THR_AddresslistFM>("THR_AddresslistFM", K::ListForm), "HRAddresslist"},
        {"行政.公告", formClass<THR_NoticeListFm>("THR_NoticeListFm", K::ListForm), "HRNoticeList"},
        {"行政.*公告", formClass<THR_NoticeFm>("THR_NoticeFm", K::Form), "HRNotice"},
        {"行政.工作流列表", formClass<THR_WorkflowListFm>("THR_WorkflowListFm", K::ListForm), "HRWorkflowList"},
        {"行政.*工作流", formClass<THR_WorkflowFm>("THR_WorkflowFm", K::Form), "HRWorkflow"},
        {"业务.短信", formClass<THR_SMSFm>("THR_SMSFm", K::Form), "HRSMS"},
        {"行政.劳动合同", formClass<TFmHRContractList>("TFmHRContractList", K::ListForm), "HRContractList"},
        {"行政.*合同", formClass<TFmHRContract>("TFmHRContract", K::Form), "HRContract"},
    };
    // The same two paths as the first two entries are handed to the table as its unregister list.
    static const char *const unregisterPaths[] = {"行政.员工中心", "行政.*员工"};
    static const RegistrationTable table{entries, "AppLink", unregisterPaths};
    return table;
}

int THRClient::UserNo()
{
    // Read from the TGlobal singleton; the notice editor takes it as the publisher of each new
    // notice.
    return TGlobal::GetInstance().UserNoVar;
}

} // namespace tavro
