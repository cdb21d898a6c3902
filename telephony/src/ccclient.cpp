#include "tavro/telephony/ccclient.h"

#include "tavro/telephony/cccallfm.h"
#include "tavro/telephony/ccuserfm.h"

#include "basalt/applinkform.h"
#include "tavro/frame/gbk.h"

namespace tavro {

const RegistrationTable &TCCClient::registrationTable()
{
    static const RegistrationEntry entries[] = {
        {"呼叫中心.呼叫", formClass<TCCCallFm>("TCCCallFm", ClassDescriptor::Form), "CCCall"},
        {"呼叫中心.用户管理", formClass<TCCUserFm>("TCCUserFm", ClassDescriptor::ListForm), "CCUser"},
    };
    static const char *const unregisterPaths[] = {"呼叫中心.呼叫", "呼叫中心.用户管理"};
    static const RegistrationTable table{entries, "Applink", unregisterPaths};
    return table;
}

void TCCClient::GetHomePage(char *buffer, int *length)
{
    gbk::copyOut(HomePage, buffer, length);
}

void TCCClient::GetDescription(char *buffer, int *length)
{
    gbk::copyOut(Description, buffer, length);
}

void TCCClient::GetVersion(char *buffer, int *length)
{
    gbk::copyOut(Version, buffer, length);
}

void TCCClient::Register(IServicesInterface *services, ModuleRef)
{
    // This module names itself, not the host's module value, as the owner of its entries.
    registerTable(services, static_cast<IModuleClient *>(this), registrationTable());
    keepServices(services);
}

void TCCClient::Unregister(IServicesInterface *services)
{
    unregisterTable(services, registrationTable());
}

void TCCClient::SetLoginContext(const char *connectionKey, const char *, const char *, const char *, const char *)
{
    ConnectionKey = connectionKey ? gbk::decode(connectionKey) : QString();
}

IConnection *TCCClient::connection()
{
    TCCClient *client = instance();
    IServicesInterface *s = services();
    if (!client || !s)
        return nullptr;
    return s->GetConnectionByKey(gbk::encode(client->ConnectionKey).constData());
}

} // namespace tavro
