// The display section: each control writes its setting at once, a value no segment offers
// selects none, and re-picking the chosen segment writes nothing.
#include "../presentation/panel_window.h"
#include "features/account/data/account_repository.h"
#include "features/settings/application/user_settings_cubit.h"
#include "features/settings/presentation/display_settings_section.h"
#include "support/api_client_for.h"
#include "support/hang_guard.h"
#include "support/local_suite_fixture.h"
#include "support/test_group.h"

#include <QPushButton>
#include <QScopeGuard>

#include <algorithm>
#include <atomic>
#include <memory>

// Operates the display section's controls on top of a real settings cubit and repository that talk
// to a local suite server. Results are read in three places: the value the section shows, the
// settings writes in the suite's request log, and the cubit's state. Opening the section stores
// any wanted values, loads them and then empties the log, so what is counted afterwards comes from
// the controls alone. Writes travel asynchronously, so tests wait for them, while the shown value
// is checked directly after a click.
class DisplaySettingsSectionTest : public QObject {
    Q_OBJECT

    std::unique_ptr<LocalSuiteFixture> suite_;
    std::shared_ptr<AccountRepository> repository_;
    std::shared_ptr<UserSettingsCubit> settings_;
    std::unique_ptr<PanelWindow> window_;

    DisplaySettingsSection *openSection(const UserSettings::Values &stored = {})
    {
        // The values go to the server first and come back through load(), so the section starts
        // from what a stored account would give it. With no values nothing is written and the
        // defaults apply.
        if (!stored.isEmpty())
            QCoro::waitFor(repository_->updateUserSettings(stored));
        QCoro::waitFor(settings_->load());
        // Drops the storing write and the load from the log; otherwise a test that stored "hidden"
        // and picked "bottom" would find two writes instead of one.
        suite_->clearRequests();
        return window_->host(new DisplaySettingsSection(settings_));
    }

    // Counts a write as soon as it is logged, answered or not; twoQuickPicksEndOnTheSecond relies
    // on this while its answers are held back.
    int settingsPuts() const
    {
        int n = 0;
        for (const auto &r : suite_->requests())
            n += r.method == QLatin1String("PUT") && r.path == QLatin1String("/api/v1/settings") ? 1 : 0;
        return n;
    }

    // Bodies keep the order of the request log, so comparing the whole list checks order, content
    // and the absence of further writes together.
    QList<QByteArray> putBodies() const
    {
        QList<QByteArray> out;
        for (const auto &r : suite_->requests())
            if (r.method == QLatin1String("PUT") && r.path == QLatin1String("/api/v1/settings"))
                out << r.body;
        return out;
    }

private Q_SLOTS:
    void initTestCase() { PanelWindow::applyTheme(); }
    void init()
    {
        suite_ = std::make_unique<LocalSuiteFixture>();
        repository_ = std::make_shared<AccountRepository>(apiClientFor(*suite_));
        settings_ = std::make_shared<UserSettingsCubit>(repository_);
        window_ = std::make_unique<PanelWindow>();
    }
    void cleanup()
    {
        // Taken down from user to used: the section works on the cubit, the cubit on the
        // repository, and the repository on a client of the suite.
        window_.reset();
        settings_.reset();
        repository_.reset();
        suite_.reset();
    }

    void emptySettingsShowTheDefaults()
    {
        DisplaySettingsSection *section = openSection();
        // Switches report their state as the text "true" or "false", so they compare like the
        // segment rows.
        const QList<QPair<const char *, const char *>> expected
            = {{"settingMessageBodyLight", "true"},     {"settingThemeMode", "system"},
               {"settingDisplayLanguage", "system"},    {"settingDensity", "default"},
               {"settingFocusedInbox", "true"},         {"settingSenderFirst", "true"},
               {"settingMarkReadOnOpen", "true"},       {"settingPreviewLines", "2"},
               {"settingReadingPanePosition", "right"}, {"settingAfterMoveOrDelete", "list"},
               {"settingMessageZoom", "normal"},        {"settingKeyboardScheme", "outlook"},
               {"settingUndoSendSeconds", "5"}};
        for (const auto &[key, value] : expected)
            QCOMPARE(section->shownValue(QString::fromLatin1(key)), QString::fromLatin1(value));
        // The two language names read the same in every interface language.
        QCOMPARE(window_->find<QPushButton>(QStringLiteral("settingDisplayLanguage-fr"))->text(),
                 QStringLiteral("Français"));
        QCOMPARE(window_->find<QPushButton>(QStringLiteral("settingDisplayLanguage-en"))->text(),
                 QStringLiteral("English"));
    }

