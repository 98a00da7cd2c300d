/*
 * Runs a paged message search and changes the rows it found, emitting a new state at each step. A
 * new run raises generation_, and loadMore drops its page if that happened while it waited. Read,
 * flag and category changes go through updateOptimistically, which alters the row first and puts
 * it back if the request fails. Moving and trashing go through removeVia, which waits for the
 * server before it drops the row. Code that touches members after an await checks a QPointer
 * first, as the cubit may be gone.
 */
#include "features/messages/application/search_cubit.h"

#include "features/messages/data/message_repository.h"

#include <QLoggingCategory>
#include <QPointer>
#include <QSet>

#include <algorithm>

namespace {
Q_LOGGING_CATEGORY(lcSearch, "RezadAzedSearch")

template<typename T>
QCoro::Task<> dropAnswer(QCoro::Task<T> task)
{
    // Turns a request with any answer type into the valueless task a RowRequest returns;
    // exceptions still reach the awaiting code.
    co_await std::move(task);
}
} // namespace

SearchCubit::SearchCubit(std::shared_ptr<MessageRepository> repository, QString accountId,
                         std::optional<QString> folderId, QObject *parent)
    : kit::Cubit<SearchState>(SearchLoading{}, parent), repository_(std::move(repository)),
      accountId_(std::move(accountId)), folderId_(std::move(folderId))
{}

QCoro::Task<> SearchCubit::run(QString query)
{
    // A second search started during the first raises the number from 1 to 2, so the first answer
    // is ignored even if it arrives last.
    const int generation = ++generation_;
    emitState(SearchLoading{});
    QPointer<SearchCubit> self(this);
    const auto repository = repository_;
    std::optional<QList<MessageSummary>> rows;
    std::optional<AppError> failure;
    try {
        rows = co_await repository->search(accountId_, query, folderId_, pageSize, 0);
    } catch (...) {
        failure = AppError::fromCurrent();
    }
    if (!self || generation != generation_)
        co_return;
    // A full page sets hasMore. A result that ends exactly on a page boundary therefore costs one
    // further request, which brings no rows.
    if (failure)
        emitState(SearchError{*failure});
    else
        emitState(SearchLoaded{query, *rows, rows->size() >= pageSize, false});
}

QCoro::Task<> SearchCubit::loadMore()
{
    const auto *loaded = std::get_if<SearchLoaded>(&state());
    // The loadingMore test keeps a second call from fetching the same offset while the first is
    // under way.
    if (!loaded || !loaded->hasMore || loaded->loadingMore)
        co_return;
    // Read without raising it: the page belongs to the search already shown, and only a new run
    // makes it stale.
    const int generation = generation_;
    const QString query = loaded->query;
    // Counts the rows held now, so after 50 loaded rows and 2 removals the next page starts at 48.
    // Any overlap is filtered by id below.
    const int offset = int(loaded->results.size());
    SearchLoaded next = *loaded;
    next.loadingMore = true;
    emitState(std::move(next));

    QPointer<SearchCubit> self(this);
    const auto repository = repository_;
    std::optional<QList<MessageSummary>> page;
    try {
        page = co_await repository->search(accountId_, query, folderId_, pageSize, offset);
    } catch (...) {
        qCDebug(lcSearch) << "Page suivante non chargee :" << AppError::fromCurrent().logSummary();
    }
    if (!self || generation != generation_)
        co_return;
    // The page is added to the present state, not to the copy made before the await, so rows
    // changed or removed meanwhile stay that way.
    const auto *current = std::get_if<SearchLoaded>(&state());
    if (!current)
        co_return;
    SearchLoaded after = *current;
    after.loadingMore = false;
    if (page) {
        // Rows move between pages when mail arrives or leaves meanwhile.
        QSet<QString> held;
        for (const auto &m : after.results)
            held.insert(m.id);
        // With a and b held, a page of b and c adds only c. Recording each new id also stops a
        // duplicate within the page.
        for (const auto &m : *page) {
            if (!held.contains(m.id)) {
                held.insert(m.id);
                after.results.append(m);
            }
        }
        // Uses the size of the page as received, so a full page with repeated rows still counts as
        // full.
        after.hasMore = page->size() >= pageSize;
    } else {
        after.hasMore = true; // so that the user can try again
    }
    emitState(std::move(after));
}

