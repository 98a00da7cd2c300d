// Work the window's thread must not wait for (reading a large answer, a list the server
// sizes), done on the shared thread pool; the caller resumes on its own thread with the result.
//
//   const QList<Row> rows = co_await kit::runAside([bytes] { return parseRows(bytes); });
//
// The work gets everything it reads by value and never throws: a failure is returned as part
// of its result and rethrown by the caller, on the caller's thread.
#pragma once

#include <QCoroFuture>
#include <QCoroTask>
#include <QFuture>
#include <QPromise>
#include <QThreadPool>

#include <memory>
#include <type_traits>
#include <utility>

namespace kit {

template<typename Work>
auto runAside(Work work) -> QCoro::Task<std::invoke_result_t<Work &>>
{
    using Result = std::invoke_result_t<Work &>;
    auto promise = std::make_shared<QPromise<Result>>();
    QFuture<Result> future = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([promise, work = std::move(work)]() mutable {
        promise->addResult(work());
        promise->finish();
    });
    co_return co_await future;
}

} // namespace kit
