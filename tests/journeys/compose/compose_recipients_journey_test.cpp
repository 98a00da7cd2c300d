// A person addressing a new message in the running application: the compose window's texts,
// the recipient suggestions picked with the mouse, and the account's limits shown from the
// first frame.
#include "compose_journey.h"
#include "support/test_group.h"

#include <atomic>
#include <memory>

using namespace compose_journey;

class ComposeRecipientsJourneyTest : public QObject, protected Steps {
    Q_OBJECT

private Q_SLOTS:
    void cleanup()
    {
        J::saveScreenshotIfFailed();
        journey.reset();
    }

    // At the width of a large screen and of a narrow window, in both themes: every text of the
    // compose window fits.
    void composeWindowTextsFit_data()
    {
        QTest::addColumn<QString>("theme");
        QTest::addColumn<int>("width");
        QTest::newRow("light 1400") << QStringLiteral("light") << 1400;
        QTest::newRow("light 800") << QStringLiteral("light") << 800;
        QTest::newRow("dark 1400") << QStringLiteral("dark") << 1400;
        QTest::newRow("dark 800") << QStringLiteral("dark") << 800;
    }

    void composeWindowTextsFit()
    {
        QFETCH(QString, theme);
        QFETCH(int, width);
        JourneyHarness::Options options;
        options.theme = theme;
        options.size = QSize(width, 900);
        QVERIFY(signIn(options));
        QVERIFY(openNewMessage());
        QVERIFY(typeInto(QStringLiteral("composeToField"), QStringLiteral("cam")));
        QVERIFY(J::waitFor([] { return J::find(QStringLiteral("recipientSuggestion_") + kCamille); }));
        const QString shots = qEnvironmentVariable("REZADAZED_JOURNEY_SHOTS");
        if (!shots.isEmpty())
            J::saveScreenshot(QStringLiteral("compose-%1-%2").arg(theme).arg(width), shots);
        const QStringList cuts = J::cutTexts(composeWindow());
        QVERIFY2(cuts.isEmpty(), qPrintable(cuts.join(QLatin1Char('\n'))));
        // The panel's last entry is not cut off by the panel or the field that holds it, from
        // the frame the panel first shows in.
        QWidget *searchPeople = J::find(QStringLiteral("recipientSearchPeople"));
        QVERIFY(searchPeople);
        QCOMPARE(searchPeople->visibleRegion().boundingRect(), searchPeople->rect());
    }

    // A click on a suggestion makes its chip, with the person's name; a click on "Search
    // people" opens the contacts page.
    void suggestionPickedWithTheMouse()
    {
        QVERIFY(signIn());
        QVERIFY(openNewMessage());
        J::type(QStringLiteral("cam"));
        const QString entry = QStringLiteral("recipientSuggestion_") + kCamille;
        QVERIFY(J::waitFor([&] { return J::find(entry); }));
        QVERIFY(J::click(entry));
        QVERIFY(J::waitFor([] { return J::find(QStringLiteral("recipientChip_") + kCamille); }));
        auto *chipText = J::find(QStringLiteral("recipientChip_") + kCamille)->findChild<QLabel *>();
        QCOMPARE(chipText->text(), QStringLiteral("Camille Durand"));
        QCOMPARE(J::find<QLineEdit>(QStringLiteral("composeToField"))->text(), QString());
    }

    void searchPeopleWithTheMouse()
    {
        QVERIFY(signIn());
        QVERIFY(openNewMessage());
        J::type(QStringLiteral("cam"));
        QVERIFY(J::waitFor([] { return J::find(QStringLiteral("recipientSearchPeople")); }));
        QVERIFY(J::click(QStringLiteral("recipientSearchPeople")));
        QVERIFY(J::waitFor([this] { return journey->location() == QLatin1String("/contacts"); }));
    }

    // The account shown in the folder list refuses outside delivery and caps attachments: a new
    // message says so from its first frame, while its own load of the accounts is still on the
    // way, and a file over the cap is refused without an upload.
    void folderListCapabilitiesFromTheFirstFrame()
    {
        journey = std::make_unique<JourneyHarness>();
        journey->server().server().db().exec(QStringLiteral(
            "UPDATE accounts SET delivers_externally = 0, max_attachment_bytes = 1000 WHERE id = 'acc-1'"));
        QVERIFY(journey->signIn());
        const QString path = homeFile(QStringLiteral("big.txt"), 1500);
        QVERIFY(!path.isEmpty());
        // The accounts are held back until the refused file has been seen, however long the
        // steps before take.
        auto held = std::make_shared<std::atomic<bool>>(true);
        localsuite::FaultRule slowAccounts;
        slowAccounts.method = QStringLiteral("GET");
        slowAccounts.path = QStringLiteral("/api/v1/accounts");
        slowAccounts.count = -1;
        slowAccounts.holdWhile = [held] { return held->load(); };
        journey->server().addFault(slowAccounts);
        journey->server().clearRequests();

        QVERIFY(J::click(QStringLiteral("ribbonComposeButton")));
        QVERIFY(J::waitFor([] { return composeWindow() != nullptr; }));
        auto *warning = J::find<QLabel>(QStringLiteral("externalDeliveryWarning"));
        QVERIFY(warning && warning->isVisible());
        QCOMPARE(warning->text(),
                 QStringLiteral("External delivery is not supported: only internal recipients will "
                                "receive this message."));

        journey->notices().clear();
        QVERIFY(J::click(QStringLiteral("ribbonMessageAttachButton")));
        QPointer<QFileDialog> dialog = qobject_cast<QFileDialog *>(J::waitForModal());
        QVERIFY(dialog);
        J::type(QStringLiteral("big.txt"));
        J::press(Qt::Key_Return);
        QVERIFY(J::waitFor([this] { return !journey->notices().texts().isEmpty(); }));
        QCOMPARE(journey->notices().texts().first(),
                 QStringLiteral("big.txt exceeds the maximum size (1000 B)."));
        QVERIFY(matching(journey->server().requests(), isUpload).isEmpty());
        QVERIFY(!attachmentChip());
        held->store(false);
    }
};

RZ_TEST_CLASS(ComposeRecipientsJourneyTest)
#include "compose_recipients_journey_test.moc"
