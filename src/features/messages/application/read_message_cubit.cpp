/*
 * Fetches one message, shows it and runs the user's actions on it, reporting each step as a new
 * state. A load emits the body first, then the attachments, then marks the message read if asked
 * to. Actions go through updateMessage, which keeps the message in the pane, or removeMessage,
 * which ends in the removed state; both ask actionable first and then set busy. Each load raises
 * generation_, and its later steps compare their own number with it to drop stale answers.
 * Coroutines check a QPointer after an await before they touch members again.
 */
#include "features/messages/application/read_message_cubit.h"

#include "features/messages/data/message_cache.h"
#include "features/messages/data/message_repository.h"

#include <QLoggingCategory>
#include <QPointer>

namespace {
Q_LOGGING_CATEGORY(lcReading, "RezadAzedReading")

QCoro::Task<> dropAnswer(QCoro::Task<MessageDetail> task)
{
    // Lets a request that answers a MessageDetail serve as a RemoveRequest, whose task carries no
    // value. An exception still passes through to whoever awaits.
    co_await std::move(task);
}

QCoro::Task<> nothing()
{
    // The plain action functions are not coroutines, so they hand back this finished task when
    // they decline to act.
    co_return;
}
} // namespace

ReadMessageCubit::ReadMessageCubit(std::shared_ptr<MessageRepository> repository, QString accountId,
                                   QString messageId, std::shared_ptr<MessageCache> cache,
                                   bool markReadOnOpen, ReadMessageCallbacks callbacks, QObject *parent)
    : kit::Cubit<ReadMessageState>(ReadMessageLoading{}, parent), repository_(std::move(repository)),
      accountId_(std::move(accountId)), messageId_(std::move(messageId)), cache_(std::move(cache)),
      markReadOnOpen_(markReadOnOpen), callbacks_(std::move(callbacks))
{}

// Everything a coroutine needs after an await is copied first: the holder may be gone by
// then, and only the QPointer says so.
QCoro::Task<> ReadMessageCubit::load()
{
    // Makes every earlier load stale. If load is called twice, the first holds 1 while generation_
    // is 2, so isCurrent(1) is false and its answer is dropped.
    const int generation = ++generation_;
    emitState(ReadMessageLoading{});
    QPointer<ReadMessageCubit> self(this);
    const auto repository = repository_;
    const auto cache = cache_;
    const QString account = accountId_;
    const QString id = messageId_;

    std::optional<MessageDetail> detail;
    std::optional<AppError> failure;
    try {
        MessageDetail answer = co_await repository->getMessage(account, id);
        // Works on the local copies, so a fetched body is still stored when the cubit is gone or a
        // newer load has begun.
        if (cache)
            co_await cache->cacheBody(account, answer);
        detail = std::move(answer);
    } catch (...) {
        // The error is kept for later because co_await is not allowed inside a catch handler, and
        // showCachedBody has to be awaited.
        failure = AppError::fromCurrent();
    }
    if (!self || !isCurrent(generation))
        co_return;
    if (failure) {
        co_await showCachedBody(generation, *failure);
        co_return;
    }
    const bool unread = !detail->isRead;
    emitState(ReadMessageLoaded{*detail, false, {}, false});
    // Listed only once the body is on screen, so a slow listing does not hold the text back. A
    // failed listing returns normally, and marking as read still follows.
    co_await loadAttachments(generation);
    if (!self || !isCurrent(generation))
        co_return;
    // A message that was already read sends no request and does not trigger onRead. The cached
    // path has returned earlier, so nothing is marked while offline.
    if (markReadOnOpen_ && unread)
        co_await markRead(generation);
}

// Falls back to the stored body only for a network or timeout failure; any other failure, or a
// missing copy, becomes the error state. The offline flag set here makes actionable return null,
// so the actions stay blocked until a later load succeeds.
QCoro::Task<> ReadMessageCubit::showCachedBody(int generation, AppError failure)
{
    QPointer<ReadMessageCubit> self(this);
    const bool unreachable = failure.kind() == AppErrorKind::network
                             || failure.kind() == AppErrorKind::timeout;
    std::optional<MessageDetail> cached;
    if (unreachable && cache_) {
        // This copy keeps the cache alive through the await even if the cubit and its cache_ are
        // destroyed.
        const auto cache = cache_;
        cached = co_await cache->cachedBody(messageId_);
        if (!self || !isCurrent(generation))
            co_return;
    }
    if (cached)
        emitState(ReadMessageLoaded{*cached, false, {}, true});
    else
        emitState(ReadMessageError{failure});
}

