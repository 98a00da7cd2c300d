// The root view follows the "themeMode" user setting: the palette changes, the page and the
// route stay.
#include "app/rezadazed_app.h"
#include "app/theme/mail_theme.h"
#include "core/api/mail_api_client.h"
#include "features/account/application/onboarding_gate.h"
#include "features/account/data/account_repository.h"
#include "features/auth/application/session_cubit.h"
#include "features/settings/application/user_settings_cubit.h"
#include "kit/preferences/memory_preferences.h"
#include "kit/router.h"
#include "kit/service_registry.h"
#include "support/hang_guard.h"
#include "support/session_fixture.h"
#include "support/task_outcome.h"
#include "support/test_group.h"

#include <QApplication>
#include <QVBoxLayout>
#include <QtTest>

// Every slot runs with a signed-in SessionFixture and a freshly filled service registry. The
// registry is one instance for the whole process, so whatever a slot adds to it has to be gone
// before the next slot starts.
class ThemeSwitchTest : public QObject {
    Q_OBJECT

    std::unique_ptr<SessionFixture> s;

private Q_SLOTS:
    void init()
    {
        s = std::make_unique<SessionFixture>();
        // The login is awaited here, before a slot builds the root view, so the view starts with a
        // session and the slots can wait for the inbox.
        awaitResult(s->repository->login(SessionFixture::kDemo, SessionFixture::kPassword));
        auto &r = kit::ServiceRegistry::instance();
        // Clears what another test class may have left in the shared registry before this slot's
        // services go in.
        r.reset();
        r.registerSingleton<SecureTokenStorage>(s->storage);
        r.registerSingleton<AuthEvents>(s->events);
        r.registerSingleton<SessionRepository>(s->repository);
        auto accounts = std::make_shared<AccountRepository>(
            std::make_shared<MailApiClient>(s->serviceClient()));
        r.registerSingleton<AccountRepository>(accounts);
        auto gate = std::make_shared<OnboardingGate>(accounts);
        // Marks the welcome step as done before the gate is registered. Otherwise the gate could
        // send the router to the welcome page, and the waits for /mail/INBOX would time out.
        awaitResult(gate->markSeen());
        r.registerSingleton<OnboardingGate>(gate);
        r.registerSingleton<UserSettingsCubit>(std::make_shared<UserSettingsCubit>(accounts));
    }
    void cleanup()
    {
        // The registry lets go first, because its account services talk to the fixture through
        // serviceClient(); the fixture is destroyed after them.
        kit::ServiceRegistry::instance().reset();
        s.reset();
    }

    void darkSettingKeepsTheRoute()
    {
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        // Created with new and a parent, so the window on the stack deletes it at the end of the
        // slot.
        auto *app = new RezadazedApp(&window);
        layout->addWidget(app);
        window.resize(1200, 800);
        window.show();
        // Start-up runs through the event loop, so the route is polled, with an explicit limit in
        // place of QTRY_COMPARE's default of five seconds.
        QTRY_COMPARE_WITH_TIMEOUT(app->router()->currentLocation(), QStringLiteral("/mail/INBOX"),
                                  hang_guard::kLimitMs);
        QTRY_COMPARE(app->session()->state(), SessionStatus::authenticated);
        auto settings = kit::di<UserSettingsCubit>();
        // Starts from a known light palette, so that the later step to dark is a real change
        // whatever theme the view came up with.
        awaitResult(settings->setValue(QStringLiteral("themeMode"), QStringLiteral("light")));
        QTRY_COMPARE(QApplication::palette().color(QPalette::Highlight), QColor::fromRgba(0xFF2564CB));
        app->router()->go(QStringLiteral("/mail/INBOX/m-1"));
        QTRY_COMPARE(app->router()->currentLocation(), QStringLiteral("/mail/INBOX/m-1"));
        // The page's address and the stack depth are taken before the switch. Finding both
        // unchanged afterwards shows that the page was neither rebuilt nor pushed a second time.
        QWidget *page = app->router()->currentPage();
        const int depth = app->router()->depth();

        awaitResult(settings->setValue(QStringLiteral("themeMode"), QStringLiteral("dark")));
        // Only this colour is polled. The checks below run once it has changed, so the rest of the
        // palette and the style sheet must already be in place by then.
        QTRY_COMPARE(QApplication::palette().color(QPalette::Highlight), QColor::fromRgba(0xFF87B4F5));
        QCOMPARE(QApplication::palette().color(QPalette::Window), QColor::fromRgba(0xFF292929));
        QCOMPARE(qApp->styleSheet(), MailTheme::dark().styleSheet());
        QCOMPARE(app->router()->currentLocation(), QStringLiteral("/mail/INBOX/m-1"));
        QCOMPARE(app->router()->currentPage(), page);
        QCOMPARE(app->router()->depth(), depth);
        QCOMPARE(app->session()->state(), SessionStatus::authenticated);
    }

