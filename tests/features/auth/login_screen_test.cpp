// The login screen driven by its controls, over the real session holder and the local server.
#include "core/error/app_error.h"
#include "features/auth/application/session_cubit.h"
#include "features/auth/presentation/login_card.h"
#include "features/auth/presentation/login_screen.h"
#include "kit/http/http_error.h"
#include "kit/router.h"
#include "kit/service_registry.h"
#include "l10n/l10n.h"
#include "support/hang_guard.h"
#include "support/session_fixture.h"
#include "support/task_outcome.h"
#include "support/test_group.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

using Keys = SecureTokenStorage;

// Drives the login form through its child widgets, found by object name, and reads the outcome
// from banners, the current step, the requests recorded by the fixture and the router's location.
// init() builds the collaborators around a fresh fixture but not the screen. A test calls
// makeScreen() itself, so it can first arrange a server fault, a stored token or an expiry event.
// Steps that change on the spot are checked directly, while submissions wait for
// submissionFinished and navigation is polled with QTRY_COMPARE.
class LoginScreenTest : public QObject {
    Q_OBJECT

    std::unique_ptr<SessionFixture> s;
    std::unique_ptr<SessionCubit> cubit;
    std::unique_ptr<L10n> l10n;
    std::unique_ptr<kit::Router> router;
    // Declared after the router, the cubit and the texts it points to, so implicit destruction,
    // which runs in reverse order, also removes the screen before them.
    std::unique_ptr<LoginScreen> screen;
    // Filled by the opener installed in makeScreen() and emptied by init(), so a test sees only
    // the paths it caused.
    QStringList openedHubPaths;

    const AppL10n &t() const { return l10n->current(); }

    // The default width of 1000 gives the wide layout, as 900 is the border. On a second call the
    // new screen is built before the old one is destroyed, because the assignment comes last. A
    // test that needs them strictly one after the other resets the screen first.
    LoginScreen *makeScreen(int width = 1000)
    {
        screen = std::make_unique<LoginScreen>(router.get(), cubit.get(), l10n.get());
        // Stands in for opening the hub: it records the path and reports success. A QCoro task
        // starts running when called and this one never suspends, so the path is in the list
        // before the call returns.
        screen->setHubOpener([this](QString path) -> QCoro::Task<bool> {
            openedHubPaths << path;
            co_return true;
        });
        screen->resize(width, 700);
        // The screen must be shown, since isVisible() is false for children of a hidden window and
        // the banner and layout checks rely on it.
        screen->show();
        return screen.get();
    }
    // Looks up by both type and object name, so a renamed widget or a changed class stops the run
    // with the name in the message instead of a null pointer being used further on.
    template<class W>
    W *child(const char *name) const
    {
        W *w = screen->findChild<W *>(QString::fromLatin1(name));
        if (!w)
            qFatal("no child %s", name);
        return w;
    }
    QLineEdit *field(const char *name) const { return child<QLineEdit>(name); }
    QPushButton *button(const char *name) const { return child<QPushButton>(name); }
    // An empty result stands for a hidden banner, which lets one comparison cover both visibility
    // and text: comparing with QString() asserts that no error is showing.
    QString errorBanner() const
    {
        auto *banner = child<QLabel>("loginErrorBanner");
        return banner->isVisible() ? banner->text() : QString();
    }
    QString infoBanner() const
    {
        auto *banner = child<QLabel>("loginInfoBanner");
        return banner->isVisible() ? banner->text() : QString();
    }
    void toPasswordStep(const QString &email)
    {
        field("loginEmailField")->setText(email);
        button("loginContinueButton")->click();
        // Compared without waiting, so the step has to change within the click itself.
        QCOMPARE(screen->step(), LoginScreen::Step::password);
    }
    // Submits and waits for the submission's end.
    void submit(const QString &password)
    {
        field("loginPasswordField")->setText(password);
        // The spy is connected before the click, and wait() then runs the event loop that the
        // request needs to make progress. wait() counts only emissions that arrive while it runs,
        // so this helper suits submissions that go to the server. The one refused on the spot is
        // clicked directly in submitChecksFields().
        QSignalSpy finished(screen.get(), &LoginScreen::submissionFinished);
        button("loginSubmitButton")->click();
        QVERIFY(finished.wait(hang_guard::kLimitMs));
    }
    int loginRequests() const { return s->requests("POST", SessionFixture::kLogin).size(); }

private Q_SLOTS:
    // QtTest runs this before each test function and again before each data row, so rows share no
    // session, route or recorded request. The fixture comes first because the event source and the
    // repository are taken from it.
    void init()
    {
        s = std::make_unique<SessionFixture>();
        // The registry is one instance for the whole process. It is emptied before registering,
        // and again in cleanup(), so that a registration from another test cannot linger.
        kit::ServiceRegistry::instance().reset();
        kit::ServiceRegistry::instance().registerSingleton<AuthEvents>(s->events);
        cubit = std::make_unique<SessionCubit>(s->repository, SessionCubit::Hook());
        // A fixed language list keeps the texts English whatever the language of the machine.
        l10n = std::make_unique<L10n>([] { return QStringList{QStringLiteral("en")}; });
        router = std::make_unique<kit::Router>();
        router->addRoute({.path = QStringLiteral("/login"), .name = QStringLiteral("login")});
        // Destination after signing in: "/mail/INBOX" matches with INBOX in the place of :folder.
        router->addRoute({.path = QStringLiteral("/mail/:folder"), .name = QStringLiteral("mail")});
        router->go(QStringLiteral("/login"));
        // Waits for the start location to settle, so a later "/login" check means that the screen
        // stayed and not that routing had yet to begin.
        QTRY_COMPARE(router->currentLocation(), QStringLiteral("/login"));
        openedHubPaths.clear();
    }
    void cleanup()
    {
        // The screen goes first because it was given raw pointers to the router, the cubit and the
        // texts. The fixture goes after the cubit, which was built on its repository.
        screen.reset();
        router.reset();
        cubit.reset();
        l10n.reset();
        s.reset();
        kit::ServiceRegistry::instance().reset();
    }

