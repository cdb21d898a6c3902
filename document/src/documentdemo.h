#pragma once

#include <QString>

namespace tavro {

class SeedWriter;

// The demo company's documents: kinds for customers and staff, a few documents of the demo
// customers, client update records, and FTP options that point at the loopback server the demo
// start script runs.
class DocumentDemo {
public:
    static void install(const SeedWriter &writer);

    // The loopback FTP account of the demo (scripts/run.sh starts a server with it).
    static int ftpPort();
    static QString ftpUser();
    static QString ftpPassword();
};

} // namespace tavro
