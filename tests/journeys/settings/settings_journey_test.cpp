// A person's paths through the settings dialog (opened from the title bar's gear), its
// display section changing the whole window at once, its search and its sign-out, and the
// Help tab's support page filled in by keyboard.
#include "app/rezadazed_app.h"
#include "app/theme/mail_theme.h"
#include "core/widgets/notice_host.h"
#include "features/settings/presentation/display_settings_section.h"
#include "features/settings/presentation/settings_dialog.h"
#include "features/settings/presentation/settings_tile.h"
#include "kit/dialogs/app_dialog_route.h"
#include "kit/launcher/fake_launcher.h"
#include "kit/launcher/launcher.h"
#include "support/journey_harness.h"
#include "support/test_group.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCursor>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QUrlQuery>
#include <QtTest>

#include <atomic>
#include <memory>

namespace {

// Drives the settings dialog, the Help tab's pages and the sign-out through a signed-in window,
// and checks what is shown, what the test server logged and what the launcher was asked to open.
// The helpers look widgets up by object name on each call, so they can be polled while panels are
// rebuilt. Each test builds its own harness and signs in before touching the window. Fault rules
// shape the server's answers: one with holdWhile keeps a reply back until a shared flag is
// cleared, so a state that lasts only until the answer can be seen. Screenshots the tests name
// themselves go to this folder.
const QString kSettingsShots = QStringLiteral("/work/shots/s7settings");

// Null while the dialog is closed. The tests lean on both results: non-null shows that it opened,
// null that it is gone. The lookup is made afresh on each call, so no pointer is kept across a
// close.
QWidget *settingsJourneyDialog()
{
    return JourneyHarness::find<QWidget>(QStringLiteral("settingsDialog"));
}

// True only once the dialog is found, not merely when the gear took the click. A click that fails
// ends it there, without waiting for a dialog that will not come.
bool openSettingsByGear()
{
    return JourneyHarness::click(QStringLiteral("headerSettingsButton"))
           && JourneyHarness::waitFor([] { return settingsJourneyDialog() != nullptr; });
}

// Re-found right before the click: the navigation is rebuilt after each choice.
bool clickSettingsTile(const QString &key)
{
    // The wait comes first because the tile may not exist yet while the list that holds it is
    // being built. It serves tiles outside the dialog too, such as helpSupportButton on the Help
    // tab.
    return JourneyHarness::waitFor([&key] { return JourneyHarness::find<QWidget>(key) != nullptr; })
           && JourneyHarness::click(key);
}

// Empty when no title label is found, so a comparison with an expected title stays false while the
// dialog is being built, and callers can poll it without a null check.
QString shownPanelTitle()
{
    auto *title = JourneyHarness::find<QLabel>(QStringLiteral("settingsDialogPanelTitle"));
    return title ? title->text() : QString();
}

// What the shown panel draws: its visible widgets, where they are and the texts they show.
QString panelContents()
{
    auto *panel = JourneyHarness::find<QScrollArea>(QStringLiteral("settingsDialogPanel"));
    // No panel, or a panel with nothing in it, gives the empty string, which panelAnswered refuses
    // to take as settled.
    if (!panel || !panel->widget())
        return {};
    // The title leads the string, so two entries whose widgets happen to match still give
    // different contents.
    QString contents = shownPanelTitle();
    for (QWidget *w : panel->widget()->findChildren<QWidget *>()) {
        // A hidden widget draws nothing, so a change in it must not make the panel look unsettled.
        if (!w->isVisible())
            continue;
        // Measured against the panel's content widget and not its viewport: scrolling alone leaves
        // the string as it was, while a row pushed down by a new one changes it. A button named
        // save, 80 by 24 at 10,20 and reading Save, adds "|save 10,20 80x24 Save".
        const QRect at(w->mapTo(panel->widget(), QPoint()), w->size());
        contents += QStringLiteral("|%1 %2,%3 %4x%5")
                        .arg(w->objectName())
                        .arg(at.x())
                        .arg(at.y())
                        .arg(at.width())
                        .arg(at.height());
        // Labels and buttons add their text, so a wording that changes without moving anything
        // still counts as a change. Other kinds of widget add only their name and place.
        if (auto *label = qobject_cast<QLabel *>(w))
            contents += QLatin1Char(' ') + label->text();
        else if (auto *button = qobject_cast<QAbstractButton *>(w))
            contents += QLatin1Char(' ') + button->text();
    }
    return contents;
}

// Waits for the panel just opened to show its first answer: no loading ring or row left in it,
// every request the window made since `since` (a request's seq) answered by the server, and
// then the same contents over two looks in a row (the answer is handled, and the rows it
// builds are laid out, after the server has sent it).
bool panelAnswered(JourneyHarness &journey, qint64 since)
{
    // Lives outside the polled lambda and is captured by reference, so each look can be compared
    // with the one before. The first look can never succeed: this is still empty then, and empty
    // contents are refused.
    QString last;
    return JourneyHarness::waitFor([&] {
        if (JourneyHarness::find<QWidget>(QStringLiteral("settingsDialogLoading"))
            || JourneyHarness::find<QWidget>(QStringLiteral("settingsAccountsLoadingRow")))
            return false;
        // With `since` at 41, requests 42 and up must all have a status other than 0, while a
        // request 40 still pending from an earlier panel holds nothing up. The log is read again
        // at each look, so a request the panel sends later, say after its first answer, is waited
        // for as well.
        for (const localsuite::LoggedRequest &request : journey.server().requests())
            if (request.seq > since && request.status == 0)
                return false;
        const QString now = panelContents();
        // Contents that go A, B, B settle at the third look. `last` takes the new value even when
        // the two differ, or a panel that changed once would be compared with its old contents for
        // good.
        const bool same = !now.isEmpty() && now == last;
        last = now;
        return same;
    });
}

// The seq of the last request the server has logged, 0 for none.
qint64 lastRequestSeq(JourneyHarness &journey)
{
    // Searches for the highest seq instead of reading the last entry, so nothing depends on the
    // order of the log. Called before a tile is clicked, it gives panelAnswered the mark after
    // which requests count.
    qint64 seq = 0;
    for (const localsuite::LoggedRequest &request : journey.server().requests())
        seq = std::max(seq, request.seq);
    return seq;
}

// Lightness runs from 0 to 255, and below the middle counts as dark. The colour is the one the
// palette holds for the widget's own background role, not a painted pixel. A missing widget counts
// as not dark, so a poll goes on until it appears.
bool isDarkWidget(const QString &key)
{
    QWidget *w = JourneyHarness::find<QWidget>(key);
    return w && w->palette().color(w->backgroundRole()).lightness() < 128;
}

// The colour of an icon's ink: its most opaque pixel.
QColor iconInk(const QIcon &icon)
{
    // The smoothed edges of an icon are partly transparent, which makes the most opaque pixel the
    // best witness of the colour it was drawn in.
    const QImage image = icon.pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
    QColor ink;
    // The first pixel is taken because `ink` starts invalid; after that only a strictly more
    // opaque one replaces it, so the first of equals stays. An icon that gives no pixmap has no
    // pixels to visit and leaves the colour invalid.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (const QColor c = image.pixelColor(x, y); !ink.isValid() || c.alpha() > ink.alpha())
                ink = c;
    return ink;
}

bool inkIs(const QIcon &icon, const QColor &wanted)
{
    // Each channel may be off by up to 7, which leaves room for rounding in the drawing: a red of
    // 200 matches a wanted 207 but not 208. Opacity is not compared. An icon without pixels gives
    // an invalid colour and so never matches.
    const QColor ink = iconInk(icon);
    return ink.isValid() && qAbs(ink.red() - wanted.red()) < 8 && qAbs(ink.green() - wanted.green()) < 8
           && qAbs(ink.blue() - wanted.blue()) < 8;
}

// Asks the display section what it shows for a setting, apart from what the theme wears or the
// server holds. Empty when the section is not on screen, so it can be polled while the panel
// opens.
QString displayShown(const QString &key)
{
    auto *section = JourneyHarness::find<DisplaySettingsSection>(QStringLiteral("displaySettingsSection"));
    return section ? section->shownValue(key) : QString();
}

// The next settings store refused, once `held` is cleared: the choice can be seen worn
// before the refusal, however slow the machine.
localsuite::FaultRule refusedSettingsPut(const std::shared_ptr<std::atomic<bool>> &held)
{
    localsuite::FaultRule rule;
    rule.method = QStringLiteral("PUT");
    rule.path = QStringLiteral("/api/v1/settings");
    rule.status = 500;
    // The lambda holds its own share of the flag, so the flag lives as long as the rule does, even
    // if the test returns early and drops its copy. Being atomic, it can be cleared on one thread
    // while another reads it.
    rule.holdWhile = [held] { return held->load(); };
    return rule;
}

// The title is compared in English, so this fits only a window that has not been switched to
// French. The wait on it keeps a caller from clicking a display tile while another panel is still
// shown.
bool openDisplayPanel()
{
    return openSettingsByGear() && clickSettingsTile(QStringLiteral("settingsDialogCategory-3"))
           && JourneyHarness::waitFor([] { return shownPanelTitle() == QLatin1String("Display"); });
}

// From the title bar's gear: the theme tile clicked, the look worn, the dialog closed and gone.
bool chooseThemeAndClose(const QString &mode, MailTheme::Brightness worn)
{
    // `mode` and `worn` must say the same thing, "dark" with Brightness::dark, or the wait for the
    // theme runs out. The dialog is closed only after the theme has been seen worn, and the last
    // wait is for appDialogRoute to be gone, so the next click is not given while it is still up.
    return openDisplayPanel() && clickSettingsTile(QStringLiteral("settingThemeMode-") + mode)
           && JourneyHarness::waitFor([worn] { return MailTheme::current().brightness() == worn; })
           && JourneyHarness::click(QStringLiteral("settingsDialogClose"))
           && JourneyHarness::waitFor([] { return !JourneyHarness::find(QStringLiteral("appDialogRoute")); });
}

} // namespace

