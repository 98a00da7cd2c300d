/*
 * Stores the changes waiting to be replayed and gives them back in the order they were recorded.
 * record writes a row; pending and forAccount return plain changes through read, while
 * pendingRecorded also returns the time and rowid that identify each recording. A caller that
 * works on a change while new ones may arrive takes it from pendingRecorded and hands it to
 * removeIfUnchanged, so that a newer value is not lost. The kind is stored as desiredKindWire
 * writes it and must remain readable by parseDesiredKind.
 */
#include "core/storage/mail_desired_state_store.h"

#include "core/storage/desired_states_companion.h"
#include "kit/injected_clock.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcMailDesiredStateStore, "MailDesiredStateStore")

namespace {
// Binds follow this order: message id, then the wire form of the kind. removeIfUnchanged appends
// its own conditions, so its extra binds come after these two.
const QString kByKey = QStringLiteral("message_id = ? AND kind = ?");
}

MailDesiredStateStore::MailDesiredStateStore(std::shared_ptr<LocalDatabase> db,
                                             std::shared_ptr<kit::Clock> clock)
    : db_(std::move(db)), clock_(std::move(clock))
{}

// There is no try block here on purpose of the contract: a change that could not be queued must be
// known to the caller, whereas the other public methods only log.
QCoro::Task<> MailDesiredStateStore::record(QString accountId, QString messageId, DesiredKind kind,
                                            QString value)
{
    const auto clock = kit::injectedOrCurrent(clock_);
    // No attempts value is given, so a replaced row starts again from the column default of 0.
    DesiredStatesCompanion row = DesiredStatesCompanion::insert(messageId, desiredKindWire(kind), accountId,
                                                                value, clock->now().toMSecsSinceEpoch());
    co_await db_->insert(std::move(row), LocalDatabase::InsertMode::replace);
}

// Rows whose kind is not recognised are left out (and stay in the table); a row that
// cannot be read at all is left out with a warning, so it never hides the others.
QCoro::Task<QList<DesiredState>> MailDesiredStateStore::read(SqlQuery query)
{
    // Raw values are fetched, not finished rows, so that decoding happens one row at a time inside
    // the try below.
    const QList<QVariantList> rows = co_await db_->selectValues<DesiredStateRow>(std::move(query));
    QList<DesiredState> out;
    out.reserve(rows.size());
    for (const QVariantList &values : rows) {
        try {
            const DesiredStateRow row = DesiredStateRow::fromValues(values);
            if (const auto kind = parseDesiredKind(row.kind))
                out.append(DesiredState{row.messageId, row.accountId, *kind, row.value});
        } catch (const std::exception &e) {
            // value(0) gives an empty variant when the list is too short, so building the warning
            // cannot fail on the row it reports.
            qCWarning(lcMailDesiredStateStore).noquote()
                << QStringLiteral("Ligne etat desire ") + values.value(0).toString()
                       + QStringLiteral(" illisible, ignoree : ") + LocalDatabaseError::textOf(e);
        }
    }
    co_return out;
}

QCoro::Task<QList<DesiredState>> MailDesiredStateStore::pending()
{
    try {
        // A replaced row gets a new rowid, so it goes last even within the same millisecond.
        SqlQuery query{{}, {}, QStringLiteral("updated_at_ms ASC, rowid ASC"), -1};
        // Awaited inside the try, so that a failed select in read is caught here and becomes an
        // empty list.
        co_return co_await read(std::move(query));
    } catch (const std::exception &e) {
        qCWarning(lcMailDesiredStateStore).noquote()
            << QStringLiteral("Lecture etats desires echouee : ") + LocalDatabaseError::textOf(e);
    }
    co_return QList<DesiredState>();
}

QCoro::Task<QList<DesiredState>> MailDesiredStateStore::forAccount(QString accountId)
{
    try {
        // Same order as pending, so one account's changes keep their relative replay order.
        SqlQuery query{QStringLiteral("account_id = ?"),
                       {accountId},
                       QStringLiteral("updated_at_ms ASC, rowid ASC"),
                       -1};
        co_return co_await read(std::move(query));
    } catch (const std::exception &e) {
        qCWarning(lcMailDesiredStateStore).noquote() << QStringLiteral("Lecture etats desires compte ")
                                                            + accountId + QStringLiteral(" echouee : ")
                                                            + LocalDatabaseError::textOf(e);
    }
    co_return QList<DesiredState>();
}

// Deletes by key alone, whichever recording is there now, even one made after the caller read the
// queue.
QCoro::Task<> MailDesiredStateStore::remove(QString messageId, DesiredKind kind)
{
    try {
        const QVariantList binds{messageId, desiredKindWire(kind)};
        co_await db_->remove<DesiredStateRow>(kByKey, binds);
    } catch (const std::exception &e) {
        qCWarning(lcMailDesiredStateStore).noquote()
            << QStringLiteral("Retrait etat desire ") + messageId + QLatin1Char('/') + desiredKindName(kind)
                   + QStringLiteral(" echoue : ") + LocalDatabaseError::textOf(e);
    }
}

