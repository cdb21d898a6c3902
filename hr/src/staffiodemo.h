#pragma once

namespace tavro {

class SeedWriter;

// The demo company's staff: departments beyond the framework's, employees in every department,
// their labour contracts, notices (one with a picture attached), a work-flow record and the
// address list.
class StaffioDemo {
public:
    static void install(const SeedWriter &writer);
};

} // namespace tavro
