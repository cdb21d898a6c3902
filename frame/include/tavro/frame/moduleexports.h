#pragma once

// Library exports of a module. Use TAVRO_MODULE_EXPORTS(ClientClass) once in one source file of
// the module; ClientClass derives from TInterfacedClient. Both exports create the module's single
// client object at the first call of either and hand out a new counted reference to it.

#include "tavro/frame/interfacedclient.h"

#include <QtGlobal>

namespace tavro {

// Module-wide state: the single client object, held by a plain pointer that the client clears
// when it is destroyed, so it never dangles.
template <typename Client>
struct ModuleState {
    static inline Client *client = nullptr;
    static inline IServicesInterface *services = nullptr; // counted; dropped at unload
};

// Returns the module's client, creating it on first use.
template <typename Client>
Client *moduleClient()
{
    if (!ModuleState<Client>::client)
        ModuleState<Client>::client = new Client;
    return ModuleState<Client>::client;
}

// Lifetime of a module client: keeps the module-wide pointer honest and holds the services
// reference given to Register until the module unloads. Real modules derive from the framework's
// TModuleClient (basalt/moduleclient.h), which adds registration, login context and session.
template <typename Client>
class TModuleClientBase : public TInterfacedClient {
public:
    static Client *instance() { return ModuleState<Client>::client; }
    static IServicesInterface *services() { return ModuleState<Client>::services; }

protected:
    ~TModuleClientBase() override
    {
        if (ModuleState<Client>::client == static_cast<Client *>(this))
            ModuleState<Client>::client = nullptr;
    }
    static void keepServices(IServicesInterface *s)
    {
        if (s == ModuleState<Client>::services)
            return;
        if (s)
            s->AddRef();
        if (ModuleState<Client>::services)
            ModuleState<Client>::services->Release();
        ModuleState<Client>::services = s;
    }
};

} // namespace tavro

using TavroHostValue = intptr_t;

#define TAVRO_MODULE_EXPORTS(ClientClass)                                                          \
    extern "C" Q_DECL_EXPORT void CreateClient(tavro::IModuleClient **result, TavroHostValue,      \
                                               tavro::IInterface *hostIntf)                        \
    {                                                                                              \
        if (hostIntf)                                                                              \
            hostIntf->AddRef();                                                                    \
        tavro::IModuleClient *intf = tavro::moduleClient<ClientClass>();                           \
        intf->AddRef();                                                                            \
        *result = intf;                                                                            \
        if (hostIntf)                                                                              \
            hostIntf->Release();                                                                   \
    }                                                                                              \
    extern "C" Q_DECL_EXPORT void CreateUniClient(tavro::IModuleRegistration **result,             \
                                                  TavroHostValue, tavro::IInterface *hostIntf)     \
    {                                                                                              \
        if (hostIntf)                                                                              \
            hostIntf->AddRef();                                                                    \
        tavro::IModuleRegistration *intf = tavro::moduleClient<ClientClass>();                     \
        intf->AddRef();                                                                            \
        *result = intf;                                                                            \
        if (hostIntf)                                                                              \
            hostIntf->Release();                                                                   \
    }                                                                                              \
    extern "C" Q_DECL_EXPORT void TavroModuleUnload()                                              \
    {                                                                                              \
        tavro::ModuleState<ClientClass>::services                                                  \
            ? (void)tavro::ModuleState<ClientClass>::services->Release() : (void)0;                \
        tavro::ModuleState<ClientClass>::services = nullptr;                                       \
    }

// The module's tables: TAVRO_MODULE_SCHEMA(fn) exports TavroModuleSchema, which calls fn (a
// function of the module's core library that adds the module's part of the company database to
// the schema registry). The host calls it when it loads the library, before it opens the
// database; fn must do nothing when called again.
#define TAVRO_MODULE_SCHEMA(registerFn)                                                            \
    extern "C" Q_DECL_EXPORT void TavroModuleSchema()                                              \
    {                                                                                              \
        registerFn();                                                                              \
    }

// Signatures the host resolves.
using TavroCreateClientFn = void (*)(tavro::IModuleClient **, TavroHostValue, tavro::IInterface *);
using TavroCreateUniClientFn = void (*)(tavro::IModuleRegistration **, TavroHostValue, tavro::IInterface *);
using TavroModuleUnloadFn = void (*)();
using TavroModuleSchemaFn = void (*)();
