// The optional part of a folder listing request: the keyset cursor and the list filters.
#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

struct MessageListQuery {
    std::optional<QDateTime> cursorTs = std::nullopt;
    std::optional<QString> cursorId = std::nullopt;
    bool unreadOnly = false;
    bool flaggedOnly = false;
    bool hasAttachmentOnly = false;
    bool toMeOnly = false;
    bool ascending = false;
    std::optional<QString> category = std::nullopt; // DIRECT, PROMOTIONS, AUTOMATED or OTHER
};