QCoro::Task<> ReadMessageCubit::loadAttachments(int generation)
{
    QPointer<ReadMessageCubit> self(this);
    const auto repository = repository_;
    QList<AttachmentMeta> attachments;
    try {
        attachments = co_await repository->listAttachments(accountId_, messageId_);
    } catch (...) {
        qCDebug(lcReading) << "Pieces jointes non listees :" << AppError::fromCurrent().logSummary();
        co_return;
    }
    // An empty list needs no new state, since the loaded state already starts with one.
    if (!self || !isCurrent(generation) || attachments.isEmpty())
        co_return;
    // The state is read again after the await because an action may have set busy or taken the
    // message out of the pane meanwhile. Copying from the present state keeps such changes.
    if (const auto *loaded = std::get_if<ReadMessageLoaded>(&state()))
        emitState(loaded->copyWith({.attachments = attachments}));
}

// Does not use updateMessage, so busy stays untouched and the user can act while the request runs.
// A failure changes neither the state nor the outside world.
QCoro::Task<> ReadMessageCubit::markRead(int generation)
{
    QPointer<ReadMessageCubit> self(this);
    const auto repository = repository_;
    const QString id = messageId_;
    std::optional<MessageDetail> answer;
    try {
        answer = co_await repository->updateFlags(accountId_, id, true, std::nullopt);
    } catch (...) {
        qCDebug(lcReading) << "Non marque comme lu :" << AppError::fromCurrent().logSummary();
        co_return;
    }
    if (!self)
        co_return;
    // The generation guards only the pane: an answer from a superseded load must not overwrite
    // what the newer one shows.
    if (isCurrent(generation)) {
        if (const auto *loaded = std::get_if<ReadMessageLoaded>(&state()))
            emitState(loaded->copyWith({.message = *answer}));
    }
    // The server's count changed whatever the pane shows now.
    if (callbacks_.onRead)
        callbacks_.onRead(id);
}

// The gate that user actions pass before sending anything. The pointer leads into the current
// state, so callers must be done with it before the next emitState or await.
const ReadMessageLoaded *ReadMessageCubit::actionable() const
{
    const auto *loaded = std::get_if<ReadMessageLoaded>(&state());
    if (!loaded || loaded->busy || loaded->offline)
        return nullptr;
    return loaded;
}

// Sets busy, awaits the request, then replaces the message with the server's answer, so nothing is
// shown before the server has agreed. When actionable refuses, no request is sent and `failure`
// stays empty, just as after a success.
QCoro::Task<> ReadMessageCubit::updateMessage(DetailRequest request, AfterUpdate after,
                                              std::shared_ptr<std::optional<AppError>> failure)
{
    const auto *loaded = actionable();
    if (!loaded)
        co_return;
    emitState(loaded->copyWith({.busy = true}));
    QPointer<ReadMessageCubit> self(this);
    const auto repository = repository_;
    std::optional<MessageDetail> answer;
    try {
        answer = co_await request(*repository, accountId_, messageId_);
    } catch (...) {
        const AppError error = AppError::fromCurrent();
        qCDebug(lcReading) << "Action en echec :" << error.logSummary();
        // Written before the check on self, so setCategories can still return the error after the
        // cubit is gone.
        if (failure)
            *failure = error;
    }
    if (!self)
        co_return;
    // Reads the state again, as load or showCategories may have replaced it during the await. Both
    // branches clear busy; left set, it would make actionable refuse further actions until another
    // load.
    if (const auto *current = std::get_if<ReadMessageLoaded>(&state())) {
        if (answer)
            emitState(current->copyWith({.message = *answer, .busy = false}));
        else
            emitState(current->copyWith({.busy = false}));
    }
    // Runs even if the pane has gone back to loading, because the server has made the change and
    // the callbacks must still pass it on.
    if (answer && after)
        after(callbacks_, *answer);
}