    void messageFor_data()
    {
        QTest::addColumn<AppError>("error");
        QTest::addColumn<bool>("codeShown");
        QTest::addColumn<QString>("expected");
        // Without a code the error carries std::nullopt, not an empty string, so rows such as
        // "network" exercise an error that has no code at all.
        const auto e = [](AppErrorKind kind, const char *code = nullptr) {
            return AppError(kind, code ? std::optional<QString>(QString::fromLatin1(code)) : std::nullopt);
        };
        // QtTest fills the table before init() runs for the first row, when the l10n member is not
        // set. The expected texts therefore come from a local object with the same language.
        L10n texts([] { return QStringList{QStringLiteral("en")}; });
        const AppL10n &x = texts.current();
        // This text and the next are French literals in an otherwise English table: for these two
        // codes the result does not follow the display language.
        const QString policy = QStringLiteral(
            "Accès refusé par la politique de votre organisation : ce réseau n'est "
            "pas autorisé. Reconnectez-vous depuis un réseau autorisé.");
        const QString enrol = QStringLiteral(
            "Votre organisation exige la double authentification : enrôlez un "
            "facteur MFA depuis votre espace DozozAdove, puis réessayez.");
        // With the code field shown, a plain forbidden error reads as a wrong code, as a row below
        // expects. Here the policy code must take precedence over that reading.
        QTest::newRow("policy code wins over kind")
            << e(AppErrorKind::forbidden, "access_policy_denied") << true << policy;
        QTest::newRow("enrolment code")
            << e(AppErrorKind::forbidden, "mfa_enrollment_required") << false << enrol;
        QTest::newRow("code asked") << e(AppErrorKind::unauthorized, "mfa_required") << false
                                    << x.loginMfaRequired();
        QTest::newRow("wrong code") << e(AppErrorKind::unauthorized, "mfa_invalid") << true
                                    << x.loginMfaInvalid();
        QTest::newRow("network") << e(AppErrorKind::network) << false << x.loginServerUnreachable();
        // The code field is shown here to prove that it does not alter the text of an error
        // unrelated to credentials.
        QTest::newRow("timeout") << e(AppErrorKind::timeout) << true << x.loginServerTimeout();
        // The next four rows fix how a 401 or 403 is read: as wrong credentials while only the
        // password was asked for, and as a wrong code once the code field is shown, even when the
        // server's own code is invalid_credentials.
        QTest::newRow("401 without code field")
            << e(AppErrorKind::unauthorized, "invalid_credentials") << false << x.loginInvalidCredentials();
        QTest::newRow("401 with code field")
            << e(AppErrorKind::unauthorized, "invalid_credentials") << true << x.loginMfaInvalid();
        QTest::newRow("403 without code field")
            << e(AppErrorKind::forbidden) << false << x.loginInvalidCredentials();
        QTest::newRow("403 with code field") << e(AppErrorKind::forbidden) << true << x.loginMfaInvalid();
        QTest::newRow("rate limited") << e(AppErrorKind::rateLimited) << false << x.loginRateLimited();
        QTest::newRow("server") << e(AppErrorKind::server) << false << x.loginFailed();
        // An unrecognised code adds nothing, and the text falls back to the general failure of its
        // kind.
        QTest::newRow("business") << e(AppErrorKind::business, "whatever") << false << x.loginFailed();
        QTest::newRow("unknown") << e(AppErrorKind::unknown) << true << x.loginFailed();
    }
    void messageFor()
    {
        QFETCH(AppError, error);
        QFETCH(bool, codeShown);
        QFETCH(QString, expected);
        // Called on the class, so the mapping is tested without building a screen or sending a
        // request.
        QCOMPARE(LoginScreen::messageFor(error, codeShown, t()), expected);
    }

