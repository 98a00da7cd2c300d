// The screens of the outside-text sweep (tests/journeys/sweep/outside_text_screens.h): each
// opened in the real window by a person's clicks, in the table's order, against the local server
// on a thread of its own holding the sweep's hostile values (a few of them a million characters
// long). Per screen it prints
//   `<screen>: shown in <ms> ms, longest pause <ms> ms (runs: ...)`
// the medians over the runs, each run with a window and a server of its own: the time from the
// start of the way there until the screen's tag is drawn (found by a look every 50 ms, whose own
// time it holds), and the longest time the window went without answering (a 10 ms tick; those
// looks left out) from the start until 200 ms of frames after the tag. Exits 1 when a run's pause reaches the goal of 1 s, 2
// when a screen does not show.
//   QT_QPA_PLATFORM=offscreen bench_outside_text_sweep [runs]
#include "bench_measure.h"

#include "support/journey_harness.h"
#include "support/outside_text_walk.h"
#include "tests/journeys/sweep/outside_text_screens.h"

#include <QApplication>

#include <cstdio>
#include <vector>

namespace {

using J = JourneyHarness;
using namespace outside_text_screens;

constexpr double kGoalMs = 1000;

struct Figures {
    std::vector<double> shownMs;
    std::vector<double> pauseMs;
};

QString runs(const std::vector<double> &ms)
{
    QStringList out;
    for (double m : ms)
        out << QString::number(m, 'f', 0);
    return out.join(QStringLiteral(", "));
}

} // namespace

int main(int argc, char **argv)
{
    bench::zoneAsAUserHasIt();
    qputenv("REZADAZED_AUTOMATED_TEST", "1");
    QApplication app(argc, argv);
    const int runCount = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 3;

    std::vector<Figures> figures(screens().size());
    bool met = true;
    for (int run = 0; run < runCount; ++run) {
        JourneyHarness::Options options;
        options.serverOnItsOwnThread = true;
        JourneyHarness journey(options);
        seedScreens(journey);
        if (!journey.signIn()) {
            std::fprintf(stderr, "sign-in failed\n");
            return 2;
        }
        for (qsizetype i = 0; i < screens().size(); ++i) {
            const Screen &screen = screens().at(i);
            outside_text::LoopWatch watch;
            qint64 shownAt = -1;
            qint64 pause = 0;
            const bool opened = openAndLook(screen, watch, [&](QWidget *, qint64 tagShownAt) {
                shownAt = tagShownAt;
                pause = watch.longestMs();
            });
            if (!opened || shownAt < 0) {
                std::fprintf(stderr, "%s: the screen did not show its tag\n", screen.name);
                J::saveScreenshot(QStringLiteral("bench-outside-text-%1").arg(i));
                return 2;
            }
            figures[i].shownMs.push_back(double(shownAt));
            figures[i].pauseMs.push_back(double(pause));
            met = met && double(pause) < kGoalMs;
        }
    }
    for (qsizetype i = 0; i < screens().size(); ++i) {
        const Figures &f = figures[i];
        std::printf("%s: shown in %.0f ms, longest pause %.0f ms (runs: %s / %s)\n", screens().at(i).name,
                    bench::median(f.shownMs), bench::median(f.pauseMs), qPrintable(runs(f.shownMs)),
                    qPrintable(runs(f.pauseMs)));
    }
    std::printf("goal: every pause under %.0f ms: %s\n", kGoalMs, met ? "met" : "not met");
    return met ? 0 : 1;
}
