// What a session leaves on screen when it ends: nothing. A renewal the server refuses while an
// editor or a page over the whole window is open brings the sign-in page with no dialog or page
// of the former session over it; a sign-out with a message being written asks the question
// closing that message asks, and a Cancel keeps the session and the message; whichever way the
// session ends, none of its notices stays and the sign-in page's e-mail field has the keyboard.
// A notice waiting for its action holds no later notice back. And how an idle window outlives
// its access token: the realtime connection renews it by itself, whatever words the server
// refuses the old one with, or, when the server refuses the renewal, ends the session as any
// other refusal does.
#include "../shell/shell_journey_support.h"
#include "app/rezadazed_app.h"
#include "core/auth/secure_token_storage.h"
#include "core/realtime/mail_realtime_service.h"
#include "core/widgets/notice_host.h"
#include "core/widgets/window_page.h"
#include "features/messages/presentation/compose/compose_window.h"
#include "kit/dialogs/app_dialog_route.h"
#include "kit/router.h"
#include "kit/service_registry.h"
#include "l10n/app_l10n_lookup.h"
#include "localsuite/auth_service.h"
#include "localsuite/realtime_hub.h"
#include "support/journey_harness.h"
#include "support/test_group.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBrowser>
#include <QtTest>

#include <optional>

namespace {

using J = JourneyHarness;

AppL10n english()
{
    return lookupAppL10n(L10nLocale(u"en"));
}

// Every dialog route of the window, shown or on its way out.
QList<kit::AppDialogRoute *> routesOf(QWidget *window)
{
    return window->findChildren<kit::AppDialogRoute *>(Qt::FindDirectChildrenOnly);
}

bool onSignInPage(JourneyHarness &journey)
{
    return journey.location().startsWith(QLatin1String("/login"))
           && J::find(QStringLiteral("loginEmailField"));
}

QList<localsuite::LoggedRequest> requestsTo(JourneyHarness &journey, const QString &method, const QString &end)
{
    QList<localsuite::LoggedRequest> out;
    for (const auto &r : journey.server().requests())
        if (r.method == method && r.path.endsWith(end))
            out << r;
    return out;
}

ComposeWindow *shownCompose()
{
    for (QWidget *top : QApplication::topLevelWidgets())
        for (auto *w : top->findChildren<ComposeWindow *>())
            if (w->isVisible())
                return w;
    return nullptr;
}

bool signOutFromTheAccountMenu()
{
    if (!J::click(QStringLiteral("accountMenuButton"))
        || !J::waitFor([] { return J::find(QStringLiteral("accountMenu")); }))
        return false;
    auto *menu = J::find<QMenu>(QStringLiteral("accountMenu"));
    auto *logout = menu ? menu->findChild<QAction *>(QStringLiteral("accountMenuLogout")) : nullptr;
    return logout && J::clickMenuEntry(logout->text());
}

// Settings > Account > Session > Sign out.
bool signOutFromTheSettings()
{
    if (!J::click(QStringLiteral("headerSettingsButton")))
        return false;
    for (const QString &key :
         {QStringLiteral("settingsDialogCategory-3"), QStringLiteral("settingsDialogSub-1"),
          QStringLiteral("settingsDialogLogoutTile")})
        if (!J::waitFor([&key] { return J::find(key); }) || !J::click(key))
            return false;
    return true;
}

// The first message of the shown list, opened by a click on its row.
bool openFirstMessage()
{
    auto *rows = J::find<MessageRowsView>(QStringLiteral("messageRows"));
    if (!rows || !J::waitFor([rows] { return rows->model()->rowCount() > 0; }))
        return false;
    QString id;
    for (int row = 0; row < rows->model()->rowCount() && id.isEmpty(); ++row)
        id = rows->model()->index(row, 0).data(MessageListModel::MessageIdRole).toString();
    return !id.isEmpty() && shelljourney::clickMessage(id)
           && J::waitFor([] { return J::find(QStringLiteral("messageDetailView")); });
}

// What the page shows or holds of the person, for the check that none of it stays.
QStringList openImmersiveReader()
{
    QWidget *button = J::openRibbonTabHolding(QStringLiteral("viewImmersiveButton"));
    if (!button || !J::click(button)
        || !J::waitFor([] { return J::find(QStringLiteral("immersiveReaderSubject")); }))
        return {};
    return {J::find<QLabel>(QStringLiteral("immersiveReaderSubject"))->text(),
            J::find<QLabel>(QStringLiteral("immersiveReaderSender"))->text()};
}

QStringList typeABugReport()
{
    QWidget *button = J::openRibbonTabHolding(QStringLiteral("helpSupportButton"));
    if (!button || !J::click(button) || !J::waitFor([] { return J::find(QStringLiteral("bugSubject")); })
        || !J::click(QStringLiteral("bugSubject")))
        return {};
    J::type(QStringLiteral("Private subject"));
    if (!J::click(QStringLiteral("bugDescription")))
        return {};
    J::type(QStringLiteral("Details only I should see"));
    if (J::find<QPlainTextEdit>(QStringLiteral("bugDescription"))->toPlainText()
        != QLatin1String("Details only I should see"))
        return {};
    return {QStringLiteral("Private subject"), QStringLiteral("Details only I should see")};
}

// Any text of the window's widgets, shown or not yet deleted, that holds `text`.
bool windowHolds(QWidget *window, const QString &text)
{
    for (auto *label : window->findChildren<QLabel *>())
        if (label->text().contains(text))
            return true;
    for (auto *field : window->findChildren<QLineEdit *>())
        if (field->text().contains(text))
            return true;
    for (auto *area : window->findChildren<QPlainTextEdit *>())
        if (area->toPlainText().contains(text))
            return true;
    return false;
}

QPushButton *buttonIn(const QString &pageKey, const QString &text)
{
    QWidget *page = J::find(pageKey);
    if (!page)
        return nullptr;
    for (auto *button : page->findChildren<QPushButton *>())
        if (button->isVisible() && button->text() == text)
            return button;
    return nullptr;
}

MailStompConnectionState realtimeState()
{
    auto service = kit::diOrNull<MailRealtimeService>();
    return service && service->connectionState() ? service->connectionState()->state()
                                                 : MailStompConnectionState::offline;
}

// Waits until the window listens to the user's mail queue, as it does once idle.
bool listeningForMail(JourneyHarness &journey)
{
    return J::waitFor([&journey] {
        return realtimeState() == MailStompConnectionState::connected && journey.mailQueueSubscribed();
    });
}

// Renewal requests the server saw, whichever way the program renews.
int renewals(JourneyHarness &journey)
{
    return int(
        requestsTo(journey, QStringLiteral("POST"), QStringLiteral("/api/v1/auth/app-token/exchange")).size()
        + requestsTo(journey, QStringLiteral("POST"), QStringLiteral("/api/v1/auth/refresh")).size());
}

// The bearers of the realtime CONNECT frames the server received, oldest first.
QStringList connectBearers(JourneyHarness &journey)
{
    return journey.server().onServer([](localsuite::LocalSuiteServer &server) {
        QStringList bearers;
        for (const auto &headers : localsuite::RealtimeHub::of(server)->connectFrames())
            for (const auto &[name, value] : headers)
                if (name.compare(QLatin1String("Authorization"), Qt::CaseInsensitive) == 0)
                    bearers << value;
        return bearers;
    });
}

bool deposit(JourneyHarness &journey, const QString &subject)
{
    const QJsonObject body{{QStringLiteral("accountId"), QStringLiteral("acc-1")},
                           {QStringLiteral("fromAddress"), QStringLiteral("anne@example.org")},
                           {QStringLiteral("subject"), subject}};
    return !journey.deposit(body).isEmpty();
}

// A message naming a date, put in the inbox before the window opens (no notice of its own).
QString depositMessageWithADate(JourneyHarness &journey)
{
    return journey.deposit(
        {{QStringLiteral("accountId"), QStringLiteral("acc-1")},
         {QStringLiteral("fromAddress"), QStringLiteral("chef@chantier.example")},
         {QStringLiteral("subject"), QStringLiteral("Visite")},
         {QStringLiteral("bodyText"), QStringLiteral("Rendez-vous le 12 mars 2030 à 14h30 sur place.")}});
}

bool clickMessageRow(const QString &id)
{
    auto *view = J::find<MessageRowsView>(QStringLiteral("messageRows"));
    const int row = view ? view->listModel()->rowOfMessage(id) : -1;
    if (row < 0)
        return false;
    view->scrollTo(view->listModel()->index(row));
    const QRect r = view->rowRect(row);
    return J::click(view->viewport(), {}, QPoint(r.left() + 120, r.bottom() - 8));
}

// The notice shown at the bottom of the window, if any.
QString noticeOnScreen()
{
    auto *text = J::find<QLabel>(QStringLiteral("noticeText"));
    return text ? text->text() : QString();
}

// The message's date, its sheet, Create: the notice "Event created: … View" comes up and waits
// for its action.
bool createAnEventFromTheDate(const QString &messageId)
{
    return J::waitFor([&messageId] { return clickMessageRow(messageId); })
           && J::waitFor([] { return shelljourney::clickDateIn(QStringLiteral("12 mars 2030")); })
           && J::waitFor([] { return J::find(QStringLiteral("dateEventSheetCreate")); })
           && J::click(QStringLiteral("dateEventSheetCreate")) && J::waitFor([] {
                  return noticeOnScreen().startsWith(QLatin1String("Event created"))
                         && J::find(QStringLiteral("noticeAction"));
              });
}

// The server ends the session: every token revoked, the access token expired and the realtime
// connection closed.
bool serverEndsTheSession(JourneyHarness &journey)
{
    return journey.server().control("POST", QStringLiteral("/__test/auth/revoke"),
                                    {{QStringLiteral("appTokens"), true},
                                     {QStringLiteral("refreshTokens"), true}})
               == 204
           && journey.server().control("POST", QStringLiteral("/__test/auth/expire-access"),
                                       {{QStringLiteral("closeRealtime"), true}})
                  == 204;
}

} // namespace

