#pragma once

#include "basalt/moduleclient.h"

namespace tavro {

// The document module's client: makes the module known to the host and hands its forms the
// connection, services and the signed-in user.
class TDocumentClient : public TModuleClient<TDocumentClient> {
public:
    static const ModuleDescription &moduleDescription();
    static const RegistrationTable &registrationTable();
};

} // namespace tavro