// The message stays visible and busy until the server agrees. The id is copied before the await
// because onRemoved needs it afterwards.
QCoro::Task<> ReadMessageCubit::removeMessage(RemoveRequest request, ReadMessageRemoved removed)
{
    const auto *loaded = actionable();
    if (!loaded)
        co_return;
    emitState(loaded->copyWith({.busy = true}));
    QPointer<ReadMessageCubit> self(this);
    const auto repository = repository_;
    const QString id = messageId_;
    std::optional<AppError> failure;
    try {
        co_await request(*repository, accountId_, id);
    } catch (...) {
        failure = AppError::fromCurrent();
    }
    if (!self)
        co_return;
    if (failure) {
        if (const auto *current = std::get_if<ReadMessageLoaded>(&state()))
            emitState(current->copyWith({.busy = false}));
        // The error state holds no message, so after a failed removal the body comes back only
        // through another load.
        emitState(ReadMessageError{*failure});
        co_return;
    }
    // The list drops its row before the pane shows the notice.
    if (callbacks_.onRemoved)
        callbacks_.onRemoved(id);
    // onRemoved runs outside code that may destroy this cubit, so self has to be tested a second
    // time.
    if (!self)
        co_return;
    emitState(std::move(removed));
}

// The actions below are plain functions that hand back the task of updateMessage or
// removeMessage: building the requests outside any coroutine keeps their temporaries out of
// co_await expressions, which g++ 12 may destroy twice.

QCoro::Task<> ReadMessageCubit::toggleFlag()
{
    const auto *loaded = actionable();
    if (!loaded)
        return nothing();
    // The new value is the opposite of what is shown at the time of the call: isFlagged true sends
    // false. The callback then reports the value in the server's answer, not the one requested.
    const bool flagged = !loaded->message.isFlagged;
    return updateMessage(
        [flagged](MessageRepository &repo, QString account, QString id) {
            return repo.updateFlags(std::move(account), std::move(id), std::nullopt, flagged);
        },
        [](const ReadMessageCallbacks &cb, const MessageDetail &answer) {
            if (cb.onFlagged)
                cb.onFlagged(answer.id, answer.isFlagged);
        });
}

QCoro::Task<> ReadMessageCubit::markUnread()
{
    const auto *loaded = actionable();
    // An unread message has nothing to change, so neither a request nor onUnread follows.
    if (!loaded || !loaded->message.isRead)
        return nothing();
    return updateMessage(
        [](MessageRepository &repo, QString account, QString id) {
            return repo.updateFlags(std::move(account), std::move(id), false, std::nullopt);
        },
        [](const ReadMessageCallbacks &cb, const MessageDetail &answer) {
            if (cb.onUnread)
                cb.onUnread(answer.id);
        });
}

QCoro::Task<> ReadMessageCubit::markReadManually()
{
    const auto *loaded = actionable();
    // The counterpart of markUnread. It reports through onRead, the same callback that marking on
    // open uses.
    if (!loaded || loaded->message.isRead)
        return nothing();
    return updateMessage(
        [](MessageRepository &repo, QString account, QString id) {
            return repo.updateFlags(std::move(account), std::move(id), true, std::nullopt);
        },
        [](const ReadMessageCallbacks &cb, const MessageDetail &answer) {
            if (cb.onRead)
                cb.onRead(answer.id);
        });
}

// This action has to be a coroutine, since it can return the error only after updateMessage has
// finished. The lambdas are therefore named locals that are moved in, which keeps their
// temporaries out of the co_await expression. An empty result means success or that no request was
// sent.
QCoro::Task<std::optional<AppError>> ReadMessageCubit::setCategories(QList<kit::OutsideText> categories)
{
    DetailRequest request = [categories](MessageRepository &repo, QString account, QString id) {
        return repo.setCategories(std::move(account), std::move(id), categories);
    };
    AfterUpdate after = [](const ReadMessageCallbacks &cb, const MessageDetail &answer) {
        if (cb.onCategories)
            cb.onCategories(answer.id, answer.categories);
    };
    auto failure = std::make_shared<std::optional<AppError>>();
    co_await updateMessage(std::move(request), std::move(after), failure);
    co_return *failure;
}

