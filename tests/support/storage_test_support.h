// Helpers shared by the storage tests.
#pragma once

#include "core/storage/local_database_error.h"
#include "support/task_outcome.h"

#include <QString>

// The database failure text of a task, or an empty text when it succeeded. Any other
// exception is not a database failure and is rethrown.
template<class T>
QString failureOf(QCoro::Task<T> task)
{
    TaskOutcome<T> out = outcomeOf(std::move(task));
    if (!out.error)
        return QString();
    if (auto failure = out.template errorAs<LocalDatabaseError>())
        return failure->text();
    std::rethrow_exception(out.error);
}
