// The realtime module: the "/ws/mail" endpoint (RealtimeHub) and its test controls.
#pragma once

namespace localsuite {

class LocalSuiteServer;

void registerRealtimeRoutes(LocalSuiteServer &server);

} // namespace localsuite
