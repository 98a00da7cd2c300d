// Drives a task to its end in a test and keeps its value or its exception. QCoro 0.8's
// waitFor() never returns when the task throws (and needs a default-constructible value),
// so tests drive tasks through these.
#pragma once

#include <QCoroTask>

#include <exception>
#include <optional>
#include <type_traits>
#include <variant>

template<class T>
struct TaskOutcome {
    using Value = std::conditional_t<std::is_void_v<T>, std::monostate, T>;
    std::optional<Value> value;
    std::exception_ptr error;

    bool ok() const { return value.has_value(); }
    // The exception as E, if it is one.
    template<class E>
    std::optional<E> errorAs() const
    {
        if (!error)
            return std::nullopt;
        try {
            std::rethrow_exception(error);
        } catch (const E &e) {
            return e;
        } catch (...) {
            return std::nullopt;
        }
    }
};

namespace task_outcome_detail {
template<class T>
QCoro::Task<TaskOutcome<T>> capture(QCoro::Task<T> task)
{
    TaskOutcome<T> out;
    try {
        if constexpr (std::is_void_v<T>) {
            co_await task;
            out.value.emplace();
        } else {
            out.value.emplace(co_await task);
        }
    } catch (...) {
        out.error = std::current_exception();
    }
    co_return out;
}
} // namespace task_outcome_detail

template<class T>
TaskOutcome<T> outcomeOf(QCoro::Task<T> task)
{
    return QCoro::waitFor(task_outcome_detail::capture(std::move(task)));
}

// The task's value; its exception is rethrown here.
template<class T>
T awaitResult(QCoro::Task<T> task)
{
    TaskOutcome<T> out = outcomeOf(std::move(task));
    if (out.error)
        std::rethrow_exception(out.error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*out.value);
}
