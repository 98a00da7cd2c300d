// Decides once per run whether the welcome screen is due, and remembers that it was passed.
#pragma once

#include "kit/shared_task.h"

#include <QCoroTask>

#include <memory>

class AccountRepository;

class OnboardingGate {
public:
    explicit OnboardingGate(std::shared_ptr<AccountRepository> repository);
    virtual ~OnboardingGate() = default;

    // The first call decides; concurrent and later callers share that answer. Never fails.
    virtual QCoro::Task<bool> shouldShow();
    // Every later shouldShow answers false, even when saving fails. Never fails.
    virtual QCoro::Task<> markSeen();

private:
    QCoro::Task<bool> decide();

    std::shared_ptr<AccountRepository> repository_;
    kit::SharedTask<bool> decision_;
};
