// The actions of MessageListCubit: selection, single and bulk actions, local row updates.
#include "features/messages/application/message_list_cubit.h"

#include "features/messages/application/mail_desired_state_service.h"
#include "features/messages/data/message_repository.h"

#include <QPointer>

#include <algorithm>

namespace {

// Newest first by received (else sent) date; dated rows before undated ones; ties by id,
// descending.
bool newerFirst(const MessageSummary &a, const MessageSummary &b)
{
    // The received date wins when both are present; sentAt counts only for a message without
    // receivedAt.
    const std::optional<QDateTime> da = a.receivedAt ? a.receivedAt : a.sentAt;
    const std::optional<QDateTime> db = b.receivedAt ? b.receivedAt : b.sentAt;
    // This test must come before the dates are dereferenced below. With one dated row, a compares
    // as newer exactly when it is the dated one.
    if (da.has_value() != db.has_value())
        return da.has_value();
    if (da && *da != *db)
        return *da > *db;
    // Reached for equal dates and for two undated rows. The id makes the order definite, so rows
    // with the same date do not swap places between sorts.
    return a.id > b.id;
}

// Works on its own copy of the list, so the state the caller read it from stays as it was. An id
// that is not there gives back the same rows.
QList<MessageSummary> withoutId(QList<MessageSummary> rows, const QString &id)
{
    rows.removeIf([&](const MessageSummary &m) { return m.id == id; });
    return rows;
}

// Replaces the row that has this id with what change returns for it, in the same position. Without
// a match the rows come back unchanged.
template<typename Change>
QList<MessageSummary> withChange(QList<MessageSummary> rows, const QString &id, Change change)
{
    for (MessageSummary &m : rows)
        if (m.id == id)
            m = change(m);
    return rows;
}

} // namespace

// Returns a copy, not a pointer, because callers use the row after a co_await, when the state it
// came from may have been replaced. It finds nothing while a bulk action runs, so the single
// actions that start here refuse until that ends.
std::optional<MessageSummary> MessageListCubit::findRow(const QString &id) const
{
    const MessageListLoaded *current = loaded();
    if (!current || current->bulkBusy)
        return std::nullopt;
    for (const MessageSummary &m : current->messages)
        if (m.id == id)
            return m;
    for (const MessageSummary &m : current->pinned)
        if (m.id == id)
            return m;
    return std::nullopt;
}

// False also when no list is loaded, so a caller that needs a row must still check for one itself.
bool MessageListCubit::isCachedList() const
{
    const MessageListLoaded *current = loaded();
    return current && current->fromCache;
}

void MessageListCubit::notifyUnread(int delta)
{
    // A zero delta is dropped here, which lets callers pass the result of a calculation without
    // testing it. A closed cubit reports nothing, even when an action finishes after the close.
    if (delta != 0 && !isClosed() && options_.onUnreadDelta)
        options_.onUnreadDelta(delta);
}

QCoro::Task<bool> MessageListCubit::recordDesired(QString id, DesiredKind kind, QString value)
{
    // The local shared_ptr keeps the service alive across the wait, even if the cubit and its
    // options are destroyed meanwhile.
    auto desired = options_.desiredStates;
    if (!desired)
        co_return false;
    try {
        co_await desired->record(accountId_, id, kind, value);
    } catch (...) {
        // A failed record gives the same answer as a missing service: the caller then leaves the
        // row untouched, so the list shows no change that was not kept.
        co_return false;
    }
    co_return true;
}

// ---- Single actions ------------------------------------------------------------------------

QCoro::Task<bool> MessageListCubit::setRead(QString id, bool read)
{
    return flagUpdate(std::move(id), read, std::nullopt);
}

QCoro::Task<bool> MessageListCubit::setFlagged(QString id, bool flagged)
{
    return flagUpdate(std::move(id), std::nullopt, flagged);
}

