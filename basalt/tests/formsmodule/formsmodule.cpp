// Test module: the forms of testforms.h registered under menu paths and links, as a module
// registers its forms. Each form returns the module's services, as module forms do.

#include "testforms.h"

#include "basalt/applinkform.h"
#include "tavro/frame/gbk.h"
#include "tavro/frame/moduleexports.h"
#include "tavro/frame/registration.h"

using namespace tavro;
using namespace tavro::testforms;

namespace {

class TFormsTestClient;

template <class Form>
class InModule : public Form {
public:
    IServicesInterface *GetService() override;
};

class TFormsTestClient : public TModuleClient<TFormsTestClient> {
public:
    void GetHomePage(char *buffer, int *length) override { gbk::copyOut(QStringLiteral("app://TestOrderCentre"), buffer, length); }
    void GetDescription(char *buffer, int *length) override { gbk::copyOut(QStringLiteral("表单测试模块 "), buffer, length); }
    void Register(IServicesInterface *services, ModuleRef module) override;
    void Unregister(IServicesInterface *services) override;
    void SetLoginContext(const char *key, const char *, const char *, const char *, const char *) override
    {
        ConnectionKey = gbk::decode(key);
    }
};

template <class Form>
IServicesInterface *InModule<Form>::GetService()
{
    return TFormsTestClient::services();
}

const RegistrationEntry Entries[] = {
    {"测试单据.列表", formClass<InModule<TTestOrderListFm>>("TTestOrderListFm", ClassDescriptor::ListForm), "TestOrderList"},
    {"测试单据.*单据", formClass<InModule<TTestOrderFm>>("TTestOrderFm", ClassDescriptor::Form), "TestOrder"},
    {"测试单据.列表编辑", formClass<InModule<TTestOrderListEditFm>>("TTestOrderListEditFm", ClassDescriptor::ListForm),
     "TestOrderListEdit"},
    {"测试单据.*审批", formClass<InModule<TTestOrderFlowFm>>("TTestOrderFlowFm", ClassDescriptor::Form), "TestOrderFlow"},
    {"测试单据.中心", formClass<InModule<TTestOrderCentreFm>>("TTestOrderCentreFm", ClassDescriptor::ListForm),
     "TestOrderCentre"},
};
const char *const UnregisterPaths[] = {"测试单据.列表", "测试单据.*单据", "测试单据.列表编辑", "测试单据.*审批", "测试单据.中心"};
const RegistrationTable Table{Entries, "Applink", UnregisterPaths};

void TFormsTestClient::Register(IServicesInterface *services, ModuleRef module)
{
    registerTable(services, module, Table);
    keepServices(services);
}

void TFormsTestClient::Unregister(IServicesInterface *services)
{
    unregisterTable(services, Table);
}

} // namespace

TAVRO_MODULE_EXPORTS(TFormsTestClient)
