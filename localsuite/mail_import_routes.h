#pragma once

namespace localsuite {

class LocalSuiteServer;

// One message file (.eml) into an account's inbox, and the archive import (.pst), whose
// archives are not read: a valid one gets a fixed empty report.
void registerMailImportRoutes(LocalSuiteServer &server);

} // namespace localsuite
