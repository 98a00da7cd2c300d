// The mailbox: messages, drafts, attachments, sources, search, recipient suggestions and
// quick steps, with the test controls that seed messages and lock them.
#pragma once

namespace localsuite {

class LocalSuiteServer;

void registerMailboxRoutes(LocalSuiteServer &server);

} // namespace localsuite
