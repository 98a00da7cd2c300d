// What the user recently saw, kept for offline use: the first page of each opened folder
// and the bodies of opened messages, at most 500 of each per account, and the last answer of
// the account list (the accounts with their folders), without which nothing could be shown. Rows hold the
// payload text their owner wrote; reading it back into models is the owner's business.
// Never fails its caller: every failure is logged and gives an empty result.
#pragma once

#include "core/storage/local_database.h"
#include "kit/clock.h"

#include <QCoroTask>
#include <QDateTime>
#include <QStringList>

#include <memory>
#include <optional>

class MailCacheStore {
public:
    static constexpr int maxRowsPerAccount = 500;

    // One message of a folder's first page: the id and time that order it, and its payload.
    struct SummaryRow {
        QString messageId;
        qint64 receivedAtMs = 0; // 0 when undated: such rows come last
        QString payload;
    };

    // Times of writes come from `clock` (the process clock when none is given).
    explicit MailCacheStore(std::shared_ptr<LocalDatabase> db, std::shared_ptr<kit::Clock> clock = {});

    // Replaces the folder's cached first page (an empty list keeps the earlier one).
    QCoro::Task<> cacheSummaries(QString accountId, QString folderId, QList<SummaryRow> rows);
    // Payloads, newest received first.
    QCoro::Task<QStringList> cachedSummaries(QString accountId, QString folderId);
    QCoro::Task<std::optional<QDateTime>> summariesCachedAt(QString accountId, QString folderId);
    QCoro::Task<> cacheBody(QString accountId, QString messageId, QString payload);
    // Whatever account it was cached under.
    QCoro::Task<std::optional<QString>> cachedBody(QString messageId);
    // Replaces the kept account list (the server's answer as its owner wrote it).
    QCoro::Task<> cacheAccounts(QString payload);
    QCoro::Task<std::optional<QString>> cachedAccounts();
    // Also forgets the account list, which names the account.
    QCoro::Task<> clearAccount(QString accountId);
    QCoro::Task<> clearAll();

private:
    qint64 nowMs() const;

    std::shared_ptr<LocalDatabase> db_;
    std::shared_ptr<kit::Clock> clock_;
};
