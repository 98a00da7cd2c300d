// One asynchronous result awaited by many: the work runs once, every awaiter receives the
// same value or the same failure.
#pragma once

#include <QFuture>
#include <QPromise>

#include "kit/server_writes.h"

#include <QCoroFuture>
#include <QCoroTask>

#include <exception>
#include <memory>
#include <optional>

namespace kit {

template<class T>
class SharedTask {
    // The failure travels as a value: a QFuture awaited through a watcher never wakes its
    // awaiters once an exception was set on it.
    struct Outcome {
        std::optional<T> value;
        std::exception_ptr failure;
    };

public:
    SharedTask() = default;

    // Starts `work` and shares its outcome.
    template<class Work>
    static SharedTask start(Work work)
    {
        SharedTask shared;
        auto promise = std::make_shared<QPromise<Outcome>>();
        promise->start();
        shared.future_ = promise->future();
        run(std::move(work), promise);
        return shared;
    }

    // A result that is already there.
    static SharedTask ready(T value)
    {
        SharedTask shared;
        QPromise<Outcome> promise;
        promise.start();
        promise.addResult(Outcome{std::move(value), nullptr});
        promise.finish();
        shared.future_ = promise.future();
        return shared;
    }

    bool isValid() const { return future_.isValid(); }
    bool isFinished() const { return future_.isFinished(); }

    QCoro::Task<T> get() const
    {
        auto future = future_;
        // Each awaiter goes on with its own origin, not with that of the one that started it.
        co_await carried(QFuture<void>(future));
        Outcome outcome = future.result();
        if (outcome.failure)
            std::rethrow_exception(outcome.failure);
        co_return std::move(*outcome.value);
    }

private:
    template<class Work>
    static QCoro::Task<> run(Work work, std::shared_ptr<QPromise<Outcome>> promise)
    {
        Outcome outcome;
        try {
            outcome.value = co_await work();
        } catch (...) {
            outcome.failure = std::current_exception();
        }
        promise->addResult(std::move(outcome));
        promise->finish();
    }

    QFuture<Outcome> future_;
};

} // namespace kit
