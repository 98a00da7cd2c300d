// The results of one search.
#pragma once

#include "core/error/app_error.h"
#include "features/messages/domain/message_summary.h"

#include <QList>
#include <QString>

#include <variant>

struct SearchLoading {};

struct SearchLoaded {
    QString query;
    QList<MessageSummary> results;
    bool hasMore = false; // the last page was full
    bool loadingMore = false;
};

struct SearchError {
    AppError error;
};

using SearchState = std::variant<SearchLoading, SearchLoaded, SearchError>;
