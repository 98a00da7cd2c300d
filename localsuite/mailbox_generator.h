// Fills mailboxes: the demo and minimal seeds, and a deterministic generator of any number
// of realistic messages (benchmarks ask for 100,000), written in one transaction.
#pragma once

#include <QDateTime>
#include <QString>

namespace localsuite {

class LocalSuiteServer;

struct MessageGenerationSpec {
    QString accountId;
    QString folderId; // empty: the account's inbox
    int count = 100;
    quint32 randomSeed = 1;
    QString from; // one sender for every message; empty: varied senders
    QString to;   // the TO recipient; empty: the account's address
    double unreadRatio = 0.3;
    double flaggedRatio = 0.05;
    double attachmentRatio = 0.1;
    double threadRatio = 0.2;
    bool htmlBodies = false;        // rich HTML bodies (with remote images) rather than short texts
    QDateTime newest;               // the most recent receivedAt; invalid: a few minutes before now
    int averageSpacingMinutes = 10; // mean gap between two messages, going back in time
};

class MailboxGenerator {
public:
    explicit MailboxGenerator(LocalSuiteServer &server);

    // Returns the number of messages written. Every seventh message shares the receivedAt of
    // the one before it, so paging must order ties by id.
    int generate(const MessageGenerationSpec &spec);

    // The seeds, run after the accounts exist: "demo", "minimal" or "suggestions" (the minimal
    // mailbox and correspondents written in several forms); "empty" adds nothing.
    void seed(const QString &seed);

private:
    void seedDemo();
    void seedMinimal();
    void seedSuggestions();

    LocalSuiteServer &server_;
};

} // namespace localsuite
