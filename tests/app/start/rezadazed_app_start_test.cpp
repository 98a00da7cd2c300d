// The root view's start against the local server, read from the server's request log: what
// is asked of the service, with which token, and when the user's settings take effect.
#include "app/policy_denial_banner.h"
#include "app/rezadazed_app.h"
#include "app/theme/mail_theme.h"
#include "core/api/mail_api_client.h"
#include "features/account/application/onboarding_gate.h"
#include "features/account/data/account_repository.h"
#include "features/auth/application/session_cubit.h"
#include "features/settings/application/user_settings_cubit.h"
#include "kit/router.h"
#include "kit/service_registry.h"
#include "l10n/l10n.h"
#include "support/hang_guard.h"
#include "support/session_fixture.h"
#include "support/task_outcome.h"
#include "support/test_group.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest>

using Keys = SecureTokenStorage;

namespace {

const QString kSettings = QStringLiteral("/api/v1/settings");
const QString kAccounts = QStringLiteral("/api/v1/accounts");
const QString kRefresh = QStringLiteral("/api/v1/auth/refresh");

bool isServiceCall(const localsuite::LoggedRequest &r)
{
    return r.path.startsWith(QLatin1String("/api/v1/")) && !r.path.startsWith(QLatin1String("/api/v1/auth/"));
}

} // namespace

class RezadazedAppStartTest : public QObject {
    Q_OBJECT

    std::unique_ptr<SessionFixture> s;
    std::unique_ptr<QWidget> window;
    RezadazedApp *app = nullptr;

    // The registry as the program fills it for the root view, over the fixture's session stack.
    void registerServices()
    {
        auto &r = kit::ServiceRegistry::instance();
        r.reset();
        r.registerSingleton<SecureTokenStorage>(s->storage);
        r.registerSingleton<AuthEvents>(s->events);
        r.registerSingleton<RefreshCoordinator>(s->coordinator);
        r.registerSingleton<SessionRepository>(s->repository);
        auto accounts = std::make_shared<AccountRepository>(
            std::make_shared<MailApiClient>(s->serviceClient()));
        r.registerSingleton<AccountRepository>(accounts);
        r.registerSingleton<OnboardingGate>(std::make_shared<OnboardingGate>(accounts));
        r.registerSingleton<UserSettingsCubit>(std::make_shared<UserSettingsCubit>(accounts));
    }

    void start()
    {
        window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        app = new RezadazedApp(window.get());
        layout->addWidget(app);
        window->resize(1200, 800);
        window->show();
    }

    // Stores settings for a user on the server, as another device of theirs would.
    void storeSettings(const QString &email, const QString &theme, const QString &language)
    {
        kit::HttpClient client(s->fx->origin());
        client.setHeader(QStringLiteral("Authorization"),
                         QStringLiteral("Bearer ") + s->fx->accessTokenFor(email));
        auto values = kit::OrderedJson::object();
        values.insert(QStringLiteral("themeMode"), theme);
        values.insert(QStringLiteral("displayLanguage"), language);
        values.insert(QStringLiteral("onboardingSeen"), QStringLiteral("true"));
        auto body = kit::OrderedJson::object();
        body.insert(QStringLiteral("settings"), std::move(values));
        awaitResult(client.request("PUT", kSettings, body));
    }

    QList<localsuite::LoggedRequest> serviceCalls() const
    {
        QList<localsuite::LoggedRequest> calls;
        for (const auto &r : s->fx->requests())
            if (isServiceCall(r))
                calls.append(r);
        return calls;
    }

    bool isDark() const
    {
        return QApplication::palette().color(QPalette::Window) == QColor::fromRgba(0xFF292929);
    }

private Q_SLOTS:
    void init()
    {
        QApplication::setPalette(MailTheme::forMode(QStringLiteral("light")));
        s = std::make_unique<SessionFixture>();
        registerServices();
    }
    void cleanup()
    {
        window.reset();
        app = nullptr;
        kit::ServiceRegistry::instance().reset();
        s.reset();
    }

    // A stored access token that expired and an app token: the start-up exchange is the one
    // renewal, and the start-up calls (settings, the onboarding gate's two, a third client's
    // own) leave only after it, with its token; the two settings readers share one answer.
    void restoreIsTheOneRenewalOfTheStart()
    {
        const QString user = s->userId(SessionFixture::kDemo);
        const QString stale = s->auth().issueAccessToken(user);
        s->store->set(Keys::kAccessTokenKey, stale);
        s->store->set(Keys::kAppTokenKey, s->auth().issueAppToken(user, SessionFixture::kDeviceName).token);
        s->auth().expireAccessTokens();
        s->auth().setRenewalDelayMs(200);
        s->fx->clearRequests();

        start();
        // Another service client (as the calendar's) calls at once as well.
        auto otherClient = s->serviceClient();
        auto third = otherClient->get(kAccounts);
        QTRY_COMPARE_WITH_TIMEOUT(app->session()->state(), SessionStatus::authenticated, hang_guard::kLimitMs);
        QCOMPARE(awaitResult(std::move(third)).statusCode, 200);
        // The gate read the settings and the accounts; where it sends the user is not the point.
        QTRY_VERIFY_WITH_TIMEOUT(app->router()->currentLocation() == QLatin1String("/welcome")
                                     || app->router()->currentLocation() == QLatin1String("/mail/INBOX"),
                                 hang_guard::kLimitMs);
        QTRY_VERIFY(s->requests("GET", kAccounts).size() >= 2);

        QCOMPARE(s->requests("POST", SessionFixture::kExchange).size(), 1);
        QVERIFY(s->requests("POST", kRefresh).isEmpty());
        const auto stored = awaitResult(s->storage->readAccessToken());
        QVERIFY(stored && *stored != stale);
        const auto calls = serviceCalls();
        QVERIFY(calls.size() >= 3);
        for (const auto &call : calls) {
            QCOMPARE(call.header("authorization"), "Bearer " + stored->toUtf8());
            QVERIFY(call.status != 401);
            QVERIFY(!call.hasHeader("x-auth-retried"));
        }
        // The exchange came first: nothing reached the service with the stale token.
        QVERIFY(s->requests("POST", SessionFixture::kExchange).first().seq < calls.first().seq);
        QCOMPARE(s->requests("GET", kSettings).size(), 1);
    }

