/*
 * Supplies the call-centre module's static description and registration table: two menu entries,
 * one for the call form and one for the seat-user list form, under the "Applink" kind.
 */
#include "tavro/telephony/ccclient.h"

#include "tavro/telephony/cccallfm.h"
#include "tavro/telephony/ccuserfm.h"

#include "basalt/applinkform.h"

namespace tavro {

const ModuleDescription &TCCClient::moduleDescription()
{
    // This module names itself, not the host's module value, as the owner of its entries.
    static const ModuleDescription description{"呼叫中心模块[Tavro插件] ", "Ver 5.0 最后更新于2014-04-01",
                                               "app://CCUser", ModuleDescription::EntryOwner::Client, false};
    return description;
}

const RegistrationTable &TCCClient::registrationTable()
{
    static const RegistrationEntry entries[] = {
        {"呼叫中心.呼叫", formClass<TCCCallFm>("TCCCallFm", ClassDescriptor::Form), "CCCall"},
        {"呼叫中心.用户管理", formClass<TCCUserFm>("TCCUserFm", ClassDescriptor::ListForm), "CCUser"},
    };
    // The same two menu paths as the entries above, so unregistering removes each entry that was
    // added.
    static const char *const unregisterPaths[] = {"呼叫中心.呼叫", "呼叫中心.用户管理"};
    static const RegistrationTable table{entries, "Applink", unregisterPaths};
    return table;
}

} // namespace tavro
