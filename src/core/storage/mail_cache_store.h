// What the user recently saw, kept for offline use: the first page of each opened folder
// and the bodies of opened messages, at most 500 of each per account. Never fails its
// caller: every failure is logged and gives an empty result.
#pragma once

#include "core/storage/local_database.h"
#include "features/messages/domain/message_detail.h"
#include "features/messages/domain/message_summary.h"
#include "kit/clock.h"

#include <QCoroTask>
#include <QDateTime>

#include <memory>
#include <optional>

class MailCacheStore {
public:
    static constexpr int maxRowsPerAccount = 500;

    // Times of writes come from `clock` (the process clock when none is given).
    explicit MailCacheStore(std::shared_ptr<LocalDatabase> db, std::shared_ptr<kit::Clock> clock = {});

    // Replaces the folder's cached first page (an empty list keeps the earlier one).
    QCoro::Task<> cacheSummaries(QString accountId, QString folderId, QList<MessageSummary> summaries);
    // Newest received first; rows that cannot be read are left out.
    QCoro::Task<QList<MessageSummary>> cachedSummaries(QString accountId, QString folderId);
    QCoro::Task<std::optional<QDateTime>> summariesCachedAt(QString accountId, QString folderId);
    QCoro::Task<> cacheBody(QString accountId, MessageDetail detail);
    // Whatever account it was cached under.
    QCoro::Task<std::optional<MessageDetail>> cachedBody(QString messageId);
    QCoro::Task<> clearAccount(QString accountId);
    QCoro::Task<> clearAll();

private:
    qint64 nowMs() const;

    std::shared_ptr<LocalDatabase> db_;
    std::shared_ptr<kit::Clock> clock_;
};
