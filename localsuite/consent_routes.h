// The provider consent step of OAuth accounts, played by the server itself: the page the
// authorization URL points at, and its test-control twin.
#pragma once

namespace localsuite {

class LocalSuiteServer;

void registerConsentRoutes(LocalSuiteServer &server);

} // namespace localsuite
