// The messages side of the offline cache: folder first pages and opened bodies as models,
// kept as their wire JSON in the cache store. A payload that no longer reads as a model is
// left out, as if it had never been cached.
#pragma once

#include "features/messages/domain/message_detail.h"
#include "features/messages/domain/message_summary.h"

#include <QCoroTask>
#include <QDateTime>

#include <memory>
#include <optional>

class MailCacheStore;

class MessageCache {
public:
    explicit MessageCache(std::shared_ptr<MailCacheStore> store);

    // Replaces the folder's cached first page (an empty list keeps the earlier one).
    QCoro::Task<> cacheSummaries(QString accountId, QString folderId, QList<MessageSummary> summaries);
    // Newest received first; undated messages last.
    QCoro::Task<QList<MessageSummary>> cachedSummaries(QString accountId, QString folderId);
    QCoro::Task<std::optional<QDateTime>> summariesCachedAt(QString accountId, QString folderId);
    QCoro::Task<> cacheBody(QString accountId, MessageDetail detail);
    QCoro::Task<std::optional<MessageDetail>> cachedBody(QString messageId);

private:
    std::shared_ptr<MailCacheStore> store_;
};
