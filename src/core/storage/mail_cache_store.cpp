#include "core/storage/mail_cache_store.h"

#include "core/storage/cached_bodies_companion.h"
#include "core/storage/cached_summaries_companion.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcMailCacheStore, "MailCacheStore")

namespace {

// A payload that is not a JSON object, or not a readable model, gives nothing.
template <class Model>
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

qint64 receivedOrSentMs(const MessageSummary &summary)
{
    if (summary.receivedAt && summary.receivedAt->isValid())
        return summary.receivedAt->toMSecsSinceEpoch();
    if (summary.sentAt && summary.sentAt->isValid())
        return summary.sentAt->toMSecsSinceEpoch();
    return 0;
}

// Keeps the account's newest rows (by the given order) and deletes the rest, in one
// statement.
SqlStatement trimStatement(const SqlTable &table, const QString &order, const QString &accountId)
{
    return SqlStatement{
        QStringLiteral("DELETE FROM %1 WHERE account_id = ? AND id NOT IN "
                       "(SELECT id FROM %1 WHERE account_id = ? ORDER BY %2 LIMIT %3)")
            .arg(table.name, order)
            .arg(MailCacheStore::maxRowsPerAccount),
        {accountId, accountId}};
}

} // namespace

MailCacheStore::MailCacheStore(std::shared_ptr<LocalDatabase> db, std::shared_ptr<kit::Clock> clock)
    : db_(std::move(db)), clock_(std::move(clock))
{
}

qint64 MailCacheStore::nowMs() const
{
    const auto clock = clock_ ? clock_ : kit::Clock::current();
    return clock->now().toMSecsSinceEpoch();
}

QCoro::Task<> MailCacheStore::cacheSummaries(QString accountId, QString folderId,
                                             QList<MessageSummary> summaries)
{
    if (summaries.isEmpty())
        co_return;
    try {
        const qint64 now = nowMs();
        QList<SqlStatement> statements;
        statements.reserve(summaries.size() + 1);
        statements.append(LocalDatabase::deleteStatement(LocalDatabase::cachedSummaries(),
                                                         QStringLiteral("account_id = ? AND folder_id = ?"),
                                                         {accountId, folderId}));
        for (const MessageSummary &summary : summaries) {
            statements.append(LocalDatabase::insertStatement(
                CachedSummariesCompanion::insert(summary.id, accountId, folderId, receivedOrSentMs(summary),
                                                 now, QString::fromUtf8(summary.toJson().toJson())),
                LocalDatabase::InsertMode::replace));
        }
        co_await db_->batch(std::move(statements));
        SqlStatement trim = trimStatement(LocalDatabase::cachedSummaries(),
                                          QStringLiteral("cached_at_ms DESC, received_at_ms DESC"), accountId);
        co_await db_->customStatement(trim.sql, trim.binds);
    } catch (const std::exception &e) {
        qCWarning(lcMailCacheStore).noquote()
            << QStringLiteral("Ecriture cache resumes ") + accountId + QLatin1Char('/') + folderId
                   + QStringLiteral(" echouee : ") + LocalDatabaseError::textOf(e);
    }
}

QCoro::Task<QList<MessageSummary>> MailCacheStore::cachedSummaries(QString accountId, QString folderId)
{
    QList<MessageSummary> out;
    try {
        SqlQuery query{QStringLiteral("account_id = ? AND folder_id = ?"),
                       {accountId, folderId},
                       QStringLiteral("received_at_ms DESC"),
                       maxRowsPerAccount};
        const QList<CachedSummary> rows = co_await db_->select<CachedSummary>(std::move(query));
        out.reserve(rows.size());
        for (const CachedSummary &row : rows) {
            if (auto summary = decode<MessageSummary>(row.payload))
                out.append(std::move(*summary));
        }
    } catch (const std::exception &e) {
        qCWarning(lcMailCacheStore).noquote()
            << QStringLiteral("Lecture cache resumes ") + accountId + QLatin1Char('/') + folderId
                   + QStringLiteral(" echouee : ") + LocalDatabaseError::textOf(e);
        out.clear();
    }
    co_return out;
}

QCoro::Task<std::optional<QDateTime>> MailCacheStore::summariesCachedAt(QString accountId, QString folderId)
{
    try {
        SqlQuery query{QStringLiteral("account_id = ? AND folder_id = ?"),
                       {accountId, folderId},
                       QStringLiteral("cached_at_ms DESC"),
                       1};
        const QList<CachedSummary> rows = co_await db_->select<CachedSummary>(std::move(query));
        if (rows.isEmpty())
            co_return std::nullopt;
        co_return QDateTime::fromMSecsSinceEpoch(rows.first().cachedAtMs, Qt::UTC);
    } catch (const std::exception &e) {
        qCDebug(lcMailCacheStore).noquote()
            << QStringLiteral("Lecture cachedAt ") + accountId + QLatin1Char('/') + folderId
                   + QStringLiteral(" echouee : ") + LocalDatabaseError::textOf(e);
    }
    co_return std::nullopt;
}

QCoro::Task<> MailCacheStore::cacheBody(QString accountId, MessageDetail detail)
{
    try {
        CachedBodiesCompanion row = CachedBodiesCompanion::insert(detail.id, accountId, nowMs(),
                                                                  QString::fromUtf8(detail.toJson().toJson()));
        co_await db_->insert(std::move(row), LocalDatabase::InsertMode::replace);
        SqlStatement trim = trimStatement(LocalDatabase::cachedBodies(), QStringLiteral("consulted_at_ms DESC"),
                                          accountId);
        co_await db_->customStatement(trim.sql, trim.binds);
    } catch (const std::exception &e) {
        qCWarning(lcMailCacheStore).noquote()
            << QStringLiteral("Ecriture cache corps ") + detail.id + QStringLiteral(" echouee : ") + LocalDatabaseError::textOf(e);
    }
}

QCoro::Task<std::optional<MessageDetail>> MailCacheStore::cachedBody(QString messageId)
{
    try {
        SqlQuery query{QStringLiteral("id = ?"), {messageId}, {}, 1};
        const QList<CachedBody> rows = co_await db_->select<CachedBody>(std::move(query));
        if (rows.isEmpty())
            co_return std::nullopt;
        co_return decode<MessageDetail>(rows.first().payload);
    } catch (const std::exception &e) {
        qCDebug(lcMailCacheStore).noquote()
            << QStringLiteral("Lecture cache corps ") + messageId + QStringLiteral(" echouee : ") + LocalDatabaseError::textOf(e);
    }
    co_return std::nullopt;
}

QCoro::Task<> MailCacheStore::clearAccount(QString accountId)
{
    try {
        const QString where = QStringLiteral("account_id = ?");
        const QVariantList binds{accountId};
        co_await db_->remove<CachedSummary>(where, binds);
        co_await db_->remove<CachedBody>(where, binds);
    } catch (const std::exception &e) {
        qCWarning(lcMailCacheStore).noquote()
            << QStringLiteral("Purge du cache du compte ") + accountId + QStringLiteral(" echouee : ")
                   + LocalDatabaseError::textOf(e);
    }
}

QCoro::Task<> MailCacheStore::clearAll()
{
    try {
        co_await db_->remove<CachedSummary>();
        co_await db_->remove<CachedBody>();
    } catch (const std::exception &e) {
        qCWarning(lcMailCacheStore).noquote() << QStringLiteral("Purge totale du cache echouee : ") + LocalDatabaseError::textOf(e);
    }
}
