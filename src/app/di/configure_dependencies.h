// Fills the process-wide service registry, once, in a fixed order.
#pragma once

#include <QCoroTask>

#include <memory>

class SecureTokenStorage;

struct DependencyChoices {
    // Where the session's secrets live; empty: the system's protected storage with the
    // device-wide credential file, as the program keeps them.
    std::shared_ptr<SecureTokenStorage> tokenStorage;
};

QCoro::Task<> configureDependencies(DependencyChoices choices);
QCoro::Task<> configureDependencies();
