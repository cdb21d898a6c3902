#pragma once

#include <QString>

namespace tavro {

class SeedWriter;

// A small demo company: departments, users and their rights, customers, employees, contracts,
// notice kinds and a notice, a work-flow record, the address list and document kinds (the modules
// add their own demo rows). Sign-in: admin / admin (every right); zhangwei, lina (销售部) and wangfang,
// liuyang (行政部) with 123456. Passwords are hashed when the user is first written.
class DemoData {
public:
    static void install(const SeedWriter &writer);

    static QString adminPassword();
    static QString staffPassword();
};

} // namespace tavro