void ReadMessageCubit::showCategories(const QList<kit::OutsideText> &categories)
{
    const auto *loaded = std::get_if<ReadMessageLoaded>(&state());
    // Does not ask actionable, so it also works while an action runs or the cached body is shown.
    // Equal categories emit nothing.
    if (!loaded || loaded->message.categories == categories)
        return;
    // Changes replaces the message as a whole, so the current one is copied and only its
    // categories are altered.
    MessageDetail message = loaded->message;
    message.categories = categories;
    emitState(loaded->copyWith({.message = std::move(message)}));
}

QCoro::Task<> ReadMessageCubit::setFollowUp(QDateTime date)
{
    // No check is needed here because updateMessage asks actionable itself. The actions that read
    // the message first have to ask earlier.
    return updateMessage([date](MessageRepository &repo, QString account,
                                QString
                                    id) { return repo.setFollowUp(std::move(account), std::move(id), date); },
                         [](const ReadMessageCallbacks &cb, const MessageDetail &answer) {
                             if (cb.onFollowUp)
                                 cb.onFollowUp(answer.id, answer.followUpAt);
                         });
}

QCoro::Task<> ReadMessageCubit::clearFollowUp()
{
    const auto *loaded = actionable();
    // Without a follow-up date there is nothing to clear, so no request is sent.
    if (!loaded || !loaded->message.followUpAt)
        return nothing();
    return updateMessage([](MessageRepository &repo, QString account,
                            QString id) { return repo.clearFollowUp(std::move(account), std::move(id)); },
                         [](const ReadMessageCallbacks &cb, const MessageDetail &answer) {
                             if (cb.onFollowUp)
                                 cb.onFollowUp(answer.id, answer.followUpAt);
                         });
}

QCoro::Task<> ReadMessageCubit::trash()
{
    // The only removal that sets undoable; the message is restored on undo, so no previous folder
    // is given.
    return removeMessage([](MessageRepository &repo, QString account,
                            QString id) { return repo.trash(std::move(account), std::move(id)); },
                         ReadMessageRemoved{QStringLiteral("Message déplacé vers la corbeille."),
                                            std::nullopt, true});
}

QCoro::Task<> ReadMessageCubit::move(QString folderId, std::optional<QString> folderName)
{
    // The loaded message is needed here for its folderId, which becomes previousFolderId so that
    // undo knows where to move it back.
    const auto *loaded = actionable();
    if (!loaded)
        return nothing();
    // Without a folder name the notice reads "Message déplacé vers le dossier."
    const QString text = QStringLiteral("Message déplacé vers ")
                         + folderName.value_or(QStringLiteral("le dossier")) + QLatin1Char('.');
    return removeMessage(
        [folderId](MessageRepository &repo, QString account, QString id) {
            return dropAnswer(repo.move(std::move(account), std::move(id), folderId));
        },
        ReadMessageRemoved{text, loaded->message.folderId, false});
}

QCoro::Task<> ReadMessageCubit::snooze(QDateTime until)
{
    return removeMessage(
        [until](MessageRepository &repo, QString account, QString id) {
            return dropAnswer(repo.snooze(std::move(account), std::move(id), until));
        },
        ReadMessageRemoved{QStringLiteral("Message reporte."), std::nullopt, false});
}

QCoro::Task<> ReadMessageCubit::purge()
{
    // Leaves both undo fields unset, so the removed state offers no way back.
    return removeMessage([](MessageRepository &repo, QString account,
                            QString id) { return repo.purge(std::move(account), std::move(id)); },
                         ReadMessageRemoved{QStringLiteral("Message supprime definitivement."), std::nullopt,
                                            false});
}

QCoro::Task<> ReadMessageCubit::restore()
{
    return removeMessage([](MessageRepository &repo, QString account,
                            QString id) { return dropAnswer(repo.restore(std::move(account), std::move(id))); },
                         ReadMessageRemoved{QStringLiteral("Message restaure."), std::nullopt, false});
}

QCoro::Task<> ReadMessageCubit::sendDraft()
{
    // A sent draft leaves the pane like any removed message, so onRemoved is called for it as
    // well.
    return removeMessage([](MessageRepository &repo, QString account,
                            QString
                                id) { return dropAnswer(repo.sendDraft(std::move(account), std::move(id))); },
                         ReadMessageRemoved{QStringLiteral("Brouillon envoye."), std::nullopt, false});
}