// Common path of setRead and setFlagged: check the row, store the change on the device or the
// server, then show it and report the unread count. The row changes after the store succeeds, so a
// failure needs no rollback.
QCoro::Task<bool> MessageListCubit::flagUpdate(QString id, std::optional<bool> read,
                                               std::optional<bool> flagged)
{
    // Exactly one of read and flagged must hold a value. With neither, this would dereference an
    // empty optional.
    const bool wanted = read ? *read : *flagged;
    const std::optional<MessageSummary> row = findRow(id);
    // A row already in the wanted state ends here with false. Marking a read message read again
    // therefore sends no request and does not lower the unread count a second time.
    if (!row || (read ? row->isRead : row->isFlagged) == wanted)
        co_return false;
    // The QPointer turns null if the cubit is destroyed during a wait. After a co_await it has to
    // be tested before any member is touched.
    QPointer<MessageListCubit> self(this);
    auto repository = repository_;
    if (isCachedList()) {
        const DesiredKind kind = read ? DesiredKind::read : DesiredKind::flagged;
        const QString value = wanted ? QStringLiteral("true") : QStringLiteral("false");
        if (!co_await recordDesired(id, kind, value))
            co_return false;
    } else {
        try {
            co_await repository->updateFlags(accountId_, id, read, flagged);
        } catch (...) {
            co_return false;
        }
    }
    // The change is already stored, so the answer is true even though there is no list left to
    // update.
    if (!self)
        co_return true;
    applyFlags(id, read, flagged);
    // Marking read takes one from the unread count and marking unread adds one. A flag change
    // leaves the count alone.
    if (read)
        notifyUnread(*read ? -1 : 1);
    co_return true;
}

QCoro::Task<bool> MessageListCubit::trashOne(QString id)
{
    co_return (co_await removeOne(std::move(id), std::nullopt)).ok;
}

QCoro::Task<bool> MessageListCubit::moveOne(QString id, QString targetFolderId)
{
    co_return (co_await removeOne(std::move(id), std::move(targetFolderId))).ok;
}

QCoro::Task<MessageMove> MessageListCubit::moveOneChange(QString id, QString targetFolderId)
{
    return removeOne(std::move(id), std::move(targetFolderId));
}

// Common path of trashing and moving: no target folder means the trash. The row stays visible
// until the change is stored, then leaves both the pinned rows and the others.
QCoro::Task<MessageMove> MessageListCubit::removeOne(QString id, std::optional<QString> targetFolderId)
{
    const std::optional<MessageSummary> row = findRow(id);
    // Not listed, or a bulk action is running: ok is false and there is no error to show.
    if (!row)
        co_return MessageMove{};
    QPointer<MessageListCubit> self(this);
    auto repository = repository_;
    if (isCachedList()) {
        // Offline, a move is recorded under the folder kind with the target id as its value, while
        // trash needs no value.
        const bool recorded = targetFolderId
                                  ? co_await recordDesired(id, DesiredKind::folder, *targetFolderId)
                                  : co_await recordDesired(id, DesiredKind::trash, QString());
        if (!recorded)
            co_return MessageMove{};
    } else {
        try {
            if (targetFolderId)
                co_await repository->move(accountId_, id, *targetFolderId);
            else
                co_await repository->trash(accountId_, id);
        } catch (...) {
            // The error has to be taken inside the catch block, while the exception is still the
            // current one.
            co_return MessageMove{false, AppError::fromCurrent()};
        }
    }
    if (!self)
        co_return MessageMove{true, std::nullopt};
    removeLocally(id);
    // Uses the copy taken before the wait, since the row has just been removed from the state. An
    // unread message leaving gives -1, a read one gives 0 and so no report.
    notifyUnread(row->isRead ? 0 : -1);
    co_return MessageMove{true, std::nullopt};
}

QCoro::Task<bool> MessageListCubit::snoozeOne(QString id, QDateTime until)
{
    auto repository = repository_;
    const QString account = accountId_;
    // The lambda is itself a coroutine and reads its captures from the closure object. That is
    // sound because leaveListAfter holds the closure in its own frame until the call has finished.
    // It captures no this, so it does not depend on the cubit staying alive.
    return leaveListAfter(std::move(id), [repository, account, until](QString messageId) -> QCoro::Task<> {
        co_await repository->snooze(account, messageId, until);
    });
}

