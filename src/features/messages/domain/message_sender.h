// What the actions about a message's sender (trust its pictures, block it, sweep its mail) take
// from the address the server wrote: the address as written, not a shown form that drops
// characters, so that they match that sender's next mail. What they return goes to the server;
// a view that shows it goes through kit's outside-text helpers.
#pragma once

#include "features/messages/domain/message_summary.h"
#include "kit/ordered_json.h"
#include "kit/safe_html/outside_text.h"

#include <QString>

#include <optional>

// The bare address (inside the last angle brackets, lower-cased) of `sender`.
QString senderBareAddress(const kit::OutsideText &sender);
// The domain of the sender's bare address, when it holds a dot.
std::optional<QString> senderDomain(const kit::OutsideText &sender);
// The server's search for the sender's mail.
QString senderSearch(const kit::OutsideText &sender);
// Where the rules screen opens on a new rule for the sender: "/rules?from=" and the address as
// written, encoded as a query component.
QString senderRuleLocation(const kit::OutsideText &sender);

// A sender to search by: the address as written, trimmed, and its name (the address as
// received when the message names none).
struct SenderToSearch {
    kit::OutsideText address;
    kit::OutsideText name;
    // The search for that sender's mail, as it goes to the server.
    kit::OutsideText search() const { return kit::OutsideText(senderSearch(address)); }
    bool operator==(const SenderToSearch &) const = default;
};
// The senders of `messages` in their order, once each (letter case aside); blank ones left out.
QList<SenderToSearch> sendersToSearch(const QList<MessageSummary> &messages);
// Whether `message` comes from `sender` itself (the server's "from:" also finds addresses that
// merely contain it).
bool isFromSender(const MessageSummary &message, const kit::OutsideText &sender);
// Whether `address` is the person's own address `own`, compared as written (case and
// surrounding blanks aside); false when the own address is unknown.
bool isOwnAddress(const std::optional<kit::OutsideText> &own, const kit::OutsideText &address);
// The rule sent when phishing is reported: moves the sender's later mail to the junk folder.
kit::OrderedJson blockSenderRule(const kit::OutsideText &sender, const QString &junkFolderId);
