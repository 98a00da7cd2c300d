// The compose views look their services up optionally: a service missing from the registry, or
// one whose construction fails, leaves the view without it instead of failing the view.
#pragma once

#include "kit/service_registry.h"

#include <memory>

template<class T>
std::shared_ptr<T> composeRegistered()
{
    try {
        return kit::diOrNull<T>();
    } catch (...) {
        return nullptr;
    }
}
