// The states of one folder's message list: loading, loaded (rows, paging, selection) or failed.
#pragma once

#include "core/error/app_error.h"
#include "features/messages/domain/message_summary.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>
#include <variant>

struct MessageListLoading {};

struct MessageListLoaded {
    QList<MessageSummary> messages; // the loaded pages, in server order
    QList<MessageSummary> pinned;   // shown above the rows
    bool hasMore = false;
    bool loadingMore = false;
    std::optional<QDateTime> cursorTs;
    std::optional<QString> cursorId;
    QSet<QString> selectedIds;
    bool bulkBusy = false; // a bulk action runs: single actions and selection changes wait
    bool fromCache = false;
    std::optional<QDateTime> cachedAt; // with fromCache only

    struct Changes {
        std::optional<QList<MessageSummary>> messages = std::nullopt;
        std::optional<QList<MessageSummary>> pinned = std::nullopt;
        std::optional<bool> loadingMore = std::nullopt;
        std::optional<QSet<QString>> selectedIds = std::nullopt;
        std::optional<bool> bulkBusy = std::nullopt;
    };
    MessageListLoaded copyWith(const Changes &changes) const
    {
        MessageListLoaded next = *this;
        if (changes.messages)
            next.messages = *changes.messages;
        if (changes.pinned)
            next.pinned = *changes.pinned;
        if (changes.loadingMore)
            next.loadingMore = *changes.loadingMore;
        if (changes.selectedIds)
            next.selectedIds = *changes.selectedIds;
        if (changes.bulkBusy)
            next.bulkBusy = *changes.bulkBusy;
        return next;
    }

    bool selectionActive() const { return !selectedIds.isEmpty(); }
    int selectionCount() const { return int(selectedIds.size()); }
};

struct MessageListError {
    AppError error;
};

using MessageListState = std::variant<MessageListLoading, MessageListLoaded, MessageListError>;
