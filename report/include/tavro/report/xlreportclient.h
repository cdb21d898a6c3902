#pragma once

#include "basalt/moduleclient.h"

namespace tavro {

// The report module's client: makes the module known to the host and hands its forms and
// runners the module connection, services and session.
class TXLReportClient : public TModuleClient<TXLReportClient> {
public:
    static const ModuleDescription &moduleDescription();
    static const RegistrationTable &registrationTable();
};

} // namespace tavro