class SettingsJourneyTest : public QObject {
    Q_OBJECT

    std::unique_ptr<JourneyHarness> journey;
    // Shared with kit::Launcher, which holds it as the current one. The test keeps this handle to
    // read back the calls, such as the mailto link of the support report.
    std::shared_ptr<kit::FakeLauncher> launcher;

private Q_SLOTS:
    void init()
    {
        // New for each test and in place before the test builds its window, so no call from an
        // earlier test is counted where exactly one is expected.
        launcher = std::make_shared<kit::FakeLauncher>();
        kit::Launcher::setCurrent(launcher);
    }
    void cleanup()
    {
        // The order matters: the screenshot needs the window still standing, and the launcher is
        // withdrawn last, so that anything the window does while it is torn down still finds the
        // fake one.
        JourneyHarness::saveScreenshotIfFailed();
        journey.reset();
        kit::Launcher::setCurrent(nullptr);
    }

    // The dialog is opened twice because there are two ways out, Escape and the close button. The
    // second opening also shows that leaving by Escape left the gear usable.
    void gearOpensSettingsAndEscapeLeaves()
    {
        journey = std::make_unique<JourneyHarness>();
        QVERIFY(journey->signIn());
        QVERIFY(openSettingsByGear());
        QCOMPARE(shownPanelTitle(), QStringLiteral("Your accounts"));
        QVERIFY(JourneyHarness::find<QWidget>(QStringLiteral("settingsDialogAddAccount")));
        JourneyHarness::press(Qt::Key_Escape);
        QVERIFY(JourneyHarness::waitFor([] { return settingsJourneyDialog() == nullptr; }));
        // And the close button of the header.
        QVERIFY(openSettingsByGear());
        QVERIFY(JourneyHarness::click(QStringLiteral("settingsDialogClose")));
        QVERIFY(JourneyHarness::waitFor([] { return settingsJourneyDialog() == nullptr; }));
    }