QCoro::Task<bool> MessageListCubit::wakeUpOne(QString id)
{
    auto repository = repository_;
    const QString account = accountId_;
    return leaveListAfter(std::move(id), [repository, account](QString messageId) -> QCoro::Task<> {
        co_await repository->clearSnooze(account, messageId);
    });
}

QCoro::Task<bool> MessageListCubit::leaveListAfter(QString id, PerMessage call)
{
    // There is no offline record for these calls, so a cached list refuses them before anything is
    // sent.
    if (isCachedList() || !findRow(id))
        co_return false;
    QPointer<MessageListCubit> self(this);
    try {
        co_await call(id);
    } catch (...) {
        co_return false;
    }
    // The call has succeeded whether or not the cubit is still there; its absence just means there
    // is no row to remove.
    if (self)
        removeLocally(id);
    co_return true;
}

// Asks the server without looking the row up first, then clears the scheduled date on the row if
// the list shows it. The row stays in the list.
QCoro::Task<bool> MessageListCubit::cancelScheduleOne(QString id)
{
    QPointer<MessageListCubit> self(this);
    auto repository = repository_;
    try {
        co_await repository->cancelScheduledSend(accountId_, id);
    } catch (...) {
        co_return false;
    }
    if (!self)
        co_return true;
    // The state is read after the wait, because a reload may have replaced it or left no loaded
    // list.
    if (const MessageListLoaded *current = loaded()) {
        auto rows = withChange(current->messages, id, [](const MessageSummary &m) {
            return m.copyWith({.clearScheduledAt = true});
        });
        emitState(current->copyWith({.messages = std::move(rows)}));
    }
    co_return true;
}

QCoro::Task<bool> MessageListCubit::pinOne(QString id)
{
    if (isCachedList())
        co_return false;
    // This copy is what gets inserted among the pinned rows once the server has agreed.
    const std::optional<MessageSummary> row = findRow(id);
    if (!row)
        co_return false;
    QPointer<MessageListCubit> self(this);
    auto repository = repository_;
    try {
        co_await repository->pin(accountId_, id);
    } catch (...) {
        co_return false;
    }
    if (self)
        placePinned(*row, true);
    co_return true;
}

// Searches the pinned rows alone, so a message that is not pinned gives false without a request.
QCoro::Task<bool> MessageListCubit::unpinOne(QString id)
{
    const MessageListLoaded *before = loaded();
    if (!before || before->bulkBusy || before->fromCache)
        co_return false;
    const auto it = std::find_if(before->pinned.begin(), before->pinned.end(),
                                 [&](const MessageSummary &m) { return m.id == id; });
    if (it == before->pinned.end())
        co_return false;
    // Copied because before and the iterator point into the current state, which may be replaced
    // during the wait.
    const MessageSummary row = *it;
    QPointer<MessageListCubit> self(this);
    auto repository = repository_;
    try {
        co_await repository->unpin(accountId_, id);
    } catch (...) {
        co_return false;
    }
    if (self)
        placePinned(row, false);
    co_return true;
}

void MessageListCubit::placePinned(const MessageSummary &row, bool pinned)
{
    const MessageListLoaded *current = loaded();
    if (!current)
        return;
    // The row is taken out of both lists before it is added to one, so it cannot appear twice,
    // even if a reload during the wait already moved it.
    QList<MessageSummary> messages = withoutId(current->messages, row.id);
    QList<MessageSummary> pins = withoutId(current->pinned, row.id);
    // Refers to whichever list receives the row. It must be filled and sorted before both lists
    // are moved into the new state below.
    QList<MessageSummary> &into = pinned ? pins : messages;
    into.append(row.copyWith({.isPinned = pinned}));
    // Sorting puts the appended row in its place by date: pinning a 9:00 message among pins from
    // 10:00 and 8:00 of the same day gives 10:00, 9:00, 8:00.
    std::stable_sort(into.begin(), into.end(), newerFirst);
    emitState(current->copyWith({.messages = std::move(messages), .pinned = std::move(pins)}));
}