class SessionEndJourneyTest : public QObject {
    Q_OBJECT
    std::unique_ptr<JourneyHarness> journey;

private Q_SLOTS:
    void init() { journey = std::make_unique<JourneyHarness>(); }
    void cleanup()
    {
        J::saveScreenshotIfFailed();
        journey.reset();
    }

    // A new contact typed in its editor, Save: the server turns the token down and refuses its
    // renewal. The sign-in page comes up and nothing of the editor stays over it, not even once
    // the contacts page has gone.
    void refusedRenewalClosesTheOpenEditor()
    {
        QVERIFY(journey->signIn());
        QVERIFY(J::click(QStringLiteral("railContacts")));
        QVERIFY(J::waitFor([this] {
            return journey->location() == u"/contacts" && J::find(QStringLiteral("addContactButton"));
        }));
        QPointer<QWidget> contactsPage = J::find(QStringLiteral("contactsPage"));
        QVERIFY(contactsPage);
        QVERIFY(J::click(QStringLiteral("addContactButton")));
        QVERIFY(J::waitFor([] { return J::find(QStringLiteral("contactEditorDialog")); }));
        QVERIFY(J::click(QStringLiteral("contactFirstNameField")));
        J::type(QStringLiteral("Awa"));
        QVERIFY(J::click(QStringLiteral("contactNameField")));
        J::type(QStringLiteral("Ndiaye"));
        QVERIFY(J::click(QStringLiteral("contactEmailField")));
        J::type(QStringLiteral("awa.ndiaye@x.test"));

        localsuite::FaultRule expired;
        expired.method = QStringLiteral("POST");
        expired.path = QStringLiteral("/api/v1/accounts/acc-1/contacts*");
        expired.status = 401;
        expired.body = R"({"code":"unauthorized","error":"Token expired"})";
        journey->server().addFault(expired);
        // Whichever way the program renews (its app token, else its refresh token), refused.
        for (const QString &renewal :
             {QStringLiteral("/api/v1/auth/app-token/exchange"), QStringLiteral("/api/v1/auth/refresh")}) {
            localsuite::FaultRule refused;
            refused.method = QStringLiteral("POST");
            refused.path = renewal;
            refused.status = 401;
            refused.body = R"({"code":"unauthorized","error":"Revoked"})";
            refused.count = -1;
            journey->server().addFault(refused);
        }
        QVERIFY(J::click(QStringLiteral("saveContactButton")));

        QVERIFY(J::waitFor([this] { return onSignInPage(*journey); }));
        QVERIFY(J::waitFor([&] { return contactsPage.isNull() && routesOf(journey->window()).isEmpty(); }));
        QVERIFY(!J::find(QStringLiteral("contactEditorDialog")));
        for (const QString &typed :
             {QStringLiteral("Awa"), QStringLiteral("Ndiaye"), QStringLiteral("awa.ndiaye@x.test")})
            QVERIFY2(!J::findByText(typed), qPrintable(typed));
        // The sign-in page has the keyboard: the address typed now goes into its field.
        QVERIFY(J::click(QStringLiteral("loginEmailField")));
        J::type(QStringLiteral("next@example.test"));
        QCOMPARE(J::find<QLineEdit>(QStringLiteral("loginEmailField"))->text(),
                 QStringLiteral("next@example.test"));
    }

