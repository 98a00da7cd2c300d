// Runs a task that nobody awaits. QCoro loses the exception of such a task, so its failure
// is logged under the caller's category instead.
#pragma once

#include <QCoroTask>
#include <QLoggingCategory>

namespace kit {

void startDetached(QCoro::Task<> task, const QLoggingCategory &category);

} // namespace kit
