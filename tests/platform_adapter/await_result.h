// Drives a task to its end in a test and gives its result, rethrowing its failure.
// (QCoro::waitFor never returns when the task fails, and needs a default-constructible T.)
#pragma once

#include <QCoroTask>

#include <exception>
#include <optional>
#include <type_traits>

template <class T>
T awaitResult(QCoro::Task<T> task)
{
    std::exception_ptr failure;
    if constexpr (std::is_void_v<T>) {
        QCoro::waitFor([](QCoro::Task<T> t, std::exception_ptr *f) -> QCoro::Task<> {
            try {
                co_await std::move(t);
            } catch (...) {
                *f = std::current_exception();
            }
        }(std::move(task), &failure));
        if (failure)
            std::rethrow_exception(failure);
    } else {
        std::optional<T> result;
        QCoro::waitFor([](QCoro::Task<T> t, std::optional<T> *r, std::exception_ptr *f) -> QCoro::Task<> {
            try {
                r->emplace(co_await std::move(t));
            } catch (...) {
                *f = std::current_exception();
            }
        }(std::move(task), &result, &failure));
        if (failure)
            std::rethrow_exception(failure);
        return std::move(*result);
    }
}
