// The user's chat conversations: a page of them, and posting a message into one.
#pragma once

#include <QString>

#include <optional>

namespace localsuite {

class LocalSuiteServer;

void registerChannelRoutes(LocalSuiteServer &server);

// One conversation of a user, put straight into the store. Without an id the entry is listed
// without one (tests of clients that must skip such entries).
void addChannel(LocalSuiteServer &server, const QString &email, const std::optional<QString> &id,
                const QString &name, const QString &type, const std::optional<QString> &topic, bool favorite);

} // namespace localsuite
