// The rows of a loaded message list: the pinned section, then the messages cut into date
// groups (a group the user folded keeps its header), then the paging indicator.
#pragma once

#include "features/messages/application/message_list_state.h"
#include "features/messages/domain/message_grouping.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>

class AppL10n;

enum class MessageListRowKind { pinnedHeader, dateHeader, pinnedTile, normalTile, more };

struct MessageListRow {
    MessageListRowKind kind = MessageListRowKind::normalTile;
    // Into `pinned` for a pinned tile, into `messages` for a date header (its group's first
    // message) and a normal tile; 0 for the pinned header and the indicator.
    int index = 0;
    QString label = {}; // a date header's text
    bool operator==(const MessageListRow &) const = default;
};

// One pass over the pinned and main lists. A label that comes back after another one starts
// a second header with the same text; folding either hides the rows of both.
QList<MessageListRow> buildMessageListRows(const MessageListLoaded &state, MessageGrouping grouping,
                                           const QDateTime &now, const MessageGroupLabels &labels,
                                           const QSet<QString> &collapsed);

// The group texts of the catalogue.
MessageGroupLabels messageGroupLabelsOf(const AppL10n &l10n);
