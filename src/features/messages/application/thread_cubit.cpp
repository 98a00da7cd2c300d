/*
 * Loads one thread's messages into a loaded or error state, and moves its non-draft messages to
 * the trash. Both coroutines suspend on the repository, so each holds its own copy of the shared
 * pointer and checks a QPointer to the cubit before touching its state again. A failed request is
 * logged and swallowed: load() turns it into ThreadError, trashAll() into a count of 0. trashAll()
 * works only from ThreadLoaded, so a load has to have succeeded first.
 */
#include "features/messages/application/thread_cubit.h"

#include "core/error/app_error.h"
#include "features/messages/data/message_repository.h"

#include <QLoggingCategory>
#include <QPointer>

namespace {
Q_LOGGING_CATEGORY(lcThread, "RezadAzedThread")
}

ThreadCubit::ThreadCubit(std::shared_ptr<MessageRepository> repository, QString accountId, QString threadId,
                         QObject *parent)
    : kit::Cubit<ThreadState>(ThreadLoading{}, parent), repository_(std::move(repository)),
      accountId_(std::move(accountId)), threadId_(std::move(threadId))
{}

QCoro::Task<> ThreadCubit::load()
{
    QPointer<ThreadCubit> self(this);
    const auto repository = repository_;
    std::optional<QList<MessageSummary>> messages;
    try {
        messages = co_await repository->listThreadMessages(accountId_, threadId_);
    } catch (...) {
        qCDebug(lcThread) << "Conversation non chargee :" << AppError::fromCurrent().logSummary();
    }
    if (!self)
        co_return;
    if (messages)
        emitState(ThreadLoaded{*messages});
    else
        emitState(ThreadError{});
}

QCoro::Task<int> ThreadCubit::trashAll()
{
    const auto *loaded = std::get_if<ThreadLoaded>(&state());
    if (!loaded)
        co_return 0;
    QStringList ids;
    for (const auto &m : loaded->messages) {
        if (!m.isDraft)
            ids.append(m.id);
    }
    if (ids.isEmpty())
        co_return 0;

    QPointer<ThreadCubit> self(this);
    const auto repository = repository_;
    QSet<QString> trashed;
    try {
        trashed = co_await repository->bulkTrash(accountId_, ids);
    } catch (...) {
        qCDebug(lcThread) << "Conversation non mise a la corbeille :" << AppError::fromCurrent().logSummary();
        co_return 0;
    }
    if (self) {
        // The state is fetched again because it may have been replaced during the request, which
        // would leave the earlier pointer stale. With a, b (a draft) and c loaded, a and c are
        // sent; if only a is confirmed, b and c stay and the answer is 1.
        if (const auto *current = std::get_if<ThreadLoaded>(&state())) {
            QList<MessageSummary> kept;
            for (const auto &m : current->messages) {
                if (!trashed.contains(m.id))
                    kept.append(m);
            }
            emitState(ThreadLoaded{kept});
        }
    }
    co_return int(trashed.size());
}
