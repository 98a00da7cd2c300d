// A person the user writes with: the address (trimmed, lower case) and a name when one is
// known; and the merge of the server's recipient suggestions into one entry per address.
#pragma once

#include "features/messages/domain/recipient_suggestion.h"

#include <QList>
#include <QString>

#include <optional>

struct Correspondent {
    QString address;
    std::optional<QString> displayName;

    // A bare address, or a name followed by the address in angle brackets. A name in double
    // quotes loses them; a name equal to the address is dropped.
    static Correspondent parse(const QString &raw);

    // The name when it is not blank, else the address.
    QString label() const;

    bool operator==(const Correspondent &) const = default;
};

// One entry per address (letter case ignored) in first-seen order; the first name seen wins,
// a later one only fills a missing name; suggestions without an address are skipped.
QList<Correspondent> dedupeCorrespondents(const QList<RecipientSuggestion> &suggestions);
