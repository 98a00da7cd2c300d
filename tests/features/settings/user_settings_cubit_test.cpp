// The settings holder against the local suite server: optimistic values, the server's map
// replacing them, a refused change undone and said.
#include "features/account/data/account_repository.h"
#include "features/settings/application/user_settings_cubit.h"
#include "support/api_client_for.h"
#include "support/hang_guard.h"
#include "support/test_group.h"

#include <QScopeGuard>
#include <QtTest>

#include <atomic>
#include <memory>

// Checks how the settings holder moves between what it shows and what the server has stored. A
// change is shown at once and sent; then the server's map replaces the local state, or a refusal
// takes the change back and names its key. Tests script the server with fault rules and record
// every change signal, so the number of updates is checked as well as the final values. Where the
// order of answers matters, rules hold them back until the test lets go, and the count of received
// writes tells when the next step may begin.
class UserSettingsCubitTest : public QObject {
    Q_OBJECT

    std::unique_ptr<LocalSuiteFixture> suite_;
    std::shared_ptr<AccountRepository> repository_;

    // Settings writes the server has received, answered or not.
    int settingsPuts() const
    {
        int n = 0;
        // A write is in the log as soon as it arrives, so one whose answer is held back already
        // counts.
        for (const auto &r : suite_->requests())
            n += r.method == QLatin1String("PUT") && r.path == QLatin1String("/api/v1/settings") ? 1 : 0;
        return n;
    }

private Q_SLOTS:
    void init()
    {
        suite_ = std::make_unique<LocalSuiteFixture>();
        repository_ = std::make_shared<AccountRepository>(apiClientFor(*suite_));
    }
    void cleanup()
    {
        // The repository's client talks to the server, so it is released first.
        repository_.reset();
        suite_.reset();
    }

    void loadTurnsValuesIntoText()
    {
        localsuite::FaultRule rule;
        rule.method = QStringLiteral("GET");
        rule.path = QStringLiteral("/api/v1/settings");
        rule.status = 200;
        // Each kind of JSON value appears once: true becomes the text "true", 3 is read back as a
        // number by previewLines, "dark" stays as it is, and null leaves no entry.
        rule.body = R"({"data":{"onboardingSeen":true,"previewLines":3,"themeMode":"dark","x":null}})";
        suite_->addFault(rule);
        UserSettingsCubit cubit(repository_);
        QCoro::waitFor(cubit.load());
        QCOMPARE(cubit.state().value(QStringLiteral("onboardingSeen")), QStringLiteral("true"));
        QCOMPARE(cubit.state().previewLines(), 3);
        QCOMPARE(cubit.state().themeMode(), QStringLiteral("dark"));
        // A null value is left out: read as "null" it would flip the setting's default.
        QVERIFY(!cubit.state().value(QStringLiteral("x")));
    }

    void loadFailureKeepsTheDefaults()
    {
        localsuite::FaultRule rule;
        rule.path = QStringLiteral("/api/v1/settings");
        rule.status = 500;
        suite_->addFault(rule);
        UserSettingsCubit cubit(repository_);
        int emitted = 0;
        connect(&cubit, &kit::CubitBase::changed, this, [&] { ++emitted; });
        QCoro::waitFor(cubit.load());
        // A failed read must not even announce a change, because nothing shown is different.
        QCOMPARE(emitted, 0);
        QCOMPARE(cubit.state().density(), QStringLiteral("default"));
    }

