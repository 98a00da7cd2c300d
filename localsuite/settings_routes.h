/*
 * Declares the call that adds the user settings table and routes.
 */
#pragma once

namespace localsuite {

class LocalSuiteServer;

void registerSettingsRoutes(LocalSuiteServer &server);

} // namespace localsuite
