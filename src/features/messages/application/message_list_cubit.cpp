/*
 * Loads one message list and turns filter, sort and paging actions into states for the view.
 * loadList() fetches the first page with the pinned messages, or falls back to cached rows when
 * offline, and loadMore() appends further pages. Each load takes a ticket before its first await
 * and drops its result if that ticket is superseded or the cubit is gone. Filter and sort changes
 * therefore call queryChanged() first and load() after it.
 */
#include "features/messages/application/message_list_cubit.h"

#include "core/realtime/mail_refresh_bus.h"
#include "core/storage/mail_cache_store.h"
#include "features/messages/application/mail_desired_state_service.h"
#include "features/messages/data/message_cache.h"
#include "features/messages/data/message_repository.h"

#include <QHash>
#include <QPointer>

MessageListCubit::MessageListCubit(std::shared_ptr<MessageRepository> repository, QString accountId,
                                   QString folderId, MessageListOptions options, QObject *parent)
    : kit::Cubit<MessageListState>(MessageListLoading{}, parent), repository_(std::move(repository)),
      accountId_(std::move(accountId)), folderId_(std::move(folderId)), options_(std::move(options))
{
    // An initial filter that is not a category is ignored, and the list opens unfiltered.
    if (options_.initialCategory && isInboxCategory(*options_.initialCategory))
        filters_.append(*options_.initialCategory);
    // Kept as the reference cacheEligible() compares with, so it must be taken after the initial
    // category is added.
    defaultFilters_ = filters_;
    if (options_.refreshBus) {
        refreshSubscription_ = kit::Subscription(
            QObject::connect(options_.refreshBus.get(), &kit::ChangeNotifier::notified, this, [this] {
                if (!isClosed())
                    refresh();
            }));
    }
}

MessageListCubit::~MessageListCubit() = default;

void MessageListCubit::close()
{
    // Cancelled before the base class closes, so no bus notice starts a load on a closing cubit.
    refreshSubscription_.cancel();
    kit::Cubit<MessageListState>::close();
}

QCoro::Task<> MessageListCubit::load()
{
    return loadList(false);
}

QCoro::Task<> MessageListCubit::refresh()
{
    // A list already on screen stays there while it reloads; after an error, or before the first
    // result, the loading state is shown.
    return loadList(loaded() != nullptr);
}

MessageListQuery MessageListCubit::query() const
{
    // The cursor is left unset, which asks for the first page; loadMore() fills it in.
    MessageListQuery q;
    q.unreadOnly = filters_.contains(MailListFilter::unread);
    q.flaggedOnly = filters_.contains(MailListFilter::flagged);
    q.hasAttachmentOnly = filters_.contains(MailListFilter::attachments);
    q.toMeOnly = filters_.contains(MailListFilter::toMe);
    q.ascending = ascending_;
    for (MailListFilter f : filters_) {
        // Stops at the first category found. The methods that change filters_ keep at most one in
        // it.
        if (const auto text = categoryText(f)) {
            q.category = text;
            break;
        }
    }
    return q;
}

// Only the list as it opens (its first filters, newest first) is written to the cache and
// read back from it: another view of the folder would show the wrong rows offline.
bool MessageListCubit::cacheEligible() const
{
    // Equal sizes here plus the containment test below mean the same set, as filters_ holds no
    // duplicates. If the list opened with direct, then direct and unread fails on size (2 against
    // 1), and promotions alone fails on containment.
    if (!options_.cacheStore || isSpecialList() || ascending_ || filters_.size() != defaultFilters_.size())
        return false;
    for (MailListFilter f : filters_)
        if (!defaultFilters_.contains(f))
            return false;
    return true;
}

QCoro::Task<QList<MessageSummary>> MessageListCubit::pinnedOrEmpty()
{
    if (isSpecialList())
        co_return QList<MessageSummary>();
    auto repository = repository_;
    try {
        co_return co_await repository->listPinned(accountId_, folderId_);
    } catch (...) {
        // Pinned messages are an extra: when they cannot be had, the page is still shown without
        // them.
        co_return QList<MessageSummary>();
    }
}