QCoro::Task<std::optional<AppError>> MessageListCubit::categorizeOne(QString id,
                                                                     QList<kit::OutsideText> categories)
{
    // The row changes at once when the list shows it live; the server is asked in any case (a
    // message moved away or a list from the cache still has its categories stored), and its
    // refusal is the answer.
    const MessageListLoaded *current = loaded();
    // Holds a value only if a live list shows the message, and so also tells whether there is
    // something to undo. A message without categories still gives a value, an empty list, and can
    // be restored to it.
    std::optional<QList<kit::OutsideText>> old;
    if (current && !current->fromCache)
        for (const QList<MessageSummary> *rows : {&current->messages, &current->pinned}) {
            for (const MessageSummary &m : *rows) {
                if (!old && m.id == id)
                    old = m.categories;
            }
        }
    if (old)
        applyCategories(id, categories);
    QPointer<MessageListCubit> self(this);
    auto repository = repository_;
    try {
        co_await repository->setCategories(accountId_, id, categories);
    } catch (...) {
        const AppError failure = AppError::fromCurrent();
        // The old categories are put back through applyCategories, which works on the state as it
        // is now, so other changes made during the wait survive.
        if (self && old)
            applyCategories(id, *old);
        co_return failure;
    }
    co_return std::nullopt;
}

// ---- Bulk actions ---------------------------------------------------------------------------

QCoro::Task<QSet<QString>> MessageListCubit::eachBestEffort(QStringList ids, PerMessage call)
{
    // Sends one request after another and goes on after a failure: if the second of three ids
    // fails, the first and third are returned. Being static, it needs nothing from the cubit,
    // which may be gone before the last request.
    QSet<QString> succeeded;
    for (const QString &id : ids) {
        try {
            co_await call(id);
            succeeded.insert(id);
        } catch (...) {
            // The id stays in the list and selected.
        }
    }
    co_return succeeded;
}

QCoro::Task<QSet<QString>> MessageListCubit::succeededAmong(QStringList targets, BulkOperation operation)
{
    QSet<QString> succeeded;
    try {
        succeeded = co_await operation(targets);
    } catch (...) {
        // An operation that throws counts as nothing done, so the caller keeps all its rows.
        succeeded.clear();
    }
    // The server's answer counts only for what was asked.
    succeeded.intersect(QSet<QString>(targets.begin(), targets.end()));
    co_return succeeded;
}

// Runs an operation after which the selected rows leave the list. The operation returns the ids
// that went through; rows, selection and unread count are then adjusted for those ids alone.
QCoro::Task<int> MessageListCubit::bulkRemove(BulkOperation operation)
{
    const MessageListLoaded *current = loaded();
    if (!current || current->bulkBusy || current->fromCache)
        co_return 0;
    QStringList targets;
    // Remembered before the wait, since the unread count has to change by the messages that were
    // unread when the action began.
    QSet<QString> unread;
    for (const MessageSummary &m : current->messages) {
        if (current->selectedIds.contains(m.id)) {
            targets << m.id;
            if (!m.isRead)
                unread.insert(m.id);
        }
    }
    if (targets.isEmpty())
        co_return 0;
    // Emitted before the request, so that a second bulk action or a selection change is refused
    // meanwhile. From here on current is out of date; the code below uses targets and unread and
    // reads the state again.
    emitState(current->copyWith({.bulkBusy = true}));
    QPointer<MessageListCubit> self(this);
    const QSet<QString> succeeded = co_await succeededAmong(targets, std::move(operation));
    if (!self)
        co_return int(succeeded.size());
    if (const MessageListLoaded *now = loaded()) {
        QList<MessageSummary> rows = now->messages;
        rows.removeIf([&](const MessageSummary &m) { return succeeded.contains(m.id); });
        QSet<QString> selection = now->selectedIds;
        // What failed stays selected and can be tried again. With five selected and three done,
        // two of them unread, three rows go, two stay selected, the unread count changes by -2 and
        // the result is 3.
        selection.subtract(succeeded);
        emitState(now->copyWith(
            {.messages = std::move(rows), .selectedIds = std::move(selection), .bulkBusy = false}));
        notifyUnread(-int(QSet<QString>(unread).intersect(succeeded).size()));
    }
    co_return int(succeeded.size());
}

