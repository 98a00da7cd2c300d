// What the files journeys share: the files page shown in the window.
#pragma once

#include "features/files/presentation/files_screen.h"
#include "support/journey_harness.h"

namespace files_journey {

inline FilesScreen *filesScreen()
{
    return JourneyHarness::find<FilesScreen>(QStringLiteral("filesScreen"));
}

} // namespace files_journey
