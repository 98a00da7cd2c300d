// Signing in through the sign-in page with the keyboard and the mouse ends on the Inbox with
// its messages listed; nothing on the sign-in page has its text cut.
#include "support/journey_harness.h"
#include "support/test_group.h"

#include <QAbstractItemView>
#include <QtTest>

class SignInJourneyTest : public QObject {
    Q_OBJECT

    std::unique_ptr<JourneyHarness> journey;

private Q_SLOTS:
    void init() { journey = std::make_unique<JourneyHarness>(); }
    void cleanup()
    {
        JourneyHarness::saveScreenshotIfFailed();
        journey.reset();
    }

    void signInShowsTheInboxRows()
    {
        QVERIFY(journey->start());
        QVERIFY(JourneyHarness::waitFor([] { return JourneyHarness::find(QStringLiteral("loginEmailField")); }));
        const QStringList cuts = JourneyHarness::cutTexts();
        QVERIFY2(cuts.isEmpty(), qPrintable(cuts.join(QLatin1Char('\n'))));

        QVERIFY(journey->signIn());
        QCOMPARE(journey->location(), QStringLiteral("/mail/INBOX"));
        auto *rows = JourneyHarness::find<QAbstractItemView>(QStringLiteral("messageRows"));
        QVERIFY(rows);
        QVERIFY(rows->model()->rowCount() > 0);
        // The session went to the protected store, not to a file of the fresh home.
        QVERIFY(!journey->secrets().values().isEmpty());
    }
};

RZ_TEST_CLASS(SignInJourneyTest)
#include "sign_in_journey_test.moc"