    // Without a session nothing is asked of the service until the user signs in.
    void signedOutStartCallsNothing()
    {
        storeSettings(SessionFixture::kDemo, QStringLiteral("dark"), QStringLiteral("fr"));
        s->fx->clearRequests();
        start();
        QTRY_COMPARE_WITH_TIMEOUT(app->router()->currentLocation(), QStringLiteral("/login"),
                                  hang_guard::kLimitMs);
        QTRY_COMPARE(app->session()->state(), SessionStatus::unauthenticated);
        QCOMPARE(serviceCalls().size(), 0);
        QVERIFY(s->fx->requests().isEmpty());

        awaitResult(app->session()->login(SessionFixture::kDemo, SessionFixture::kPassword));
        // The sign-in is the barrier: a call the start had made would stand before it in the log.
        const QList<localsuite::LoggedRequest> logged = s->fx->requests();
        QVERIFY(!logged.isEmpty());
        QCOMPARE(logged.first().method + QLatin1Char(' ') + logged.first().path,
                 QStringLiteral("POST ") + SessionFixture::kLogin);
        QTRY_COMPARE(s->requests("GET", kSettings).size(), 1);
    }

    // The user's settings take effect when the session begins, without a restart, and the
    // next user to sign in on the same machine gets their own.
    void signInAppliesTheUsersSettings()
    {
        storeSettings(SessionFixture::kDemo, QStringLiteral("dark"), QStringLiteral("fr"));
        storeSettings(SessionFixture::kOther, QStringLiteral("light"), QStringLiteral("en"));
        start();
        QTRY_COMPARE_WITH_TIMEOUT(app->router()->currentLocation(), QStringLiteral("/login"),
                                  hang_guard::kLimitMs);
        QVERIFY(!isDark());

        awaitResult(app->session()->login(SessionFixture::kDemo, SessionFixture::kPassword));
        QTRY_VERIFY(isDark());
        QTRY_COMPARE(app->l10n()->locale().languageCode(), QStringLiteral("fr"));
        QCOMPARE(app->l10n()->current().commonEmailAddress(), QStringLiteral("Adresse e-mail"));

        awaitResult(app->session()->logout());
        awaitResult(app->session()->login(SessionFixture::kOther, SessionFixture::kPassword));
        QTRY_VERIFY(!isDark());
        QTRY_COMPARE(app->l10n()->locale().languageCode(), QStringLiteral("en"));
    }

    // A refresh refused by the organisation's policy during normal work shows the banner;
    // its retry renews again and, once the refusal is lifted, clears it and loads the settings.
    void refreshRefusedByPolicyShowsTheBanner()
    {
        const QString user = s->userId(SessionFixture::kDemo);
        storeSettings(SessionFixture::kDemo, QStringLiteral("dark"), QStringLiteral("fr"));
        s->store->set(Keys::kAccessTokenKey, s->auth().issueAccessToken(user));
        s->store->set(Keys::kRefreshTokenKey, s->auth().issueRefreshToken(user));
        s->auth().expireAccessTokens();
        const int refusal = s->fault("POST", kRefresh, 403, R"({"code":"access_policy_denied"})", -1);
        s->fx->clearRequests();

        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Session refusee par la politique d acces "
                                                              "\\(access_policy_denied\\)"));
        start();
        QTRY_COMPARE_WITH_TIMEOUT(app->session()->state(), SessionStatus::policyDenied, hang_guard::kLimitMs);
        QTRY_VERIFY(app->banner()->isStripShown());
        QVERIFY(app->banner()->message().startsWith(QStringLiteral("Accès refusé par la politique")));
        QVERIFY(s->store->contains(Keys::kRefreshTokenKey)); // the tokens stay
        QVERIFY(!isDark());

        // Still refused: the retry renews again and the banner stays.
        auto *retry = app->banner()->findChild<QPushButton *>(QStringLiteral("policyDenialRetry"));
        const int refreshes = s->requests("POST", kRefresh).size();
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Session refusee"));
        retry->click();
        QTRY_COMPARE(s->requests("POST", kRefresh).size(), refreshes + 1);
        // Its refusal taken: a retry pressed before that would only join the same renewal.
        QTRY_VERIFY_WITH_TIMEOUT(!s->coordinator->isRenewing(), hang_guard::kLimitMs);
        QCOMPARE(app->session()->state(), SessionStatus::policyDenied);
        QVERIFY(app->banner()->isStripShown());

        s->fx->server().removeFault(refusal);
        retry->click();
        QTRY_COMPARE_WITH_TIMEOUT(app->session()->state(), SessionStatus::authenticated, hang_guard::kLimitMs);
        QVERIFY(!app->banner()->isStripShown());
        QTRY_VERIFY_WITH_TIMEOUT(isDark(), hang_guard::kLimitMs);
    }
};

RZ_TEST_CLASS(RezadazedAppStartTest)
#include "rezadazed_app_start_test.moc"
