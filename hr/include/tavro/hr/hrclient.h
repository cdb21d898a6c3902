#pragma once

#include "basalt/moduleclient.h"

namespace tavro {

// The human-resources module's client: makes the module known to the host and hands its forms
// the connection, services and the signed-in user.
class THRClient : public TModuleClient<THRClient> {
public:
    static const ModuleDescription &moduleDescription();
    static const RegistrationTable &registrationTable();

    // The signed-in user's number (Sys_User.iNo); 0 before sign-in.
    static int UserNo();
};

} // namespace tavro
