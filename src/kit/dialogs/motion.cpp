/*
 * Keeps the animation switch in one process-wide variable, on at start.
 */
#include "kit/dialogs/motion.h"

namespace kit {

namespace {
bool enabled = true;
}

bool Motion::animationsEnabled()
{
    return enabled;
}

void Motion::setAnimationsEnabled(bool value)
{
    enabled = value;
}

} // namespace kit
