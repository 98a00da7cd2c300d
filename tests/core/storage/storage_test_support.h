// Helpers shared by the storage tests: driving database tasks to completion.
#pragma once

#include "core/storage/local_database_error.h"

#include <QCoroTask>
#include <QString>

#include <optional>
#include <utility>

// QCoro::waitFor never returns when the task throws, so failures are caught inside a
// coroutine first.
template <class T>
QCoro::Task<std::pair<std::optional<T>, QString>> outcome(QCoro::Task<T> task)
{
    try {
        co_return std::pair<std::optional<T>, QString>{co_await std::move(task), QString()};
    } catch (const LocalDatabaseError &e) {
        co_return std::pair<std::optional<T>, QString>{std::nullopt, e.text()};
    }
}

inline QCoro::Task<QString> voidOutcome(QCoro::Task<> task)
{
    try {
        co_await std::move(task);
    } catch (const LocalDatabaseError &e) {
        co_return e.text();
    }
    co_return QString();
}

template <class T>
T await(QCoro::Task<T> task)
{
    auto [value, error] = QCoro::waitFor(outcome(std::move(task)));
    if (!value)
        qFatal("unexpected database failure: %s", qPrintable(error));
    return std::move(*value);
}

inline void await(QCoro::Task<> task)
{
    const QString error = QCoro::waitFor(voidOutcome(std::move(task)));
    if (!error.isEmpty())
        qFatal("unexpected database failure: %s", qPrintable(error));
}

// The failure text of a task, or an empty text when it succeeded.
template <class T>
QString failureOf(QCoro::Task<T> task)
{
    return QCoro::waitFor(outcome(std::move(task))).second;
}

inline QString failureOf(QCoro::Task<> task)
{
    return QCoro::waitFor(voidOutcome(std::move(task)));
}

