// The accounts panel against the demo accounts of the local suite server: the rows and their
// controls by case, the drift banner and the switch, reconnection by browser and by password,
// shared mailboxes, the test dialog and disconnection.
#include "core/widgets/wrap_anywhere_label.h"
#include "features/account/data/account_repository.h"
#include "features/settings/presentation/connected_accounts_section.h"
#include "features/settings/presentation/history_import_row.h"
#include "kit/dialogs/motion.h"
#include "kit/http/http_error.h"
#include "kit/launcher/fake_launcher.h"
#include "l10n/app_l10n_lookup.h"
#include "panel_window.h"
#include "support/api_client_for.h"
#include "support/english_catalogue.h"
#include "support/fault_answer.h"
#include "support/hang_guard.h"
#include "support/local_suite_fixture.h"
#include "support/test_group.h"

#include <QJsonDocument>

// Drives the accounts panel as a user would, against a local server: the tests click controls by
// key, then read the window's notices and dialogs, the server's request log and the recorded
// browser launches. Server, repository, launcher and window are made anew for each test and each
// row, so a fault or a click in one cannot reach the next. A fault has to be added before the
// action whose request it should answer: before openPanel for the first list load, after it when
// the opening requests should get the seeded answers. Results arrive asynchronously, so a test
// first waits for a visible sign, mostly a notice or a dialog, and then checks the log.
class ConnectedAccountsSectionTest : public QObject {
    Q_OBJECT

    std::unique_ptr<LocalSuiteFixture> suite_;
    // Shared with the panel through its services, and built on a client for suite_, so it is
    // renewed whenever the server is.
    std::shared_ptr<AccountRepository> repository_;
    // Records launches instead of opening a browser; the tests read its urls and calls.
    std::shared_ptr<kit::FakeLauncher> launcher_;
    std::unique_ptr<PanelWindow> window_;
    // One entry for each call of the add-account service: std::nullopt from the add tile, the
    // account's address from the test dialog's reconnect button.
    QList<std::optional<QString>> addAccountPrefills_;

    // Hosts a new panel in window_ and returns once the list and the drift checks are done, so
    // callers can look for rows and banners at once. The history rows load on their own and may
    // still be busy. Running out of time only logs a warning; the test goes on and its own checks
    // decide.
    ConnectedAccountsSection *openPanel()
    {
        ConnectedAccountsSection::Services services;
        services.repository = repository_;
        services.launcher = launcher_;
        // Takes the place of the add-account dialog: it notes the prefill and finishes at once
        // with std::nullopt, so a test sees what the panel asked for without a second dialog to
        // drive.
        services.addAccount =
            [this](QWidget *, std::optional<QString> prefill,
                   std::shared_ptr<AccountRepository>) -> QCoro::Task<std::optional<QString>> {
            addAccountPrefills_.append(prefill);
            co_return std::nullopt;
        };
        auto *panel = window_->host(new ConnectedAccountsSection(nullptr, services));
        if (!QTest::qWaitFor([panel] { return !panel->isLoading() && !panel->isCheckingDrift(); },
                             hang_guard::kLimitMs))
            qWarning("the panel did not settle");
        QTest::qWait(0); // children added to a shown parent are shown by a queued call
        return panel;
    }

    // Picks the logged requests with exactly this method and path, in log order. The query is a
    // separate field, so one path can gather calls that differ only there. Requests answered by a
    // fault are in the log too, with the status they were given.
    QList<localsuite::LoggedRequest> requestsTo(const QString &method, const QString &path) const
    {
        QList<localsuite::LoggedRequest> out;
        for (const auto &r : suite_->requests())
            if (r.method == method && r.path == path)
                out << r;
        return out;
    }

    bool dialogOpen(const QString &key) const { return window_->shows(key); }

    // Finds the banner by object name, or gives null when the account has none. Pending events run
    // first, so that a change the panel has queued is already in place when the window is
    // searched.
    QWidget *driftBanner(const QString &accountId) const
    {
        QCoreApplication::processEvents();
        return window_->window()->findChild<QWidget *>(QStringLiteral("settingsAccountDrift-") + accountId);
    }
    bool showsDrift(const QString &accountId) const
    {
        QWidget *banner = driftBanner(accountId);
        // Asks whether the banner would show if the window did, so the answer does not hang on the
        // window itself being on screen. A missing banner counts as not shown.
        return banner && banner->isVisibleTo(window_->window());
    }

private Q_SLOTS:
    // Both settings are global to the process and made once. A test that changes the theme has to
    // put it back itself, as textsFit does.
    void initTestCase()
    {
        kit::Motion::setAnimationsEnabled(false);
        PanelWindow::applyTheme();
    }
    // The server comes first because the repository's client is made from it. The prefills are a
    // plain member of the test object, which lives through all the tests, so they must be emptied
    // here.
    void init()
    {
        suite_ = std::make_unique<LocalSuiteFixture>();
        repository_ = std::make_shared<AccountRepository>(apiClientFor(*suite_));
        launcher_ = std::make_shared<kit::FakeLauncher>();
        window_ = std::make_unique<PanelWindow>();
        addAccountPrefills_.clear();
    }
    // Takes things down from the user inwards: the window with its panel while the repository and
    // the server still exist, then the repository, then the server its client talks to.
    void cleanup()
    {
        window_.reset();
        repository_.reset();
        suite_.reset();
    }