    void setValueIsOptimisticThenTheServersMap()
    {
        // This holder never loads, so it knows nothing of the zoom written next through the
        // repository; that value can reach it only with the answer to its own change.
        UserSettingsCubit cubit(repository_);
        // Something else stored on the server beforehand shows up in the answer's map.
        QCoro::waitFor(
            repository_->updateUserSettings({{QStringLiteral("messageZoom"), QStringLiteral("large")}}));
        QList<UserSettings> seen;
        // The whole state is copied at each signal, so the optimistic step can still be examined
        // after the answer has replaced it.
        connect(&cubit, &kit::CubitBase::changed, this, [&] { seen.append(cubit.state()); });
        auto task = cubit.setValue(QStringLiteral("density"), QStringLiteral("compact"));
        QCOMPARE(seen.size(), 1); // at once, before the server answers
        QCOMPARE(seen[0].density(), QStringLiteral("compact"));
        // Still the default: the optimistic step changes only the key that was set.
        QCOMPARE(seen[0].messageZoom(), QStringLiteral("normal"));
        QCoro::waitFor(std::move(task));
        // The second signal comes from the server's map, which brings the large zoom along with
        // the compact density.
        QCOMPARE(seen.size(), 2);
        QCOMPARE(cubit.state().density(), QStringLiteral("compact"));
        QCOMPARE(cubit.state().messageZoom(), QStringLiteral("large"));

        const auto put = suite_->requests().last();
        QCOMPARE(put.method, QStringLiteral("PUT"));
        // Only the changed key is sent, so the write cannot overwrite other settings with values
        // this holder has out of date.
        QCOMPARE(put.body, QByteArray(R"({"settings":{"density":"compact"}})"));
    }

    void aLateAnswerToAnOlderChangeIsDropped()
    {
        // The first change's answer arrives after the second's: it is kept back until then.
        localsuite::FaultRule slow;
        slow.method = QStringLiteral("PUT");
        slow.path = QStringLiteral("/api/v1/settings");
        const auto held = std::make_shared<std::atomic<bool>>(true);
        // Lets the answer go even when a check fails and leaves the test early.
        const auto release = qScopeGuard([held] { held->store(false); });
        slow.holdWhile = [held] { return held->load(); };
        suite_->addFault(slow);
        UserSettingsCubit cubit(repository_);
        auto first = cubit.setValue(QStringLiteral("density"), QStringLiteral("compact"));
        // Without this wait the second write could reach the server first and be the one held
        // back.
        QTRY_COMPARE(settingsPuts(), 1); // the held rule takes the first write
        auto second = cubit.setValue(QStringLiteral("density"), QStringLiteral("medium"));
        QCoro::waitFor(std::move(second));
        QCOMPARE(cubit.state().density(), QStringLiteral("medium"));
        held->store(false);
        QCoro::waitFor(std::move(first));
        // The first answer is now the last to arrive, yet it belongs to the older change and must
        // not replace medium.
        QCOMPARE(cubit.state().density(), QStringLiteral("medium"));
    }

