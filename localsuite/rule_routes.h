#pragma once

namespace localsuite {

class LocalSuiteServer;

// The mail rules of each account (listed by position; they run on deposited mail).
void registerRuleRoutes(LocalSuiteServer &server);

} // namespace localsuite