// Shows the change at once, then sends the request. Returns the error if it fails, and nothing on
// success or when the row is not in the results, in which case no request is sent.
QCoro::Task<std::optional<AppError>> SearchCubit::updateOptimistically(QString id, RowChange change,
                                                                       RowRequest request)
{
    const auto *loaded = std::get_if<SearchLoaded>(&state());
    if (!loaded)
        co_return std::nullopt;
    const int generation = generation_;
    // Both versions of the row are kept: `shown` to recognise this change after the await,
    // `before` to undo it.
    std::optional<MessageSummary> before;
    std::optional<MessageSummary> shown;
    SearchLoaded changed = *loaded;
    for (auto &m : changed.results) {
        if (m.id == id) {
            before = m;
            m = change(m);
            shown = m;
        }
    }
    if (!before)
        co_return std::nullopt;
    emitState(std::move(changed));

    QPointer<SearchCubit> self(this);
    const auto repository = repository_;
    std::optional<AppError> failure;
    try {
        co_await request(*repository, accountId_, id);
    } catch (...) {
        failure = AppError::fromCurrent();
        qCDebug(lcSearch) << "Modification de ligne refusee :" << failure->logSummary();
    }
    // The error is returned even if the cubit is gone or a new search has begun; only putting the
    // row back is skipped then.
    if (!failure || !self || generation != generation_)
        co_return failure;
    // Only the row goes back, and only while it still shows this change: a page loaded
    // meanwhile stays, and a later change of the same row is not undone.
    if (const auto *current = std::get_if<SearchLoaded>(&state())) {
        SearchLoaded restored = *current;
        bool touched = false;
        for (auto &m : restored.results) {
            if (m.id == id && m == *shown) {
                m = *before;
                touched = true;
            }
        }
        if (touched)
            emitState(std::move(restored));
    }
    co_return failure;
}

// Plain functions handing back the helper's task: their lambdas stay out of co_await
// expressions, whose temporaries g++ 12 may destroy twice.

QCoro::Task<std::optional<AppError>> SearchCubit::categorizeOne(QString id, QList<kit::OutsideText> categories)
{
    RowChange change = [categories](const MessageSummary &m) {
        return m.copyWith({.categories = categories});
    };
    RowRequest request = [categories](MessageRepository &repo, QString account, QString messageId) {
        return dropAnswer(repo.setCategories(std::move(account), std::move(messageId), categories));
    };
    // A row the results no longer show (a search run again meanwhile) still has its categories
    // stored: the server is asked all the same, and its refusal is the answer.
    const auto *loaded = std::get_if<SearchLoaded>(&state());
    const bool shown = loaded
                       && std::any_of(loaded->results.cbegin(), loaded->results.cend(),
                                      [&id](const MessageSummary &m) { return m.id == id; });
    // Sent directly, because updateOptimistically would return without asking the server about a
    // row it cannot find.
    if (!shown) {
        const auto repository = repository_;
        try {
            co_await request(*repository, accountId_, id);
        } catch (...) {
            co_return AppError::fromCurrent();
        }
        co_return std::nullopt;
    }
    co_return co_await updateOptimistically(std::move(id), std::move(change), std::move(request));
}

QCoro::Task<> SearchCubit::setRead(QString id, bool read)
{
    return updateFlags(std::move(id), read, std::nullopt);
}

QCoro::Task<> SearchCubit::setFlagged(QString id, bool flagged)
{
    return updateFlags(std::move(id), std::nullopt, flagged);
}

QCoro::Task<> SearchCubit::updateFlags(QString id, std::optional<bool> read, std::optional<bool> flagged)
{
    // The same two optionals feed the row and the request, so the server is asked for what is
    // shown. For example, setRead(id, true) passes true and nullopt.
    RowChange change = [read, flagged](const MessageSummary &m) {
        return m.copyWith({.isRead = read, .isFlagged = flagged});
    };
    RowRequest request = [read, flagged](MessageRepository &repo, QString account, QString messageId) {
        return dropAnswer(repo.updateFlags(std::move(account), std::move(messageId), read, flagged));
    };
    // The returned error is dropped, so a refusal shows only in the row going back.
    co_await updateOptimistically(std::move(id), std::move(change), std::move(request));
}

QCoro::Task<> SearchCubit::moveOne(QString id, QString folderId)
{
    return removeVia(id, [folderId](MessageRepository &repo, QString account, QString messageId) {
        return dropAnswer(repo.move(std::move(account), std::move(messageId), folderId));
    });
}

QCoro::Task<> SearchCubit::trashOne(QString id)
{
    return removeVia(id, [](MessageRepository &repo, QString account, QString messageId) {
        return repo.trash(std::move(account), std::move(messageId));
    });
}

// The row stays until the server has agreed, so a failure leaves nothing to put back.
QCoro::Task<> SearchCubit::removeVia(QString id, RowRequest request)
{
    if (!std::holds_alternative<SearchLoaded>(state()))
        co_return;
    QPointer<SearchCubit> self(this);
    const auto repository = repository_;
    try {
        co_await request(*repository, accountId_, id);
    } catch (...) {
        qCDebug(lcSearch) << "Ligne non retiree :" << AppError::fromCurrent().logSummary();
        co_return;
    }
    if (!self)
        co_return;
    // The generation is not compared: the row is dropped by id from whichever results are shown
    // now, and an id not among them removes nothing.
    if (const auto *current = std::get_if<SearchLoaded>(&state())) {
        SearchLoaded after = *current;
        after.results.removeIf([&id](const MessageSummary &m) { return m.id == id; });
        emitState(std::move(after));
    }
}