    void failedPutGoesBackToTheServersValueAndSaysSo_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("drop");
        QTest::newRow("refused") << 503 << false;
        QTest::newRow("bad request") << 400 << false;
        // The connection is cut instead of answered, so the 0 is no status anyone receives.
        QTest::newRow("connection dropped") << 0 << true;
    }
    void failedPutGoesBackToTheServersValueAndSaysSo()
    {
        QFETCH(int, status);
        QFETCH(bool, drop);
        // Medium differs from both the default and the compact tried below, so the final check can
        // tell a return to the server's value from a return to the default. It is written before
        // the rule that refuses every write is added.
        QCoro::waitFor(
            repository_->updateUserSettings({{QStringLiteral("density"), QStringLiteral("medium")}}));
        UserSettingsCubit cubit(repository_);
        QCoro::waitFor(cubit.load());
        localsuite::FaultRule rule;
        rule.method = QStringLiteral("PUT");
        rule.path = QStringLiteral("/api/v1/settings");
        rule.status = status;
        rule.drop = drop;
        rule.count = -1; // the client's own retry is refused too
        suite_->addFault(rule);
        QStringList failed;
        connect(&cubit, &UserSettingsCubit::saveFailed, this, [&](const QString &key) { failed << key; });
        auto task = cubit.setValue(QStringLiteral("density"), QStringLiteral("compact"));
        QCOMPARE(cubit.state().density(), QStringLiteral("compact")); // shown at once
        QCoro::waitFor(std::move(task));
        QCOMPARE(cubit.state().density(), QStringLiteral("medium"));
        // One signal for the key, although the client may have tried more than once.
        QCOMPARE(failed, QStringList{QStringLiteral("density")});
        QCOMPARE(cubit.stored()->density(), QStringLiteral("medium"));
    }

    void aRefusedChangeLeavesAnotherOnItsWayShown()
    {
        localsuite::FaultRule refused;
        refused.method = QStringLiteral("PUT");
        refused.path = QStringLiteral("/api/v1/settings");
        refused.status = 500;
        // The refusal is kept back until the second write has left, the second's answer until
        // the refusal was taken in.
        const auto refusalHeld = std::make_shared<std::atomic<bool>>(true);
        const auto secondHeld = std::make_shared<std::atomic<bool>>(true);
        // Both answers are let go on any way out, so no request stays held when the server is
        // taken down.
        const auto release = qScopeGuard([refusalHeld, secondHeld] {
            refusalHeld->store(false);
            secondHeld->store(false);
        });
        refused.holdWhile = [refusalHeld] { return refusalHeld->load(); };
        suite_->addFault(refused);
        localsuite::FaultRule slow;
        slow.method = QStringLiteral("PUT");
        slow.path = QStringLiteral("/api/v1/settings");
        slow.holdWhile = [secondHeld] { return secondHeld->load(); };
        // Both rules match the same request and are used up in the order they were added: the
        // refusal meets the first write, the delay the second.
        suite_->addFault(slow);
        UserSettingsCubit cubit(repository_);
        auto first = cubit.setValue(QStringLiteral("themeMode"), QStringLiteral("dark"));
        QTRY_COMPARE(settingsPuts(), 1); // the refusal takes the first write
        auto second = cubit.setValue(QStringLiteral("density"), QStringLiteral("compact"));
        // From here both changes are on their way, which is the situation the refusal has to cope
        // with.
        QTRY_COMPARE(settingsPuts(), 2);
        refusalHeld->store(false);
        QCoro::waitFor(std::move(first));
        // Only the refused key goes back, to its default since no theme was stored. Density stays
        // compact although the server has not confirmed it yet; restoring a full copy from before
        // the first change would have lost it.
        QCOMPARE(cubit.state().themeMode(), QStringLiteral("system"));
        QCOMPARE(cubit.state().density(), QStringLiteral("compact"));
        secondHeld->store(false);
        QCoro::waitFor(std::move(second));
        // The second answer must not bring the refused theme back.
        QCOMPARE(cubit.state().themeMode(), QStringLiteral("system"));
        QCOMPARE(cubit.state().density(), QStringLiteral("compact"));
    }

    // The theme this machine remembers holds while the server's settings are unknown (their
    // read failed at the start): a change of another setting shows at once over it, without
    // the theme falling back to the system's look; the answer to that change, when the server
    // gives one, decides; a refusal leaves the remembered theme, and a later read decides.
    void theAssumedThemeHoldsUntilTheServerSays_data()
    {
        QTest::addColumn<QString>("onServer"); // the server's theme; empty: none stored
        QTest::addColumn<bool>("refused");
        QTest::addColumn<QString>("afterTheChange");
        QTest::addColumn<QString>("afterAReadAgain");
        // The density change is accepted, and the answer's map carries the stored light theme,
        // which replaces the remembered dark one.
        QTest::newRow("stored, server light") << "light" << false << "light"
                                              << "light";
        // The map arrives without a theme. That counts as knowledge too, so the remembered dark
        // gives way to the default, system.
        QTest::newRow("stored, server without a theme") << "" << false << "system"
                                                        << "system";
        // A refusal brings no map, so dark stays until the next read delivers light.
        QTest::newRow("refused, server light") << "light" << true << "dark"
                                               << "light";
        QTest::newRow("refused, server dark") << "dark" << true << "dark"
                                              << "dark";
    }
    void theAssumedThemeHoldsUntilTheServerSays()
    {
        QFETCH(QString, onServer);
        QFETCH(bool, refused);
        QFETCH(QString, afterTheChange);
        QFETCH(QString, afterAReadAgain);
        // Written before the holder exists and before a rule may refuse writes, so the server
        // really has this theme.
        if (!onServer.isEmpty())
            QCoro::waitFor(repository_->updateUserSettings({{QStringLiteral("themeMode"), onServer}}));
        localsuite::FaultRule readFails;
        readFails.method = QStringLiteral("GET");
        readFails.path = QStringLiteral("/api/v1/settings");
        readFails.status = 500;
        // The rule is used up by the first read, so the read near the end of the test reaches the
        // server's real settings.
        suite_->addFault(readFails);

        UserSettingsCubit cubit(repository_);
        cubit.assumeUntilKnown({{QStringLiteral("themeMode"), QStringLiteral("dark")}});
        QCOMPARE(cubit.state().themeMode(), QStringLiteral("dark"));
        QCoro::waitFor(cubit.load());
        // No stored map means that the server's values are still unknown, which is what keeps the
        // assumed theme in force.
        QVERIFY(!cubit.stored());
        QCOMPARE(cubit.state().themeMode(), QStringLiteral("dark"));

        if (refused) {
            localsuite::FaultRule saveFails;
            saveFails.method = QStringLiteral("PUT");
            saveFails.path = QStringLiteral("/api/v1/settings");
            saveFails.status = 503;
            saveFails.count = -1;
            suite_->addFault(saveFails);
        }
        QStringList themes;
        QStringList densities;
        // Both lists grow together, so the same index in each describes one moment.
        connect(&cubit, &kit::CubitBase::changed, this, [&] {
            themes << cubit.state().themeMode();
            densities << cubit.state().density();
        });
        QStringList failed;
        connect(&cubit, &UserSettingsCubit::saveFailed, this, [&](const QString &key) { failed << key; });
        QCoro::waitFor(cubit.setValue(QStringLiteral("density"), QStringLiteral("compact")));
        // Two signals in every row: the change shown at once, then either the server's map or the
        // undoing of the change.
        QCOMPARE(themes.size(), 2);
        QCOMPARE(themes.first(), QStringLiteral("dark")); // shown at once, on the remembered theme
        QCOMPARE(densities.first(), QStringLiteral("compact"));
        QCOMPARE(themes.last(), afterTheChange);
        // After a refusal density returns to its default, as the remembered values held only a
        // theme.
        QCOMPARE(densities.last(), refused ? QStringLiteral("default") : QStringLiteral("compact"));
        QCOMPARE(failed, refused ? QStringList{QStringLiteral("density")} : QStringList());
        // The answer to an accepted write is enough to make the server's map known, without a
        // successful read.
        QCOMPARE(cubit.stored().has_value(), !refused);

        QCoro::waitFor(cubit.load());
        QVERIFY(cubit.stored());
        QCOMPARE(cubit.state().themeMode(), afterAReadAgain);
        // Once the server's map is known, assuming again changes nothing.
        cubit.assumeUntilKnown({{QStringLiteral("themeMode"), QStringLiteral("dark")}});
        QCOMPARE(cubit.state().themeMode(), afterAReadAgain);
    }

    void noEmitAfterClose()
    {
        UserSettingsCubit cubit(repository_);
        // Closed before the change is made: the call can still be awaited to its end, but it
        // neither signals nor alters the state, so density keeps its default.
        cubit.close();
        int emitted = 0;
        connect(&cubit, &kit::CubitBase::changed, this, [&] { ++emitted; });
        QCoro::waitFor(cubit.setValue(QStringLiteral("density"), QStringLiteral("compact")));
        QCOMPARE(emitted, 0);
        QCOMPARE(cubit.state().density(), QStringLiteral("default"));
    }
};

RZ_TEST_CLASS(UserSettingsCubitTest)
#include "user_settings_cubit_test.moc"
