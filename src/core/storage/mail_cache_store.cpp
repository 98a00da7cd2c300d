/*
 * Keeps folder pages, message bodies and the account list in the local database and hands their
 * payload texts back. Writes stamp rows with the store's clock, and the page and body writes then
 * trim the account's rows to the limit by those stamps. Reads turn both a missing row and a
 * failure into an empty result, so a caller cannot tell the two apart. Each public method awaits
 * the database inside its own try block, which is what keeps failures from reaching the caller.
 */
#include "core/storage/mail_cache_store.h"

#include "core/storage/cached_bodies_companion.h"
#include "core/storage/cached_summaries_companion.h"
#include "core/storage/local_database_schema.h"
#include "kit/injected_clock.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcMailCacheStore, "MailCacheStore")

namespace {

// Keeps the account's newest rows (by the given order) and deletes the rest, in one
// statement.
SqlStatement trimStatement(const SqlTable &table, const QString &order, const QString &accountId)
{
    // The first arg call fills both %1 and %2, the second fills %3. The order is SQL text, since
    // column names cannot be bound, so it must come from constants in the code. The account is
    // bound twice, for the outer delete and the inner select. With 503 rows the inner select names
    // 500 and the other 3 go; with 500 or fewer nothing is deleted.
    return SqlStatement{QStringLiteral("DELETE FROM %1 WHERE account_id = ? AND id NOT IN "
                                       "(SELECT id FROM %1 WHERE account_id = ? ORDER BY %2 LIMIT %3)")
                            .arg(table.name, order)
                            .arg(MailCacheStore::maxRowsPerAccount),
                        {accountId, accountId}};
}

} // namespace

MailCacheStore::MailCacheStore(std::shared_ptr<LocalDatabase> db, std::shared_ptr<kit::Clock> clock)
    : db_(std::move(db)), clock_(std::move(clock))
{}

qint64 MailCacheStore::nowMs() const
{
    const auto clock = kit::injectedOrCurrent(clock_);
    return clock->now().toMSecsSinceEpoch();
}

// Arguments are taken by value, here as in the other coroutines, because they must outlive the
// suspension at co_await; a reference could dangle by then.
QCoro::Task<> MailCacheStore::cacheSummaries(QString accountId, QString folderId, QList<SummaryRow> rows)
{
    if (rows.isEmpty())
        co_return;
    try {
        // One time for the whole page, so that its rows rank together in the trim and
        // summariesCachedAt can read it from any of them.
        const qint64 now = nowMs();
        QList<SqlStatement> statements;
        // Room for the delete, one insert per row and the trim: 50 rows make 52 statements.
        statements.reserve(rows.size() + 2);
        // Removes the messages that have left the page, which the inserts alone would keep.
        statements.append(LocalDatabase::deleteStatement(LocalDatabase::cachedSummaries(),
                                                         QStringLiteral("account_id = ? AND folder_id = ?"),
                                                         {accountId, folderId}));
        // The delete covers this folder only, so an id may still be cached under another one.
        // Replace mode takes that row over instead of failing on the primary key; an id given
        // twice in the list ends as its last row.
        for (const SummaryRow &row : rows) {
            statements.append(
                LocalDatabase::insertStatement(CachedSummariesCompanion::insert(row.messageId, accountId,
                                                                                folderId, row.receivedAtMs,
                                                                                now, row.payload),
                                               LocalDatabase::InsertMode::replace));
        }
        // The trim joins the page's transaction: one trip to the database thread, one commit.
        statements.append(trimStatement(LocalDatabase::cachedSummaries(),
                                        QStringLiteral("cached_at_ms DESC, received_at_ms DESC"), accountId));
        co_await db_->batch(std::move(statements));
    } catch (const std::exception &e) {
        qCWarning(lcMailCacheStore).noquote()
            << QStringLiteral("Ecriture cache resumes ") + accountId + QLatin1Char('/') + folderId
                   + QStringLiteral(" echouee : ") + LocalDatabaseError::textOf(e);
    }
}

QCoro::Task<QStringList> MailCacheStore::cachedSummaries(QString accountId, QString folderId)
{
    QStringList out;
    try {
        SqlQuery query{QStringLiteral("account_id = ? AND folder_id = ?"),
                       {accountId, folderId},
                       QStringLiteral("received_at_ms DESC"),
                       maxRowsPerAccount};
        const QList<CachedSummary> rows = co_await db_->select<CachedSummary>(std::move(query));
        out.reserve(rows.size());
        for (const CachedSummary &row : rows)
            out.append(row.payload);
    } catch (const std::exception &e) {
        qCWarning(lcMailCacheStore).noquote()
            << QStringLiteral("Lecture cache resumes ") + accountId + QLatin1Char('/') + folderId
                   + QStringLiteral(" echouee : ") + LocalDatabaseError::textOf(e);
        // Drops what was gathered before the failure, so the caller gets an empty list rather than
        // part of a page.
        out.clear();
    }
    co_return out;
}

