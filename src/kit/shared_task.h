// One asynchronous result awaited by many: the work runs once, every awaiter receives the
// same value or the same failure.
#pragma once

#include <QFuture>
#include <QPromise>

#include <QCoroFuture>
#include <QCoroTask>

#include <exception>
#include <memory>

namespace kit {

template <class T>
class SharedTask {
public:
    SharedTask() = default;

    // Starts `work` and shares its outcome.
    template <class Work>
    static SharedTask start(Work work)
    {
        SharedTask shared;
        auto promise = std::make_shared<QPromise<T>>();
        promise->start();
        shared.future_ = promise->future();
        run(std::move(work), promise);
        return shared;
    }

    // A result that is already there.
    static SharedTask ready(T value)
    {
        SharedTask shared;
        QPromise<T> promise;
        promise.start();
        promise.addResult(std::move(value));
        promise.finish();
        shared.future_ = promise.future();
        return shared;
    }

    bool isValid() const { return future_.isValid(); }
    bool isFinished() const { return future_.isFinished(); }

    QCoro::Task<T> get() const
    {
        auto future = future_;
        co_await future;
        co_return future.result(); // rethrows a shared failure
    }

private:
    template <class Work>
    static QCoro::Task<> run(Work work, std::shared_ptr<QPromise<T>> promise)
    {
        try {
            T value = co_await work();
            promise->addResult(std::move(value));
        } catch (...) {
            promise->setException(std::current_exception());
        }
        promise->finish();
    }

    QFuture<T> future_;
};

} // namespace kit
