/*
 * Declares the call that adds the trusted-sender routes to a server.
 */
#pragma once

namespace localsuite {

class LocalSuiteServer;

void registerTrustedSenderRoutes(LocalSuiteServer &server);

} // namespace localsuite