    // A page over the whole window (a message in the immersive reader, a report being typed),
    // then the server revokes the session; mail arrives, and reading it again needs a renewal
    // the server refuses. The sign-in page comes up and nothing of the page stays, neither on
    // screen nor in the window: the next person to sit here sees none of it.
    void revokedSessionTakesTheWholeWindowPage_data()
    {
        QTest::addColumn<QString>("pageKey");
        QTest::newRow("immersive reader") << QStringLiteral("immersiveReaderPage");
        QTest::newRow("bug report with typed text") << QStringLiteral("bugReportPage");
    }
    void revokedSessionTakesTheWholeWindowPage()
    {
        QFETCH(QString, pageKey);
        QVERIFY(journey->signIn());
        const bool reader = pageKey == QLatin1String("immersiveReaderPage");
        if (reader)
            QVERIFY(openFirstMessage());
        const QStringList held = reader ? openImmersiveReader() : typeABugReport();
        QVERIFY(!held.isEmpty());
        QPointer<QWidget> page = J::find(pageKey);
        QVERIFY(page);
        QVERIFY(J::waitFor([this] { return journey->mailQueueSubscribed(); }));

        journey->server().onServer([](localsuite::LocalSuiteServer &server) {
            server.auth().revokeAllAppTokens();
            server.auth().revokeAllRefreshTokens();
            server.auth().expireAccessTokens();
        });
        const QJsonObject mail{{QStringLiteral("accountId"), QStringLiteral("acc-1")},
                               {QStringLiteral("fromAddress"), QStringLiteral("anne@example.org")},
                               {QStringLiteral("subject"), QStringLiteral("After the end")}};
        QCOMPARE(journey->server().control("POST", QStringLiteral("/__test/deposit"), mail), 201);

        QVERIFY(J::waitFor([this] { return onSignInPage(*journey); }));
        QVERIFY(J::waitFor([&] { return page.isNull(); }));
        QVERIFY(journey->window()->findChildren<WindowPage *>().isEmpty());
        for (const QString &text : held)
            QVERIFY2(!windowHolds(journey->window(), text), qPrintable(text));
        // The sign-in page has the keyboard: the address typed now goes into its field.
        QVERIFY(J::click(QStringLiteral("loginEmailField")));
        J::type(QStringLiteral("next@example.test"));
        QCOMPARE(J::find<QLineEdit>(QStringLiteral("loginEmailField"))->text(),
                 QStringLiteral("next@example.test"));
    }

