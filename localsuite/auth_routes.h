/*
 * Declares the function that adds the authentication routes to a server.
 */
#pragma once

namespace localsuite {

class LocalSuiteServer;

void registerAuthRoutes(LocalSuiteServer &server);

} // namespace localsuite
