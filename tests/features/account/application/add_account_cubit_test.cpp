// The add-account holder against the local suite server: discovery, the password road with
// its connection test, the OAuth road through the server's consent page and the realtime
// channel, and what is left on the server after each failure.
#include "core/auth/auth_events.h"
#include "core/realtime/mail_realtime_service.h"
#include "core/realtime/ws_url_from_http_base.h"
#include "features/account/application/add_account_cubit.h"
#include "features/account/data/account_repository.h"
#include "features/account/domain/provider_preset.h"
#include "kit/json/json_type_error.h"
#include "kit/launcher/fake_launcher.h"
#include "localsuite/realtime_hub.h"
#include "support/api_client_for.h"
#include "support/hang_guard.h"
#include "support/task_outcome.h"
#include "support/test_group.h"

#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QtTest>

// Drives the holder through real requests to a server that is new for each test and data row, then
// checks both the holder's state and what the server logged or kept. Faults are keyed by path and
// have to be installed before the call they affect. Because the server is new, the first account a
// test creates gets the id acc-n1, and several fault paths rely on that.
class AddAccountCubitTest : public QObject {
    Q_OBJECT

    std::unique_ptr<LocalSuiteFixture> suite_;
    std::shared_ptr<AccountRepository> repository_;
    // Shared with the cubits, so a test can set the launcher's answers and read the opened
    // addresses while the cubit uses it.
    std::shared_ptr<kit::FakeLauncher> launcher_;

    // Without a launcher of its own the cubit gets the fixture's one. The realtime service is
    // passed as a plain pointer: null means no events, and otherwise the caller keeps it alive
    // longer than the cubit.
    std::unique_ptr<AddAccountCubit> makeCubit(MailRealtimeService *events = nullptr,
                                               std::shared_ptr<kit::Launcher> launcher = {})
    {
        return std::make_unique<AddAccountCubit>(repository_, events,
                                                 launcher ? std::move(launcher) : launcher_);
    }

    // The pattern is a regular expression anchored at both ends, so "/api/v1/accounts" counts
    // account creations but not "/api/v1/accounts/discover". Matches keep the order of the
    // server's log.
    QList<localsuite::LoggedRequest> requestsTo(const QString &method, const QString &pathPattern) const
    {
        QList<localsuite::LoggedRequest> out;
        const QRegularExpression re(QStringLiteral("^") + pathPattern + QStringLiteral("$"));
        for (const auto &r : suite_->requests())
            if (r.method == method && re.match(r.path).hasMatch())
                out << r;
        return out;
    }

    // Asks the server again on each call, so it shows what was really kept there and not what the
    // cubit believes.
    QStringList accountAddresses()
    {
        QStringList out;
        for (const MailAccount &a : awaitResult(repository_->loadAccounts()))
            out << a.emailAddress.rawForWire();
        return out;
    }

    // Makes the server give this answer to a matching request instead of its own. With drop set
    // the caller is meant to see a lost connection, and the status is then passed as 0.
    void answer(const QString &method, const QString &path, int status, const QByteArray &body,
                bool drop = false)
    {
        localsuite::FaultRule rule;
        rule.method = method;
        rule.path = path;
        rule.status = status;
        rule.body = body;
        rule.drop = drop;
        suite_->addFault(rule);
    }

    // A cubit configured with a provider for `address` by the server's discovery.
    std::unique_ptr<AddAccountCubit> configuredFor(const QString &address,
                                                   MailRealtimeService *events = nullptr,
                                                   std::shared_ptr<kit::Launcher> launcher = {})
    {
        auto cubit = makeCubit(events, std::move(launcher));
        // The outcome is not checked here; a failed discovery shows up later, when the test looks
        // at the step or the requests.
        awaitResult(cubit->discover(address));
        return cubit;
    }

private Q_SLOTS:
    void init()
    {
        // The suite comes first because the repository's client is built from it. The new launcher
        // starts with no recorded addresses, so tests can compare absolute counts.
        suite_ = std::make_unique<LocalSuiteFixture>();
        repository_ = std::make_shared<AccountRepository>(apiClientFor(*suite_));
        launcher_ = std::make_shared<kit::FakeLauncher>();
    }
    void cleanup()
    {
        // The repository goes before the server that its client talks to.
        repository_.reset();
        suite_.reset();
    }

