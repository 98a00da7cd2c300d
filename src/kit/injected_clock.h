// For classes that take an optional clock: the injected one, else the process clock of the
// moment (so a test that replaces the process clock later is still followed).
#pragma once

#include "kit/clock.h"

#include <memory>

namespace kit {

inline std::shared_ptr<Clock> injectedOrCurrent(const std::shared_ptr<Clock> &injected)
{
    return injected ? injected : Clock::current();
}

} // namespace kit