    void continueNeedsAnEmail()
    {
        makeScreen();
        QCOMPARE(child<QLabel>("loginStepSubtitle")->text(), t().loginAddAccountSubtitle());
        // Polled because keyboard focus arrives only once the window system has activated the
        // window.
        QTRY_VERIFY(field("loginEmailField")->hasFocus());
        // Three spaces count as no e-mail, so the step must not advance.
        field("loginEmailField")->setText(QStringLiteral("   "));
        QTest::keyClick(field("loginEmailField"), Qt::Key_Return);
        QCOMPARE(screen->step(), LoginScreen::Step::email);
        QCOMPARE(errorBanner(), t().loginEmailRequired());

        field("loginEmailField")->setText(QStringLiteral("  demo@example.test "));
        QTest::keyClick(field("loginEmailField"), Qt::Key_Return);
        QCOMPARE(screen->step(), LoginScreen::Step::password);
        QCOMPARE(errorBanner(), QString());
        // The subtitle repeats the address without the spaces typed around it, which shows that
        // the trimmed value is what the form carries on with.
        QCOMPARE(child<QLabel>("loginStepSubtitle")->text(), QStringLiteral("demo@example.test"));
        // isHidden() reads the block's own flag, so it holds whatever the state of its parents.
        QVERIFY(child<QWidget>("loginEmailBlock")->isHidden());
        QVERIFY(field("loginPasswordField")->isVisible());
        QVERIFY(!field("loginMfaField")->isVisible());
        QTRY_VERIFY(field("loginPasswordField")->hasFocus());
    }