QCoro::Task<std::optional<QDateTime>> MailCacheStore::summariesCachedAt(QString accountId, QString folderId)
{
    try {
        // One row is enough: the rows of one write share their cached_at_ms, and the descending
        // order picks the latest.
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

// Insert and trim are two separate statements here. If the trim fails, the new body stays, and the
// next body cached for the account removes all the excess, since the trim is not limited to one
// row.
QCoro::Task<> MailCacheStore::cacheBody(QString accountId, QString messageId, QString payload)
{
    try {
        CachedBodiesCompanion row = CachedBodiesCompanion::insert(messageId, accountId, nowMs(), payload);
        co_await db_->insert(std::move(row), LocalDatabase::InsertMode::replace);
        // Runs after the insert so that the new body counts towards the limit. consulted_at_ms is
        // set by this write and not by cachedBody, so the bodies written longest ago go first.
        SqlStatement trim = trimStatement(LocalDatabase::cachedBodies(),
                                          QStringLiteral("consulted_at_ms DESC"), accountId);
        co_await db_->customStatement(trim.sql, trim.binds);
    } catch (const std::exception &e) {
        qCWarning(lcMailCacheStore).noquote() << QStringLiteral("Ecriture cache corps ") + messageId
                                                     + QStringLiteral(" echouee : ")
                                                     + LocalDatabaseError::textOf(e);
    }
}

QCoro::Task<std::optional<QString>> MailCacheStore::cachedBody(QString messageId)
{
    try {
        // id is the primary key, so there is at most one match and no order is needed.
        SqlQuery query{QStringLiteral("id = ?"), {messageId}, {}, 1};
        const QList<CachedBody> rows = co_await db_->select<CachedBody>(std::move(query));
        if (rows.isEmpty())
            co_return std::nullopt;
        co_return rows.first().payload;
    } catch (const std::exception &e) {
        qCDebug(lcMailCacheStore).noquote() << QStringLiteral("Lecture cache corps ") + messageId
                                                   + QStringLiteral(" echouee : ")
                                                   + LocalDatabaseError::textOf(e);
    }
    co_return std::nullopt;
}

namespace {

// The account list is one row: the whole answer, replaced as a whole.
const QString kAccountsRow = QStringLiteral("accounts");

} // namespace

QCoro::Task<> MailCacheStore::cacheAccounts(QString payload)
{
    try {
        // The id is the same for each write, so replace mode overwrites the single row instead of
        // adding another.
        const SqlStatement write
            = LocalDatabase::insertStatement(LocalDatabaseSchema::cachedAccounts(),
                                             SqlColumnValues{{QStringLiteral("id"), kAccountsRow},
                                                             {QStringLiteral("cached_at_ms"), nowMs()},
                                                             {QStringLiteral("payload"), payload}},
                                             LocalDatabase::InsertMode::replace);
        co_await db_->customStatement(write.sql, write.binds);
    } catch (const std::exception &e) {
        qCWarning(lcMailCacheStore).noquote()
            << QStringLiteral("Ecriture cache comptes echouee : ") + LocalDatabaseError::textOf(e);
    }
}

QCoro::Task<std::optional<QString>> MailCacheStore::cachedAccounts()
{
    try {
        const SqlResult result
            = co_await db_->customStatement(QStringLiteral(
                                                "SELECT payload FROM cached_accounts WHERE id = ?"),
                                            {kAccountsRow});
        // No row means that no list has been cached since the table was created or last cleared.
        if (result.rows.isEmpty() || result.rows.first().isEmpty())
            co_return std::nullopt;
        co_return result.rows.first().first().toString();
    } catch (const std::exception &e) {
        qCDebug(lcMailCacheStore).noquote()
            << QStringLiteral("Lecture cache comptes echouee : ") + LocalDatabaseError::textOf(e);
    }
    co_return std::nullopt;
}

// The deletes are separate statements in one try block: a failure keeps those already done and
// skips the rest.
QCoro::Task<> MailCacheStore::clearAccount(QString accountId)
{
    try {
        const QString where = QStringLiteral("account_id = ?");
        const QVariantList binds{accountId};
        co_await db_->remove<CachedSummary>(where, binds);
        co_await db_->remove<CachedBody>(where, binds);
        // The single row holds the list of all accounts and has no account_id to filter on, so it
        // goes as a whole. Until the next cacheAccounts, cachedAccounts gives nothing for the
        // remaining accounts either.
        co_await db_->customStatement(QStringLiteral("DELETE FROM cached_accounts"));
    } catch (const std::exception &e) {
        qCWarning(lcMailCacheStore).noquote() << QStringLiteral("Purge du cache du compte ") + accountId
                                                     + QStringLiteral(" echouee : ")
                                                     + LocalDatabaseError::textOf(e);
    }
}

QCoro::Task<> MailCacheStore::clearAll()
{
    try {
        co_await db_->remove<CachedSummary>();
        co_await db_->remove<CachedBody>();
        co_await db_->customStatement(QStringLiteral("DELETE FROM cached_accounts"));
    } catch (const std::exception &e) {
        qCWarning(lcMailCacheStore).noquote()
            << QStringLiteral("Purge totale du cache echouee : ") + LocalDatabaseError::textOf(e);
    }
}