    void darkThenFrenchChangeTheWholeWindowAtOnce()
    {
        journey = std::make_unique<JourneyHarness>();
        QVERIFY(journey->signIn());
        QVERIFY(openSettingsByGear());
        QVERIFY(clickSettingsTile(QStringLiteral("settingsDialogCategory-3")));
        QVERIFY(JourneyHarness::waitFor([] { return shownPanelTitle() == QLatin1String("Display"); }));
        // The window must start light, or finding it dark further down would prove nothing.
        QVERIFY(!isDarkWidget(QStringLiteral("mailTitleBar")));

        // At once: the server's answer is not waited for. It is held back until the window has
        // been seen dark, however slow the machine.
        auto held = std::make_shared<std::atomic<bool>>(true);
        localsuite::FaultRule slowStore;
        slowStore.method = QStringLiteral("PUT");
        slowStore.path = QStringLiteral("/api/v1/settings");
        slowStore.holdWhile = [held] { return held->load(); };
        // Added before the tile is clicked: a rule that came later could miss the store, which
        // would then be answered at once.
        journey->server().addFault(slowStore);
        QVERIFY(clickSettingsTile(QStringLiteral("settingThemeMode-dark")));
        QVERIFY(JourneyHarness::waitFor(
            [] { return MailTheme::current().brightness() == MailTheme::Brightness::dark; }));
        // The current theme being dark does not yet mean that each widget has taken its colours,
        // so the parts are polled one by one. The name passed as the message says which one stayed
        // light.
        for (const char *part : {"mailTitleBar", "mailRibbon", "messageListView"})
            QVERIFY2(JourneyHarness::waitFor([part] { return isDarkWidget(QString::fromLatin1(part)); }),
                     part);
        // Which of the two the window shows is not settled by this test, so either one being dark
        // is enough.
        QVERIFY(JourneyHarness::waitFor([] {
            return isDarkWidget(QStringLiteral("readingPanePlaceholder"))
                   || isDarkWidget(QStringLiteral("readingPane"));
        }));
        QVERIFY(isDarkWidget(QStringLiteral("settingsDialog")));
        // The window's icons are drawn again in the dark theme's colour, not left in the light one's.
        const QColor ink = MailTheme::current().iconColor();
        for (const char *key : {"headerSettingsButton", "ribbonSidebarToggle"}) {
            auto *button = JourneyHarness::find<QAbstractButton>(QString::fromLatin1(key));
            QVERIFY2(button && inkIs(button->icon(), ink), key);
        }
        // The field's icon belongs to its first action. The list is checked first because
        // constFirst may not be called on an empty one.
        auto *searchField = JourneyHarness::find<QLineEdit>(QStringLiteral("mailSearchField"));
        QVERIFY(searchField && !searchField->actions().isEmpty());
        QVERIFY(inkIs(searchField->actions().constFirst()->icon(), ink));
        // Cleared only here, so all the checks of the dark window above ran while the theme's
        // store had no answer.
        held->store(false);

        QVERIFY(clickSettingsTile(QStringLiteral("settingDisplayLanguage-fr")));
        // The panel's new title is the sign that French is worn; the texts below are then read
        // without a further wait. Object names stay the same in either language, so the same keys
        // still find the widgets.
        QVERIFY(JourneyHarness::waitFor([] { return shownPanelTitle() == QLatin1String("Affichage"); }));
        auto *dialogTitle = JourneyHarness::find<QLabel>(QStringLiteral("settingsDialogTitle"));
        QCOMPARE(dialogTitle->text(), QStringLiteral("Paramètres"));
        auto *home = JourneyHarness::find<QAbstractButton>(QStringLiteral("ribbonTab-0"));
        QVERIFY(home);
        QCOMPARE(home->text(), QStringLiteral("Accueil"));
        auto *search = JourneyHarness::find<QLineEdit>(QStringLiteral("mailSearchField"));
        QVERIFY(search && !search->placeholderText().isEmpty());
        JourneyHarness::saveScreenshot(QStringLiteral("journey-display-dark-fr"), kSettingsShots);
        // The choices were stored for the next start.
        QVERIFY(JourneyHarness::waitFor([this] {
            // One store for the theme and one for the language make two. The count starts from
            // zero at each poll because the whole log is read again, and more than two is accepted
            // as well.
            int puts = 0;
            for (const auto &r : journey->server().requests())
                puts += r.method == QLatin1String("PUT") && r.path == QLatin1String("/api/v1/settings") ? 1
                                                                                                        : 0;
            return puts >= 2;
        }));
    }

