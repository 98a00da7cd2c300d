// Fills the process-wide service registry, once, in a fixed order.
#pragma once

#include <QCoroTask>

QCoro::Task<> configureDependencies();
