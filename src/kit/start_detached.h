// Runs a task that nobody awaits. QCoro loses the exception of such a task, so its failure
// is logged under the caller's category instead.
#pragma once

#include <QCoroTask>
#include <QLoggingCategory>

#include <memory>

namespace kit {

void startDetached(QCoro::Task<> task, const QLoggingCategory &category);

namespace detail {

template<class T>
QCoro::Task<> holding(std::shared_ptr<const void> owner, QCoro::Task<T> task)
{
    co_await std::move(task);
}

} // namespace detail

// The same for a call on `owner` (a member coroutine, already under way): the owner is kept
// alive until the call ends, and its result is dropped.
template<class Owner, class T>
void startDetached(std::shared_ptr<Owner> owner, QCoro::Task<T> task, const QLoggingCategory &category)
{
    startDetached(detail::holding<T>(std::move(owner), std::move(task)), category);
}

} // namespace kit
