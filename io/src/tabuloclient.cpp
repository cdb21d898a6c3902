#include "tavro/io/tabuloclient.h"

#include "basalt/applinkform.h"
#include "basalt/global.h"
#include "tavro/frame/gbk.h"
#include "tavro/frame/registration.h"
#include "tavro/io/xlsexportfm.h"
#include "tavro/io/xlsimportfm.h"

namespace tavro {

namespace {

const RegistrationEntry &importEntry()
{
    static const RegistrationEntry e{"系统管理.通用导入", formClass<TXLSImportFm>("TXLSImportFm", ClassDescriptor::Form),
                                     "XLSImport"};
    return e;
}

const RegistrationEntry &exportEntry()
{
    static const RegistrationEntry e{"系统管理.通用导出", formClass<TXLSExportFm>("TXLSExportFm", ClassDescriptor::Form),
                                     "XLSExport"};
    return e;
}

const RegistrationTable &table()
{
    static const RegistrationEntry entries[] = {importEntry(), exportEntry()};
    static const char *const unregisterPaths[] = {"系统管理.通用导入", "系统管理.通用导出"};
    static const RegistrationTable t{entries, "Applink", unregisterPaths};
    return t;
}

} // namespace

void TTabuloClient::GetHomePage(char *buffer, int *length)
{
    gbk::copyOut(QStringLiteral("app://XLSImport"), buffer, length);
}

void TTabuloClient::GetDescription(char *buffer, int *length)
{
    gbk::copyOut(QStringLiteral("导入导出模块[Tavro插件] "), buffer, length);
}

void TTabuloClient::GetVersion(char *buffer, int *length)
{
    gbk::copyOut(QStringLiteral("Ver 5.0 最后更新于 2013-06-07"), buffer, length);
}

void TTabuloClient::Register(IServicesInterface *services, ModuleRef module)
{
    registerTable(services, module, table());
    keepServices(services);
}

void TTabuloClient::Unregister(IServicesInterface *services)
{
    unregisterTable(services, table());
}

void TTabuloClient::SetLoginContext(const char *key, const char *, const char *, const char *, const char *)
{
    ConnectionKey = gbk::decode(key);
}

IConnection *TTabuloClient::GetConnection() const
{
    IServicesInterface *s = services();
    if (!s)
        return nullptr;
    const QByteArray key = gbk::encode(ConnectionKey);
    return s->GetConnectionByKey(key.constData());
}

QString TTabuloClient::CurrentUserName() const
{
    return TGlobal::GetInstance().CurrentUserName;
}

const ClassDescriptor *TTabuloClient::classByName(const QString &name)
{
    for (const RegistrationEntry &e : table().entries)
        if (QString::fromUtf8(e.cls->className) == name)
            return e.cls;
    return nullptr;
}

} // namespace tavro
