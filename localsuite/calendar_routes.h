/*
 * Declares the function that adds calendar tables, seeding and routes.
 */
#pragma once

namespace localsuite {

class LocalSuiteServer;

void registerCalendarRoutes(LocalSuiteServer &server);

} // namespace localsuite
