#pragma once

#include "tavro/frame/moduleexports.h"
#include "tavro/frame/registration.h"

namespace tavro {

class IConnection;

// The call-centre module's client: makes the module known to the host and hands its forms the
// connection and services.
class TCCClient : public TModuleClient<TCCClient> {
public:
    static inline const QString Description = QStringLiteral("呼叫中心模块[Tavro插件] ");
    static inline const QString Version = QStringLiteral("Ver 5.0 最后更新于2014-04-01");
    static inline const QString HomePage = QStringLiteral("app://CCUser");

    void GetHomePage(char *buffer, int *length) override;
    void GetDescription(char *buffer, int *length) override;
    void GetVersion(char *buffer, int *length) override;
    void Register(IServicesInterface *services, ModuleRef module) override;
    void Unregister(IServicesInterface *services) override;
    void SetLoginContext(const char *connectionKey, const char *, const char *, const char *, const char *) override;

    // The module's connection (the services' connection under ConnectionKey); null while the
    // module is not registered, so forms fall back to the framework's default connection.
    static IConnection *connection();

    static const RegistrationTable &registrationTable();
};

} // namespace tavro
