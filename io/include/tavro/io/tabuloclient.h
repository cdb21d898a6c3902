#pragma once

#include "basalt/moduleclient.h"

namespace tavro {

// The client of the import/export module: registers the two forms and hands them the
// connection, services and the signed-in user.
class TTabuloClient : public TModuleClient<TTabuloClient> {
public:
    static const ModuleDescription &moduleDescription();
    static const RegistrationTable &registrationTable();
};

} // namespace tavro
