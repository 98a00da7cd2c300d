// The process-wide queue in front of the operating system's secret storage: operations run
// one at a time, strictly in the order they were queued, whichever object queued them.
#pragma once

#include <QCoroSignal>
#include <QCoroTask>
#include <QObject>

#include <chrono>
#include <coroutine>
#include <deque>
#include <exception>
#include <memory>
#include <optional>
#include <utility>

// Tells a caller that stopped waiting apart from one still waiting: raised when a gated
// operation has ended.
class SecureStoreGateSignal : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void ended();
};

class SecureStoreGate {
public:
    static SecureStoreGate &instance();

    // Runs `action` (a callable returning a QCoro::Task) once every operation queued before
    // it has finished, successfully or not; gives back the action's result or failure.
    // Pass a named callable: g++ 12 destroys a lambda created inside the co_await expression
    // twice.
    template<class Action>
    static auto run(Action action) -> decltype(action())
    {
        auto &gate = instance();
        co_await gate.enter();
        Turn turn(gate);
        auto operation = action();
        co_return co_await std::move(operation);
    }

    // Like run(), but the caller waits at most `timeout`, counted from this call (the wait
    // behind earlier operations included), and gets absent after it. The operation still runs
    // in its turn and to its end, and the gate stays shut until it has: no later operation
    // overtakes one whose caller stopped waiting. The action must give a value.
    template<class Action>
    static auto runWithin(Action action, std::chrono::milliseconds timeout)
        -> QCoro::Task<std::optional<typename decltype(action())::value_type>>
    {
        using Value = typename decltype(action())::value_type;
        auto outcome = std::make_shared<Outcome<Value>>();
        const auto tracked = [action, outcome]() { return track(action, outcome); };
        // Started now; once nobody waits for it, the task frees itself when it ends.
        auto queued = run(tracked);
        if (!outcome->done) {
            auto ended = qCoro(static_cast<SecureStoreGateSignal *>(outcome.get()),
                               &SecureStoreGateSignal::ended, timeout);
            co_await std::move(ended);
        }
        if (!outcome->done)
            co_return std::nullopt;
        if (outcome->error)
            std::rethrow_exception(outcome->error);
        co_return std::move(outcome->value);
    }

    // Whether an operation holds the gate or waits for it (for tests).
    bool isBusy() const { return busy_; }
    int waiting() const { return int(queue_.size()); }

private:
    template<class Value>
    struct Outcome : SecureStoreGateSignal {
        bool done = false;
        std::optional<Value> value;
        std::exception_ptr error;
    };

    template<class Action, class Value>
    static QCoro::Task<> track(Action action, std::shared_ptr<Outcome<Value>> outcome)
    {
        try {
            auto operation = action();
            outcome->value.emplace(co_await std::move(operation));
        } catch (...) {
            outcome->error = std::current_exception();
        }
        outcome->done = true;
        Q_EMIT outcome->ended();
    }

    // Releases the gate when the running operation ends, by any path.
    class Turn {
    public:
        explicit Turn(SecureStoreGate &gate) : gate_(&gate) {}
        Turn(const Turn &) = delete;
        Turn &operator=(const Turn &) = delete;
        ~Turn() { gate_->leave(); }

    private:
        SecureStoreGate *gate_;
    };

    struct Wait {
        SecureStoreGate *gate;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> handle) { gate->queue_.push_back(handle); }
        void await_resume() const noexcept {}
    };

    QCoro::Task<> enter();
    void leave();

    bool busy_ = false;
    std::deque<std::coroutine_handle<>> queue_;
};