QCoro::Task<QList<RecordedDesiredState>> MailDesiredStateStore::pendingRecorded()
{
    QList<RecordedDesiredState> out;
    try {
        // Written out by hand because rowid is not among the table's declared columns. The
        // positions used below follow this select list: 0 rowid, 1 message_id, 2 kind, 3
        // account_id, 4 value, 5 updated_at_ms.
        const QString sql = QStringLiteral("SELECT rowid, message_id, kind, account_id, value, updated_at_ms "
                                           "FROM desired_states ORDER BY updated_at_ms ASC, rowid ASC");
        const SqlResult result = co_await db_->customStatement(sql);
        for (const QVariantList &values : result.rows) {
            // A kind that is not recognised is skipped without a log line and its row stays in the
            // table, as in read.
            const auto kind = parseDesiredKind(values.value(2).toString());
            if (!kind)
                continue;
            DesiredState state{values.value(1).toString(), values.value(3).toString(), *kind,
                               values.value(4).toString()};
            out.append(RecordedDesiredState{std::move(state), values.value(5).toLongLong(),
                                            values.value(0).toLongLong()});
        }
    } catch (const std::exception &e) {
        qCWarning(lcMailDesiredStateStore).noquote()
            << QStringLiteral("Lecture etats desires echouee : ") + LocalDatabaseError::textOf(e);
        // A failure gives an empty list, never a partial queue.
        out.clear();
    }
    co_return out;
}

QCoro::Task<> MailDesiredStateStore::removeIfUnchanged(RecordedDesiredState recorded)
{
    // A reference into the by-value parameter, which lives in the coroutine frame and so stays
    // valid across the co_await.
    const DesiredState &s = recorded.state;
    try {
        // The time alone is not enough, since two recordings can share a millisecond. Say a change
        // was read with time 1000 and rowid 7, then recorded again at 1000 and given rowid 8: the
        // condition on 7 matches nothing and the newer change stays queued. Matching no row is not
        // an error.
        const QVariantList binds{s.messageId, desiredKindWire(s.kind), recorded.updatedAtMs, recorded.rowId};
        co_await db_->remove<DesiredStateRow>(kByKey + QStringLiteral(" AND updated_at_ms = ? AND rowid = ?"),
                                              binds);
    } catch (const std::exception &e) {
        qCWarning(lcMailDesiredStateStore).noquote()
            << QStringLiteral("Retrait etat desire ") + s.messageId + QLatin1Char('/')
                   + desiredKindName(s.kind) + QStringLiteral(" echoue : ") + LocalDatabaseError::textOf(e);
    }
}

QCoro::Task<> MailDesiredStateStore::incrementAttempts(QString messageId, DesiredKind kind)
{
    try {
        // Adding in SQL avoids reading the count first. updated_at_ms and rowid are left alone, so
        // the change keeps its place in the replay order and a recording read earlier still
        // matches in removeIfUnchanged.
        const QString sql = QStringLiteral(
            "UPDATE desired_states SET attempts = attempts + 1 WHERE message_id = ? AND kind = ?");
        const QVariantList binds{messageId, desiredKindWire(kind)};
        co_await db_->customStatement(sql, binds);
    } catch (const std::exception &e) {
        qCDebug(lcMailDesiredStateStore).noquote()
            << QStringLiteral("Comptage tentative ") + messageId + QLatin1Char('/') + desiredKindName(kind)
                   + QStringLiteral(" echoue : ") + LocalDatabaseError::textOf(e);
    }
}

QCoro::Task<> MailDesiredStateStore::clearAccount(QString accountId)
{
    try {
        const QVariantList binds{accountId};
        co_await db_->remove<DesiredStateRow>(QStringLiteral("account_id = ?"), binds);
    } catch (const std::exception &e) {
        qCWarning(lcMailDesiredStateStore).noquote() << QStringLiteral("Purge etats desires du compte ")
                                                            + accountId + QStringLiteral(" echouee : ")
                                                            + LocalDatabaseError::textOf(e);
    }
}

QCoro::Task<> MailDesiredStateStore::clearAll()
{
    try {
        // No condition, so rows of unrecognised kinds, which the reads leave out, are deleted too.
        co_await db_->remove<DesiredStateRow>();
    } catch (const std::exception &e) {
        qCWarning(lcMailDesiredStateStore).noquote()
            << QStringLiteral("Purge etats desires echouee : ") + LocalDatabaseError::textOf(e);
    }
}