// Applies changes still waiting to be replayed to cached rows, so the user sees offline work
// already done. It can alter or hide rows but adds none: a message moved into this folder appears
// only if the cache holds it.
QCoro::Task<QList<MessageSummary>> MessageListCubit::overlayDesired(QList<MessageSummary> rows)
{
    auto desired = options_.desiredStates;
    if (!desired)
        co_return rows;
    // Copied before the await, so the loop below does not read it from the cubit.
    const QString folder = folderId_;
    const QList<DesiredState> changes = co_await desired->forAccount(accountId_);
    if (changes.isEmpty())
        co_return rows;
    QHash<QString, QList<DesiredState>> byMessage;
    for (const DesiredState &c : changes)
        byMessage[c.messageId].append(c);
    QList<MessageSummary> out;
    out.reserve(rows.size());
    for (MessageSummary row : rows) {
        bool hidden = false;
        // A row without waiting changes gets an empty list here and passes through as it is.
        for (const DesiredState &c : byMessage.value(row.id)) {
            const bool on = c.value == QLatin1String("true");
            switch (c.kind) {
            case DesiredKind::read:
                row = row.copyWith({.isRead = on});
                break;
            case DesiredKind::flagged:
                row = row.copyWith({.isFlagged = on});
                break;
            case DesiredKind::folder:
                // A move to another folder hides the row, and a move to this very folder does not.
                // Once hidden, a row stays hidden whatever change follows.
                hidden = hidden || c.value != folder;
                break;
            case DesiredKind::trash:
                hidden = true;
                break;
            }
        }
        if (!hidden)
            out.append(std::move(row));
    }
    co_return out;
}

QCoro::Task<> MessageListCubit::loadList(bool silent)
{
    if (!silent)
        emitState(MessageListLoading{});
    QPointer<MessageListCubit> self(this);
    auto repository = repository_;
    auto cache = options_.cacheStore ? std::make_shared<MessageCache>(options_.cacheStore) : nullptr;
    const QString account = accountId_;
    const QString folder = folderId_;
    // Taken before any await, with the query below: the filters may change while the request runs,
    // and the rows must be judged by the ones they were asked with.
    const LoadTicket ticket{queryGeneration_, cacheEligible()};
    const MessageListQuery request = query();
    std::optional<AppError> failure;
    try {
        // These lists come whole from their own calls, without pinned messages, cursor or cache.
        // If several options are set, trash goes before snoozed and snoozed before outbox.
        if (options_.isTrash || options_.isSnoozed || options_.isOutbox) {
            QList<MessageSummary> rows;
            if (options_.isTrash)
                rows = co_await repository->listTrash(account);
            else if (options_.isSnoozed)
                rows = co_await repository->listSnoozed(account);
            else
                rows = co_await repository->listOutbox(account);
            if (!self || superseded(ticket))
                co_return;
            MessageListLoaded next;
            next.messages = std::move(rows);
            emitState(std::move(next));
            co_return;
        }
        // The pinned messages are asked for beside the page, not after it. The page goes first:
        // a server that answers in turn then makes the short pinned answer while the page is
        // read here. The pinned request never fails (a failure gives none), so it is awaited
        // whatever the page's fate.
        QCoro::Task<MessagePage> pageRequest = repository->listFolderMessages(account, folder, pageSize,
                                                                              request);
        // QCoro tasks start when they are called, so both requests are under way before the first
        // one is awaited.
        QCoro::Task<QList<MessageSummary>> pinnedRequest = pinnedOrEmpty();
        std::optional<MessagePage> page;
        std::exception_ptr pageFailure;
        try {
            page = co_await std::move(pageRequest);
        } catch (...) {
            // Rethrown only after the pinned request has been awaited, and then handled by the
            // outer catch like any other failure.
            pageFailure = std::current_exception();
        }
        QList<MessageSummary> pinned = co_await std::move(pinnedRequest);
        if (pageFailure)
            std::rethrow_exception(pageFailure);
        if (!self || superseded(ticket))
            co_return;
        if (ticket.cacheEligible) {
            // Must come before the items are moved into the new state below, or an emptied list
            // would be cached. The write suspends, so the ticket is tested again after it.
            co_await cache->cacheSummaries(account, folder, page->items);
            if (!self || superseded(ticket))
                co_return;
        }
        MessageListLoaded next;
        next.messages = std::move(page->items);
        next.hasMore = page->hasMore;
        next.cursorTs = page->nextCursorTs;
        next.cursorId = page->nextCursorId;
        next.pinned = std::move(pinned);
        emitState(std::move(next));
        co_return;
    } catch (...) {
        // Handled after the try block because reading the cache needs co_await, which a catch
        // handler does not allow.
        failure = AppError::fromCurrent();
    }
    if (!self || superseded(ticket))
        co_return;
    // Narrower than isTransientOffline(): a server or authorisation failure shows as an error even
    // when cached rows exist.
    const bool offline = failure->kind() == AppErrorKind::network || failure->kind() == AppErrorKind::timeout;
    if (offline && ticket.cacheEligible) {
        QList<MessageSummary> rows = co_await cache->cachedSummaries(account, folder);
        if (!self || superseded(ticket))
            co_return;
        // An empty cache is not shown as an empty folder; the error is reported instead.
        if (!rows.isEmpty()) {
            rows = co_await self->overlayDesired(std::move(rows));
            const std::optional<QDateTime> cachedAt = co_await cache->summariesCachedAt(account, folder);
            if (!self || superseded(ticket))
                co_return;
            MessageListLoaded next;
            next.messages = std::move(rows);
            next.fromCache = true;
            next.cachedAt = cachedAt;
            emitState(std::move(next));
            co_return;
        }
    }
    // Reached only with a failure set, as the successful paths have all returned. It replaces the
    // list on screen even when the reload was silent.
    emitState(MessageListError{*failure});
}

