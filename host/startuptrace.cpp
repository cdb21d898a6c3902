/*
 * Prints startup timings to stderr when TAVRO_STARTUP_TRACE is set.
 */
#include "startuptrace.h"

#include <QtGlobal>

#include <cstdio>
#include <ctime>

namespace tavro {

namespace {

double monotonicMs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

} // namespace

void StartupTrace::mark(const char *phase)
{
    // The variable is read only on the first call.
    static const bool enabled = qEnvironmentVariableIsSet("TAVRO_STARTUP_TRACE");
    if (!enabled)
        return;
    // Starts at the first mark, so that line shows 0.0 ms.
    static const double start = monotonicMs();
    static double previous = start;
    const double now = monotonicMs();
    std::fprintf(stderr, "startup %-22s %7.1f ms  +%6.1f ms\n", phase, now - start, now - previous);
    previous = now;
}

} // namespace tavro