QCoro::Task<int> MessageListCubit::bulkMove(QString targetFolderId)
{
    auto repository = repository_;
    const QString account = accountId_;
    // Captures the repository and the account instead of this, so the operation does not depend on
    // the cubit while it runs.
    return bulkRemove([repository, account, targetFolderId](QStringList ids) {
        return repository->bulkMove(account, std::move(ids), targetFolderId);
    });
}

QCoro::Task<int> MessageListCubit::bulkTrash()
{
    auto repository = repository_;
    const QString account = accountId_;
    return bulkRemove(
        [repository, account](QStringList ids) { return repository->bulkTrash(account, std::move(ids)); });
}

QCoro::Task<int> MessageListCubit::bulkPurge()
{
    auto repository = repository_;
    const QString account = accountId_;
    // Purging goes message by message, so part of the selection can succeed while the rest stays
    // listed.
    return bulkRemove([repository, account](QStringList ids) {
        return eachBestEffort(std::move(ids),
                              [repository, account](QString id) { return repository->purge(account, id); });
    });
}

QCoro::Task<int> MessageListCubit::bulkRestore()
{
    auto repository = repository_;
    const QString account = accountId_;
    return bulkRemove([repository, account](QStringList ids) {
        return eachBestEffort(std::move(ids), [repository, account](QString id) -> QCoro::Task<> {
            co_await repository->restore(account, id);
        });
    });
}

QCoro::Task<int> MessageListCubit::bulkSnooze(QDateTime until)
{
    auto repository = repository_;
    const QString account = accountId_;
    return bulkRemove([repository, account, until](QStringList ids) {
        return eachBestEffort(std::move(ids), [repository, account, until](QString id) -> QCoro::Task<> {
            co_await repository->snooze(account, id, until);
        });
    });
}

QCoro::Task<int> MessageListCubit::bulkSetRead(bool read)
{
    return bulkFlagUpdate(read, std::nullopt);
}

QCoro::Task<int> MessageListCubit::bulkSetFlagged()
{
    // Bulk flagging sets the flag and has no counterpart that removes it; bulkFlagUpdate relies on
    // this when it picks its targets.
    return bulkFlagUpdate(std::nullopt, true);
}

// Marks the selected rows that still need the change. Unlike bulkRemove, it keeps the rows and
// drops the whole selection at the end, including ids that failed.
QCoro::Task<int> MessageListCubit::bulkFlagUpdate(std::optional<bool> read, std::optional<bool> flagged)
{
    const MessageListLoaded *current = loaded();
    if (!current || current->bulkBusy || current->fromCache)
        co_return 0;
    QStringList targets;
    for (const MessageSummary &m : current->messages) {
        if (!current->selectedIds.contains(m.id))
            continue;
        // Rows already in the wanted state are left out, so the result counts real changes: with
        // five selected and two already read, marking read asks for three.
        if (read ? m.isRead != *read : !m.isFlagged)
            targets << m.id;
    }
    // Nothing needs changing, but the action still ends as usual, with the selection cleared and
    // no request sent.
    if (targets.isEmpty()) {
        emitState(current->copyWith({.selectedIds = QSet<QString>()}));
        co_return 0;
    }
    emitState(current->copyWith({.bulkBusy = true}));
    QPointer<MessageListCubit> self(this);
    auto repository = repository_;
    const QString account = accountId_;
    BulkOperation update = [repository, account, read, flagged](QStringList ids) {
        return repository->bulkUpdateFlags(account, std::move(ids), read, flagged);
    };
    const QSet<QString> succeeded = co_await succeededAmong(targets, std::move(update));
    if (!self)
        co_return int(succeeded.size());
    if (const MessageListLoaded *now = loaded()) {
        QList<MessageSummary> rows = now->messages;
        for (MessageSummary &m : rows) {
            // One of read and flagged is empty here; this counts on copyWith leaving a field alone
            // when it is given no value.
            if (succeeded.contains(m.id))
                m = m.copyWith({.isRead = read, .isFlagged = flagged});
        }
        emitState(
            now->copyWith({.messages = std::move(rows), .selectedIds = QSet<QString>(), .bulkBusy = false}));
        // Each target differed from the wanted state, so each success is one step of the unread
        // count: three marked read give -3, three marked unread give 3.
        if (read)
            notifyUnread((*read ? -1 : 1) * int(succeeded.size()));
    }
    co_return int(succeeded.size());
}

