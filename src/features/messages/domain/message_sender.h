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
// Whether `message` comes from `sender` itself (the server's "from:" also finds addresses that
// merely contain it).
bool isFromSender(const MessageSummary &message, const kit::OutsideText &sender);
// Whether `address` is the person's own address `own`, compared as written (case and
// surrounding blanks aside); false when the own address is unknown.
bool isOwnAddress(const std::optional<kit::OutsideText> &own, const kit::OutsideText &address);
// The rule sent when phishing is reported: moves the sender's later mail to the junk folder.
kit::OrderedJson blockSenderRule(const kit::OutsideText &sender, const QString &junkFolderId);
