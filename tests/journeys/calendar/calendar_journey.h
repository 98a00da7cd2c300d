// What the calendar journeys share: the calendar page shown in the window and the way there.
#pragma once

#include "features/calendar/application/calendar_cubit.h"
#include "features/calendar/presentation/calendar_screen.h"
#include "support/journey_harness.h"

namespace calendar_journey {

inline CalendarScreen *calendarScreen()
{
    return JourneyHarness::find<CalendarScreen>(QStringLiteral("calendarScreen"));
}

inline const CalendarLoaded *calendarLoaded()
{
    CalendarScreen *screen = calendarScreen();
    return screen ? screen->cubit()->loaded() : nullptr;
}

// Signs in, then opens the calendar from the rail and waits for its page to hold a period.
inline bool openCalendar(JourneyHarness &journey)
{
    return journey.signIn() && JourneyHarness::click(QStringLiteral("railCalendar"))
           && JourneyHarness::waitFor([&journey] {
                  return journey.location() == QLatin1String("/calendar") && calendarLoaded() != nullptr;
              });
}

} // namespace calendar_journey
