#pragma once

#include "basalt/moduleclient.h"

namespace tavro {

// The call-centre module's client: makes the module known to the host and hands its forms the
// connection, services and session.
class TCCClient : public TModuleClient<TCCClient> {
public:
    static const ModuleDescription &moduleDescription();
    static const RegistrationTable &registrationTable();
};

} // namespace tavro
