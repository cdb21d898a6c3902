#pragma once

#include "tavro/frame/interfaces.h"

#include <span>

namespace tavro {

// One row of a module's registration table; texts are UTF-8 source literals.
struct RegistrationEntry {
    const char *menuPath;
    const ClassDescriptor *cls;
    const char *applinkName;
};

// How a module declares itself to the host once: its rows, the key its Applink names go under
// ("Applink", or "AppLink" for one module), and the paths it removes again on Unregister.
struct RegistrationTable {
    std::span<const RegistrationEntry> entries;
    const char *applinkKey = "Applink";
    std::span<const char *const> unregisterPaths;
};

// Registers every row in order, each followed at once by its Applink name.
void registerTable(IServicesInterface *services, ModuleRef module, const RegistrationTable &table);
// Removes the table's unregister paths in order.
void unregisterTable(IServicesInterface *services, const RegistrationTable &table);

} // namespace tavro