    // Escape on a report being typed asks first, in the words of leaving the page (the person
    // stays signed in): Cancel keeps the page with what was typed, Escape again and Discard
    // leave it, back to the mail still signed in.
    void escapeOnATypedBugReportAsksFirst()
    {
        QVERIFY(journey->signIn());
        QVERIFY(!typeABugReport().isEmpty());
        QPointer<QWidget> page = J::find(QStringLiteral("bugReportPage"));
        QVERIFY(page);
        J::press(Qt::Key_Escape);
        QVERIFY(J::waitFor([] { return J::find(QStringLiteral("leavePageDialog")); }));
        QVERIFY(page && page->isVisible());
        QVERIFY(J::findByText(QStringLiteral("Discard what you typed?")));
        QVERIFY(J::findByText(QStringLiteral("Leaving this page drops what you typed on it.")));
        QCOMPARE(J::find<QPushButton>(QStringLiteral("leavePageDiscardButton"))->text(),
                 QStringLiteral("Discard and leave"));
        QVERIFY(!J::findByText(QStringLiteral("Discard and sign out")));
        const QStringList cut = J::cutTexts(J::find(QStringLiteral("leavePageDialog")));
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
        QVERIFY(J::click(QStringLiteral("leavePageCancelButton")));
        QVERIFY(J::waitFor([] { return !J::find(QStringLiteral("leavePageDialog")); }));
        QVERIFY(page && page->isVisible());
        QCOMPARE(J::find<QPlainTextEdit>(QStringLiteral("bugDescription"))->toPlainText(),
                 QStringLiteral("Details only I should see"));

        QVERIFY(J::click(QStringLiteral("bugDescription")));
        J::press(Qt::Key_Escape);
        QVERIFY(J::waitFor([] { return J::find(QStringLiteral("leavePageDialog")); }));
        QVERIFY(J::click(QStringLiteral("leavePageDiscardButton")));
        QVERIFY(J::waitFor([&page] { return page.isNull(); }));
        QVERIFY(journey->location().startsWith(QStringLiteral("/mail")));
        QVERIFY(!onSignInPage(*journey));
        QVERIFY(!windowHolds(journey->window(), QStringLiteral("Details only I should see")));
    }