    void providerReadFromDiscovery_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("expected"); // provider|account|transport|auth|isOAuth|oauthAvailable|imap
        // An empty object is valid and gives the defaults: the three types are IMAP, the auth type
        // is PASSWORD, and OAuth counts as available unless the server says otherwise. The
        // trailing bar is the empty imap part.
        QTest::newRow("no members") << QByteArray("{}") << "IMAP|IMAP|IMAP|PASSWORD|0|1|";
        QTest::newRow("oauth without an app")
            << QByteArray(R"({"provider":"Google","authType":"OAUTH2","oauthAvailable":false})")
            << "Google|IMAP|IMAP|OAUTH2|1|0|";
        // isOAuth ignores case, while authType keeps the spelling the server sent.
        QTest::newRow("auth type in lower case")
            << QByteArray(R"({"authType":"oauth2"})") << "IMAP|IMAP|IMAP|oauth2|1|1|";
        // A port written as 993.0 is a whole number and is read as 993.
        QTest::newRow("fractional port") << QByteArray(R"({"imapHost":"imap.x.test","imapPort":993.0})")
                                         << "IMAP|IMAP|IMAP|PASSWORD|0|1|imap.x.test:993";
        // A member of the wrong type has to throw rather than fall back to its default, otherwise
        // a malformed answer would pass for an empty one.
        QTest::newRow("flag as text") << QByteArray(R"({"manualConfigRequired":"yes"})") << "type error";
        QTest::newRow("protocols as text") << QByteArray(R"({"supportedProtocols":"IMAP"})") << "type error";
        QTest::newRow("issuer as a number") << QByteArray(R"({"oauthIssuer":1})") << "type error";
    }
    void providerReadFromDiscovery()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, expected);
        // The parsed value and the type error end in the same string, so one comparison covers
        // both kinds of row. For example, Google with OAUTH2 and no app gives
        // "Google|IMAP|IMAP|OAUTH2|1|0|".
        QString got;
        try {
            const auto p = DiscoveredProvider::fromJson(QJsonDocument::fromJson(json).object());
            got = QStringList{p.provider,
                              p.accountType,
                              p.transportType,
                              p.authType,
                              QString::number(p.isOAuth()),
                              QString::number(p.oauthAvailable),
                              p.imapHost ? *p.imapHost + ':' + QString::number(p.imapPort.value_or(0))
                                         : QString()}
                      .join('|');
        } catch (const JsonTypeError &) {
            got = QStringLiteral("type error");
        }
        QCOMPARE(got, expected);
    }

    void discoverFailures_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QByteArray>("fault"); // a 200 answer body, or empty
        QTest::addColumn<QString>("error");
        // Three spaces trim to nothing, so this fails before any request is sent.
        QTest::newRow("blank address") << "   " << QByteArray() << AddAccountCubit::kEmptyAddress;
        // The HTTP status is 200 here; the failure comes from reading the body and still has to
        // end as a text for the user.
        QTest::newRow("flag of the wrong type")
            << "a@x.test" << QByteArray(R"({"data":{"manualConfigRequired":"no"}})")
            << "Verifiez les informations saisies, puis reessayez.";
        // No fault is installed: the suite itself describes this domain as one that needs OAuth
        // but has no app.
        QTest::newRow("no OAuth app on the server") << "a@noapp.test" << QByteArray()
                                                    << "La connexion par ce fournisseur n'est pas disponible "
                                                       "sur ce serveur : aucune application n'y est "
                                                       "déclarée.";
    }
    void discoverFailures()
    {
        QFETCH(QString, address);
        QFETCH(QByteArray, fault);
        QFETCH(QString, error);
        if (!fault.isEmpty())
            answer(QStringLiteral("POST"), QStringLiteral("/api/v1/accounts/discover"), 200, fault);
        auto cubit = makeCubit();
        awaitResult(cubit->discover(address));
        // A failed discovery stays on the address step with busy cleared, so the user can correct
        // the address and try again.
        QCOMPARE(cubit->state().step, AddAccountStep::email);
        QVERIFY(!cubit->state().busy);
        QCOMPARE(cubit->state().error, std::optional<QString>(error));
        // One request for a real address also shows that a failure is not retried silently.
        QCOMPARE(requestsTo(QStringLiteral("POST"), QStringLiteral("/api/v1/accounts/discover")).size(),
                 address.trimmed().isEmpty() ? 0 : 1);
    }

    void discoverSendsTrimmedAddressAndConfigures()
    {
        auto cubit = makeCubit();
        QList<bool> busy;
        // Connected before the call so that the first change, which sets busy, is recorded too.
        connect(cubit.get(), &kit::CubitBase::changed, this, [&] { busy << cubit->state().busy; });
        awaitResult(cubit->discover(QStringLiteral("  jo@corp.test ")));
        // Exactly two changes: one when the request starts and one that carries the result and
        // clears busy together.
        QCOMPARE(busy, (QList<bool>{true, false}));
        const auto sent = requestsTo(QStringLiteral("POST"), QStringLiteral("/api/v1/accounts/discover"));
        // value(0) gives an empty request when nothing was sent, so the comparison fails instead
        // of reading past the end of the list.
        QCOMPARE(QJsonDocument::fromJson(sent.value(0).body)["emailAddress"].toString(),
                 QStringLiteral("jo@corp.test"));
        QCOMPARE(cubit->state().step, AddAccountStep::configure);
        QCOMPARE(cubit->state().provider->imapHost, std::optional<QString>(QStringLiteral("imap.corp.test")));
        QCOMPARE(cubit->state().provider->smtpPort, std::optional<int>(465));
    }

    void passwordRoadSendsTheSettingsInOrder_data()
    {
        QTest::addColumn<QString>("protocol");
        QTest::addColumn<bool>("yahooPreset");
        // The sentinel is needed because an absent user name and an empty one are different
        // inputs.
        QTest::addColumn<QString>("smtpUsername"); // "-" for none
        QTest::addColumn<QByteArray>("config");
        // The host typed by the user, imap.h.test, is sent rather than the discovered
        // imap.corp.test, while the SMTP part, which was not given, is filled from discovery.
        QTest::newRow("imap from discovery, smtp from it")
            << "IMAP" << false << "-"
            << QByteArray(
                   R"({"imapHost":"imap.h.test","imapPort":993,"socketType":"SSL","username":"jo@corp.test",)"
                   R"("smtpHost":"smtp.corp.test","smtpPort":465})");
        // The protocol decides the key names, pop3Host and pop3Port, whatever its case. An empty
        // SMTP user name is left out of the settings.
        QTest::newRow("pop3 in lower case")
            << "pop3" << false << ""
            << QByteArray(
                   R"({"pop3Host":"imap.h.test","pop3Port":993,"socketType":"SSL","username":"jo@corp.test",)"
                   R"("smtpHost":"smtp.corp.test","smtpPort":465})");
        // Two spaces are not empty, so they are sent untrimmed, unlike the "" of the row above.
        QTest::newRow("yahoo preset gives its smtp, blank user kept")
            << "IMAP" << true << "  "
            << QByteArray(
                   R"({"imapHost":"imap.h.test","imapPort":993,"socketType":"SSL","username":"jo@corp.test",)"
                   R"("smtpHost":"smtp.mail.yahoo.com","smtpPort":465,"smtpUsername":"  "})");
    }
    void passwordRoadSendsTheSettingsInOrder()
    {
        QFETCH(QString, protocol);
        QFETCH(bool, yahooPreset);
        QFETCH(QString, smtpUsername);
        QFETCH(QByteArray, config);
        auto cubit = makeCubit();
        // The preset takes the place of discovery: the provider is set directly and no request is
        // needed before connecting.
        if (yahooPreset)
            cubit->useProvider(ProviderPreset::yahoo().toProvider(QStringLiteral("jo@corp.test")));
        else
            awaitResult(cubit->discover(QStringLiteral("jo@corp.test")));
        // Left without host and port so that the provider has to supply them; only the user name
        // varies by row.
        AddAccountCubit::Smtp smtp;
        if (smtpUsername != QLatin1String("-"))
            smtp.username = smtpUsername;
        awaitResult(cubit->connectImap(QStringLiteral("imap.h.test"), QStringLiteral("secret"), 993, protocol,
                                       QStringLiteral("SSL"), QStringLiteral("jo@corp.test"), smtp));
        const auto created = requestsTo(QStringLiteral("POST"), QStringLiteral("/api/v1/accounts"));
        QCOMPARE(created.size(), 1);
        const QJsonObject body = QJsonDocument::fromJson(created[0].body).object();
        // Works out the type the server should get: "pop3" becomes "POP3", and the other rows give
        // "IMAP".
        const QString type = protocol.toUpper() == QLatin1String("POP3") ? "POP3" : "IMAP";
        QCOMPARE(body["accountType"].toString(), type);
        QCOMPARE(body["transportType"].toString(), type);
        QCOMPARE(body["authType"].toString(), QStringLiteral("PASSWORD"));
        // providerConfig is JSON carried inside a string, so its bytes can be compared as sent.
        // Parsing it into a QJsonObject would sort the keys and hide a change of order.
        QCOMPARE(body["providerConfig"].toString().toUtf8(), config);
        QCOMPARE(cubit->state().step, AddAccountStep::done);
        QVERIFY(cubit->state().added);
        QVERIFY(cubit->state().testResult->ok);
        // Reaching the last step is not enough; the account must also exist on the server.
        QVERIFY(accountAddresses().contains(QStringLiteral("jo@corp.test")));
    }

    void failedTestLeavesNoAccount()
    {
        auto cubit = configuredFor(QStringLiteral("jo@corp.test"));
        // The suite refuses this password during the connection test, which comes after the
        // account was created, so the cubit has something to remove.
        awaitResult(cubit->connectImap(QStringLiteral("imap.corp.test"), QStringLiteral("wrong"), 993,
                                       QStringLiteral("IMAP"), QStringLiteral("SSL"),
                                       QStringLiteral("jo@corp.test")));
        QCOMPARE(cubit->state().step, AddAccountStep::configure);
        QVERIFY(!cubit->state().busy);
        // The text is the mail server's own message, passed on unchanged.
        QCOMPARE(cubit->state().error,
                 std::optional<QString>(QStringLiteral("Authentication refused by the mail server")));
        // The result of the failed test is kept beside the error; its presence is checked before
        // it is read.
        QVERIFY(cubit->state().testResult && !cubit->state().testResult->ok);
        QVERIFY(!cubit->state().added);
        // Exactly one deletion, aimed at an account created in this test: its id starts with
        // acc-n.
        QCOMPARE(requestsTo(QStringLiteral("DELETE"), QStringLiteral("/api/v1/accounts/acc-n.*")).size(), 1);
        QVERIFY(!accountAddresses().contains(QStringLiteral("jo@corp.test")));
    }

    void failuresAfterCreationDeleteTheAccount_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("error");
        // The expected error is an empty text, not an absent one: the optional still holds a
        // value, which marks the failure even without a message.
        QTest::newRow("test says not ok without a message")
            << "/test" << 200 << QByteArray(R"({"data":{"ok":false}})") << "";
        QTest::newRow("credentials refused") << "/credentials" << 500 << QByteArray(R"({"error":"boom"})")
                                             << "Verifiez les informations saisies, puis reessayez.";
        // Status 0 is this table's mark for a dropped connection; the test turns it into the
        // rule's drop flag.
        QTest::newRow("test call dropped: offline")
            << "/test" << 0 << QByteArray() << "Serveur injoignable. Verifiez votre connexion.";
    }
    void failuresAfterCreationDeleteTheAccount()
    {
        QFETCH(QString, path);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, error);
        localsuite::FaultRule rule;
        rule.method = QStringLiteral("POST");
        // The rule is installed before the account exists, so the id is predicted: "/test" gives
        // "/api/v1/accounts/acc-n1/test".
        rule.path = QStringLiteral("/api/v1/accounts/acc-n1") + path;
        rule.status = status;
        rule.body = body;
        rule.drop = status == 0;
        suite_->addFault(rule);
        auto cubit = configuredFor(QStringLiteral("jo@corp.test"));
        awaitResult(cubit->connectImap(QStringLiteral("imap.corp.test"), QStringLiteral("secret"), 993,
                                       QStringLiteral("IMAP"), QStringLiteral("SSL"),
                                       QStringLiteral("jo@corp.test")));
        // Shows that the fault was really hit, and only once. Without this check a wrong id in the
        // path would be harder to tell from a cubit that failed elsewhere.
        QCOMPARE(requestsTo(QStringLiteral("POST"), QStringLiteral("/api/v1/accounts/acc-n1") + path).size(),
                 1);
        QCOMPARE(cubit->state().error, std::optional<QString>(error));
        QCOMPARE(cubit->state().step, AddAccountStep::configure);
        // The deletion has to happen even when the failing step was a lost connection, since the
        // account was created before it.
        QVERIFY(!accountAddresses().contains(QStringLiteral("jo@corp.test")));
    }

    void alreadyConnectedAddress()
    {
        // The suite already holds an account for this address, so the creation itself is refused.
        auto cubit = configuredFor(QStringLiteral("demo@imap-drift.test"));
        awaitResult(cubit->connectImap(QStringLiteral("imap.h.test"), QStringLiteral("secret"), 993,
                                       QStringLiteral("IMAP"), QStringLiteral("SSL"),
                                       QStringLiteral("demo@imap-drift.test")));
        QCOMPARE(cubit->state().error,
                 std::optional<QString>(QStringLiteral("Cette adresse est deja connectee.")));
        // Nothing was created, so nothing may be deleted: a clean-up here could remove the account
        // that the user already had. The total stays at 7.
        QCOMPARE(requestsTo(QStringLiteral("DELETE"), QStringLiteral("/api/v1/accounts/.*")).size(), 0);
        QCOMPARE(awaitResult(repository_->loadAccounts()).size(), 7);
    }

    void consentPageOpenedOnlyWhenSafe_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("opened");
        // https is accepted for a remote host, plain http only for the local machine in its three
        // spellings, and the other schemes listed are refused.
        QTest::newRow("https") << "https://login.provider.example/authorize?x=1" << true;
        QTest::newRow("http on 127.0.0.1") << "http://127.0.0.1:8765/__consent?account=a" << true;
        QTest::newRow("http on localhost") << "http://localhost/__consent" << true;
        QTest::newRow("http on ::1") << "http://[::1]:9/consent" << true;
        QTest::newRow("http elsewhere") << "http://login.provider.example/authorize" << false;
        QTest::newRow("http on a lookalike host") << "http://127.0.0.1.evil.example/" << false;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("app scheme") << "rerurovur://open" << false;
        QTest::newRow("javascript") << "javascript:alert(1)" << false;
    }
    void consentPageOpenedOnlyWhenSafe()
    {
        QFETCH(QString, url);
        QFETCH(bool, opened);
        // The rule is checked on its own first, then through the whole road, with the same address
        // returned by the server when OAuth starts.
        QCOMPARE(AddAccountCubit::mayOpenInBrowser(QUrl(url)), opened);
        answer(QStringLiteral("POST"), QStringLiteral("/api/v1/accounts/acc-n1/oauth/start"), 200,
               QJsonDocument(QJsonObject{{"data", QJsonObject{{"authorizationUrl", url}}}}).toJson());
        auto cubit = configuredFor(QStringLiteral("jo@gmail.test"));
        awaitResult(cubit->connectOAuth());
        // A refused address must not reach the launcher at all; an error shown after opening it
        // would be too late.
        QCOMPARE(launcher_->urls().size(), opened ? 1 : 0);
        if (opened) {
            QCOMPARE(cubit->state().step, AddAccountStep::consent);
            QCOMPARE(cubit->state().consentUrl, std::optional<QUrl>(QUrl(url)));
            QVERIFY(!cubit->state().error);
        } else {
            // A refusal goes back to the settings step and removes the account that was created
            // before the address was known.
            QCOMPARE(cubit->state().step, AddAccountStep::configure);
            QCOMPARE(cubit->state().error, std::optional<QString>(AddAccountCubit::kBrowserRefused));
            QVERIFY(!accountAddresses().contains(QStringLiteral("jo@gmail.test")));
        }
    }

    void oauthFailuresDeleteTheAccount_data()
    {
        QTest::addColumn<QString>("how"); // "start" fails, browser "refuses", launch "throws"
        QTest::addColumn<QString>("error");
        QTest::newRow("oauth start fails") << "start"
                                           << "Verifiez les informations saisies, puis reessayez.";
        QTest::newRow("browser refuses") << "refuses" << AddAccountCubit::kBrowserRefused;
        // A launch that throws is a different case from one that reports it did not open: it gives
        // the general text instead of the browser one.
        QTest::newRow("launch throws") << "throws"
                                       << "Verifiez les informations saisies, puis reessayez.";
    }
    void oauthFailuresDeleteTheAccount()
    {
        QFETCH(QString, how);
        QFETCH(QString, error);
        if (how == QLatin1String("start"))
            answer(QStringLiteral("POST"), QStringLiteral("/api/v1/accounts/acc-n1/oauth/start"), 500,
                   R"({"error":"boom"})");
        // For "start" the launcher would open normally, so the error in that row can only come
        // from the failed request.
        launcher_->answerOthers(how == QLatin1String("refuses")  ? kit::FakeLauncher::Answer::notOpened
                                : how == QLatin1String("throws") ? kit::FakeLauncher::Answer::fails
                                                                 : kit::FakeLauncher::Answer::opened);
        auto cubit = configuredFor(QStringLiteral("jo@m365.test"));
        awaitResult(cubit->connectOAuth());
        const auto created = requestsTo(QStringLiteral("POST"), QStringLiteral("/api/v1/accounts"));
        QCOMPARE(created.size(), 1);
        // Compared as raw bytes, so the order of the members counts. M365 serves as both account
        // and transport type, and the OAuth road sends an empty settings object as the string
        // "{}".
        QCOMPARE(created[0].body,
                 QByteArray(R"({"emailAddress":"jo@m365.test","accountType":"M365","transportType":"M365",)"
                            R"("authType":"OAUTH2","providerConfig":"{}"})"));
        QCOMPARE(cubit->state().error, std::optional<QString>(error));
        QCOMPARE(cubit->state().step, AddAccountStep::configure);
        QVERIFY(!accountAddresses().contains(QStringLiteral("jo@m365.test")));
    }

    // The whole OAuth road through the server's own consent page and the realtime channel;
    // an account-connected event of another account on the way changes nothing.
    void consentThroughTheLocalPageAndRealtime()
    {
        auto client = std::make_shared<MailStompClient>();
        const QString token = suite_->accessTokenFor();
        MailRealtimeService realtime(
            std::make_shared<AuthEvents>(), client,
            [token](std::optional<QString>) -> QCoro::Task<std::optional<QString>> { co_return token; },
            wsUrlFromHttpBase(suite_->origin().toString()));
        bool subscribed = false;
        // Listens on the server's side and before start, so the subscription cannot be missed. The
        // test must wait for it, because an event published earlier would not reach the client.
        connect(localsuite::RealtimeHub::of(suite_->server()), &localsuite::RealtimeHub::subscribed, this,
                [&](const QString &, const QString &) { subscribed = true; });
        awaitResult(realtime.start());
        QVERIFY(QTest::qWaitFor([&] { return subscribed; }, hang_guard::kLimitMs));
        QList<MailRealtimeEvent> seen;
        connect(&realtime, &MailRealtimeService::events, this, [&](const MailRealtimeEvent &e) { seen << e; });

        // Declared after the realtime service, so it is destroyed first and its plain pointer to
        // the service stays valid.
        auto cubit = configuredFor(QStringLiteral("jo@gmail.test"), &realtime);
        awaitResult(cubit->connectOAuth());
        QCOMPARE(cubit->state().step, AddAccountStep::consent);
        const QUrl consent = *cubit->state().consentUrl;
        // One launch, with the same address that the state offers for reopening.
        QCOMPARE(launcher_->urls(), QList<QUrl>{consent});
        QNetworkAccessManager browser;
        // Plays the user's browser: keeps the consent address, replaces its query and returns the
        // page's text. The wait's result is dropped because QVERIFY cannot return from a lambda
        // that yields a value; after a timeout the caller's check of the text fails instead.
        const auto open = [&](const QString &query) {
            QUrl url = consent;
            url.setQuery(query);
            std::unique_ptr<QNetworkReply> page(browser.get(QNetworkRequest(url)));
            (void)QTest::qWaitFor([&] { return page->isFinished(); }, hang_guard::kLimitMs);
            return page->readAll();
        };

        QVERIFY(open(QStringLiteral("account=acc-2")).contains("Access granted"));
        // The event must have arrived before the step is checked; otherwise the check would pass
        // simply because nothing had happened yet.
        QVERIFY(QTest::qWaitFor([&] { return seen.size() == 1; }, hang_guard::kLimitMs));
        QCOMPARE(seen[0].accountId(), std::optional<QString>(QStringLiteral("acc-2")));
        QCOMPARE(cubit->state().step, AddAccountStep::consent);

        // A denied consent leaves the account pending, and "I'm done" says so.
        QVERIFY(open(consent.query() + QStringLiteral("&deny=1")).contains("not granted"));
        // The server still has the account without consent, so the cubit stays on the consent step
        // with a text and the account is kept.
        awaitResult(cubit->verifyConsent());
        QCOMPARE(cubit->state().error, std::optional<QString>(AddAccountCubit::kConsentPending));
        QCOMPARE(cubit->state().step, AddAccountStep::consent);

        QVERIFY(open(consent.query()).contains("Access granted"));
        // No cubit method is called after the grant: the realtime event alone has to move it to
        // the last step.
        QVERIFY(QTest::qWaitFor([&] { return cubit->state().step == AddAccountStep::done; },
                                hang_guard::kLimitMs));
        // The other account's event and this one; the denied consent sent none.
        QCOMPARE(seen.size(), 2);
        QCOMPARE(cubit->state().added->emailAddress.rawForWire(), QStringLiteral("jo@gmail.test"));
        // Folders come back for the new account, so it can be used and is not merely marked as
        // connected.
        QVERIFY(!awaitResult(repository_->syncFolders(cubit->state().added->id)).isEmpty());
        awaitResult(realtime.stop());
    }

    void verifyConsentOutcomes_data()
    {
        QTest::addColumn<QString>("fault"); // "drop", "code", "" (granted first)
        QTest::addColumn<QString>("error");
        // A lost connection during the check is reported as consent still pending, not with the
        // offline text used on the password road.
        QTest::newRow("offline still gives the consent text") << "drop" << AddAccountCubit::kConsentPending;
        QTest::newRow("a known server code gives its text")
            << "code"
            << "Aucun identifiant d'envoi pour ce compte. Déposez son mot de passe avant d'envoyer.";
        QTest::newRow("granted") << ""
                                 << "";
    }
    void verifyConsentOutcomes()
    {
        QFETCH(QString, fault);
        QFETCH(QString, error);
        // No realtime service is passed, so verifyConsent is the only way to reach the last step
        // here.
        auto cubit = configuredFor(QStringLiteral("jo@gmail.test"));
        awaitResult(cubit->connectOAuth());
        // The created account is already in the state during consent, before the road is finished;
        // its id is needed for the sync path.
        const QString id = cubit->state().added->id;
        const QString sync = QStringLiteral("/api/v1/accounts/%1/sync").arg(id);
        if (fault == QLatin1String("drop"))
            answer(QStringLiteral("POST"), sync, 0, {}, true);
        else if (fault == QLatin1String("code"))
            answer(QStringLiteral("POST"), sync, 422, R"({"code":"ACCOUNT_MISSING_CREDENTIALS"})");
        else
            suite_->server().db().exec(QStringLiteral(
                                           "UPDATE accounts SET status = 'CONNECTED' WHERE id = ?"),
                                       {id});
        awaitResult(cubit->verifyConsent());
        QVERIFY(!cubit->state().busy);
        // An empty expected text marks the granted row, where the account must be the one created
        // earlier and not a new one.
        if (error.isEmpty()) {
            QCOMPARE(cubit->state().step, AddAccountStep::done);
            QCOMPARE(cubit->state().added->id, id);
        } else {
            QCOMPARE(cubit->state().step, AddAccountStep::consent);
            QCOMPARE(cubit->state().error, std::optional<QString>(error));
            // Unlike failures before consent, an error here keeps the account, because the user
            // may still grant access and check again.
            QVERIFY(accountAddresses().contains(QStringLiteral("jo@gmail.test")));
        }
    }

    void reopenAndAbortConsent()
    {
        auto cubit = configuredFor(QStringLiteral("jo@gmail.test"));
        awaitResult(cubit->connectOAuth());
        // Changed only after the first launch succeeded, so the refusal hits the reopening alone.
        launcher_->answerOthers(kit::FakeLauncher::Answer::notOpened);
        awaitResult(cubit->reopenConsent());
        // The launcher records refused launches too, so the count is two although one page opened.
        QCOMPARE(launcher_->urls().size(), 2);
        QCOMPARE(cubit->state().error, std::optional<QString>(AddAccountCubit::kBrowserRefused));
        // A refused reopening is not an abort: the step and the account stay as they were.
        QCOMPARE(cubit->state().step, AddAccountStep::consent);
        QVERIFY(accountAddresses().contains(QStringLiteral("jo@gmail.test")));
        awaitResult(cubit->abortConsent());
        // Aborting clears everything back to a default state, error and provider included, and
        // deletes the account on the server.
        QCOMPARE(cubit->state(), AddAccountState{});
        QVERIFY(!accountAddresses().contains(QStringLiteral("jo@gmail.test")));
    }

    void historyImportOnlyForExternalAccounts_data()
    {
        QTest::addColumn<QString>("transport");
        QTest::addColumn<bool>("started");
        QTest::newRow("external") << "GMAIL" << true;
        // The lower-case spelling checks that the transport is compared without regard to case.
        QTest::newRow("internal in lower case") << "internal" << false;
    }
    void historyImportOnlyForExternalAccounts()
    {
        QFETCH(QString, transport);
        QFETCH(bool, started);
        // The created account as the server describes it decides.
        const QJsonObject created{{"id", "acc-2"},
                                  {"accountType", "GMAIL"},
                                  {"transportType", transport},
                                  {"emailAddress", "jo@gmail.test"}};
        // Replaces only the creation's answer. Its id, acc-2, is an account the suite already has,
        // so the later OAuth and import calls find it there.
        answer(QStringLiteral("POST"), QStringLiteral("/api/v1/accounts"), 201,
               QJsonDocument(QJsonObject{{"data", created}}).toJson());
        auto cubit = configuredFor(QStringLiteral("jo@gmail.test"));
        awaitResult(cubit->connectOAuth());
        QCOMPARE(cubit->state().step, AddAccountStep::consent);
        // It still works once the dialog closed its holder.
        cubit->close();
        // The return value tells whether an import was started; for an internal account it is
        // false and no request goes out, as the count below confirms.
        QCOMPARE(awaitResult(cubit->startHistoryImport()), started);
        QCOMPARE(requestsTo(QStringLiteral("POST"), QStringLiteral("/api/v1/accounts/acc-2/history-import"))
                     .size(),
                 started ? 1 : 0);
    }
};

RZ_TEST_CLASS(AddAccountCubitTest)
#include "add_account_cubit_test.moc"
