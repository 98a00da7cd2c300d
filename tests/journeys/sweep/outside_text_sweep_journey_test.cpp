// Hostile values from the server on every screen that shows server data: each kind of record
// (folders, messages with their preview and categories, an opened message with its recipients,
// attachments and conversation, the people they come from, chat conversations, contacts,
// calendars and events, drive items, rules, trusted senders, mail domains, accounts, import
// reports, templates, apps, the notifications, a second account's address, the stored
// automatic reply and signature) holds a right-to-left override, the four isolates,
// markup naming a local file, control characters, and for a few a million characters. Each
// screen is opened in the real window by a person's clicks, and what it hands to painting and
// to accessibility is walked: no bidirectional control and nothing laid out right to left, no
// markup rendered, no control character drawn, nothing long drawn whole, and the window never
// hangs while the screen opens (how long it may stop answering, a second, is timed by
// bench_outside_text_sweep over the same screens). The menus show an "&" as itself and a line break
// nowhere on one line; the editors that open on stored values show them the same way.
//
// A new screen joins by a row of the table in outside_text_screens.cpp: how to seed its records
// (before the one sign-in), how to reach it, where it is and the tag its records start with.
#include "outside_text_screens.h"
#include "support/hang_guard.h"
#include "support/journey_harness.h"
#include "support/outside_text_walk.h"
#include "support/test_group.h"

#include <QtTest>

#include <memory>

namespace {

using J = JourneyHarness;
using namespace outside_text_screens;

} // namespace

class OutsideTextSweepJourneyTest : public QObject {
    Q_OBJECT

    std::unique_ptr<JourneyHarness> journey;

private Q_SLOTS:
    void initTestCase()
    {
        // The server beside the window rather than between its frames: its own work on the huge
        // values is not the window's stall.
        JourneyHarness::Options options;
        options.serverOnItsOwnThread = true;
        journey = std::make_unique<JourneyHarness>(options);
        seedScreens(*journey);
        QVERIFY(journey->signIn());
    }

    void cleanup() { J::saveScreenshotIfFailed(); }

    void cleanupTestCase() { journey.reset(); }

    void screenShowsOutsideTextSafely_data()
    {
        QTest::addColumn<int>("row");
        for (int i = 0; i < screens().size(); ++i)
            QTest::newRow(screens().at(i).name) << i;
    }

    void screenShowsOutsideTextSafely()
    {
        QFETCH(int, row);
        const Screen &screen = screens().at(row);
        outside_text::LoopWatch watch;
        qint64 tagShownAt = -1;
        qint64 stalled = 0;
        QStringList findings;
        QVERIFY(openAndLook(screen, watch, [&](QWidget *root, qint64 shownAt) {
            tagShownAt = shownAt;
            stalled = watch.longestMs();
            if (!root || tagShownAt < 0)
                return;
            findings = outside_text::walk(root);
            if (screen.look)
                findings += screen.look(root);
        }));
        QVERIFY2(tagShownAt >= 0,
                 qPrintable(QStringLiteral("%1 never showed %2").arg(screen.name, screen.tag)));
        qInfo("%s: the window's longest wait %lld ms", QTest::currentDataTag(), stalled);
        for (const QString &finding : findings)
            qWarning("%s", qPrintable(finding));
        QVERIFY2(findings.isEmpty(), qPrintable(QStringLiteral("%1 findings, above").arg(findings.size())));
        // A hang's bound, which a loaded machine running the sanitizers stays within; the second a
        // person may wait is bench_outside_text_sweep's.
        QVERIFY2(stalled < hang_guard::kLimitMs,
                 qPrintable(QStringLiteral("the window stopped answering for %1 ms").arg(stalled)));
    }
};

RZ_TEST_CLASS(OutsideTextSweepJourneyTest)
#include "outside_text_sweep_journey_test.moc"
