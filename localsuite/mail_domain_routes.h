#pragma once

namespace localsuite {

class LocalSuiteServer;

// The mail domains the users claim (one owner per domain name, across users).
void registerMailDomainRoutes(LocalSuiteServer &server);

} // namespace localsuite
