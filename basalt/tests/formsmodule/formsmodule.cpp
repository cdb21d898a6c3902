// Test module: the forms of testforms.h registered under menu paths and links, as a module
// registers its forms. Each form returns the module's services, as module forms do.

#include "testforms.h"

#include "basalt/applinkform.h"
#include "basalt/moduleclient.h"

using namespace tavro;
using namespace tavro::testforms;

namespace {

// Registered like a real module: the one module client over a description and a table, and
// each form given the module's connection and services by the module-form mixin.
class TFormsTestClient : public TModuleClient<TFormsTestClient> {
public:
    static const ModuleDescription &moduleDescription();
    static const RegistrationTable &registrationTable();
};

template <class Form>
using InModule = TModuleForm<TFormsTestClient, Form>;

const ModuleDescription &TFormsTestClient::moduleDescription()
{
    static const ModuleDescription description{"表单测试模块 ", TInterfacedClient::DefaultVersion,
                                               "app://TestOrderCentre", ModuleDescription::EntryOwner::HostModule,
                                               false};
    return description;
}

const RegistrationTable &TFormsTestClient::registrationTable()
{
    static const RegistrationEntry entries[] = {
        {"测试单据.列表", formClass<InModule<TTestOrderListFm>>("TTestOrderListFm", ClassDescriptor::ListForm),
         "TestOrderList"},
        {"测试单据.*单据", formClass<InModule<TTestOrderFm>>("TTestOrderFm", ClassDescriptor::Form), "TestOrder"},
        {"测试单据.列表编辑",
         formClass<InModule<TTestOrderListEditFm>>("TTestOrderListEditFm", ClassDescriptor::ListForm),
         "TestOrderListEdit"},
        {"测试单据.*审批", formClass<InModule<TTestOrderFlowFm>>("TTestOrderFlowFm", ClassDescriptor::Form),
         "TestOrderFlow"},
        {"测试单据.中心", formClass<InModule<TTestOrderCentreFm>>("TTestOrderCentreFm", ClassDescriptor::ListForm),
         "TestOrderCentre"},
    };
    static const char *const unregisterPaths[] = {"测试单据.列表", "测试单据.*单据", "测试单据.列表编辑",
                                                  "测试单据.*审批", "测试单据.中心"};
    static const RegistrationTable table{entries, "Applink", unregisterPaths};
    return table;
}

} // namespace

TAVRO_MODULE_EXPORTS(TFormsTestClient)
