#include "tavro/document/documentclient.h"

#include "tavro/document/docclientupdatefm.h"
#include "tavro/document/docclientupdatelistfm.h"
#include "tavro/document/documentftpfm.h"
#include "tavro/document/ftplistfm.h"

namespace tavro {

const ModuleDescription &TDocumentClient::moduleDescription()
{
    // Entries go under the module reference the host gave to Register.
    static const ModuleDescription description{"文档模块[Tavro插件] ", "Ver 5.4 最后更新于2014-11-10", "app://FTPList",
                                               ModuleDescription::EntryOwner::HostModule, true};
    return description;
}

const RegistrationTable &TDocumentClient::registrationTable()
{
    using K = ClassDescriptor;
    // The second entry of the document editor is a right: who holds it may delete other users'
    // documents.
    static const RegistrationEntry entries[] = {
        {"文档管理.客户端升级列表", formClass<TDocClientUpdateListfm>("TDocClientUpdateListfm", K::ListForm), "ClientUpdateList"},
        {"文档管理.客户端升级", formClass<TDocClientUpdateFm>("TDocClientUpdateFm", K::Form), "ClientUpdate"},
        {"文档管理.上传文档列表", formClass<TFTPListfm>("TFTPListfm", K::ListForm), "FTPList"},
        {"文档管理.文档上传", formClass<TDocument_FTPFm>("TDocument_FTPFm", K::Form), "DocumentFTP"},
        {"文档管理.*删除他人文档", formClass<TDocument_FTPFm>("TDocument_FTPFm", K::Form), "DocumentFTP"},
    };
    static const char *const unregisterPaths[] = {"文档管理.客户端升级列表", "文档管理.客户端升级", "文档管理.上传文档列表",
                                                  "文档管理.文档上传", "文档管理.*删除他人文档"};
    static const RegistrationTable table{entries, "Applink", unregisterPaths};
    return table;
}

} // namespace tavro
