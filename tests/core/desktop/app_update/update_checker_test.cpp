/*
 * Runs an UpdateChecker against a local HTTP server and checks which status each manifest, fault
 * or stored time leads to. Each test first gets a fresh server, an empty in-memory preference
 * store and a fake clock set to one fixed instant. Tests then put a manifest or a fault on the
 * server, build a checker through the helpers, wait for its coroutine and look at the status, the
 * stored time and the requests the server recorded. Version comparison and manifest parsing are
 * tested directly on ReleaseManifest, without a request. Expected log warnings have to be
 * registered before the call that causes them.
 */
#include "core/api/build_settings.h"
#include "core/api/http_client_builders.h"
#include "core/desktop/app_update/update_checker.h"
#include "kit/clock.h"
#include "kit/preferences/memory_preferences.h"
#include "support/local_suite_fixture.h"
#include "support/task_outcome.h"
#include "support/test_group.h"

#include <QtTest>

// (JSON texts write "https:\/\/": moc takes "//" inside a raw string for a comment.)

using namespace std::chrono_literals;

namespace {

// Stands in for the installed package's information. The strings are captured by the closure and
// not by the coroutine frame, so the reader has to outlive the task it returns. The build is text,
// which lets a test pass something that is not a number.
PackageInfoReader running(QString version, QString build = QStringLiteral("0"))
{
    return [version, build]() -> QCoro::Task<PackageInfo> { co_return PackageInfo{version, build}; };
}

// Taken from the checker's own constant, so the tests read and seed the very entry that the
// throttle uses.
const QString kLastCheck = QString::fromLatin1(UpdateChecker::kLastCheckKey);

} // namespace

class UpdateCheckerTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<LocalSuiteFixture> suite;
    // Shared with the checkers, so a test can seed the last check time beforehand and read what
    // was written afterwards.
    std::shared_ptr<kit::MemoryPreferences> preferences;
    std::shared_ptr<kit::FakeClock> clock;

    // Built from the suite's origin at call time, because init() starts a new suite for each test
    // and data row.
    QUrl manifestUrl() const
    {
        return QUrl(suite->origin().toString() + QLatin1String(BuildSettings::kManifestPath));
    }

    UpdateChecker checker(PackageInfoReader info)
    {
        // The version and platform given here come back in the client header that
        // checkOffersTheWindowsPackage compares, "rezadazed/1.3.9 (windows)". Changing either one
        // breaks that comparison. The running version used for the update decision comes from the
        // reader instead.
        const ClientIdentity identity(QStringLiteral("1.3.9"), QStringLiteral("windows"), std::nullopt);
        return UpdateChecker(buildUpdateClient(identity), preferences, manifestUrl(), std::move(info));
    }

    // Counts by path, so other requests to the server do not disturb the result. The throttle
    // tests need this count because an empty result alone does not tell a skipped check from one
    // that found nothing.
    int manifestRequests() const
    {
        int n = 0;
        for (const auto &r : suite->requests())
            n += r.path == QLatin1String(BuildSettings::kManifestPath) ? 1 : 0;
        return n;
    }

    // One unthrottled check with a new checker. The outcome's value is dereferenced without a
    // test, so this helper is for checks that end in a status; failures are expected as
    // UpdateCheckFailed and not as an exception.
    UpdateStatus check(PackageInfoReader info)
    {
        auto c = checker(std::move(info));
        return *outcomeOf(c.check()).value;
    }

