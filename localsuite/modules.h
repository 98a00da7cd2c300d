#pragma once

namespace localsuite {

class LocalSuiteServer;

// Registers every route family (modules.cpp).
void registerModules(LocalSuiteServer &server);

} // namespace localsuite
