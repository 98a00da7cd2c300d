// The account's mail rules as they act on inbound mail: checked in `position` order, each
// enabled rule whose conditions hold (and whose exception does not) applies its action;
// `stopProcessing` ends the run. A rule pointing at a folder that is gone does nothing.
#pragma once

#include <QString>

namespace localsuite {

class Database;
class MailboxStore;

class MailboxRules {
public:
    // Declares the rules table (once, when the mailbox module registers).
    static void declareTable(Database &db);

    // Runs the account's rules on a freshly stored message. Counts are left to the caller.
    static void apply(Database &db, MailboxStore &store, const QString &accountId, const QString &messageId);
};

} // namespace localsuite