    void storedValuesSelect_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("shown");
        QTest::newRow("pane hidden: no segment") << "readingPanePosition"
                                                 << "hidden"
                                                 << "settingReadingPanePosition"
                                                 << "";
        QTest::newRow("scheme unknown: no segment") << "keyboardScheme"
                                                    << "emacs"
                                                    << "settingKeyboardScheme"
                                                    << "";
        // 12 is not offered and falls back to 5, the value also shown when nothing is stored. The
        // preview row below behaves differently: 9 becomes the limit 3, not the default 2.
        QTest::newRow("undo 12: 5 s") << "undoSendSeconds"
                                      << "12"
                                      << "settingUndoSendSeconds"
                                      << "5";
        QTest::newRow("undo 30") << "undoSendSeconds"
                                 << "30"
                                 << "settingUndoSendSeconds"
                                 << "30";
        QTest::newRow("preview 9: clamped to 3") << "previewLines"
                                                 << "9"
                                                 << "settingPreviewLines"
                                                 << "3";
        QTest::newRow("switch off") << "senderFirst"
                                    << "false"
                                    << "settingSenderFirst"
                                    << "false";
    }
    void storedValuesSelect()
    {
        QFETCH(QString, key);
        QFETCH(QString, stored);
        QFETCH(QString, row);
        QFETCH(QString, shown);
        // "key" is the name the server stores, "row" the object name of the control that shows it.
        DisplaySettingsSection *section = openSection({{key, stored}});
        QCOMPARE(section->shownValue(row), shown);
        if (shown.isEmpty()) {
            // An empty shown value alone could hide a segment still drawn as chosen, so each
            // button of the row is checked as well.
            for (QPushButton *segment : window_->find(row)->findChildren<QPushButton *>())
                QVERIFY2(!segment->isChecked(), qPrintable(segment->objectName()));
        }
    }

    void aSegmentNoneSelectedWritesItsValue()
    {
        DisplaySettingsSection *section = openSection(
            {{QStringLiteral("readingPanePosition"), QStringLiteral("hidden")}});
        QVERIFY(window_->click(QStringLiteral("settingReadingPanePosition-bottom")));
        QCOMPARE(section->shownValue(QStringLiteral("settingReadingPanePosition")), QStringLiteral("bottom"));
        // The write carries only the changed setting, not the whole set.
        QTRY_COMPARE(putBodies(), QList<QByteArray>{R"({"settings":{"readingPanePosition":"bottom"}})"});
    }

    void pickingWritesOnceAndRepickingNothing()
    {
        DisplaySettingsSection *section = openSection();
        QVERIFY(window_->click(QStringLiteral("settingDensity-compact")));
        // Shown at once, before the server answers.
        QCOMPARE(section->shownValue(QStringLiteral("settingDensity")), QStringLiteral("compact"));
        QTRY_COMPARE(settingsPuts(), 1);
        QCOMPARE(putBodies().first(), QByteArray(R"({"settings":{"density":"compact"}})"));
        QVERIFY(window_->click(QStringLiteral("settingDensity-compact")));
        // On its own this proves little, as a write could still be on its way; the full list
        // compared further down settles it.
        QCOMPARE(settingsPuts(), 1);

        // The next pick's write is the barrier: a write of the repick would have left before it.
        QVERIFY(window_->click(QStringLiteral("settingFocusedInbox")));
        // The switch starts at its default "true", so one click has to write "false".
        const QByteArray focused(R"({"settings":{"focusedInbox":"false"}})");
        // A logged request has status 0 until it is answered; waiting for another value means the
        // server has dealt with this write.
        QTRY_VERIFY(std::ranges::any_of(suite_->requests(), [&](const localsuite::LoggedRequest &r) {
            return r.method == QLatin1String("PUT") && r.body == focused && r.status != 0;
        }));
        // Exactly two bodies in this order: a write caused by the repick would stand between them
        // or make a third.
        QCOMPARE(putBodies(), (QList<QByteArray>{R"({"settings":{"density":"compact"}})", focused}));
        QCOMPARE(section->shownValue(QStringLiteral("settingDensity")), QStringLiteral("compact"));
        QVERIFY(window_->find<QPushButton>(QStringLiteral("settingDensity-compact"))->isChecked());
    }

    void twoQuickPicksEndOnTheSecond()
    {
        DisplaySettingsSection *section = openSection();
        localsuite::FaultRule slow;
        slow.method = QStringLiteral("PUT");
        slow.path = QStringLiteral("/api/v1/settings");
        // The first pick's answer is kept back until the second pick's write has left.
        const auto held = std::make_shared<std::atomic<bool>>(true);
        // A failing check returns from the test early. The guard then still lifts the hold, so no
        // answer stays blocked when cleanup takes the suite down. The flag is shared because the
        // rule lives on in the suite after this function's locals are gone.
        const auto release = qScopeGuard([held] { held->store(false); });
        slow.holdWhile = [held] { return held->load(); };
        suite_->addFault(slow);
        // Created after the load and before the clicks, so the load's own change is not counted
        // and the expected total is two picks plus two answers.
        QSignalSpy changes(settings_.get(), &UserSettingsCubit::changed);
        QVERIFY(window_->click(QStringLiteral("settingDensity-compact")));
        QVERIFY(window_->click(QStringLiteral("settingDensity-medium")));
        // Both writes leave while the first is still unanswered, so the second pick does not wait
        // for the first to finish.
        QTRY_COMPARE(settingsPuts(), 2);
        held->store(false);
        // Both answers are in: each pick shows at once, and each answer, taken or dropped as
        // the older one, sets the state again.
        QTRY_COMPARE_WITH_TIMEOUT(changes.count(), 4, hang_guard::kLimitMs);
        QCOMPARE(section->shownValue(QStringLiteral("settingDensity")), QStringLiteral("medium"));
        // The late answer to "compact" must not bring the old value back, neither in the control
        // nor in the state behind it.
        QCOMPARE(settings_->state().density(), QStringLiteral("medium"));
    }

    void textsFit_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("narrow") << 560;
        QTest::newRow("wide") << 900;
    }
    void textsFit()
    {
        QFETCH(int, width);
        // The text check measures laid-out widgets, so the size is set before the section is
        // hosted and the event loop gets a moment to finish the layout.
        window_->resize(width, 1100);
        openSection();
        QTest::qWait(50);
        const QStringList cut = window_->cutTexts();
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join('\n')));
    }
};

RZ_TEST_CLASS(DisplaySettingsSectionTest)
#include "display_settings_section_test.moc"
