/*
 * Declares the one call that adds the public release manifest route.
 */
#pragma once

namespace localsuite {

class LocalSuiteServer;

void registerReleaseRoutes(LocalSuiteServer &server);

} // namespace localsuite