QCoro::Task<> MessageListCubit::loadMore()
{
    const MessageListLoaded *current = loaded();
    // The loadingMore test keeps repeated scroll events from asking for the same page twice.
    if (!current || !current->hasMore || current->loadingMore)
        co_return;
    MessageListQuery request = query();
    // Read before emitState(), which replaces the state current points into; the pointer is not
    // used after that.
    request.cursorTs = current->cursorTs;
    request.cursorId = current->cursorId;
    emitState(current->copyWith({.loadingMore = true}));
    QPointer<MessageListCubit> self(this);
    auto repository = repository_;
    // Later pages are not cached, so the ticket says false whatever the filters are.
    const LoadTicket ticket{queryGeneration_, false};
    std::optional<MessagePage> page;
    try {
        page = co_await repository->listFolderMessages(accountId_, folderId_, pageSize, request);
    } catch (...) {
        // The user scrolls again to retry.
    }
    if (!self || superseded(ticket))
        co_return;
    // Fetched again because the state may have been replaced during the await; a list no longer
    // loaded has nothing to append to.
    const MessageListLoaded *now = loaded();
    if (!now)
        co_return;
    MessageListLoaded next = *now;
    // Done on failure too. The cursor and hasMore then stay as they were, so the next scroll asks
    // for the same page.
    next.loadingMore = false;
    if (page) {
        // New mail can shift rows between two requests, so a page may repeat some. With a, b, c
        // shown and a page of c, d, only d is appended; repeats within the page are dropped as
        // well.
        QSet<QString> shown;
        for (const MessageSummary &m : next.messages)
            shown.insert(m.id);
        for (MessageSummary &m : page->items) {
            if (!shown.contains(m.id)) {
                shown.insert(m.id);
                next.messages.append(std::move(m));
            }
        }
        // Taken from the page even if all its rows were repeats, so paging still moves forward.
        next.hasMore = page->hasMore;
        next.cursorTs = page->nextCursorTs;
        next.cursorId = page->nextCursorId;
    }
    emitState(std::move(next));
}

QCoro::Task<> MessageListCubit::toggleFilter(MailListFilter filter)
{
    if (isSpecialList())
        co_return;
    // Clears everything, the category the list opened with included. With no filter set there is
    // nothing to change and no reload.
    if (filter == MailListFilter::all) {
        if (filters_.isEmpty())
            co_return;
        filters_.clear();
    } else if (filters_.contains(filter)) {
        filters_.removeAll(filter);
    } else {
        // A new category takes the place of the old one while the other filters stay: direct and
        // unread, toggled with promotions, becomes unread and promotions.
        if (isInboxCategory(filter))
            filters_.removeIf([](MailListFilter f) { return isInboxCategory(f); });
        filters_.append(filter);
    }
    queryChanged();
    co_await load();
}

QCoro::Task<> MessageListCubit::clearFilters()
{
    return toggleFilter(MailListFilter::all);
}

QCoro::Task<> MessageListCubit::selectCategory(MailListFilter category)
{
    // Unlike toggleFilter(), choosing the active category again does nothing, so a category cannot
    // be switched off from here.
    if (isSpecialList() || !isInboxCategory(category) || filters_.contains(category))
        co_return;
    filters_.removeIf([](MailListFilter f) { return isInboxCategory(f); });
    filters_.append(category);
    queryChanged();
    co_await load();
}

QCoro::Task<> MessageListCubit::toggleSortOrder()
{
    if (isSpecialList())
        co_return;
    // Ascending order makes the view ineligible for the cache; toggling back makes it eligible
    // again if the filters are still the first ones.
    ascending_ = !ascending_;
    queryChanged();
    co_await load();
}
