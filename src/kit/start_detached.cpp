/*
 * Wraps a task nobody awaits in a coroutine that awaits it and logs whatever it throws; the
 * category is held by reference, so it must outlive the task.
 */
#include "kit/start_detached.h"

#include "kit/exception_text.h"

namespace kit {

namespace {

QCoro::Task<> awaitAndLog(QCoro::Task<> task, const QLoggingCategory &category)
{
    try {
        co_await std::move(task);
    } catch (...) {
        qCWarning(category).noquote()
            << QStringLiteral("Tache detachee en echec : ") + currentExceptionText();
    }
}

} // namespace

void startDetached(QCoro::Task<> task, const QLoggingCategory &category)
{
    awaitAndLog(std::move(task), category);
}

} // namespace kit
