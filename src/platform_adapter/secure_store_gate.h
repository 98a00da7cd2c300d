// The process-wide queue in front of the operating system's secret storage: operations run
// one at a time, strictly in the order they were queued, whichever object queued them.
#pragma once

#include <QCoroTask>

#include <coroutine>
#include <deque>
#include <utility>

class SecureStoreGate {
public:
    static SecureStoreGate &instance();

    // Runs `action` (a callable returning a QCoro::Task) once every operation queued before
    // it has finished, successfully or not; gives back the action's result or failure.
    // Pass a named callable: g++ 12 destroys a lambda created inside the co_await expression
    // twice.
    template <class Action>
    static auto run(Action action) -> decltype(action())
    {
        auto &gate = instance();
        co_await gate.enter();
        Turn turn(gate);
        auto operation = action();
        co_return co_await std::move(operation);
    }

    // Whether an operation holds the gate or waits for it (for tests).
    bool isBusy() const { return busy_; }
    int waiting() const { return int(queue_.size()); }

private:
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