    // A message being written, Sign out: the question closing that message asks comes first.
    // Cancel keeps the session and the message; Sign out again and Save keeps the message as a
    // draft on the server, then the sign-in page comes up.
    void signOutAsksAboutTheUnsavedMessage_data()
    {
        QTest::addColumn<bool>("fromTheSettings");
        QTest::newRow("account menu") << false;
        QTest::newRow("settings") << true;
    }
    void signOutAsksAboutTheUnsavedMessage()
    {
        QFETCH(bool, fromTheSettings);
        const auto signOut = [fromTheSettings] {
            return fromTheSettings ? signOutFromTheSettings() : signOutFromTheAccountMenu();
        };
        QVERIFY(journey->signIn());
        QVERIFY(J::click(QStringLiteral("ribbonComposeButton")));
        QVERIFY(J::waitFor([] { return shownCompose() && shownCompose()->isReady(); }));
        QVERIFY(J::click(QStringLiteral("composeSubjectField")));
        J::type(QStringLiteral("Unsent thoughts"));
        QPointer<ComposeWindow> compose = shownCompose();
        QCOMPARE(compose->subjectField()->text(), QStringLiteral("Unsent thoughts"));

        const QString before = journey->location();
        QSignalSpy went(journey->app()->router(), &kit::Router::locationChanged);
        QVERIFY(signOut());
        QVERIFY(J::waitFor([] { return J::find(QStringLiteral("discardComposeDialog")); }));
        QVERIFY(requestsTo(*journey, QStringLiteral("POST"), QStringLiteral("/auth/logout")).isEmpty());
        QVERIFY(J::click(buttonIn(QStringLiteral("discardComposeDialog"), english().actionCancel())));
        QVERIFY(J::waitFor([] { return !J::find(QStringLiteral("discardComposeDialog")); }));
        // Called off, the sign-out leaves the person where they were: the message as it was,
        // the settings still open on the same entry, and no trip through the sign-in page.
        QVERIFY(compose && compose->isVisible() && !compose->isFinished());
        QCOMPARE(compose->subjectField()->text(), QStringLiteral("Unsent thoughts"));
        if (fromTheSettings) {
            QVERIFY(J::waitFor([] { return J::find(QStringLiteral("settingsDialogLogoutTile")); }));
            QVERIFY(J::find(QStringLiteral("settingsDialog")));
        }
        QCOMPARE(journey->location(), before);
        QVERIFY2(went.isEmpty(), qPrintable(went.isEmpty() ? QString() : went.first().first().toString()));
        QVERIFY(requestsTo(*journey, QStringLiteral("POST"), QStringLiteral("/auth/logout")).isEmpty());

        if (fromTheSettings)
            QVERIFY(J::click(QStringLiteral("settingsDialogLogoutTile")));
        else
            QVERIFY(signOut());
        QVERIFY(J::waitFor([] { return J::find(QStringLiteral("saveComposeButton")); }));
        QVERIFY(J::click(QStringLiteral("saveComposeButton")));
        QVERIFY(J::waitFor([this] { return onSignInPage(*journey); }));
        const auto drafts = requestsTo(*journey, QStringLiteral("POST"), QStringLiteral("/drafts"));
        QCOMPARE(drafts.size(), 1);
        QVERIFY(drafts.first().body.contains("Unsent thoughts"));
        QCOMPARE(requestsTo(*journey, QStringLiteral("POST"), QStringLiteral("/auth/logout")).size(), 1);
        QVERIFY(J::waitFor([this] { return routesOf(journey->window()).isEmpty(); }));
    }

