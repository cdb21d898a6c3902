#include "tavro/report/xlreportclient.h"

#include "tavro/report/reporteditform.h"
#include "tavro/report/xlreportexecuteobject.h"
#include "tavro/report/xlreportlistfm.h"

#include "basalt/applinkform.h"
#include "basalt/global.h"
#include "tavro/frame/gbk.h"

namespace tavro {

// The print-form ("打印管理.单据打印") and Word ("打印管理.导出Word") runners join this table
// when they are built; the Unregister list already names the print-form path.
const RegistrationTable &TXLReportClient::registrationTable()
{
    static const RegistrationEntry entries[] = {
        {"打印管理.Excel报表列表", formClass<TXLReportListfm>("TXLReportListfm", ClassDescriptor::ListForm),
         "EXReportList"},
        {"打印管理.报表编辑", formClass<TReportEditForm>("TReportEditForm", ClassDescriptor::Form), "EXReportEdit"},
        {"打印管理.报表执行",
         formClass<TXLReportExecuteObject>("TXLReportExecuteObject", ClassDescriptor::Object), "ExecuteReport"},
    };
    static const char *const unregisterPaths[] = {"打印管理.Excel报表列表", "打印管理.报表编辑", "打印管理.报表执行",
                                                  "打印管理.单据打印"};
    static const RegistrationTable table{entries, "Applink", unregisterPaths};
    return table;
}

const ClassDescriptor *TXLReportClient::classByName(const QString &name)
{
    for (const RegistrationEntry &e : registrationTable().entries)
        if (QString::fromUtf8(e.cls->className) == name)
            return e.cls;
    return nullptr;
}

void TXLReportClient::GetHomePage(char *buffer, int *length)
{
    gbk::copyOut(HomePage, buffer, length);
}

void TXLReportClient::GetDescription(char *buffer, int *length)
{
    gbk::copyOut(Description, buffer, length);
}

void TXLReportClient::GetVersion(char *buffer, int *length)
{
    gbk::copyOut(Version, buffer, length);
}

void TXLReportClient::Register(IServicesInterface *services, ModuleRef)
{
    // Kept first: a registration call may already open one of the module's forms.
    keepServices(services);
    registerTable(services, static_cast<IModuleClient *>(this), registrationTable());
}

void TXLReportClient::Unregister(IServicesInterface *services)
{
    unregisterTable(services, registrationTable());
}

void TXLReportClient::SetLoginContext(const char *connectionKey, const char *text2, const char *text3,
                                      const char *text4, const char *text5)
{
    const auto decoded = [](const char *text) { return text ? gbk::decode(text) : QString(); };
    ConnectionKey = decoded(connectionKey);
    LoginText2 = decoded(text2);
    LoginText3 = decoded(text3);
    LoginText4 = decoded(text4);
    LoginText5 = decoded(text5);
}

IConnection *TXLReportClient::GetConnection() const
{
    IServicesInterface *s = services();
    if (!s)
        return nullptr;
    const QByteArray key = gbk::encode(ConnectionKey);
    return s->GetConnectionByKey(key.constData());
}

IConnection *TXLReportClient::connection()
{
    if (TXLReportClient *client = instance())
        if (IConnection *c = client->GetConnection())
            return c;
    return TGlobal::GetInstance().DefaultConnection;
}

} // namespace tavro
