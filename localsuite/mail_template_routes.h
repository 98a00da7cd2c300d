// The user's mail templates: a saved subject and plain-text body.
#pragma once

namespace localsuite {

class LocalSuiteServer;

void registerMailTemplateRoutes(LocalSuiteServer &server);

} // namespace localsuite