// Acts on the whole folder, not on the selection or the loaded rows, and does not set bulkBusy
// while it waits.
QCoro::Task<int> MessageListCubit::markAllRead()
{
    const MessageListLoaded *current = loaded();
    if (!current || current->bulkBusy || current->fromCache)
        co_return 0;
    QPointer<MessageListCubit> self(this);
    auto repository = repository_;
    MarkReadResult result;
    try {
        result = co_await repository->markFolderRead(accountId_, folderId_);
    } catch (...) {
        co_return 0;
    }
    if (!self)
        co_return result.marked;
    if (const MessageListLoaded *now = loaded()) {
        QList<MessageSummary> rows = now->messages;
        for (MessageSummary &m : rows)
            m = m.copyWith({.isRead = true});
        emitState(now->copyWith({.messages = std::move(rows)}));
    }
    // The server's number is used because the folder can hold more than the loaded pages: with 50
    // rows loaded and 120 messages marked, the change is -120.
    if (result.marked > 0)
        notifyUnread(-result.marked);
    co_return result.marked;
}

QCoro::Task<int> MessageListCubit::emptyTrash()
{
    const MessageListLoaded *current = loaded();
    if (!current || current->bulkBusy || current->fromCache)
        co_return 0;
    // Counted before the wait and from the loaded rows, so the result can be smaller than the
    // number of messages the server deleted.
    const int count = int(current->messages.size());
    emitState(current->copyWith({.bulkBusy = true}));
    QPointer<MessageListCubit> self(this);
    auto repository = repository_;
    // Failure is noted instead of returned at once, because bulkBusy still has to be cleared
    // below. Left set, it would block selection and the other bulk actions.
    bool ok = true;
    try {
        co_await repository->emptyTrash(accountId_);
    } catch (...) {
        ok = false;
    }
    if (!self)
        co_return ok ? count : 0;
    if (const MessageListLoaded *now = loaded()) {
        if (ok)
            emitState(now->copyWith(
                {.messages = QList<MessageSummary>(), .selectedIds = QSet<QString>(), .bulkBusy = false}));
        else
            emitState(now->copyWith({.bulkBusy = false}));
    }
    co_return ok ? count : 0;
}

// ---- Selection ------------------------------------------------------------------------------

void MessageListCubit::toggleSelection(const QString &id)
{
    const MessageListLoaded *current = loaded();
    if (!current || current->bulkBusy)
        return;
    QSet<QString> selection = current->selectedIds;
    // QSet::remove tells whether the id was there, so a selected row is deselected and any other
    // is added.
    if (!selection.remove(id))
        selection.insert(id);
    emitState(current->copyWith({.selectedIds = std::move(selection)}));
}

void MessageListCubit::toggleSelectionAnchored(const QString &id)
{
    // The clicked row becomes the anchor whether the toggle selects or deselects it.
    anchorId_ = id;
    toggleSelection(id);
}

