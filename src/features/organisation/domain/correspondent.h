// A person the user writes with: the address (trimmed, lower case) and a name when one is
// known; and the merge of the server's recipient suggestions into one entry per address.
#pragma once

#include "features/messages/domain/recipient_suggestion.h"
#include "kit/safe_html/outside_text.h"

#include <QList>
#include <QString>

#include <optional>

// Both texts are outside text: the server's suggestions carry what other people wrote.
struct Correspondent {
    kit::OutsideText address;
    std::optional<kit::OutsideText> displayName;

    // A bare address, or a name followed by the address in angle brackets. A name in double
    // quotes loses them; a name equal to the address is dropped.
    static Correspondent parse(const QString &raw);

    // The name when it is not blank, else the address.
    kit::OutsideText label() const;
    // The address a message to this person goes to, as parsed: a shown form would drop
    // characters and so name another mailbox. Never to be shown.
    const QString &addressToWrite() const { return address.rawForWire(); }

    bool operator==(const Correspondent &) const = default;
};

// One entry per address (letter case ignored) in first-seen order; the first name seen wins,
// a later one only fills a missing name; suggestions without an address are skipped.
QList<Correspondent> dedupeCorrespondents(const QList<RecipientSuggestion> &suggestions);
