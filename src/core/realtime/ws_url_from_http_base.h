// The realtime endpoint's URL, derived from the API base URL.
#pragma once

#include <QString>

// One trailing "/" removed, a leading "http" turned into "ws" (https -> wss), then
// "/ws/mail".
QString wsUrlFromHttpBase(const QString &httpBase);
// The same from the build's API origin (or its environment override).
QString wsUrlFromHttpBase();