    // An event made from a message's date leaves its notice waiting for "View"; mail that
    // arrives meanwhile has its notice on screen at once, below the waiting one, which stays.
    void laterNoticeShowsWhileAnActionNoticeWaits()
    {
        const QString id = depositMessageWithADate(*journey);
        QVERIFY(!id.isEmpty());
        QVERIFY(journey->signIn());
        QVERIFY(listeningForMail(*journey));
        QVERIFY(createAnEventFromTheDate(id));
        QCOMPARE(NoticeHost::ofWindow(journey->window())->stayingTexts().size(), 1);

        // Looked at as the mail's notice comes on screen: a busy machine may let it run its time
        // out before a later look.
        struct Seen {
            QString name;
            int waiting = 0;
            bool viewShown = false;
            QString viewText;
            bool viewAbove = false;
        };
        std::optional<Seen> seen;
        QObject listening;
        for (NoticeHost *host : journey->window()->findChildren<NoticeHost *>())
            QObject::connect(host, &NoticeHost::noticeShown, &listening, [&, host](const QString &text) {
                if (seen || !text.endsWith(QLatin1String("Arrived after the event")))
                    return;
                auto *view = J::find<QPushButton>(QStringLiteral("noticeAction"));
                seen = Seen{host->objectName(), host->waitingCount(), view && view->isVisible(),
                            view ? view->text() : QString(),
                            view
                                && view->mapTo(journey->window(), QPoint(0, view->height())).y()
                                       <= host->mapTo(journey->window(), QPoint(0, 0)).y()};
            });
        QVERIFY(deposit(*journey, QStringLiteral("Arrived after the event")));
        QVERIFY(J::waitFor([&seen] { return seen.has_value(); }, 30000));
        QCOMPARE(seen->name, QStringLiteral("newMailSnackBar"));
        QCOMPARE(seen->waiting, 0);
        QVERIFY(seen->viewShown);
        QCOMPARE(seen->viewText, QStringLiteral("View"));
        QVERIFY(seen->viewAbove);
    }

