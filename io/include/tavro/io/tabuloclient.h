#pragma once

#include "tavro/frame/moduleexports.h"

#include <QString>

namespace tavro {

class IConnection;

// The client of the import/export module: registers the two forms and hands them the
// connection and the signed-in user.
class TTabuloClient : public TModuleClient<TTabuloClient> {
public:
    void GetHomePage(char *buffer, int *length) override;
    void GetDescription(char *buffer, int *length) override;
    void GetVersion(char *buffer, int *length) override;
    void Register(IServicesInterface *services, ModuleRef module) override;
    void Unregister(IServicesInterface *services) override;
    void SetLoginContext(const char *key, const char *, const char *, const char *, const char *) override;

    // The connection under ConnectionKey; null before Register.
    IConnection *GetConnection() const;
    QString CurrentUserName() const;

    // The descriptor registered for a form class name ("TXLSImportFm", "TXLSExportFm").
    static const ClassDescriptor *classByName(const QString &name);
};

} // namespace tavro