    // The theme last chosen on this machine is worn from the root view's first frame, before the
    // user's settings come back; once they do, their theme wins and is the one remembered.
    void lastThemeWornUntilTheSettingsCome_data()
    {
        QTest::addColumn<QString>("remembered"); // empty: nothing kept yet
        QTest::addColumn<QString>("onServer");
        QTest::addColumn<QString>("firstLook");
        QTest::addColumn<QString>("finalLook");
        // Counts the changes after the first look: 0 when firstLook and finalLook are equal, 1
        // when the settings bring another one.
        QTest::addColumn<int>("appearanceChanges");
        QTest::newRow("kept dark, still dark") << "dark"
                                               << "dark"
                                               << "dark"
                                               << "dark" << 0;
        QTest::newRow("kept dark, now light") << "dark"
                                              << "light"
                                              << "dark"
                                              << "light" << 1;
        QTest::newRow("nothing kept, dark") << ""
                                            << "dark"
                                            << "system"
                                            << "dark" << 1;
        // An empty onServer means that no setting is sent. The remembered dark then gives way to
        // "system", which is also what must be remembered at the end.
        QTest::newRow("kept dark, no setting") << "dark"
                                               << ""
                                               << "dark"
                                               << "system" << 1;
    }
    void lastThemeWornUntilTheSettingsCome()
    {
        QFETCH(QString, remembered);
        QFETCH(QString, onServer);
        QFETCH(QString, firstLook);
        QFETCH(QString, finalLook);
        QFETCH(int, appearanceChanges);
        const QString key = QStringLiteral("last_theme_mode");
        auto preferences = std::make_shared<kit::MemoryPreferences>();
        // The key stays absent for an empty column, so that row tests a missing entry and not an
        // empty text.
        if (!remembered.isEmpty())
            preferences->setText(key, remembered);
        // Registered before the root view is built, since the look is checked straight after its
        // constructor.
        kit::ServiceRegistry::instance().registerSingleton<kit::Preferences>(preferences);
        if (!onServer.isEmpty())
            awaitResult(
                kit::di<AccountRepository>()->updateUserSettings({{QStringLiteral("themeMode"), onServer}}));
        // Another look than the one expected first, so that the start has to put it in place.
        const bool darkFirst = &MailTheme::forSetting(firstLook) == &MailTheme::dark();
        // Themes are compared by address, so forSetting must return the shared objects. If
        // firstLook resolves to dark, light is applied here, and the other way round; a root view
        // that applied nothing would fail the first check.
        MailTheme::apply(darkFirst ? MailTheme::light() : MailTheme::dark());

        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *app = new RezadazedApp(&window);
        layout->addWidget(app);
        // No event has been processed since the constructor, so the remembered theme has to be
        // applied inside it and not by a later signal.
        QCOMPARE(&MailTheme::current(), &MailTheme::forSetting(firstLook));
        window.resize(1200, 800);
        window.show();

        QTRY_COMPARE_WITH_TIMEOUT(app->router()->currentLocation(), QStringLiteral("/mail/INBOX"),
                                  hang_guard::kLimitMs);
        QTRY_COMPARE(&MailTheme::current(), &MailTheme::forSetting(finalLook));
        QCOMPARE(app->appearanceChanges(), appearanceChanges);
        // A missing entry reads as "system", so the row without a setting passes whether that word
        // is stored or the key is removed.
        QCOMPARE(preferences->text(key).value_or(QStringLiteral("system")), finalLook);
    }
};

// The .moc include after this is needed because a class with Q_OBJECT is defined in a .cpp file.
RZ_TEST_CLASS(ThemeSwitchTest)
#include "theme_switch_test.moc"
