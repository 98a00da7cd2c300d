// Memory across trips round the module rail of the real window: mail, calendar, contacts, the
// organisation and files, and back to mail, clicked through the window system's queue against
// the local server with the demo data. The mail window and the calendar and contacts pages are
// kept between visits; the organisation and files pages are built on each one. After each trip
// the event loop settles (deferred deletes run) and the process's private memory is read.
// What the trips leave behind grows that figure trip after trip; the pages kept and the
// allocator's first reservations make the early trips' share, which the count leaves out by
// measuring from trip 5.
// It prints `trips <n>: private memory growth from trip 5 to <n>: <kB> kB` and exits 0 when the
// growth stays under 256 kB.
//   QT_QPA_PLATFORM=offscreen bench_module_trips [trips]
// With RZ_BENCH_TRACE set, each trip's figure is printed on stderr.
#include "features/account/presentation/contacts_screen.h"
#include "features/calendar/application/calendar_cubit.h"
#include "features/calendar/presentation/calendar_screen.h"
#include "support/journey_harness.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>

#include <cstdio>
#include <functional>

namespace {

using J = JourneyHarness;

constexpr qint64 kGoalKb = 256;
constexpr int kFrom = 5;

// Private memory (clean and dirty pages of this process alone), in kB.
qint64 privateKb()
{
    QFile rollup(QStringLiteral("/proc/self/smaps_rollup"));
    if (!rollup.open(QIODevice::ReadOnly))
        return -1;
    qint64 kb = 0;
    for (const QByteArray &line : rollup.readAll().split('\n'))
        if (line.startsWith("Private_Clean:") || line.startsWith("Private_Dirty:"))
            kb += line.simplified().split(' ').value(1).toLongLong();
    return kb;
}

bool spinUntil(const std::function<bool()> &done, int timeoutMs = 30000)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// Lets queued calls, timers due soon and deferred deletes run, as between a person's clicks.
void settle(int ms)
{
    spinUntil([] { return false; }, ms);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

template<class Screen>
Screen *shown(const QString &name)
{
    return J::find<Screen>(name);
}

struct Stop {
    const char *rail;
    std::function<bool()> arrived;
};

} // namespace

int main(int argc, char **argv)
{
    qputenv("REZADAZED_AUTOMATED_TEST", "1");
    QApplication app(argc, argv);
    const int trips = argc > 1 ? std::max(kFrom + 1, QString::fromLocal8Bit(argv[1]).toInt()) : 60;
    const bool trace = qEnvironmentVariableIsSet("RZ_BENCH_TRACE");

    J::Options options;
    // The server's own memory grows with what it logs; on its thread it is still this
    // process's memory, so its log is emptied after every trip.
    options.serverOnItsOwnThread = true;
    J journey(options);
    if (!journey.signIn()) {
        std::fprintf(stderr, "sign-in failed\n");
        return 2;
    }

    const auto at = [&journey](const char *location) { return journey.location() == QLatin1String(location); };
    const QList<Stop> stops{
        {"railCalendar",
         [&] {
             auto *screen = shown<CalendarScreen>(QStringLiteral("calendarScreen"));
             return at("/calendar") && screen && screen->cubit()->loaded();
         }},
        {"railContacts",
         [&] {
             auto *screen = shown<ContactsScreen>(QStringLiteral("contactsScreen"));
             return at("/contacts") && screen
                    && std::holds_alternative<ContactsLoaded>(screen->cubit()->state());
         }},
        {"railOrganisation",
         [&] { return at("/organisation") && J::find(QStringLiteral("organisationPage")); }},
        {"railFiles", [&] { return at("/files") && J::find(QStringLiteral("filesScreen")); }},
        {"railMail",
         [&] {
             auto *list = J::find<QAbstractItemView>(QStringLiteral("messageRows"));
             return at("/mail/INBOX") && list && list->model() && list->model()->rowCount() > 0;
         }},
    };

    qint64 atFrom = 0;
    qint64 last = 0;
    for (int trip = 1; trip <= trips; ++trip) {
        for (const Stop &stop : stops) {
            if (!J::click(QString::fromLatin1(stop.rail)) || !spinUntil(stop.arrived)) {
                std::fprintf(stderr, "trip %d: %s did not arrive (at %s)\n", trip, stop.rail,
                             qPrintable(journey.location()));
                return 2;
            }
            settle(60);
        }
        settle(200);
        journey.server().clearRequests();
        last = privateKb();
        if (trip == kFrom)
            atFrom = last;
        if (trace)
            std::fprintf(stderr, "trip %d: %lld kB\n", trip, last);
    }
    const qint64 growth = last - atFrom;
    std::printf("trips %d: private memory growth from trip %d to %d: %lld kB\n", trips, kFrom, trips, growth);
    std::fprintf(stderr, "goal: under %lld kB\n", kGoalKb);
    return growth < kGoalKb ? 0 : 1;
}
