/*
 * Tests for the variable's presence; even an empty value turns animations off.
 */
#include "core/layout/layout_motion.h"

#include <QtGlobal>

bool layoutAnimationsOff()
{
    return qEnvironmentVariableIsSet("REZADAZED_AUTOMATED_TEST");
}
