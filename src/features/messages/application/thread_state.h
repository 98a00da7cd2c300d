// The messages of the conversation shown under the open message.
#pragma once

#include "features/messages/domain/message_summary.h"

#include <QList>

#include <variant>

struct ThreadLoading {};

struct ThreadLoaded {
    QList<MessageSummary> messages;

    bool hasSiblings() const { return messages.size() > 1; }
};

// Shown without detail.
struct ThreadError {};

using ThreadState = std::variant<ThreadLoading, ThreadLoaded, ThreadError>;
