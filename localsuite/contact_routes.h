#pragma once

namespace localsuite {

class LocalSuiteServer;

// The address book of each account: live and deleted cards, favourites, restore.
void registerContactRoutes(LocalSuiteServer &server);

} // namespace localsuite