    // Empty fields are refused without a request; a password of spaces is a password.
    void submitChecksFields_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("requests");
        QTest::addColumn<QString>("sentPassword");
        QTest::newRow("empty password") << "" << 0 << "";
        QTest::newRow("spaces only: sent untrimmed") << "   " << 1 << "   ";
    }
    void submitChecksFields()
    {
        QFETCH(QString, password);
        QFETCH(int, requests);
        QFETCH(QString, sentPassword);
        makeScreen();
        toPasswordStep(SessionFixture::kDemo);
        field("loginPasswordField")->setText(password);
        // The expected request count selects the path. With 0 the refusal is immediate and the
        // banner can be read straight after the click; with 1 the submission must be awaited.
        if (requests == 0) {
            button("loginSubmitButton")->click();
            QCOMPARE(errorBanner(), t().loginCredentialsRequired());
        } else {
            // Must precede the submission. QtTest also fails the test if the announced warning
            // never comes, so this checks that the failure is logged as well as keeping the output
            // quiet.
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Echec login"));
            submit(password);
            QCOMPARE(errorBanner(), t().loginInvalidCredentials());
            // Reads the body that reached the server: the three spaces must arrive as three
            // spaces.
            QCOMPARE(SessionFixture::bodyOf(s->requests("POST", SessionFixture::kLogin).first())
                         .value("password")
                         .toString(),
                     sentPassword);
        }
        QCOMPARE(loginRequests(), requests);
        QCOMPARE(screen->step(), LoginScreen::Step::password);
    }

    // Each failure of the server ends in one banner text and a usable form.
    void failureTexts_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<QString>("expected");
        QTest::newRow("wrong password") << "wrong"
                                        << "invalidCredentials";
        QTest::newRow("too many attempts") << "429"
                                           << "rateLimited";
        QTest::newRow("network refused") << "policy"
                                         << "policy";
        QTest::newRow("server error") << "500"
                                      << "failed";
        QTest::newRow("server unreachable") << "offline"
                                            << "unreachable";
    }
    void failureTexts()
    {
        QFETCH(QString, situation);
        QFETCH(QString, expected);
        // The right password is the default, so in the rows other than "wrong" the failure can
        // come only from the server side.
        QString password = SessionFixture::kPassword;
        if (situation == "wrong")
            password = QStringLiteral("wrong");
        else if (situation == "429")
            s->fault("POST", SessionFixture::kLogin, 429, "{\"error\":\"rate_limited\"}");
        else if (situation == "policy")
            s->auth().setPolicyDenial(QStringLiteral("access_policy_denied"));
        else if (situation == "500")
            s->fault("POST", SessionFixture::kLogin, 500);
        makeScreen();
        toPasswordStep(SessionFixture::kDemo);
        // The server is stopped only once the form is at its password step, so the submission is
        // the first thing to meet the outage.
        if (situation == "offline")
            s->fx->stop();
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Echec login"));
        submit(password);
        // The table holds keys rather than texts because it is filled before init() creates l10n;
        // they are turned into texts here.
        const QString text = expected == "invalidCredentials" ? t().loginInvalidCredentials()
                             : expected == "rateLimited"      ? t().loginRateLimited()
                             : expected == "unreachable"      ? t().loginServerUnreachable()
                             : expected == "failed"
                                 ? t().loginFailed()
                                 : mailErrorMessage(AppError(AppErrorKind::forbidden,
                                                             QStringLiteral("access_policy_denied")));
        QCOMPARE(errorBanner(), text);
        QVERIFY(!screen->isBusy());
        QVERIFY(field("loginPasswordField")->isEnabled());
        QVERIFY(!field("loginMfaField")->isVisible());
        // A failed sign-in must not navigate away.
        QCOMPARE(router->currentLocation(), QStringLiteral("/login"));
    }

    // The second factor: asked for, refused when wrong (also on a bare 401 while the field
    // is shown), then accepted; the mail page follows.
    void secondFactor()
    {
        makeScreen();
        toPasswordStep(SessionFixture::kMfaUser);
        // The pattern includes the code, so the warning must name mfa_required and not just any
        // failure.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Echec login.*mfa_required"));
        submit(SessionFixture::kPassword);
        QVERIFY(screen->isCodeFieldShown());
        QVERIFY(field("loginMfaField")->isVisible());
        QCOMPARE(field("loginMfaField")->maxLength(), 6);
        QCOMPARE(errorBanner(), t().loginMfaRequired());
        QTRY_VERIFY(field("loginMfaField")->hasFocus());

        // Six characters with the spaces, which just fits the field's maximum length of 6, so
        // nothing is cut before trimming.
        field("loginMfaField")->setText(QStringLiteral(" 0000 ")); // sent trimmed
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Echec login.*mfa_invalid"));
        submit(SessionFixture::kPassword);
        QCOMPARE(errorBanner(), t().loginMfaInvalid());
        // last() picks the second submission; the first one was sent before any code had been
        // typed.
        QCOMPARE(SessionFixture::bodyOf(s->requests("POST", SessionFixture::kLogin).last())
                     .value("mfaCode")
                     .toString(),
                 QStringLiteral("0000"));

        // The body carries neither mfa_required nor mfa_invalid, so the visible code field alone
        // decides the text. The fault must be used up by this one request, as the next submission
        // is expected to succeed.
        s->fault("POST", SessionFixture::kLogin, 401, "{\"error\":\"unauthorized\"}");
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Echec login"));
        submit(SessionFixture::kPassword);
        QCOMPARE(errorBanner(), t().loginMfaInvalid());

        field("loginMfaField")->setText(QStringLiteral("123456"));
        submit(SessionFixture::kPassword);
        QCOMPARE(errorBanner(), QString());
        // Navigation is polled because it may come after submissionFinished.
        QTRY_COMPARE(router->currentLocation(), QStringLiteral("/mail/INBOX"));
        QCOMPARE(cubit->state(), SessionStatus::authenticated);
    }

    // After a failed sign-in the field in error has the focus with its text selected: typing
    // replaces it and Return submits again.
    void focusReturnsToTheFieldInError_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("fieldInError");
        // Holds the password in the first row and the code in the others. An empty value in a code
        // row means that a single submission is enough to bring the error.
        QTest::addColumn<QString>("typedBeforeFailure");
        QTest::newRow("wrong password") << SessionFixture::kDemo << "loginPasswordField"
                                        << "wrong";
        QTest::newRow("code asked") << SessionFixture::kMfaUser << "loginMfaField"
                                    << "";
        QTest::newRow("wrong code") << SessionFixture::kMfaUser << "loginMfaField"
                                    << "0000";
    }
    void focusReturnsToTheFieldInError()
    {
        QFETCH(QString, email);
        QFETCH(QString, fieldInError);
        QFETCH(QString, typedBeforeFailure);
        makeScreen();
        // A widget reports focus only in the active window, so activation is requested and awaited
        // before any focus check.
        QApplication::setActiveWindow(screen.get());
        QVERIFY(QTest::qWaitForWindowActive(screen.get()));
        toPasswordStep(email);
        const bool codeRow = fieldInError == QLatin1String("loginMfaField");
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Echec login"));
        submit(codeRow ? SessionFixture::kPassword : typedBeforeFailure);
        // For "wrong code" the first submission only makes the code field appear; the second sends
        // 0000 and gets mfa_invalid. For "code asked" this block is skipped and the field stays
        // empty.
        if (codeRow && !typedBeforeFailure.isEmpty()) {
            field("loginMfaField")->setText(typedBeforeFailure);
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Echec login.*mfa_invalid"));
            submit(SessionFixture::kPassword);
        }
        QLineEdit *inError = field(qPrintable(fieldInError));
        QTRY_VERIFY(inError->hasFocus());
        // In the "code asked" row both sides are empty, so the comparison says something only
        // where text had been typed.
        QCOMPARE(inError->selectedText(), inError->text());

        // Taken after the failed attempts: 1 for a single failure, 2 for "wrong code".
        const int before = loginRequests();
        QSignalSpy finished(screen.get(), &LoginScreen::submissionFinished);
        // Keys go to whichever widget has the focus, not to a named field. Were "wrong" not
        // selected, the typing would be added to it and the next comparison would fail.
        QTest::keyClicks(QApplication::focusWidget(),
                         codeRow ? QStringLiteral("123456") : SessionFixture::kPassword);
        QCOMPARE(inError->text(), codeRow ? QStringLiteral("123456") : SessionFixture::kPassword);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QVERIFY(finished.wait(hang_guard::kLimitMs));
        QCOMPARE(loginRequests(), before + 1);
        QTRY_COMPARE(router->currentLocation(), QStringLiteral("/mail/INBOX"));
    }

    // Back to the e-mail step: the code field goes, typed values stay.
    void changeEmailKeepsTypedValues()
    {
        makeScreen();
        toPasswordStep(SessionFixture::kMfaUser);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Echec login"));
        submit(QStringLiteral("secret"));
        button("loginChangeEmailButton")->click();
        QCOMPARE(screen->step(), LoginScreen::Step::email);
        QCOMPARE(errorBanner(), QString());
        QVERIFY(!screen->isCodeFieldShown());
        QVERIFY(child<QWidget>("loginPasswordBlock")->isHidden());
        QVERIFY(field("loginEmailField")->isVisible());
        // The e-mail is not typed again: moving on with the kept address proves that it survived
        // the way back.
        button("loginContinueButton")->click();
        QCOMPARE(field("loginPasswordField")->text(), QStringLiteral("secret"));
        QVERIFY(!field("loginMfaField")->isVisible());
    }

    // While a submission runs, nothing but the show/hide button can be used and the submit
    // button turns into a progress circle.
    void busyLocksTheForm()
    {
        makeScreen();
        toPasswordStep(SessionFixture::kDemo);
        // This fault does not make the sign-in fail, as the test ends on the mail page; it keeps
        // the submission running while the locked form is inspected.
        s->fault("POST", SessionFixture::kLogin, 0, {}, 1, 800);
        field("loginPasswordField")->setText(SessionFixture::kPassword);
        // The click and the wait are written out instead of using submit(), because the checks
        // belong between them.
        QSignalSpy finished(screen.get(), &LoginScreen::submissionFinished);
        button("loginSubmitButton")->click();
        QVERIFY(screen->isBusy());
        // The code field is covered although it is hidden at this point, since isEnabled() does
        // not depend on visibility.
        for (const char *name : {"loginEmailField", "loginPasswordField", "loginMfaField"})
            QVERIFY2(!field(name)->isEnabled(), name);
        for (const char *name : {"loginContinueButton", "loginAddOtherProvider", "loginChangeEmailButton",
                                 "loginForgotPassword", "loginSubmitButton"})
            QVERIFY2(!button(name)->isEnabled(), name);
        QVERIFY(child<QToolButton>("loginPasswordVisibility")->isEnabled());
        QVERIFY(child<QWidget>("busyIndicator")->isVisible());
        QCOMPARE(button("loginSubmitButton")->text(), QString());
        // Enter while busy sends nothing more.
        QMetaObject::invokeMethod(field("loginPasswordField"), "returnPressed");
        // click() does nothing on a disabled button. The signal above is raised directly because a
        // disabled field would not react to a real key press, so it tests the screen's own guard
        // against a second submission.
        button("loginSubmitButton")->click();
        QVERIFY(finished.wait(hang_guard::kLimitMs));
        // One request in total: neither the raised signal nor the second click added another.
        QCOMPARE(loginRequests(), 1);
        QVERIFY(!child<QWidget>("busyIndicator")->isVisible());
        QCOMPARE(button("loginSubmitButton")->text(), t().loginSubmit());
        QTRY_COMPARE(router->currentLocation(), QStringLiteral("/mail/INBOX"));
    }

    void passwordVisibility()
    {
        makeScreen();
        toPasswordStep(SessionFixture::kDemo);
        auto *toggle = child<QToolButton>("loginPasswordVisibility");
        QCOMPARE(field("loginPasswordField")->echoMode(), QLineEdit::Password);
        // The tooltip names what a click will do, so it offers to show the password while the
        // password is masked.
        QCOMPARE(toggle->toolTip(), t().loginShowPassword());
        toggle->click();
        QCOMPARE(field("loginPasswordField")->echoMode(), QLineEdit::Normal);
        QCOMPARE(toggle->toolTip(), t().loginHidePassword());
    }

    void forgotPasswordOpensTheHub()
    {
        makeScreen();
        toPasswordStep(SessionFixture::kDemo);
        button("loginForgotPassword")->click();
        // No wait is needed, since the opener records the path during the click.
        QCOMPARE(openedHubPaths, QStringList{"/forgot-password"});
    }

    // After a session expiry the first screen says so, once.
    void sessionExpiredShownOnce()
    {
        // Emitted before any screen exists, so the notice has to be kept until the first one is
        // built.
        s->events->sessionExpired();
        makeScreen();
        QCOMPARE(infoBanner(), t().loginSessionExpired());
        // Destroys the first screen before the second is built, so the two never overlap and the
        // notice can only have been used up by the first.
        screen.reset();
        makeScreen();
        QCOMPARE(infoBanner(), QString());
    }

    void addOtherAccountAfterSignIn()
    {
        makeScreen();
        button("loginAddOtherProvider")->click();
        QCOMPARE(infoBanner(), t().loginAddOtherAccountInfo());
        QCOMPARE(screen->step(), LoginScreen::Step::email);
        toPasswordStep(SessionFixture::kDemo);
        submit(SessionFixture::kPassword);
        // The choice made at the e-mail step must survive the password step and the submission,
        // and shows up as a query on the usual mail location.
        QTRY_COMPARE(router->currentLocation(), QStringLiteral("/mail/INBOX?ajouterCompte=1"));
    }

    // Signing in again after an expiry in the middle of a session: the status still reads
    // authenticated, so no change comes; the completed call is what leaves.
    void leavesOnCompletedCallWithoutStatusChange()
    {
        // A stored access token lets checkSession() reach authenticated without the form being
        // used.
        s->store->set(Keys::kAccessTokenKey, s->fx->accessTokenFor());
        awaitResult(cubit->checkSession());
        QCOMPARE(cubit->state(), SessionStatus::authenticated);
        makeScreen();
        toPasswordStep(SessionFixture::kDemo);
        // Created after the status is already authenticated, so it counts only changes caused by
        // the sign-in that follows.
        QSignalSpy changes(cubit.get(), &kit::CubitBase::changed);
        submit(SessionFixture::kPassword);
        // Zero changes rules out the status as the trigger, so the navigation below must come from
        // the completed submission.
        QCOMPARE(changes.size(), 0);
        QTRY_COMPARE(router->currentLocation(), QStringLiteral("/mail/INBOX"));
    }

    // The holder reaching authenticated by another way (a retry elsewhere) also leaves.
    void leavesWhenTheHolderSignsIn()
    {
        // The screen is built before the status changes, the reverse of the previous test, so that
        // the change happens while it is there to react. Nothing is submitted here.
        makeScreen();
        s->store->set(Keys::kAccessTokenKey, s->fx->accessTokenFor());
        awaitResult(cubit->checkSession());
        QTRY_COMPARE(router->currentLocation(), QStringLiteral("/mail/INBOX"));
    }

    // Across 900 px the layout changes around the same form: typed text and step stay.
    void layoutFollowsWidth()
    {
        makeScreen(1000);
        QVERIFY(screen->isWide());
        QVERIFY(child<QWidget>("loginBrandPane")->isVisible());
        QVERIFY(child<QLabel>("loginTitle")->isVisible());
        QCOMPARE(child<QLabel>("loginTitle")->text(), t().loginTitle());
        QVERIFY(!child<QWidget>("loginBrandHeading")->isVisible());
        QVERIFY(!child<LoginCard>("loginCard")->isRaised());
        QVERIFY(child<LoginCard>("loginCard")->width() <= LoginScreen::kFormMaxWidth);
        QCOMPARE(child<QLabel>("loginBrandPromise")->text(), t().loginBrandPromise());
        toPasswordStep(QStringLiteral("demo@example.test"));
        field("loginPasswordField")->setText(QStringLiteral("half typed"));

        // One pixel below the border. The brand moves from its side pane to a backdrop and
        // heading, and the card becomes raised.
        screen->resize(899, 700);
        QVERIFY(!screen->isWide());
        QVERIFY(!child<QWidget>("loginBrandPane")->isVisible());
        QVERIFY(child<QWidget>("loginBrandBackdrop")->isVisible());
        QVERIFY(child<QWidget>("loginBrandHeading")->isVisible());
        QCOMPARE(child<QLabel>("loginAppTitle")->text(), t().appTitle());
        QVERIFY(!child<QLabel>("loginTitle")->isVisible());
        QVERIFY(child<LoginCard>("loginCard")->isRaised());
        QCOMPARE(screen->step(), LoginScreen::Step::password);
        QCOMPARE(field("loginPasswordField")->text(), QStringLiteral("half typed"));

        // Exactly 900 already counts as wide, so the border belongs to the wide layout.
        screen->resize(900, 700);
        QVERIFY(screen->isWide());
        QCOMPARE(field("loginPasswordField")->text(), QStringLiteral("half typed"));
        QCOMPARE(screen->step(), LoginScreen::Step::password);
    }

    // Texts follow the display language.
    void followsTheLanguage()
    {
        makeScreen();
        // Changed while the screen exists, so the widgets already built must take the new texts.
        l10n->setDisplayLanguage(QStringLiteral("fr"));
        QCOMPARE(button("loginContinueButton")->text(), l10n->current().addAccountContinue());
        // A literal is used here because comparing with l10n alone would also pass if the language
        // had not changed at all.
        QCOMPARE(child<QLabel>("loginTitle")->text(), QStringLiteral("Connexion"));
    }
};

// The moc file is included below because the Q_OBJECT class is defined in a source file, not a
// header, and its generated code needs the full definition in view.
RZ_TEST_CLASS(LoginScreenTest)
#include "login_screen_test.moc"
