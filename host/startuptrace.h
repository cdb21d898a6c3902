#pragma once

namespace tavro {

// With TAVRO_STARTUP_TRACE set, each mark prints to stderr how long the program has run so far
// and how long since the previous mark, so that a slow start can be taken apart phase by phase.
class StartupTrace {
public:
    static void mark(const char *phase);
};

} // namespace tavro