    void aRefusedChoiceGoesBackAndIsSaid_data()
    {
        // `control` serves twice: as the key given to displayShown and as the start of the tile's
        // name, so settingThemeMode and dark give settingThemeMode-dark. `held` is the value shown
        // before the choice, which must be back after the refusal.
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("held");
        QTest::newRow("theme") << QStringLiteral("settingThemeMode") << QStringLiteral("dark")
                               << QStringLiteral("light");
        QTest::newRow("language") << QStringLiteral("settingDisplayLanguage") << QStringLiteral("fr")
                                  << QStringLiteral("en");
        QTest::newRow("text size") << QStringLiteral("settingMessageZoom") << QStringLiteral("large")
                                   << QStringLiteral("normal");
    }
    void aRefusedChoiceGoesBackAndIsSaid()
    {
        QFETCH(QString, control);
        QFETCH(QString, chosen);
        QFETCH(QString, held);
        journey = std::make_unique<JourneyHarness>();
        QVERIFY(journey->signIn());
        QVERIFY(openDisplayPanel());
        // The starting value has to be on show first: its return after the refusal means something
        // only if it was there before the click.
        QVERIFY(JourneyHarness::waitFor([&] { return displayShown(control) == held; }));
        // Held back until the choice has been seen shown.
        auto refusalHeld = std::make_shared<std::atomic<bool>>(true);
        journey->server().addFault(refusedSettingsPut(refusalHeld));
        // Emptied just before the choice, so the notice found below can only come from what
        // follows.
        journey->notices().clear();
        QVERIFY(clickSettingsTile(control + QLatin1Char('-') + chosen));
        // The choice must be seen before the flag is cleared. The other way round, the refusal
        // could put the old value back before any poll had seen the new one.
        QVERIFY(JourneyHarness::waitFor([&] { return displayShown(control) == chosen; }));
        refusalHeld->store(false);
        const QString unsaved = QStringLiteral("The setting could not be saved. The previous value is back.");
        QVERIFY2(JourneyHarness::waitFor([&] { return journey->notices().saw(unsaved); }),
                 qPrintable(journey->notices().texts().join('|')));
        // Read without a wait: by the time the notice says that the previous value is back, it has
        // to be.
        QCOMPARE(displayShown(control), held);
        // Light is right for all three rows: the theme row has gone back to it, and the language
        // and text size rows never leave it.
        QCOMPARE(MailTheme::current().brightness(), MailTheme::Brightness::light);
        QVERIFY(JourneyHarness::waitFor([] { return shownPanelTitle() == QLatin1String("Display"); }));
        JourneyHarness::saveScreenshot(QStringLiteral("journey-refused-") + control, kSettingsShots);
        // The next choice goes through as usual.
        QVERIFY(clickSettingsTile(control + QLatin1Char('-') + chosen));
        QVERIFY(JourneyHarness::waitFor([&] { return displayShown(control) == chosen; }));
        // Its store answered and read: a refusal would have taken the choice back by then.
        QVERIFY(JourneyHarness::waitFor([this] {
            int stored = 0;
            // Whole-number division keeps the first digit: 200 and 204 both give 2 and count,
            // while the refused store's 500 gives 5 and does not.
            for (const auto &r : journey->server().requests())
                stored += r.method == QLatin1String("PUT") && r.path == QLatin1String("/api/v1/settings")
                          && r.status / 100 == 2;
            return stored >= 1;
        }));
        QVERIFY(journey->settleWithServer());
        QCOMPARE(displayShown(control), chosen);
        const QStringList cut = JourneyHarness::cutTexts(settingsJourneyDialog());
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join('\n')));
    }

    // A calendar left for mail, the theme changed there: the calendar comes back in the new
    // colours, built anew, rather than in the ones it was made with; changed with the calendar
    // or the contacts on screen, the page takes them at once.
    void aKeptModulePageWearsANewTheme()
    {
        journey = std::make_unique<JourneyHarness>();
        QVERIFY(journey->signIn());
        QVERIFY(JourneyHarness::click(QStringLiteral("railCalendar")));
        QVERIFY(JourneyHarness::waitFor([] { return JourneyHarness::find(QStringLiteral("calendarToday")); }));
        // A QPointer becomes null by itself when its widget is destroyed, which lets the test see
        // the old page go without touching freed memory.
        QPointer<QWidget> lightCalendar = JourneyHarness::find(QStringLiteral("calendarScreen"));
        QVERIFY(JourneyHarness::click(QStringLiteral("railMail")));
        QVERIFY(
            JourneyHarness::waitFor([this] { return journey->location() == QLatin1String("/mail/INBOX"); }));
        // Still alive after the move to mail, which shows that the page is kept when left. Its end
        // further down is then owed to the theme change and not to the move.
        QVERIFY(lightCalendar);
        QVERIFY(chooseThemeAndClose(QStringLiteral("dark"), MailTheme::Brightness::dark));
        QVERIFY(JourneyHarness::waitFor([&] { return lightCalendar.isNull(); }));
        QVERIFY(JourneyHarness::click(QStringLiteral("railCalendar")));
        QVERIFY(JourneyHarness::waitFor([] { return JourneyHarness::find(QStringLiteral("calendarToday")); }));
        auto *today = JourneyHarness::find<QWidget>(QStringLiteral("calendarToday"));
        // QColor::name gives the colour as #rrggbb, which is looked for in the button's style
        // sheet. The button was found after the old page was gone, so it belongs to the new one.
        QVERIFY(today->styleSheet().contains(MailTheme::current().colors().onSurface.name()));

        // Back to light from the calendar's own title bar: the page under the dialog follows.
        QVERIFY(chooseThemeAndClose(QStringLiteral("light"), MailTheme::Brightness::light));
        // Found again at each poll, since a page rebuilt for the theme would leave an earlier
        // pointer dangling. The colour is asked of the light theme by name, so a window still dark
        // cannot pass.
        QVERIFY(JourneyHarness::waitFor([] {
            auto *shown = JourneyHarness::find<QWidget>(QStringLiteral("calendarToday"));
            return shown && shown->styleSheet().contains(MailTheme::light().colors().onSurface.name());
        }));

        // So does the contacts page.
        QVERIFY(JourneyHarness::click(QStringLiteral("railContacts")));
        QVERIFY(
            JourneyHarness::waitFor([] { return JourneyHarness::find(QStringLiteral("addContactButton")); }));
        // The steps are spelled out here without chooseThemeAndClose: the dialog is closed
        // straight after the click, and the only wait for the new theme is on the contacts page's
        // own button.
        QVERIFY(openDisplayPanel());
        QVERIFY(clickSettingsTile(QStringLiteral("settingThemeMode-dark")));
        QVERIFY(JourneyHarness::click(QStringLiteral("settingsDialogClose")));
        QVERIFY(JourneyHarness::waitFor([] {
            auto *add = JourneyHarness::find<QWidget>(QStringLiteral("addContactButton"));
            return add && add->styleSheet().contains(MailTheme::dark().colors().primary.name());
        }));
    }

    void aRefusedDarkDoesNotStartDark()
    {
        journey = std::make_unique<JourneyHarness>();
        QVERIFY(journey->signIn());
        QVERIFY(openDisplayPanel());
        // Holding the refusal until dark has been seen makes sure that dark really was worn once;
        // otherwise a later light start would say nothing about a choice taken back.
        auto refusalHeld = std::make_shared<std::atomic<bool>>(true);
        journey->server().addFault(refusedSettingsPut(refusalHeld));
        QVERIFY(clickSettingsTile(QStringLiteral("settingThemeMode-dark")));
        QVERIFY(JourneyHarness::waitFor(
            [] { return MailTheme::current().brightness() == MailTheme::Brightness::dark; }));
        refusalHeld->store(false);
        QVERIFY(JourneyHarness::waitFor([this] {
            return journey->notices().saw(
                QStringLiteral("The setting could not be saved. The previous value is back."));
        }));
        // The theme gets a wait of its own after the notice. The restart must not begin before
        // light is back, as it is the state after the refusal that is being tested.
        QVERIFY(JourneyHarness::waitFor(
            [] { return MailTheme::current().brightness() == MailTheme::Brightness::light; }));
        // The next start, before the server's settings come back, wears what the server holds:
        // they are held back until the start has been seen.
        auto held = std::make_shared<std::atomic<bool>>(true);
        localsuite::FaultRule slowSettings;
        slowSettings.method = QStringLiteral("GET");
        slowSettings.path = QStringLiteral("/api/v1/settings");
        slowSettings.holdWhile = [held] { return held->load(); };
        // In place before the restart, so the new start's reading of the settings is the one held
        // back.
        journey->server().addFault(slowSettings);
        QVERIFY(journey->restart());
        // Looked at while the flag is still set, so the light theme seen here cannot come from the
        // server's answer.
        QCOMPARE(MailTheme::current().brightness(), MailTheme::Brightness::light);
        held->store(false);
        QVERIFY(JourneyHarness::waitFor(
            [this] { return journey->location().startsWith(QLatin1String("/mail")); }));
        QVERIFY(openDisplayPanel());
        // With the answer let through, the section must show light as well, which tells that the
        // server never took the refused value.
        QVERIFY(JourneyHarness::waitFor(
            [] { return displayShown(QStringLiteral("settingThemeMode")) == QLatin1String("light"); }));
        QCOMPARE(MailTheme::current().brightness(), MailTheme::Brightness::light);
        const QStringList cut = JourneyHarness::cutTexts(settingsJourneyDialog());
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join('\n')));
    }

    void anEntryFoundBySearch()
    {
        journey = std::make_unique<JourneyHarness>();
        QVERIFY(journey->signIn());
        QVERIFY(openSettingsByGear());
        // Typed keys go to the widget that has the keyboard, so the field is clicked before
        // anything is typed.
        QVERIFY(JourneyHarness::click(QStringLiteral("settingsDialogSearch")));
        JourneyHarness::type(QStringLiteral("sig"));
        // Both halves are needed: the first entry present says that there is a match, the second
        // one absent says that the list has been narrowed. Entries are numbered as listed, so
        // number 0 is here the only match.
        QVERIFY(JourneyHarness::waitFor([] {
            auto *only = JourneyHarness::find<SettingsTile>(QStringLiteral("settingsDialogSub-0"));
            return only && !JourneyHarness::find<QWidget>(QStringLiteral("settingsDialogSub-1"));
        }));
        JourneyHarness::saveScreenshot(QStringLiteral("journey-search"), kSettingsShots);
        QVERIFY(clickSettingsTile(QStringLiteral("settingsDialogSub-0")));
        QVERIFY(JourneyHarness::waitFor([] { return shownPanelTitle() == QLatin1String("Signatures"); }));
        // Opening an entry from the search must also mark the category it belongs to, so the
        // navigation and the panel agree.
        QVERIFY(JourneyHarness::waitFor([] {
            auto *mail = JourneyHarness::find<SettingsTile>(QStringLiteral("settingsDialogCategory-1"));
            return mail && mail->isSelected();
        }));
    }

    void signOutLandsOnTheLoginScreen()
    {
        journey = std::make_unique<JourneyHarness>();
        QVERIFY(journey->signIn());
        QVERIFY(openSettingsByGear());
        QVERIFY(clickSettingsTile(QStringLiteral("settingsDialogCategory-3")));
        QVERIFY(clickSettingsTile(QStringLiteral("settingsDialogSub-1")));
        QVERIFY(JourneyHarness::waitFor([] { return shownPanelTitle() == QLatin1String("Session"); }));
        QVERIFY(clickSettingsTile(QStringLiteral("settingsDialogLogoutTile")));
        QVERIFY(JourneyHarness::waitFor([this] { return journey->location() == QLatin1String("/login"); }));
        // Not waited for: once the login screen is the location, no settings dialog may be left
        // over it.
        QVERIFY(!settingsJourneyDialog());
        bool loggedOut = false;
        // The login screen alone would not show that the server was told, so its log is searched
        // for the request. Once found, |= keeps the result true whatever requests follow.
        for (const auto &r : journey->server().requests())
            loggedOut |= r.method == QLatin1String("POST") && r.path == QLatin1String("/api/v1/auth/logout");
        QVERIFY(loggedOut);
    }

    void supportReportFilledByKeyboard()
    {
        journey = std::make_unique<JourneyHarness>();
        QVERIFY(journey->signIn());
        QVERIFY(JourneyHarness::click(QStringLiteral("ribbonTab-2")));
        QVERIFY(clickSettingsTile(QStringLiteral("helpSupportButton")));
        QVERIFY(JourneyHarness::waitFor(
            [] { return JourneyHarness::find<QWidget>(QStringLiteral("bugReportPage")); }));
        // Nothing is typed until the page has put the keyboard in the subject by itself; earlier
        // keys would go to whatever had it before.
        QVERIFY(JourneyHarness::waitFor([] {
            return JourneyHarness::focusWidget()
                   && JourneyHarness::focusWidget()->objectName() == QLatin1String("bugSubject");
        }));
        JourneyHarness::type(QStringLiteral("Outbox stuck"));
        JourneyHarness::press(Qt::Key_Return); // the next field
        JourneyHarness::type(QStringLiteral("It stays there."));
        JourneyHarness::press(Qt::Key_Tab);
        JourneyHarness::type(QStringLiteral("Send a mail"));
        JourneyHarness::press(Qt::Key_Tab); // the diagnostics switch
        JourneyHarness::press(Qt::Key_Tab); // send
        // Proves the tab order before Space is pressed: two steps from the last text must pass the
        // switch and land on the send button, or Space would act on another control.
        QVERIFY(JourneyHarness::focusWidget()
                && JourneyHarness::focusWidget()->objectName() == QLatin1String("bugSend"));
        JourneyHarness::saveScreenshot(QStringLiteral("journey-bug-report"), kSettingsShots);
        JourneyHarness::press(Qt::Key_Space);
        QVERIFY(JourneyHarness::waitFor([this] { return launcher->calls().size() == 1; }));
        const QUrl link = launcher->calls().first().url;
        QCOMPARE(link.scheme(), QStringLiteral("mailto"));
        // Fully decoded, the percent signs of the link become characters again, so the text is
        // compared as it was typed, with its spaces and line breaks.
        QCOMPARE(QUrlQuery(link).queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded),
                 QStringLiteral("[RezadAzed desktop] Outbox stuck"));
        const QString body = QUrlQuery(link).queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded);
        // Each typed text must stand under its own heading, which also shows that Return and Tab
        // moved between the fields instead of being written into them. Only the start is compared,
        // so whatever follows the Diagnostic heading is left open.
        QVERIFY2(body.startsWith(QStringLiteral("Sujet : Outbox stuck\n\nDescription :\nIt stays there.\n\n"
                                                "Étapes pour reproduire :\nSend a mail\n\n--- Diagnostic")),
                 qPrintable(body));
        // Escape leaves the page.
        JourneyHarness::press(Qt::Key_Escape);
        QVERIFY(JourneyHarness::waitFor(
            [] { return !JourneyHarness::find<QWidget>(QStringLiteral("bugReportPage")); }));
    }

    void reportPageLeftKeepsTheKeyboardInTheDialog_data()
    {
        QTest::addColumn<bool>("byEscape");
        QTest::newRow("back button") << false;
        QTest::newRow("Escape") << true;
    }
    // Settings, About, "Report a problem", then back to the dialog: the keyboard is the
    // dialog's again, the search field behind it opens nothing over it, and Escape closes the
    // dialog without moving the page behind.
    void reportPageLeftKeepsTheKeyboardInTheDialog()
    {
        QFETCH(bool, byEscape);
        journey = std::make_unique<JourneyHarness>();
        QVERIFY(journey->signIn());
        const QString where = journey->location();
        QVERIFY(openSettingsByGear());
        QVERIFY(clickSettingsTile(QStringLiteral("settingsDialogCategory-3")));
        QVERIFY(clickSettingsTile(QStringLiteral("settingsDialogSub-2")));
        QVERIFY(JourneyHarness::waitFor([] { return JourneyHarness::find(QStringLiteral("aboutSection")); }));
        QVERIFY(clickSettingsTile(QStringLiteral("settingsReportBug")));
        QVERIFY(JourneyHarness::waitFor(
            [] { return JourneyHarness::find<QWidget>(QStringLiteral("bugReportPage")); }));
        // Both ways out are tried because each must give the keyboard back to the dialog. Escape
        // here may close the report page only: the dialog has to be there still for the checks
        // below.
        if (byEscape)
            JourneyHarness::press(Qt::Key_Escape);
        else
            QVERIFY(JourneyHarness::click(QStringLiteral("bugReportBack")));
        QVERIFY(JourneyHarness::waitFor(
            [] { return !JourneyHarness::find<QWidget>(QStringLiteral("bugReportPage")); }));
        // False when no widget has the keyboard, and false when the one that has it belongs to no
        // dialog route, such as the search field of the window behind.
        const auto keyboardInDialog = [] {
            QWidget *focus = JourneyHarness::focusWidget();
            return focus && kit::AppDialogRoute::of(focus);
        };
        QVERIFY2(JourneyHarness::waitFor(keyboardInDialog),
                 qPrintable(JourneyHarness::focusWidget() ? JourneyHarness::focusWidget()->objectName()
                                                          : QStringLiteral("no focus")));
        // What the page's going started has run: the keyboard stayed and no suggestions opened.
        QVERIFY(journey->settleWithServer());
        QVERIFY(keyboardInDialog());
        QVERIFY(!JourneyHarness::find(QStringLiteral("searchSuggestionsPanel")));
        JourneyHarness::press(Qt::Key_Escape);
        QVERIFY(JourneyHarness::waitFor([] { return settingsJourneyDialog() == nullptr; }));
        QCOMPARE(journey->location(), where);
        const QStringList cut = JourneyHarness::cutTexts();
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join('\n')));
    }

    // Every entry's texts whole and no sideways scroll bar under the panel: the rows wrap
    // instead, in either language (the French labels are the longer).
    void textsFit_data()
    {
        // Two themes by two widths make four English rows, and French adds one per theme at 800,
        // the narrower width, where its longer labels have the least room: six in all.
        QTest::addColumn<QString>("theme");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("language");
        for (const QString &theme : {QStringLiteral("light"), QStringLiteral("dark")})
            for (const int width : {800, 1400})
                QTest::addRow("%s %d", qPrintable(theme), width) << theme << width << QStringLiteral("en");
        QTest::newRow("light 800 fr") << QStringLiteral("light") << 800 << QStringLiteral("fr");
        QTest::newRow("dark 800 fr") << QStringLiteral("dark") << 800 << QStringLiteral("fr");
    }
    void textsFit()
    {
        QFETCH(QString, theme);
        QFETCH(int, width);
        QFETCH(QString, language);
        JourneyHarness::Options options;
        options.theme = theme;
        options.language = language;
        options.size = QSize(width, 900);
        journey = std::make_unique<JourneyHarness>(options);
        QVERIFY(journey->signIn());
        QVERIFY(openSettingsByGear());
        // Findings are gathered over all the entries and judged once at the end, so a single run
        // names each text that is cut and the panel it is in.
        QStringList cut;
        for (int category = 0; category < 4; ++category) {
            QVERIFY(clickSettingsTile(QStringLiteral("settingsDialogCategory-%1").arg(category)));
            // Entries are counted up until the next number has no tile, so an entry added to a
            // category is covered without a change here. The number of categories, on the other
            // hand, is fixed in the loop above.
            for (int entry = 0;; ++entry) {
                const QString key = QStringLiteral("settingsDialogSub-%1").arg(entry);
                if (!JourneyHarness::find<QWidget>(key))
                    break;
                // Must be read before the click. Read after it, the number could already include
                // the requests the new panel sends, and panelAnswered would not wait for them.
                const qint64 before = lastRequestSeq(*journey);
                QVERIFY(clickSettingsTile(key));
                QVERIFY2(panelAnswered(*journey, before), qPrintable(key));
                const QString title = shownPanelTitle();
                for (const QString &c : JourneyHarness::cutTexts(settingsJourneyDialog()))
                    cut << title + QStringLiteral(": ") + c;
                auto *panel = JourneyHarness::find<QScrollArea>(QStringLiteral("settingsDialogPanel"));
                if (panel && panel->horizontalScrollBar()->isVisible()) {
                    // The pieces that ask for more than the panel has, to say which row.
                    QStringList wide;
                    // Only helps the message: the sideways scroll is reported whether or not a
                    // piece is found. In a viewport of 560 px, it lists the visible pieces that
                    // ask for more than 520.
                    for (QWidget *w : panel->widget()->findChildren<QWidget *>())
                        if (w->isVisible() && w->minimumSizeHint().width() > panel->viewport()->width() - 40)
                            wide << QStringLiteral("%1/%2 %3")
                                        .arg(QString::fromLatin1(w->metaObject()->className()),
                                             w->objectName())
                                        .arg(w->minimumSizeHint().width());
                    cut << title
                               + QStringLiteral(": scrolls sideways, %1 px in %2 (%3)")
                                     .arg(panel->widget()->minimumSizeHint().width())
                                     .arg(panel->viewport()->width())
                                     .arg(wide.join(QStringLiteral(", ")));
                }
                // Each combination has a file of its own, for example entry-3-0-dark-800-fr, so no
                // row overwrites the picture of another.
                JourneyHarness::saveScreenshot(QStringLiteral("entry-%1-%2-%3-%4-%5")
                                                   .arg(category)
                                                   .arg(entry)
                                                   .arg(theme)
                                                   .arg(width)
                                                   .arg(language),
                                               kSettingsShots);
            }
        }
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join('\n')));
        QVERIFY(JourneyHarness::click(QStringLiteral("settingsDialogClose")));
        QVERIFY(JourneyHarness::waitFor([] { return settingsJourneyDialog() == nullptr; }));
    }

    void supportAndTipsTextsFit_data() { textsFit_data(); }
    void supportAndTipsTextsFit()
    {
        QFETCH(QString, theme);
        QFETCH(int, width);
        JourneyHarness::Options options;
        options.theme = theme;
        options.size = QSize(width, 900);
        journey = std::make_unique<JourneyHarness>(options);
        QVERIFY(journey->signIn());
        QVERIFY(JourneyHarness::click(QStringLiteral("ribbonTab-2")));
        // The message names the widget that holds the mouse, the open popup, the modal window and
        // the widget under the pointer, any of which could have taken the click meant for the tab.
        // A dash stands for none.
        QVERIFY2(JourneyHarness::waitFor(
                     [] { return JourneyHarness::find<QWidget>(QStringLiteral("helpSupportButton")); }),
                 qPrintable(
                     QStringLiteral("the Help tab did not open; grabber %1 popup %2 modal %3 under %4")
                         .arg(QWidget::mouseGrabber() ? QWidget::mouseGrabber()->objectName()
                                                      : QStringLiteral("-"),
                              QApplication::activePopupWidget()
                                  ? QApplication::activePopupWidget()->objectName()
                                  : QStringLiteral("-"),
                              QApplication::activeModalWidget()
                                  ? QApplication::activeModalWidget()->objectName()
                                  : QStringLiteral("-"),
                              QApplication::widgetAt(QCursor::pos())
                                  ? QString::fromLatin1(
                                        QApplication::widgetAt(QCursor::pos())->metaObject()->className())
                                        + QLatin1Char('/')
                                        + QApplication::widgetAt(QCursor::pos())->objectName()
                                  : QStringLiteral("-"))));
        QVERIFY(clickSettingsTile(QStringLiteral("helpSupportButton")));
        QVERIFY(JourneyHarness::waitFor(
            [] { return JourneyHarness::find<QWidget>(QStringLiteral("bugReportPage")); }));
        // Kept and not judged yet, so that the texts cut on this page and those cut in the tips
        // dialog are reported together.
        QStringList pageCut = JourneyHarness::cutTexts(
            JourneyHarness::find<QWidget>(QStringLiteral("bugReportPage")));
        JourneyHarness::saveScreenshot(QStringLiteral("bug-report-%1-%2").arg(theme).arg(width),
                                       kSettingsShots);
        JourneyHarness::press(Qt::Key_Escape);
        QVERIFY(JourneyHarness::waitFor(
            [] { return !JourneyHarness::find<QWidget>(QStringLiteral("bugReportPage")); }));
        QVERIFY(clickSettingsTile(QStringLiteral("helpTipsButton")));
        QVERIFY(JourneyHarness::waitFor(
            [] { return JourneyHarness::find<QWidget>(QStringLiteral("tipsDialog")); }));
        // Its opening played and laid out: the texts are whole.
        JourneyHarness::waitFor([] {
            return JourneyHarness::cutTexts(JourneyHarness::find<QWidget>(QStringLiteral("tipsDialog")))
                .isEmpty();
        });
        // The wait above may run out without failing the test: texts still cut by then are
        // gathered here and named in the message below.
        pageCut << JourneyHarness::cutTexts(JourneyHarness::find<QWidget>(QStringLiteral("tipsDialog")));
        JourneyHarness::saveScreenshot(QStringLiteral("tips-%1-%2").arg(theme).arg(width), kSettingsShots);
        QVERIFY2(pageCut.isEmpty(), qPrintable(pageCut.join('\n')));
        QVERIFY(JourneyHarness::click(QStringLiteral("tipsClose")));
    }

    void theRulesTipOpensSettingsOnRules()
    {
        journey = std::make_unique<JourneyHarness>();
        QVERIFY(journey->signIn());
        QVERIFY(JourneyHarness::click(QStringLiteral("ribbonTab-2")));
        QVERIFY(clickSettingsTile(QStringLiteral("helpTipsButton")));
        QVERIFY(clickSettingsTile(QStringLiteral("tipAction-2")));
        QVERIFY(JourneyHarness::waitFor([] { return settingsJourneyDialog() != nullptr; }));
        // The tip's action must replace the tips dialog, not stack the settings on top of it.
        QVERIFY(!JourneyHarness::find<QWidget>(QStringLiteral("tipsDialog")));
        // The dialog can be found before its panel is the one asked for, so the title has a wait
        // of its own.
        QVERIFY(JourneyHarness::waitFor([] { return shownPanelTitle() == QLatin1String("Rules"); }));
    }
};

// The .moc include has to follow the class: a Q_OBJECT class defined in a .cpp needs its generated
// code in the same file, after its definition.
RZ_TEST_CLASS(SettingsJourneyTest)
#include "settings_journey_test.moc"
