#pragma once

namespace tavro {

class HostServices;

// The host's own forms, registered like a module's: the user administration under its menu path
// (itself a right) and the change of one's own password, open to every signed-in user.
class HostForms {
public:
    static void registerAll(HostServices &services);
};

} // namespace tavro