private Q_SLOTS:
    void init()
    {
        suite = std::make_unique<LocalSuiteFixture>();
        preferences = std::make_shared<kit::MemoryPreferences>();
        // 14:50:34.123 UTC is 15:50:34.123 in Paris in December. The milliseconds are not zero, so
        // the stored text also shows how the fraction is written.
        clock = std::make_shared<kit::FakeClock>(
            QDateTime(QDate(2026, 12, 13), QTime(14, 50, 34, 123), Qt::UTC));
        kit::Clock::setCurrent(clock);
    }
    void cleanup()
    {
        // The current clock is set through a static call and would otherwise stay in place after
        // the test, so the fake is detached here.
        kit::Clock::setCurrent(nullptr);
        suite.reset();
    }

    void comparesVersionsAsNumbers_data()
    {
        QTest::addColumn<QString>("manifest");
        QTest::addColumn<int>("manifestBuild");
        QTest::addColumn<QString>("runningVersion");
        QTest::addColumn<int>("runningBuild");
        QTest::addColumn<bool>("newer");
        QTest::newRow("minor") << "1.4.0" << 0 << "1.3.9" << 0 << true;
        // The third parts are compared as 10 against 9. As text, "10" would sort before "9" and
        // the update would be missed.
        QTest::newRow("numbers not text") << "1.3.10" << 0 << "1.3.9" << 0 << true;
        // A higher build number cannot rescue a lower version: 3 against 4 in the second part
        // settles it before build 9 is looked at.
        QTest::newRow("older") << "1.3.9" << 9 << "1.4.0" << 0 << false;
        // "1.3" is read as 1.3.0, which ties with the running version, so build 5 against 4
        // decides.
        QTest::newRow("missing part is zero, build decides") << "1.3" << 5 << "1.3.0" << 4 << true;
        // A manifest without a build counts as build 0, and 0 is not above 57, so a local build is
        // not told to update to its own version.
        QTest::newRow("same version, manifest without build") << "1.3.0" << 0 << "1.3.0" << 57 << false;
        QTest::newRow("same version, later build") << "1.3.0" << 57 << "1.3.0" << 56 << true;
        QTest::newRow("same everything") << "1.3" << 4 << "1.3.0" << 4 << false;
        QTest::newRow("suffix reads as zero") << "1.2.3-beta" << 1 << "1.2.0" << 0 << true;
        // Only three parts count, so both sides are 1.2.3 with build 0, and equal is not newer.
        QTest::newRow("fourth part ignored") << "1.2.3.9" << 0 << "1.2.3" << 0 << false;
        // The blanks sit around each part as well as at the ends. Once trimmed, the text is 2.0.1
        // and its last part beats the 0 of 2.0.0.
        QTest::newRow("spaces trimmed") << " 2 . 0 . 1 " << 0 << "2.0.0" << 0 << true;
        QTest::newRow("major wins over minor") << "2.0.0" << 0 << "1.99.99" << 99 << true;
    }
    void comparesVersionsAsNumbers()
    {
        QFETCH(QString, manifest);
        QFETCH(int, manifestBuild);
        QFETCH(QString, runningVersion);
        QFETCH(int, runningBuild);
        QFETCH(bool, newer);
        ReleaseManifest m;
        m.version = manifest;
        m.buildNumber = manifestBuild;
        QCOMPARE(m.isNewerThan(runningVersion, runningBuild), newer);
    }

    // Only the version is required. Optional members may be missing or null, but one that is
    // present with the wrong JSON type rejects the whole manifest instead of being skipped. The
    // build column has no meaning in rows that are not readable.
    void readsTheManifestStrictly_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<qint64>("build");
        QTest::newRow("full") << QByteArray(
            R"({"version":"1.4.0","buildNumber":12,"notes":"n","publishedAt":"2026-12-01T10:00:00Z",)"
            R"("windows":{"appinstallerUrl":"https:\/\/r/a.appinstaller","msixUrl":"https:\/\/r/a.msix"},"macos":{"dmgUrl":"https:\/\/r/a.dmg"}})")
                              << true << qint64(12);
        QTest::newRow("minimal") << QByteArray(R"({"version":"1.4.0"})") << true << qint64(0);
        // The fraction is dropped, not rounded: 7.9 gives 7 and not 8.
        QTest::newRow("fraction cut")
            << QByteArray(R"({"version":"1","buildNumber":7.9})") << true << qint64(7);
        // The date is the lenient case: a string that is no date is passed over and the rest of
        // the manifest is still used.
        QTest::newRow("unreadable date ignored")
            << QByteArray(R"({"version":"1","publishedAt":"soon"})") << true << qint64(0);
        QTest::newRow("nulls are absent")
            << QByteArray(R"({"version":"1","windows":null,"notes":null})") << true << qint64(0);
        QTest::newRow("version a number") << QByteArray(R"({"version":1.4})") << false << qint64(0);
        QTest::newRow("no version") << QByteArray(R"({"buildNumber":1})") << false << qint64(0);
        QTest::newRow("build as text")
            << QByteArray(R"({"version":"1","buildNumber":"12"})") << false << qint64(0);
        QTest::newRow("windows not an object")
            << QByteArray(R"({"version":"1","windows":"x"})") << false << qint64(0);
        QTest::newRow("msix a number")
            << QByteArray(R"({"version":"1","windows":{"msixUrl":3}})") << false << qint64(0);
        QTest::newRow("dmg a number")
            << QByteArray(R"({"version":"1","macos":{"dmgUrl":3}})") << false << qint64(0);
        QTest::newRow("notes a list") << QByteArray(R"({"version":"1","notes":[]})") << false << qint64(0);
    }
    void readsTheManifestStrictly()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, readable);
        QFETCH(qint64, build);
        const QJsonObject object = QJsonDocument::fromJson(json).object();
        // The rejected rows end here, since parsing them again for the build comparison would
        // throw out of the test.
        if (!readable) {
            QVERIFY_THROWS_EXCEPTION(ReleaseManifestFormatError, ReleaseManifest::fromJson(object));
            return;
        }
        QCOMPARE(ReleaseManifest::fromJson(object).buildNumber, build);
    }

    void checkOffersTheWindowsPackage_data()
    {
        QTest::addColumn<QByteArray>("manifest");
        QTest::addColumn<QString>("runningBuild");
        QTest::addColumn<QString>("url"); // empty: up to date
        QTest::newRow("app installer first") << QByteArray(
            R"({"version":"1.4.0","windows":{"appinstallerUrl":"https:\/\/r/a.appinstaller","msixUrl":"https:\/\/r/a.msix"}})")
                                             << "0"
                                             << "https://r/a.appinstaller";
        QTest::newRow("msix otherwise")
            << QByteArray(R"({"version":"1.4.0","windows":{"msixUrl":"https:\/\/r/a.msix"}})") << "0"
            << "https://r/a.msix";
        // Version 1.4.0 is above 1.3.9, but with no Windows package there is nothing to download,
        // so the status is up to date and not a failure.
        QTest::newRow("newer but only macos")
            << QByteArray(R"({"version":"1.4.0","macos":{"dmgUrl":"https:\/\/r/a.dmg"}})") << "0"
            << "";
        QTest::newRow("same version")
            << QByteArray(R"({"version":"1.3.9","buildNumber":3,"windows":{"msixUrl":"https:\/\/r/a.msix"}})")
            << "3"
            << "";
        // "nightly" cannot be read as a number and counts as 0. The versions tie at 1.3.9, so
        // manifest build 1 beats 0 and the update is offered.
        QTest::newRow("running build not a number")
            << QByteArray(R"({"version":"1.3.9","buildNumber":1,"windows":{"msixUrl":"https:\/\/r/b.msix"}})")
            << "nightly"
            << "https://r/b.msix";
    }
    void checkOffersTheWindowsPackage()
    {
        QFETCH(QByteArray, manifest);
        QFETCH(QString, runningBuild);
        QFETCH(QString, url);
        suite->server().setReleaseManifest(manifest);
        const UpdateStatus status = check(running(QStringLiteral("1.3.9"), runningBuild));
        if (url.isEmpty()) {
            QVERIFY(std::holds_alternative<UpdateUpToDate>(status));
        } else {
            QVERIFY(std::holds_alternative<UpdateAvailable>(status));
            QCOMPARE(std::get<UpdateAvailable>(status).downloadUrl, url);
            QCOMPARE(std::get<UpdateAvailable>(status).manifest.version,
                     QJsonDocument::fromJson(manifest).object().value(QStringLiteral("version")).toString());
        }
        // With no recorded request, value(0) gives a default-constructed entry, and the header
        // comparison below then fails instead of reading out of range.
        const auto request = suite->requests().value(0);
        QCOMPARE(request.header("x-dozozadove-client"), QByteArray("rezadazed/1.3.9 (windows)"));
        // The manifest is fetched without credentials.
        QVERIFY(!request.hasHeader("authorization"));
    }

    void everyFailureIsOneFixedText_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("wrong member type") << 200 << QByteArray(R"({"version":140})");
        // The list holds an object with a high version; it must not be unwrapped and offered as an
        // update.
        QTest::newRow("a list") << 200 << QByteArray(R"([{"version":"9.9.9"}])");
        QTest::newRow("not json") << 200 << QByteArray("<html>");
        QTest::newRow("empty") << 200 << QByteArray();
        QTest::newRow("server error") << 503 << QByteArray(R"({"error":"unavailable"})");
        QTest::newRow("not found") << 404 << QByteArray();
    }
    void everyFailureIsOneFixedText()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        // The rule replaces the server's answer for the manifest path, so each row controls both
        // the status code and the raw body.
        localsuite::FaultRule rule;
        rule.path = QString::fromLatin1(BuildSettings::kManifestPath);
        rule.status = status;
        rule.body = body;
        suite->addFault(rule);
        // Qt Test fails the test if an announced message never arrives, so this line also proves
        // that the failure was logged.
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("^Verification de mise a jour echouee")));
        const UpdateStatus result = check(running(QStringLiteral("1.3.9")));
        QVERIFY(std::holds_alternative<UpdateCheckFailed>(result));
        // The user sees the same sentence for a bad body as for an HTTP error; the cause goes to
        // the log only.
        QCOMPARE(std::get<UpdateCheckFailed>(result).message,
                 QStringLiteral(
                     "Impossible de vérifier les mises à jour. Vérifiez votre connexion et réessayez."));
    }

    void noServerIsAFailedCheck()
    {
        suite->stop();
        // The pattern also asks for kind=network, which separates an unreachable server from one
        // that answered badly.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(
                                               "^Verification de mise a jour echouee.*kind=network")));
        QVERIFY(std::holds_alternative<UpdateCheckFailed>(check(running(QStringLiteral("1.3.9")))));
    }

    void throttledChecksRunOnceADay()
    {
        suite->server().setReleaseManifest(
            R"({"version":"2.0.0","windows":{"msixUrl":"https:\/\/r/2.msix"}})");
        // One checker serves the whole test, with the fake clock moving between its calls.
        auto c = checker(running(QStringLiteral("1.3.9")));

        const auto first = *outcomeOf(c.checkThrottled()).value;
        QVERIFY(first);
        QCOMPARE(first->downloadUrl, QStringLiteral("https://r/2.msix"));
        QCOMPARE(manifestRequests(), 1);
        // Local time (Paris, UTC+1 in December), six fractional digits, no zone.
        QCOMPARE(preferences->text(kLastCheck), QStringLiteral("2026-12-13T15:50:34.123000"));

        // The three steps land at 1 minute, 23 h 59 min and exactly 24 h after the first check.
        // The first two are skipped without a request, and the last shows that the limit itself
        // already counts as due.
        clock->advance(1min);
        QVERIFY(!*outcomeOf(c.checkThrottled()).value);
        QCOMPARE(manifestRequests(), 1);

        clock->advance(std::chrono::hours(24) - 2min);
        QVERIFY(!*outcomeOf(c.checkThrottled()).value);
        clock->advance(1min);
        QVERIFY(*outcomeOf(c.checkThrottled()).value);
        QCOMPARE(manifestRequests(), 2);
    }

    // The time is stored whatever the check found. Otherwise a client that is offline or up to
    // date would ask again at each call.
    void aFailedOrUpToDateCheckAlsoWaitsADay()
    {
        suite->server().setReleaseManifest(R"({"version":"1.3.9"})");
        auto c = checker(running(QStringLiteral("1.3.9")));
        QVERIFY(!*outcomeOf(c.checkThrottled()).value);
        QCOMPARE(manifestRequests(), 1);
        QVERIFY(preferences->text(kLastCheck).has_value());

        // Forgetting the stored time makes the next call due at once, without moving the clock.
        preferences->remove(kLastCheck);
        suite->stop();
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("^Verification de mise a jour echouee")));
        QVERIFY(!*outcomeOf(c.checkThrottled()).value);
        const QString storedAfterFailure = preferences->text(kLastCheck).value_or(QString());
        QVERIFY(!storedAfterFailure.isEmpty());
        clock->advance(2h);
        QVERIFY(!*outcomeOf(c.checkThrottled()).value); // no second attempt, so no second warning
        // A skipped call must leave the stored time alone. If it were renewed each time, calls two
        // hours apart would put off the next check for ever.
        QCOMPARE(preferences->text(kLastCheck), storedAfterFailure);
    }

    // The stored text is local time, an hour ahead of the UTC clock. A time in the future still
    // holds the check back, while text that cannot be used counts as no earlier check.
    void storedDates_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("hoursLater"); // when to call, from the fake now
        QTest::addColumn<bool>("checks");
        QTest::newRow("an hour in the future") << "2026-12-13T16:50:34.123456" << 0 << false;
        QTest::newRow("future, a day after now") << "2026-12-13T16:50:34.123456" << 24 << false;
        // The fake now is then 16:50:34.123 local on the next day, while the stored time ends in
        // .123456. The check is still due, so the digits beyond milliseconds must not count.
        QTest::newRow("future, a day after it") << "2026-12-13T16:50:34.123456" << 25 << true;
        QTest::newRow("two days old") << "2026-12-11T15:50:34" << 0 << true;
        // Another calendar day, but only 19 h 50 min ago: elapsed time decides, not the date.
        QTest::newRow("yesterday evening") << "2026-12-12T20:00:00.5" << 0 << false;
        QTest::newRow("unreadable") << "hier" << 0 << true;
        // Read as a time, this would be recent enough to hold the check back, so the expected
        // request shows that the text was rejected.
        QTest::newRow("with a zone is not ours") << "2026-12-13T15:00:00Z" << 0 << true;
    }
    void storedDates()
    {
        QFETCH(QString, stored);
        QFETCH(int, hoursLater);
        QFETCH(bool, checks);
        preferences->setText(kLastCheck, stored);
        clock->advance(std::chrono::hours(hoursLater));
        auto c = checker(running(QStringLiteral("1.3.9")));
        QCoro::waitFor(c.checkThrottled());
        QCOMPARE(manifestRequests(), checks ? 1 : 0);
    }
};

// The Q_OBJECT class lives in a .cpp file, so the moc output has to be included here, after the
// complete class.
RZ_TEST_CLASS(UpdateCheckerTest)
#include "update_checker_test.moc"