    // Each demo account shows the controls of its case.
    void rowsByCase_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QStringList>("shown");
        // A control named in neither list goes unchecked, so one that must not appear has to be
        // listed here.
        QTest::addColumn<QStringList>("absent");
        QTest::addColumn<bool>("drift");
        QTest::newRow("default internal")
            << "acc-1" << QStringList{"settingsAccountRefresh-acc-1"}
            << QStringList{"settingsAccountTest-acc-1", "settingsAccountDisconnect-acc-1",
                           "settingsAccountReconnect-acc-1", "settingsHistoryImport-acc-1",
                           "settingsAccountAddShared-acc-1"}
            << false;
        QTest::newRow("oauth without authType, to reconnect")
            << "acc-2"
            << QStringList{"settingsAccountAddShared-acc-2", "settingsAccountTest-acc-2",
                           "settingsAccountReconnect-acc-2", "settingsAccountDisconnect-acc-2",
                           "settingsHistoryImport-acc-2"}
            << QStringList{"settingsAccountRefresh-acc-2"} << false;
        QTest::newRow("imap with drift")
            << "acc-3"
            << QStringList{"settingsAccountTest-acc-3", "settingsAccountDisconnect-acc-3",
                           "settingsAccountAdopt-acc-3"}
            << QStringList{"settingsAccountAddShared-acc-3", "settingsAccountReconnect-acc-3"} << true;
        QTest::newRow("shared mailbox")
            << "acc-4" << QStringList{"settingsAccountTest-acc-4", "settingsAccountDisconnect-acc-4"}
            << QStringList{"settingsAccountAddShared-acc-4"} << false;
    }
    // Looks up one account's row in a panel showing all the seeded accounts, which is why each key
    // ends in the account id.
    void rowsByCase()
    {
        QFETCH(QString, id);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, absent);
        QFETCH(bool, drift);
        openPanel();
        QVERIFY(window_->showsAccountTile(id));
        for (const QString &key : shown)
            QVERIFY2(window_->shows(key), qPrintable(key));
        for (const QString &key : absent)
            QVERIFY2(!window_->shows(key), qPrintable(key));
        QCOMPARE(showsDrift(id), drift);
        // A style sheet that selected the banner by its object name would contain the account id.
        // Ids come from the server, and one with characters that mean something in a selector
        // would break the style, so the sheet has to do without it.
        if (drift)
            QVERIFY2(!driftBanner(id)->styleSheet().contains(id), qPrintable(driftBanner(id)->styleSheet()));
        QVERIFY(window_->shows(QStringLiteral("settingsAddAccountTile")));
    }

    // Each seeded history import shows its state under its account: the text the server's
    // figures give, and the one control that state offers.
    void seededHistoryImportsByState_data()
    {
        QTest::addColumn<QString>("id");
        // An empty text leaves the row's labels uncompared; an empty control means that none of
        // the three buttons may show.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("control");
        QTest::newRow("paused on the budget")
            << "acc-2"
            << "Import paused: today's budget used (5.0 / 100 MB today) — resumes automatically "
               "tomorrow. 840 messages fetched."
            << "historyImportCancel-acc-2";
        // A finished import has nothing to start, cancel or retry, hence no control.
        QTest::newRow("done") << "acc-4"
                              << "History fetched: 312 messages (12 MB)."
                              << "";
        QTest::newRow("failed with its reason") << "acc-5"
                                                << "Import failed: IMAP login refused by the server"
                                                << "historyImportRetry-acc-5";
        QTest::newRow("running") << "acc-6"
                                 << "History import: 800 messages · 3 folders remaining (31 / 2048 MB today)."
                                 << "historyImportCancel-acc-6";
        // This state is told by the caption of its button, which the test compares separately at
        // the end.
        QTest::newRow("cancelled") << "acc-7"
                                   << ""
                                   << "historyImportStart-acc-7";
    }
    void seededHistoryImportsByState()
    {
        QFETCH(QString, id);
        QFETCH(QString, text);
        QFETCH(QString, control);
        openPanel();
        const QString rowKey = QStringLiteral("settingsHistoryImport-") + id;
        auto *row = window_->find<HistoryImportRow>(rowKey);
        QVERIFY(row);
        // The row has a loading flag of its own, which openPanel does not wait for.
        QTRY_VERIFY(!row->isLoading());
        QTest::qWait(0);
        // Labels, and the server's failure cause that wraps inside its words.
        const auto shownTexts = [&] { return window_->textsOf(rowKey); };
        // The whole list is compared, so a second label left over from another state would fail as
        // well as a wrong text.
        if (!text.isEmpty())
            QTRY_COMPARE(shownTexts(), QStringList{text});
        // Compares two truths, shown and expected, so each button is checked both ways. For acc-6
        // the cancel button must show, while start and retry must not.
        for (const char *kind : {"historyImportStart-", "historyImportCancel-", "historyImportRetry-"}) {
            const QString key = QString::fromLatin1(kind) + id;
            QVERIFY2(window_->shows(key) == (key == control), qPrintable(key));
        }
        if (id == QLatin1String("acc-7"))
            QCOMPARE(window_->find<QAbstractButton>(control)->text(),
                     QStringLiteral("Import cancelled — restart"));
    }

    // Fixed subtitles are compared whole with the English catalogue. Those that go on after the
    // dash are compared only up to it, which leaves the changing part free.
    void subtitlesByCase()
    {
        openPanel();
        const AppL10n t = english();
        const auto subtitle = [this](const QString &id) {
            return window_->find<WrapAnywhereLabel>(QStringLiteral("settingsAccountSubtitle-") + id)->text();
        };
        QCOMPARE(subtitle(QStringLiteral("acc-1")), t.accountDefaultSubtitle());
        // The need to reconnect takes the place of the account's kind in the subtitle, and the
        // icon checked below changes with it.
        QCOMPARE(subtitle(QStringLiteral("acc-2")), t.accountReauthRequired());
        QVERIFY2(subtitle(QStringLiteral("acc-3")).startsWith(QStringLiteral("Connected account (IMAP) — ")),
                 qPrintable(subtitle(QStringLiteral("acc-3"))));
        // The shared mailbox names its parent by address, so the panel has to find the parent
        // among the listed accounts.
        QVERIFY2(subtitle(QStringLiteral("acc-4"))
                     .startsWith(QStringLiteral("Shared mailbox via demo.user@gmail.test — ")),
                 qPrintable(subtitle(QStringLiteral("acc-4"))));
        // The icon's name is read from a property, since the drawn picture could not be compared
        // by name.
        QCOMPARE(window_->find<QLabel>(QStringLiteral("settingsAccountIcon-acc-2"))
                     ->property("iconName")
                     .toString(),
                 QStringLiteral("sync_problem"));
        window_->shoot(QStringLiteral("accounts-panel"));
    }

    // A shared mailbox whose parent is not listed names "another account".
    void sharedMailboxWithoutItsParent()
    {
        // The answer lists a single account whose delegatedParentId, "gone", matches no id in the
        // list. It is added before openPanel because the first list request has to receive it.
        suite_->addFault(
            answerOn(QStringLiteral("GET"), QStringLiteral("/api/v1/accounts"), 200,
                     R"({"data":[{"id":"s-1","accountType":"SHARED","transportType":"GMAIL","authType":"OAUTH2",)"
                     R"("emailAddress":"team@x.test","delegatedParentId":"gone"}]})"));
        openPanel();
        QVERIFY(window_->find<WrapAnywhereLabel>(QStringLiteral("settingsAccountSubtitle-s-1"))
                    ->text()
                    .startsWith(QStringLiteral("Shared mailbox via another account — ")));
    }

    // Relies on the fault being used up by the first list request: the click on retry then gets
    // the seeded accounts, and acc-1 appears without a new panel.
    void failedListOffersRetry()
    {
        suite_->addFault(answerOn(QStringLiteral("GET"), QStringLiteral("/api/v1/accounts"), 500, "{}"));
        openPanel();
        QVERIFY(window_->shows(QStringLiteral("settingsAccountsRetryButton")));
        QVERIFY(window_->textsOf(QStringLiteral("settingsAccountsFailedRow"))
                    .contains(QStringLiteral("Accounts unavailable")));
        QVERIFY(window_->click(QStringLiteral("settingsAccountsRetryButton")));
        QTRY_VERIFY(window_->showsAccountTile(QStringLiteral("acc-1")));
    }

    // Every drift check failing leaves no banner and says nothing.
    void failingDriftChecksShowNothing()
    {
        localsuite::FaultRule fail = answerOn(QStringLiteral("POST"), QStringLiteral("/api/v1/accounts/*"),
                                              500, "{}");
        // Keeps the rule in force for each matching request, since every account checked for drift
        // sends its own.
        fail.count = -1;
        suite_->addFault(fail);
        openPanel();
        QVERIFY(!showsDrift(QStringLiteral("acc-3")));
        QVERIFY(window_->notices().isEmpty());
        // Shows that the check for acc-3 was really sent, so the absent banner comes from its
        // failure and not from a check left out. The count of one also rules out a second try.
        QCOMPARE(requestsTo(QStringLiteral("POST"),
                            QStringLiteral("/api/v1/accounts/acc-3/adopt-detected-server"))
                     .size(),
                 1);
    }

    // Reconnecting an OAuth account opens the server's consent page in the browser.
    void oauthReconnectOpensTheConsentPage()
    {
        openPanel();
        QVERIFY(window_->click(QStringLiteral("settingsAccountReconnect-acc-2")));
        // The notice ends the flow, so once it is seen the launcher can be read without another
        // wait.
        QTRY_VERIFY(
            window_->noticed(QStringLiteral("Finish authorisation in the browser, then come back here.")));
        QCOMPARE(launcher_->urls().size(), 1);
        const QUrl consent = launcher_->urls().constFirst();
        // The local server hands out an address on this machine, which may be opened although it
        // is not https. The query ties the consent to the account that was clicked.
        QCOMPARE(consent.host(), QStringLiteral("127.0.0.1"));
        QCOMPARE(consent.path(), QStringLiteral("/__consent"));
        QCOMPARE(consent.query(), QStringLiteral("account=acc-2"));
        QCOMPARE(launcher_->calls().constFirst().mode, kit::LaunchMode::externalApplication);
    }

    // Only https (or http to this machine) goes to the browser.
    void unsafeAuthorisationAddressesAreNotLaunched_data()
    {
        QTest::addColumn<QByteArray>("address");
        QTest::newRow("file") << QByteArray("file:///etc/passwd");
        QTest::newRow("remote http") << QByteArray("http://consent.example.org/start");
        QTest::newRow("custom scheme") << QByteArray("calc:run");
    }
    void unsafeAuthorisationAddressesAreNotLaunched()
    {
        QFETCH(QByteArray, address);
        // The address is pasted into the JSON unescaped, so a row must hold no quote or backslash.
        // For "calc:run" the body becomes {"data":{"authorizationUrl":"calc:run"}}.
        suite_->addFault(answerOn(QStringLiteral("POST"), QStringLiteral("/api/v1/accounts/acc-2/oauth/start"),
                                  200, R"({"data":{"authorizationUrl":")" + address + R"("}})"));
        openPanel();
        QVERIFY(window_->click(QStringLiteral("settingsAccountReconnect-acc-2")));
        QTRY_VERIFY(window_->noticed(QStringLiteral("Could not open the browser.")));
        // The calls themselves are checked, so a launch in whatever mode would fail the test.
        QVERIFY(launcher_->calls().isEmpty());
    }

    // A switch applies, drops the banner, reloads, and, since the server asks for consent
    // afterwards, chains the reconnection (a password one for this account); there the
    // password goes out as typed, then a synchronisation, then the notice.
    void switchChainsTheReconnection()
    {
        openPanel();
        QVERIFY(showsDrift(QStringLiteral("acc-3")));
        // The drift check made while opening went to the same path as the switch. Without emptying
        // the log the count below would be two, and the first entry would be the check.
        suite_->clearRequests();
        QVERIFY(window_->click(QStringLiteral("settingsAccountAdopt-acc-3")));
        QTRY_VERIFY(dialogOpen(QStringLiteral("accountReconnectDialog")));
        const auto adopt = requestsTo(QStringLiteral("POST"),
                                      QStringLiteral("/api/v1/accounts/acc-3/adopt-detected-server"));
        QCOMPARE(adopt.size(), 1);
        // The query is what makes this request carry out the switch, since path and method are
        // those of the check.
        QCOMPARE(adopt.constFirst().query, QStringLiteral("apply=true"));
        QVERIFY(!showsDrift(QStringLiteral("acc-3")));
        QVERIFY(window_->noticed(QStringLiteral("Account switched to M365 — reconnect it.")));
        window_->shoot(QStringLiteral("accounts-reconnect-dialog"));

        // Spaces at both ends and in the middle: a password may hold them, so trimming it as the
        // shared mailbox address is trimmed would send a different one.
        window_->type(QStringLiteral("accountReconnectPasswordField"), QStringLiteral("  pass word  "));
        QVERIFY(window_->click(QStringLiteral("accountReconnectConfirm")));
        QTRY_VERIFY(window_->noticed(QStringLiteral("Account demo@imap-drift.test reconnected.")));
        const auto credentials = requestsTo(QStringLiteral("POST"),
                                            QStringLiteral("/api/v1/accounts/acc-3/credentials"));
        QCOMPARE(credentials.size(), 1);
        QCOMPARE(credentials.constFirst().body, QByteArray(R"({"password":"  pass word  "})"));
        QCOMPARE(requestsTo(QStringLiteral("POST"), QStringLiteral("/api/v1/accounts/acc-3/sync")).size(), 1);
        // The order matters as much as the counts: a synchronisation started before the password
        // was stored would still run on the old credentials.
        QVERIFY(credentials.constFirst().seq
                < requestsTo(QStringLiteral("POST"), QStringLiteral("/api/v1/accounts/acc-3/sync"))
                      .constFirst()
                      .seq);
    }

    // A verdict that adopted nothing says so and still drops the banner.
    void switchNotNeeded()
    {
        openPanel();
        // Added after openPanel on purpose. The opening drift check uses the same path and must
        // get the seeded answer, or there would be no banner and no switch button to click.
        suite_->addFault(answerOn(QStringLiteral("POST"),
                                  QStringLiteral("/api/v1/accounts/acc-3/adopt-detected-server"), 200,
                                  R"({"data":{"drift":false,"adopted":false}})"));
        QVERIFY(window_->click(QStringLiteral("settingsAccountAdopt-acc-3")));
        QTRY_VERIFY(window_->noticed(QStringLiteral("No switch needed.")));
        QVERIFY(!showsDrift(QStringLiteral("acc-3")));
        // The reconnection follows only a switch that was made; here nothing was adopted, so no
        // password is asked for.
        QVERIFY(!dialogOpen(QStringLiteral("accountReconnectDialog")));
    }

    // Cancelling the password dialog, or confirming it empty, stores nothing and says nothing;
    // a failed synchronisation after the password still reports the account reconnected.
    void passwordDialogOutcomes()
    {
        // A password account that needs to reconnect, given as the only one in the list so that
        // its reconnect button leads straight to the password dialog.
        suite_->addFault(
            answerOn(QStringLiteral("GET"), QStringLiteral("/api/v1/accounts"), 200,
                     R"({"data":[{"id":"p-1","accountType":"IMAP","transportType":"IMAP","authType":"PASSWORD",)"
                     R"("emailAddress":"p@x.test","status":"NEEDS_REAUTH"}]})"));
        openPanel();
        QVERIFY(window_->click(QStringLiteral("settingsAccountReconnect-p-1")));
        QTRY_VERIFY(dialogOpen(QStringLiteral("accountReconnectDialog")));
        QVERIFY(window_->click(QStringLiteral("accountReconnectConfirm"))); // empty
        QTRY_VERIFY(!dialogOpen(QStringLiteral("accountReconnectDialog")));
        // A request that must not be sent cannot be waited for, so a wrong one gets a short time
        // to arrive before the log is read.
        QTest::qWait(50);
        QVERIFY(
            requestsTo(QStringLiteral("POST"), QStringLiteral("/api/v1/accounts/p-1/credentials")).isEmpty());
        QVERIFY(window_->notices().isEmpty());

        // The second round, now with a password. Storing it succeeds with 204 and an empty body,
        // while the synchronisation after it fails with 500. The notice must still say
        // reconnected, because the password has been stored.
        suite_->addFault(
            answerOn(QStringLiteral("POST"), QStringLiteral("/api/v1/accounts/p-1/credentials"), 204, {}));
        suite_->addFault(
            answerOn(QStringLiteral("POST"), QStringLiteral("/api/v1/accounts/p-1/sync"), 500, "{}"));
        QVERIFY(window_->click(QStringLiteral("settingsAccountReconnect-p-1")));
        QTRY_VERIFY(dialogOpen(QStringLiteral("accountReconnectDialog")));
        window_->type(QStringLiteral("accountReconnectPasswordField"), QStringLiteral("secret"));
        QVERIFY(window_->click(QStringLiteral("accountReconnectConfirm")));
        QTRY_VERIFY(window_->noticed(QStringLiteral("Account p@x.test reconnected.")));
    }

    // The test dialog's title follows the answer; a detected provider offers to reconnect
    // with it, by its brand for the two known ones and as sent otherwise.
    void testDialog_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("title");
        // The caption expected on the reconnect button; empty when the dialog must not offer one.
        QTest::addColumn<QString>("reconnectAt");
        QTest::newRow("ok, Microsoft")
            << QByteArray(R"({"data":{"ok":true,"message":"fine","driftAccountType":"M365"}})")
            << "Connection successful"
            << "Reconnect with Microsoft";
        // The offer depends on the detected type alone: it appears under a failed test here and
        // under a successful one in the row above.
        QTest::newRow("failed, Google")
            << QByteArray(R"({"data":{"ok":false,"message":"no","driftAccountType":"GMAIL"}})")
            << "Connection failed"
            << "Reconnect with Google";
        // The answer has no message either, so the dialog must also open without one.
        QTest::newRow("other type as sent")
            << QByteArray(R"({"data":{"ok":true,"driftAccountType":"IMAP"}})") << "Connection successful"
            << "Reconnect with IMAP";
        QTest::newRow("no drift") << QByteArray(R"({"data":{"ok":true,"message":"fine"}})")
                                  << "Connection successful"
                                  << "";
    }
    void testDialog()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QString, title);
        QFETCH(QString, reconnectAt);
        openPanel();
        suite_->addFault(
            answerOn(QStringLiteral("POST"), QStringLiteral("/api/v1/accounts/acc-3/test"), 200, answer));
        QVERIFY(window_->click(QStringLiteral("settingsAccountTest-acc-3")));
        QTRY_VERIFY(dialogOpen(QStringLiteral("accountTestResultDialog")));
        QVERIFY(window_->textsOf(QStringLiteral("accountTestResultDialog")).contains(title));
        // Without a detected type there is no button to press, so the row ends before the
        // hand-over to the add-account service.
        if (reconnectAt.isEmpty()) {
            QVERIFY(!window_->shows(QStringLiteral("accountDriftReconnectButton")));
            return;
        }
        QCOMPARE(window_->find<QAbstractButton>(QStringLiteral("accountDriftReconnectButton"))->text(),
                 reconnectAt);
        window_->shoot(QStringLiteral("accounts-test-dialog"));
        QVERIFY(window_->click(QStringLiteral("accountDriftReconnectButton")));
        // The button passes on the address of the tested account, not the detected type, and the
        // result dialog must close as well.
        QTRY_COMPARE(addAccountPrefills_.size(), 1);
        QCOMPARE(addAccountPrefills_.constFirst(),
                 std::optional<QString>(QStringLiteral("demo@imap-drift.test")));
        QTRY_VERIFY(!dialogOpen(QStringLiteral("accountTestResultDialog")));
    }

    // Here the call itself fails with 503, so there is no verdict to show and a notice replaces
    // the dialog. A test that ran and failed comes as 200 with ok false and does open it.
    void failedTestSaysSo()
    {
        openPanel();
        suite_->addFault(
            answerOn(QStringLiteral("POST"), QStringLiteral("/api/v1/accounts/acc-3/test"), 503, "{}"));
        QVERIFY(window_->click(QStringLiteral("settingsAccountTest-acc-3")));
        QTRY_VERIFY(window_->noticed(QStringLiteral("Test not possible. Try again.")));
        QVERIFY(!dialogOpen(QStringLiteral("accountTestResultDialog")));
    }

    // A refusal is said in the dialog with its cause; the dialog keeps what was typed, and the
    // next Add stores the mailbox once.
    void sharedMailboxRefusals_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("said");
        // The message inside the errors array is quoted after "Add refused: "; a body without one,
        // as in the next row, gets a general wording instead.
        QTest::newRow("the server's reason")
            << 409 << QByteArray(R"({"errors":[{"message":"X"}]})") << "Add refused: X";
        QTest::newRow("no reason given")
            << 500 << QByteArray("{}") << "Add refused: the server refused the request.";
    }
    // Submits twice from the same open dialog. The fault answers the first request, and the
    // second, sent with the fields untouched, reaches the server and succeeds.
    void sharedMailboxRefusals()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, said);
        openPanel();
        const QString path = QStringLiteral("/api/v1/accounts/acc-2/shared-mailboxes");
        suite_->addFault(answerOn(QStringLiteral("POST"), path, status, body));
        QVERIFY(window_->click(QStringLiteral("settingsAccountAddShared-acc-2")));
        QTRY_VERIFY(dialogOpen(QStringLiteral("sharedMailboxDialog")));
        window_->type(QStringLiteral("sharedMailboxAddress"), QStringLiteral(" desk@gmail.test "));
        window_->type(QStringLiteral("sharedMailboxLabel"), QStringLiteral("Desk"));
        QVERIFY(window_->click(QStringLiteral("sharedMailboxSubmit")));
        QTRY_VERIFY(window_->shows(QStringLiteral("sharedMailboxError")));
        QCOMPARE(window_->find<WrapAnywhereLabel>(QStringLiteral("sharedMailboxError"))->text(), said);
        QVERIFY(dialogOpen(QStringLiteral("sharedMailboxDialog")));
        QCOMPARE(window_->find<QLineEdit>(QStringLiteral("sharedMailboxAddress"))->text(),
                 QStringLiteral(" desk@gmail.test "));
        QCOMPARE(window_->find<QLineEdit>(QStringLiteral("sharedMailboxLabel"))->text(),
                 QStringLiteral("Desk"));

        QVERIFY(window_->click(QStringLiteral("sharedMailboxSubmit")));
        QTRY_VERIFY(window_->noticed(QStringLiteral("Shared mailbox desk@gmail.test added.")));
        QTRY_VERIFY(!dialogOpen(QStringLiteral("sharedMailboxDialog")));
        // Both submissions are in the log, so counting requests would give two. Only statuses
        // below 300 count as stored: for the first row 409 adds 0 and the accepted one adds 1.
        int stored = 0;
        for (const auto &r : requestsTo(QStringLiteral("POST"), path))
            stored += r.status < 300 ? 1 : 0;
        QCOMPARE(stored, 1);
    }

    // An added mailbox goes out with its address trimmed and the label only when given, and
    // shows after the reload.
    void sharedMailboxAdded()
    {
        openPanel();
        QVERIFY(window_->click(QStringLiteral("settingsAccountAddShared-acc-2")));
        QTRY_VERIFY(dialogOpen(QStringLiteral("sharedMailboxDialog")));
        window_->shoot(QStringLiteral("accounts-shared-dialog"));
        window_->type(QStringLiteral("sharedMailboxAddress"), QStringLiteral(" desk@gmail.test "));
        // A label of spaces alone counts as not given, so the body below must have no label field
        // at all, not an empty one.
        window_->type(QStringLiteral("sharedMailboxLabel"), QStringLiteral("   "));
        QVERIFY(window_->click(QStringLiteral("sharedMailboxSubmit")));
        QTRY_VERIFY(window_->noticed(QStringLiteral("Shared mailbox desk@gmail.test added.")));
        const auto posted = requestsTo(QStringLiteral("POST"),
                                       QStringLiteral("/api/v1/accounts/acc-2/shared-mailboxes"));
        QCOMPARE(posted.size(), 1);
        // Compared byte for byte, which catches an extra field as well as an untrimmed address.
        QCOMPARE(posted.constFirst().body, QByteArray(R"({"emailAddress":"desk@gmail.test"})"));
        // The notice can come before the reloaded list is on screen, so the new row needs its own
        // wait.
        QTRY_VERIFY(window_->textsOf(QStringLiteral("connectedAccountsSection"))
                        .contains(QStringLiteral("desk@gmail.test")));
    }

    // An account that carries a shared mailbox shows only the block dialog.
    void disconnectingAParentIsBlocked()
    {
        openPanel();
        QVERIFY(window_->click(QStringLiteral("settingsAccountDisconnect-acc-2")));
        // The block dialog is the sign that the decision has been made. Only after it do the
        // absent question and the absent DELETE mean anything.
        QTRY_VERIFY(dialogOpen(QStringLiteral("accountRemoveBlockedDialog")));
        QVERIFY(!dialogOpen(QStringLiteral("accountRemoveDialog")));
        QVERIFY(requestsTo(QStringLiteral("DELETE"), QStringLiteral("/api/v1/accounts/acc-2")).isEmpty());
    }

    // Uses the shared mailbox, which carries no mailbox of its own and so gets the question
    // instead of the block. Its tile and its history row are looked up under separate keys, and
    // both must go after the reload.
    void disconnectAfterConfirmation()
    {
        openPanel();
        QVERIFY(window_->click(QStringLiteral("settingsAccountDisconnect-acc-4")));
        QTRY_VERIFY(dialogOpen(QStringLiteral("accountRemoveDialog")));
        QVERIFY(window_->click(QStringLiteral("accountRemoveConfirm")));
        QTRY_VERIFY(window_->noticed(QStringLiteral("Account team@gmail.test disconnected.")));
        QCOMPARE(requestsTo(QStringLiteral("DELETE"), QStringLiteral("/api/v1/accounts/acc-4")).size(), 1);
        QTRY_VERIFY(!window_->showsAccountTile(QStringLiteral("acc-4")));
        QTRY_VERIFY(!window_->shows(QStringLiteral("settingsHistoryImport-acc-4")));
    }

    // The panel goes away (its dialog closed behind the question) while the question is open:
    // the answer reaches nothing of the panel, and the confirmed disconnection still happens.
    void panelGoneWhileTheQuestionIsOpen()
    {
        ConnectedAccountsSection *panel = openPanel();
        QVERIFY(window_->click(QStringLiteral("settingsAccountDisconnect-acc-4")));
        QTRY_VERIFY(dialogOpen(QStringLiteral("accountRemoveDialog")));
        // Deleted between question and answer, while the disconnection is still waiting. The
        // dialog belongs to the window and not to the panel, so its confirm button can still be
        // clicked. Whatever runs after the answer must not touch the panel, yet has to send the
        // DELETE and show the notice.
        delete panel;
        QVERIFY(window_->click(QStringLiteral("accountRemoveConfirm")));
        QTRY_VERIFY(window_->noticed(QStringLiteral("Account team@gmail.test disconnected.")));
        QCOMPARE(requestsTo(QStringLiteral("DELETE"), QStringLiteral("/api/v1/accounts/acc-4")).size(), 1);
    }

    // A list reload keeps each history row with its state: it is not loaded again.
    void reloadKeepsHistoryRows()
    {
        auto *panel = openPanel();
        auto *row = window_->find<HistoryImportRow>(QStringLiteral("settingsHistoryImport-acc-3"));
        QVERIFY(row);
        // Until the row has loaded, its first request may not be in the log yet. Counting too
        // early would make that request look like one caused by the reload.
        QTRY_VERIFY(!row->isLoading());
        const auto before = requestsTo(QStringLiteral("GET"),
                                       QStringLiteral("/api/v1/accounts/acc-3/history-import"))
                                .size();
        panel->reload();
        QTRY_VERIFY(!panel->isLoading());
        // Compares pointers: the very same widget must remain, since a new row with equal content
        // would have lost its state and asked the server again.
        QCOMPARE(window_->find<HistoryImportRow>(QStringLiteral("settingsHistoryImport-acc-3")), row);
        QCOMPARE(requestsTo(QStringLiteral("GET"), QStringLiteral("/api/v1/accounts/acc-3/history-import"))
                     .size(),
                 before);
    }

    // Refreshes twice, once with success and once with a fault on the account's folder list, which
    // the refresh reads. The fault is added only after the first refresh is over, so that it meets
    // the second.
    void refreshTheDefaultAccount()
    {
        auto *panel = openPanel();
        QVERIFY(window_->click(QStringLiteral("settingsAccountRefresh-acc-1")));
        QTRY_VERIFY(window_->noticed(QStringLiteral("Mailbox demo@example.test refreshed.")));
        // The refresh reloads the list: its rows are built again, and shown a moment later.
        QTRY_VERIFY(!panel->isLoading());
        // The button clicked first is gone with the old rows; the second click has to wait for its
        // successor.
        QTRY_VERIFY(window_->shows(QStringLiteral("settingsAccountRefresh-acc-1")));
        suite_->addFault(
            answerOn(QStringLiteral("GET"), QStringLiteral("/api/v1/accounts/acc-1/folders"), 500, "{}"));
        QVERIFY(window_->click(QStringLiteral("settingsAccountRefresh-acc-1")));
        // The notice names the cause the server gave.
        QTRY_VERIFY(window_->noticed(QStringLiteral("Refresh failed: Server error. Try again later.")));
    }

    void addAccountTileOpensTheDialogThenReloads()
    {
        openPanel();
        // Opening the panel has already fetched the list once. With the log emptied, the single
        // GET below can only be the reload.
        suite_->clearRequests();
        QVERIFY(window_->click(QStringLiteral("settingsAddAccountTile")));
        QTRY_COMPARE(addAccountPrefills_.size(), 1);
        QCOMPARE(addAccountPrefills_.constFirst(), std::nullopt);
        // The list is fetched again although the service returned std::nullopt, so the reload does
        // not depend on an account having been added.
        QTRY_COMPARE(requestsTo(QStringLiteral("GET"), QStringLiteral("/api/v1/accounts")).size(), 1);
    }

    // Every text of the page fits its room, narrow and wide, in both looks.
    void textsFit_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("theme");
        // Two widths by two themes give four rows, named from "800 light" to "1400 dark".
        for (int width : {800, 1400})
            for (const char *theme : {"light", "dark"})
                QTest::addRow("%d %s", width, theme) << width << QString::fromLatin1(theme);
    }
    void textsFit()
    {
        QFETCH(int, width);
        QFETCH(QString, theme);
        // Theme and width are set before the panel is built, so it is laid out for them from the
        // start.
        MailTheme::apply(theme == QLatin1String("dark") ? MailTheme::dark() : MailTheme::light());
        window_->resize(width);
        openPanel();
        QTest::qWait(20);
        // The findings are kept and checked last. A failing QVERIFY2 leaves the function at once,
        // and the dark theme, which is global, would then stay on for the tests that follow.
        const QStringList cut = window_->cutTexts();
        window_->shoot(QStringLiteral("accounts-panel-") + theme);
        MailTheme::apply(MailTheme::light());
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
    }
};

RZ_TEST_CLASS(ConnectedAccountsSectionTest)
#include "connected_accounts_section_test.moc"
