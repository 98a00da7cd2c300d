/*
 * Writes one timestamp line to stderr, at most once per process.
 */
#include "app/scaffold/startup_probe.h"

#include <QDateTime>

#include <cstdio>

void announceFirstMailFrame()
{
    static bool announced = false;
    if (announced || !qEnvironmentVariableIsSet("REZADAZED_STARTUP_PROBE"))
        return;
    announced = true;
    std::fprintf(stderr, "rezadazed-startup first-mail-frame epoch-ms=%lld\n",
                 static_cast<long long>(QDateTime::currentMSecsSinceEpoch()));
    // Flushed at once, so a reader need not wait for exit.
    std::fflush(stderr);
}
