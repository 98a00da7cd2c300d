// What the reading pane shows of its one message.
#pragma once

#include "core/error/app_error.h"
#include "features/messages/domain/attachment_meta.h"
#include "features/messages/domain/message_detail.h"

#include <QList>
#include <QString>

#include <optional>
#include <variant>

struct ReadMessageLoading {};

struct ReadMessageLoaded {
    MessageDetail message;
    bool busy = false;                 // an action is running
    QList<AttachmentMeta> attachments; // empty until listed
    bool offline = false;              // the cached body, shown while the server cannot be reached

    struct Changes {
        std::optional<MessageDetail> message = std::nullopt;
        std::optional<bool> busy = std::nullopt;
        std::optional<QList<AttachmentMeta>> attachments = std::nullopt;
    };
    // `offline` is always copied.
    ReadMessageLoaded copyWith(const Changes &changes) const
    {
        ReadMessageLoaded next = *this;
        if (changes.message)
            next.message = *changes.message;
        if (changes.busy)
            next.busy = *changes.busy;
        if (changes.attachments)
            next.attachments = *changes.attachments;
        return next;
    }
};

struct ReadMessageError {
    AppError error;
};

// The message left the pane (trashed, moved, snoozed...). Final for its holder.
struct ReadMessageRemoved {
    QString text;                            // the notice to show
    std::optional<QString> previousFolderId; // set after a move: undo moves it back there
    bool undoable = false;                   // undo restores it
};

using ReadMessageState
    = std::variant<ReadMessageLoading, ReadMessageLoaded, ReadMessageError, ReadMessageRemoved>;
