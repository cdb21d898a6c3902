#pragma once

#include "tavro/frame/moduleexports.h"
#include "tavro/frame/registration.h"

namespace tavro {

class IConnection;

// The report module's client: makes the module known to the host and hands its forms and
// runners the module connection and services.
class TXLReportClient : public TModuleClient<TXLReportClient> {
public:
    static inline const QString Description = QStringLiteral("打印模块[Tavro插件] ");
    static inline const QString Version = QStringLiteral("Ver 3.0 最后更新于2011-05-21");
    static inline const QString HomePage = QStringLiteral("app://FastReport");

    // The five texts of the login context, kept as given.
    QString LoginText2;
    QString LoginText3;
    QString LoginText4;
    QString LoginText5;

    void GetHomePage(char *buffer, int *length) override;
    void GetDescription(char *buffer, int *length) override;
    void GetVersion(char *buffer, int *length) override;
    void Register(IServicesInterface *services, ModuleRef module) override;
    void Unregister(IServicesInterface *services) override;
    void SetLoginContext(const char *connectionKey, const char *text2, const char *text3, const char *text4,
                         const char *text5) override;

    // The services' connection under ConnectionKey; null while the module is not registered.
    IConnection *GetConnection() const;
    // The module connection, else the framework's default one (a form driven without a host).
    static IConnection *connection();

    static const RegistrationTable &registrationTable();
    // Descriptor of a registered class by its name (null when none).
    static const ClassDescriptor *classByName(const QString &name);
};

} // namespace tavro
