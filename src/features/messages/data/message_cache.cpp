/*
 * Converts message models to JSON text for the cache store and back again. On the way in, each
 * summary is stored with its id and a millisecond date beside the payload; on the way out, every
 * payload goes through decode, which turns any parsing or model failure into an absent value.
 * Errors raised by the store itself are not caught here and reach the caller.
 */
#include "features/messages/data/message_cache.h"

#include "core/storage/mail_cache_store.h"

#include <QJsonDocument>
#include <QJsonParseError>

namespace {

// A payload that is not a JSON object, or not a readable model, gives nothing.
template<class Model>
std::optional<Model> decode(const QString &payload)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(payload.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    try {
        return Model::fromJson(doc.object());
    } catch (...) {
        return std::nullopt;
    }
}

// Gives the date stored beside a summary: the received date if valid, else the sent date, else 0.
// A message without a received date but sent one second after the epoch gets 1000. The 0 puts
// undated messages behind anything dated after 1970 in a newest-first order.
qint64 receivedOrSentMs(const MessageSummary &summary)
{
    if (summary.receivedAt && summary.receivedAt->isValid())
        return summary.receivedAt->toMSecsSinceEpoch();
    if (summary.sentAt && summary.sentAt->isValid())
        return summary.sentAt->toMSecsSinceEpoch();
    return 0;
}

} // namespace

MessageCache::MessageCache(std::shared_ptr<MailCacheStore> store) : store_(std::move(store)) {}

QCoro::Task<> MessageCache::cacheSummaries(QString accountId, QString folderId,
                                           QList<MessageSummary> summaries)
{
    QList<MailCacheStore::SummaryRow> rows;
    rows.reserve(summaries.size());
    for (const MessageSummary &summary : summaries)
        rows.append({summary.id, receivedOrSentMs(summary), QString::fromUtf8(summary.toJson().toJson())});
    co_await store_->cacheSummaries(std::move(accountId), std::move(folderId), std::move(rows));
}

QCoro::Task<QList<MessageSummary>> MessageCache::cachedSummaries(QString accountId, QString folderId)
{
    const QStringList payloads = co_await store_->cachedSummaries(std::move(accountId), std::move(folderId));
    QList<MessageSummary> out;
    out.reserve(payloads.size());
    for (const QString &payload : payloads) {
        // Unreadable rows are skipped one by one, so the result can be shorter than the stored
        // list while keeping its order.
        if (auto summary = decode<MessageSummary>(payload))
            out.append(std::move(*summary));
    }
    co_return out;
}

QCoro::Task<std::optional<QDateTime>> MessageCache::summariesCachedAt(QString accountId, QString folderId)
{
    co_return co_await store_->summariesCachedAt(std::move(accountId), std::move(folderId));
}

QCoro::Task<> MessageCache::cacheBody(QString accountId, MessageDetail detail)
{
    const QString id = detail.id;
    co_await store_->cacheBody(std::move(accountId), id, QString::fromUtf8(detail.toJson().toJson()));
}

QCoro::Task<std::optional<MessageDetail>> MessageCache::cachedBody(QString messageId)
{
    const std::optional<QString> payload = co_await store_->cachedBody(std::move(messageId));
    if (!payload)
        co_return std::nullopt;
    co_return decode<MessageDetail>(*payload);
}
