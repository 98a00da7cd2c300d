/*
 * Declares the call that adds the test control routes to a server.
 */
#pragma once

namespace localsuite {

class LocalSuiteServer;

void registerTestControlRoutes(LocalSuiteServer &server);

} // namespace localsuite