void MessageListCubit::selectRangeTo(const QString &id)
{
    const MessageListLoaded *current = loaded();
    if (!current || current->bulkBusy)
        return;
    // The range follows one sequence, pinned rows first and then the others, so it can run across
    // the border between them.
    QStringList order;
    for (const MessageSummary &m : current->pinned)
        order << m.id;
    for (const MessageSummary &m : current->messages)
        order << m.id;
    const qsizetype to = order.indexOf(id);
    if (to < 0)
        return;
    // Without an anchor, or with one that is no longer listed, from is -1. The click then acts as
    // a plain toggle and sets a new anchor.
    const qsizetype from = anchorId_ ? order.indexOf(*anchorId_) : -1;
    if (from < 0) {
        toggleSelectionAnchored(id);
        return;
    }
    QSet<QString> selection = current->selectedIds;
    // The anchor may lie above or below the target. With p1 pinned, then m1 to m4, an anchor on m3
    // and a target of m1 give positions 3 and 1, which selects m1, m2 and m3. Earlier selected
    // rows stay selected and the anchor does not move.
    for (qsizetype i = std::min(from, to); i <= std::max(from, to); ++i)
        selection.insert(order.at(i));
    emitState(current->copyWith({.selectedIds = std::move(selection)}));
}

void MessageListCubit::selectAll()
{
    const MessageListLoaded *current = loaded();
    if (!current || current->bulkBusy)
        return;
    // Starts from an empty set and takes no pinned rows, so a pinned row selected before is
    // dropped from the selection.
    QSet<QString> selection;
    for (const MessageSummary &m : current->messages)
        selection.insert(m.id);
    emitState(current->copyWith({.selectedIds = std::move(selection)}));
}

void MessageListCubit::clearSelection()
{
    // Allowed during a bulk action too: the running action works from its own list of targets, not
    // from the selection.
    if (const MessageListLoaded *current = loaded())
        emitState(current->copyWith({.selectedIds = QSet<QString>()}));
}

// ---- Local row updates ----------------------------------------------------------------------

void MessageListCubit::updateRows(const QString &id,
                                  const std::function<MessageSummary(const MessageSummary &)> &change)
{
    // Applies the change to the pinned rows and the others alike, so callers need not know where
    // the message is. It does not check bulkBusy, so a running bulk action does not hold it back.
    const MessageListLoaded *current = loaded();
    if (!current)
        return;
    emitState(current->copyWith({.messages = withChange(current->messages, id, change),
                                 .pinned = withChange(current->pinned, id, change)}));
}

void MessageListCubit::applyFlags(const QString &id, std::optional<bool> isRead, std::optional<bool> isFlagged)
{
    updateRows(id, [&](const MessageSummary &m) {
        return m.copyWith({.isRead = isRead, .isFlagged = isFlagged});
    });
}

void MessageListCubit::applyCategories(const QString &id, const QList<kit::OutsideText> &categories)
{
    updateRows(id, [&](const MessageSummary &m) { return m.copyWith({.categories = categories}); });
}

void MessageListCubit::applyFollowUp(const QString &id, std::optional<QDateTime> followUpAt)
{
    // A follow-up date and the flag go together: setting a date flags the message, removing it
    // takes the flag away. Removal uses clearFollowUp, as an empty followUpAt would not express
    // it.
    updateRows(id, [&](const MessageSummary &m) {
        return followUpAt ? m.copyWith({.isFlagged = true, .followUpAt = followUpAt})
                          : m.copyWith({.isFlagged = false, .clearFollowUp = true});
    });
}

// Changes the shown list alone: it asks no server and reports no unread change, which is why
// removeOne does both around it.
void MessageListCubit::removeLocally(const QString &id)
{
    const MessageListLoaded *current = loaded();
    if (!current)
        return;
    emitState(current->copyWith(
        {.messages = withoutId(current->messages, id), .pinned = withoutId(current->pinned, id)}));
}