    // A notice of the session waiting for its action, then the session ends: a sign-out (from
    // the account menu or the settings), plain or after "Don't save" for a message being
    // written, or the server ending it. The sign-in page comes up with no notice of the session
    // over it, even a moment later, and what is typed at once goes into its e-mail field. The
    // word that the session expired is that page's: the page after the next session has none.
    void sessionEndLeavesNoNoticeAndGivesTheKeyboard_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("sign-out") << QStringLiteral("sign-out");
        QTest::newRow("Don't save, then sign-out") << QStringLiteral("don't save");
        QTest::newRow("sign-out from the settings") << QStringLiteral("settings");
        QTest::newRow("Don't save, then sign-out from the settings")
            << QStringLiteral("settings, don't save");
        QTest::newRow("session ended by the server") << QStringLiteral("expiry");
    }
    void sessionEndLeavesNoNoticeAndGivesTheKeyboard()
    {
        QFETCH(QString, way);
        const bool expiry = way == QLatin1String("expiry");
        const bool dontSave = way.endsWith(QLatin1String("don't save"));
        const QString id = depositMessageWithADate(*journey);
        QVERIFY(!id.isEmpty());
        QVERIFY(journey->signIn());
        QVERIFY(listeningForMail(*journey));
        QVERIFY(createAnEventFromTheDate(id));
        if (dontSave) {
            QVERIFY(J::click(QStringLiteral("ribbonComposeButton")));
            QVERIFY(J::waitFor([] { return shownCompose() && shownCompose()->isReady(); }));
            QVERIFY(J::click(QStringLiteral("composeSubjectField")));
            J::type(QStringLiteral("Unsent thoughts"));
            QCOMPARE(shownCompose()->subjectField()->text(), QStringLiteral("Unsent thoughts"));
        }

        if (expiry) {
            QVERIFY(serverEndsTheSession(*journey));
        } else {
            QVERIFY(way.startsWith(QLatin1String("settings")) ? signOutFromTheSettings()
                                                              : signOutFromTheAccountMenu());
        }
        if (dontSave) {
            QVERIFY(J::waitFor([] { return J::find(QStringLiteral("discardComposeButton")); }));
            QVERIFY(J::click(QStringLiteral("discardComposeButton")));
        }
        QVERIFY(J::waitFor([this] { return onSignInPage(*journey); }, 70000));
        QVERIFY(J::waitFor([this] { return routesOf(journey->window()).isEmpty(); }));
        // The answers of the requests still out at the sign-out read: none of them says a thing.
        QVERIFY(journey->settleWithServer());
        QCOMPARE(noticeOnScreen(), QString());
        QVERIFY(!J::find(QStringLiteral("noticeAction")));
        QCOMPARE(J::findByText(english().loginSessionExpired()) != nullptr, expiry);

        J::type(QStringLiteral("next@example.test"));
        QCOMPARE(J::find<QLineEdit>(QStringLiteral("loginEmailField"))->text(),
                 QStringLiteral("next@example.test"));

        if (expiry) {
            J::press(Qt::Key_A, Qt::ControlModifier);
            J::press(Qt::Key_Delete);
            QVERIFY(journey->signIn());
            QVERIFY(signOutFromTheAccountMenu());
            QVERIFY(J::waitFor([this] { return onSignInPage(*journey); }));
            QVERIFY(journey->settleWithServer());
            QVERIFY(!J::findByText(english().loginSessionExpired()));
        }
    }

    // Signed in, idle: the access token expires on the server and the realtime socket drops,
    // then a message arrives while the window is not listening. Without a click the banner goes,
    // the message is in the list, and the server saw one renewal and at most one CONNECT with
    // the dead token.
    void idleWindowRenewsItsRealtimeToken()
    {
        QVERIFY(journey->signIn());
        QVERIFY(listeningForMail(*journey));
        const QString dead
            = QStringLiteral("Bearer ")
              + journey->secrets().value(SecureTokenStorage::kAccessTokenKey).value_or(QString());
        const qsizetype connectsBefore = connectBearers(*journey).size();
        journey->server().clearRequests();

        QCOMPARE(journey->server().control("POST", QStringLiteral("/__test/auth/expire-access")), 204);
        QCOMPARE(journey->server().control("POST", QStringLiteral("/__test/realtime/drop"),
                                           {{QStringLiteral("how"), QStringLiteral("close")}}),
                 204);
        QVERIFY(J::waitFor([] { return J::find(QStringLiteral("realtimeReconnectingBanner")); }));
        const QString subject = QStringLiteral("Arrived while the line was down");
        QVERIFY(deposit(*journey, subject));

        QVERIFY(J::waitFor(
            [&] {
                return J::messageListShows(subject) && !J::find(QStringLiteral("realtimeReconnectingBanner"))
                       && realtimeState() == MailStompConnectionState::connected;
            },
            70000));
        QCOMPARE(renewals(*journey), 1);
        const QStringList after = connectBearers(*journey).mid(connectsBefore);
        QVERIFY(after.count(dead) <= 1);
        QVERIFY(!after.isEmpty() && after.last() != dead);
        QCOMPARE(after.last(),
                 QStringLiteral("Bearer ")
                     + journey->secrets().value(SecureTokenStorage::kAccessTokenKey).value_or(QString()));
        QCOMPARE(journey->location(), QStringLiteral("/mail/INBOX"));
    }

    // The same against a server that words its refusal otherwise, says nothing, or just closes
    // the socket: the refused token is renewed once all the same, and the message arrives.
    void idleWindowRenewsATokenRefusedInOtherWords_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QJsonObject>("body");
        QTest::newRow("other words") << QStringLiteral("/__test/realtime/refusal-message")
                                     << QJsonObject{
                                            {QStringLiteral("message"),
                                             QStringLiteral("unauthorized: bad or expired bearer token")}};
        QTest::newRow("no words") << QStringLiteral("/__test/realtime/refusal-message")
                                  << QJsonObject{{QStringLiteral("message"), QJsonValue::Null}};
        QTest::newRow("closed after CONNECT") << QStringLiteral("/__test/realtime/close-on-refusal")
                                              << QJsonObject{{QStringLiteral("on"), true}};
    }
    void idleWindowRenewsATokenRefusedInOtherWords()
    {
        QFETCH(QString, control);
        QFETCH(QJsonObject, body);
        QVERIFY(journey->signIn());
        QVERIFY(listeningForMail(*journey));
        const qsizetype connectsBefore = connectBearers(*journey).size();
        QCOMPARE(journey->server().control("POST", control, body), 204);
        journey->server().clearRequests();

        QCOMPARE(journey->server().control("POST", QStringLiteral("/__test/auth/expire-access"),
                                           {{QStringLiteral("closeRealtime"), true}}),
                 204);
        const QString subject = QStringLiteral("Arrived through another server's refusal");
        QVERIFY(deposit(*journey, subject));

        QVERIFY(J::waitFor(
            [&] {
                return J::messageListShows(subject) && realtimeState() == MailStompConnectionState::connected;
            },
            70000));
        QCOMPARE(renewals(*journey), 1);
        const QStringList after = connectBearers(*journey).mid(connectsBefore);
        QCOMPARE(after.last(),
                 QStringLiteral("Bearer ")
                     + journey->secrets().value(SecureTokenStorage::kAccessTokenKey).value_or(QString()));
        QCOMPARE(journey->location(), QStringLiteral("/mail/INBOX"));
    }

    // The same with every renewal credential revoked as well, the settings open: the realtime
    // connection's renewal is refused, the sign-in page comes up with nothing of the session
    // over it, and the dead token knocks no more.
    void refusedRealtimeRenewalEndsTheSession()
    {
        QVERIFY(journey->signIn());
        QVERIFY(listeningForMail(*journey));
        QVERIFY(J::click(QStringLiteral("headerSettingsButton")));
        QVERIFY(J::waitFor([] { return J::find(QStringLiteral("settingsDialog")); }));
        journey->server().clearRequests();

        QVERIFY(serverEndsTheSession(*journey));

        QVERIFY(J::waitFor([this] { return onSignInPage(*journey); }, 70000));
        QVERIFY(J::waitFor([this] { return routesOf(journey->window()).isEmpty(); }));
        QVERIFY(!J::find(QStringLiteral("settingsDialog")));
        QCOMPARE(realtimeState(), MailStompConnectionState::offline);
        QCOMPARE(renewals(*journey), 1);
        QVERIFY(!journey->secrets().contains(SecureTokenStorage::kAccessTokenKey));
        // The page says why, and has the keyboard: what is typed at once goes into its field.
        QVERIFY(J::findByText(english().loginSessionExpired()));
        J::type(QStringLiteral("next@example.test"));
        QCOMPARE(J::find<QLineEdit>(QStringLiteral("loginEmailField"))->text(),
                 QStringLiteral("next@example.test"));
    }
};

RZ_TEST_CLASS(SessionEndJourneyTest)
#include "session_end_journey_test.moc"
