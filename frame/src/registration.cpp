/*
 * Drives a module's registration with the host from a static RegistrationTable. registerTable
 * announces each entry under its menu path with the call that matches its class kind, and then
 * stores its applink name under the table's key. unregisterTable removes only the paths listed for
 * removal. All strings are converted from UTF-8 to GBK before they reach the services interface.
 * If services is null, both functions do nothing.
 */
#include "tavro/frame/registration.h"
#include "tavro/frame/gbk.h"

namespace tavro {

void registerTable(IServicesInterface *services, ModuleRef module, const RegistrationTable &table)
{
    if (!services)
        return;
    const QByteArray key = gbk::encode(QString::fromUtf8(table.applinkKey));
    for (const RegistrationEntry &e : table.entries) {
        const QByteArray path = gbk::encode(QString::fromUtf8(e.menuPath));
        // The entry's class kind picks the registration call. The entry value is set afterwards,
        // so the host already knows the path when the value arrives.
        switch (e.cls->kind) {
        case ClassDescriptor::ListForm:
            services->RegisterListForm(path.constData(), e.cls, module);
            break;
        case ClassDescriptor::Form:
            services->RegisterForm(path.constData(), e.cls, module);
            break;
        case ClassDescriptor::Object:
            services->RegisterObject(path.constData(), e.cls, module);
            break;
        }
        // The encoded value is a temporary QByteArray that lives until the end of the full
        // expression, which covers the call.
        services->SetEntryValue(path.constData(), key.constData(),
                                gbk::encode(QString::fromUtf8(e.applinkName)).constData());
    }
}

void unregisterTable(IServicesInterface *services, const RegistrationTable &table)
{
    if (!services)
        return;
    // The paths to remove come from their own list, independent of the entries, so a table can
    // register more than it later unregisters.
    for (const char *path : table.unregisterPaths)
        services->UnregisterEntry(gbk::encode(QString::fromUtf8(path)).constData());
}

} // namespace tavro
