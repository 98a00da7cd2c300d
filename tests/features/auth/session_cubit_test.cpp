// The session holder over the real repository and the in-process local server.
#include "core/error/app_error.h"
#include "features/auth/application/session_cubit.h"
#include "support/session_fixture.h"
#include "support/task_outcome.h"
#include "support/test_group.h"

#include <QtTest>

using Keys = SecureTokenStorage;

namespace {

// What a row puts in place before the check.
using Arrange = std::function<void(SessionFixture &)>;

// Has the server issue the tokens itself and puts them straight into the store, so they are
// genuine without any sign-in running. No refresh token is stored: what this session can be
// renewed with is its app token.
void seedSignedInSession(SessionFixture &s)
{
    const QString user = s.userId(SessionFixture::kDemo);
    const auto appToken = s.auth().issueAppToken(user, SessionFixture::kDeviceName);
    s.store->set(Keys::kAccessTokenKey, s.auth().issueAccessToken(user));
    s.store->set(Keys::kAppTokenKey, appToken.token);
    s.store->set(Keys::kAppTokenIdKey, appToken.id);
}

} // namespace

// Lets a data row carry the function as a column, since test data travels through Qt's meta-type
// system. The macro specialises a template of the global namespace, so it has to stand after the
// unnamed namespace is closed.
Q_DECLARE_METATYPE(Arrange)

class SessionCubitTest : public QObject {
    Q_OBJECT

    std::unique_ptr<SessionFixture> s;
    // Names of the hooks in the order they ran. logout() compares the whole list, so both a
    // missing call and a swapped order show.
    QStringList hookCalls;

    void seedSignedIn() { seedSignedInSession(*s); }

    // Builds a hook that notes its own call and then succeeds or throws. The name and the flag are
    // captured by value because the hook runs long after this function has returned.
    SessionCubit::Hook hook(const QString &name, bool fails)
    {
        return [this, name, fails]() -> QCoro::Task<> {
            // Noted before the throw, so a failing hook still counts as called.
            hookCalls << name;
            if (fails)
                throw std::runtime_error((name + " en panne").toStdString());
            // This statement makes the lambda a coroutine. The exception above is therefore kept
            // in the task and comes out where the task is awaited, not where the hook is called.
            co_return;
        };
    }

private Q_SLOTS:
    void init()
    {
        // QtTest runs this before each data row as well as before each plain test, so no row sees
        // the tokens or the refusals that another one set up.
        s = std::make_unique<SessionFixture>();
        hookCalls.clear();
    }
    // Runs after a failed check too. The holder under test is a local of the test function, so it
    // is already gone when the repository it uses goes with the fixture.
    void cleanup() { s.reset(); }

    // QtTest calls a data function before init(), when there is no fixture yet. That is why a row
    // stores a function to be run later on the fixture instead of preparing anything here.
    void checkSession_data()
    {
        QTest::addColumn<Arrange>("arrange");
        QTest::addColumn<SessionStatus>("expected");
        QTest::newRow("nothing stored") << Arrange([](SessionFixture &) {}) << SessionStatus::unauthenticated;
        QTest::newRow("valid app token") << Arrange(seedSignedInSession) << SessionStatus::authenticated;
        // The device still holds its app token, but the server no longer accepts it, so the check
        // has to end signed out in spite of a full store.
        QTest::newRow("revoked app token") << Arrange([](SessionFixture &s) {
            seedSignedInSession(s);
            s.auth().revokeAllAppTokens();
        }) << SessionStatus::unauthenticated;
        // The refusal stays in force until it is withdrawn, so both checks made by the test meet
        // it.
        QTest::newRow("refused by policy") << Arrange([](SessionFixture &s) {
            seedSignedInSession(s);
            s.auth().setPolicyDenial(QStringLiteral("access_policy_denied"));
        }) << SessionStatus::policyDenied;
    }
    // Runs one row twice through the holder: the first check must move it from unknown to the
    // expected state with a single change signal, the second must leave the signal count alone.
    void checkSession()
    {
        QFETCH(Arrange, arrange);
        QFETCH(SessionStatus, expected);
        arrange(*s);
        const bool refused = expected == SessionStatus::policyDenied;
        SessionCubit cubit(s->repository, {});
        QCOMPARE(cubit.state(), SessionStatus::unknown);
        // Attached while the state is still unknown. The count of 1 below therefore also rules out
        // a passing state announced on the way to the final one.
        QSignalSpy changes(&cubit, &kit::CubitBase::changed);
        // An expected message has to be registered before the call that logs it. Each registration
        // covers one message, and the test fails if that message never comes, so the warning
        // itself is being checked here.
        if (refused)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Session refusee par la politique d acces "
                                                                  "\\(access_policy_denied\\)"));
        awaitResult(cubit.checkSession());
        QCOMPARE(cubit.state(), expected);
        QCOMPARE(changes.size(), 1);
        // The recorded refusal goes hand in hand with the state: it is present in the refused row
        // and absent in the three others.
        QCOMPARE(cubit.lastPolicyDenial().has_value(), refused);
        if (refused)
            QVERIFY(s->store->contains(Keys::kAccessTokenKey)); // the tokens stay
        // The same answer again is not announced again.
        if (refused)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Session refusee"));
        // The refused row logs its warning a second time, hence the second registration, but the
        // state does not change and the count stays at 1.
        awaitResult(cubit.checkSession());
        QCOMPARE(changes.size(), 1);
    }

    // Once the organisation lifts its refusal, a retry signs in and forgets the refusal.
    void retryAfterPolicyLifted()
    {
        // The refusal is set on the server before the holder exists, so the very first check runs
        // into it.
        seedSignedIn();
        s->auth().setPolicyDenial(QStringLiteral("mfa_enrollment_required"));
        SessionCubit cubit(s->repository, {});
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Session refusee"));
        awaitResult(cubit.checkSession());
        QCOMPARE(cubit.state(), SessionStatus::policyDenied);
        QCOMPARE(cubit.lastPolicyDenial()->error(), QStringLiteral("mfa_enrollment_required"));
        // Only the server changes here. No login follows: the tokens kept through the refusal are
        // enough for the next check to succeed.
        s->auth().setPolicyDenial(QString());
        awaitResult(cubit.checkSession());
        QCOMPARE(cubit.state(), SessionStatus::authenticated);
        // A success must also drop the recorded refusal, otherwise a reader of lastPolicyDenial()
        // would still find the old one in a signed-in session.
        QVERIFY(!cubit.lastPolicyDenial());
    }

    // A refusal met by a renewal during normal work (here the refresh call's) puts the holder
    // in the refused state; its retry renews again rather than only looking at the stored
    // tokens, and a success begins the session again.
    void policyRefusalMetByARenewal()
    {
        // The store gets an access and a refresh token but no app token. Renewal then has to go
        // through the refresh call, which is the one counted below.
        const QString user = s->userId(SessionFixture::kDemo);
        s->store->set(Keys::kAccessTokenKey, s->auth().issueAccessToken(user));
        s->store->set(Keys::kRefreshTokenKey, s->auth().issueRefreshToken(user));
        s->auth().setPolicyDenial(QStringLiteral("access_policy_denied"));
        SessionCubit cubit(s->repository, {});
        // Attached from the start, so the single signal expected at the end also proves that
        // neither refusal began a session.
        QSignalSpy began(&cubit, &SessionCubit::sessionBegan);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Session refusee"));
        // Called directly, as a report from outside the holder. It sends no refresh itself: the
        // count after the following check is 1, and that one belongs to the check.
        cubit.renewalPolicyDenied(QStringLiteral("access_policy_denied"));
        QCOMPARE(cubit.state(), SessionStatus::policyDenied);
        QCOMPARE(cubit.lastPolicyDenial()->error(), QStringLiteral("access_policy_denied"));

        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Session refusee"));
        // The stored access token was issued a moment ago, and looking at the store alone would
        // find it usable. The refused state is what makes this check ask the server again.
        awaitResult(cubit.checkSession());
        QCOMPARE(cubit.state(), SessionStatus::policyDenied);
        // The request log is never emptied in this test, so the counts add up: 1 after the refused
        // retry, 2 after the accepted one.
        QCOMPARE(s->requests("POST", QStringLiteral("/api/v1/auth/refresh")).size(), 1);

        s->auth().setPolicyDenial(QString());
        awaitResult(cubit.checkSession());
        QCOMPARE(cubit.state(), SessionStatus::authenticated);
        QVERIFY(!cubit.lastPolicyDenial());
        QCOMPARE(s->requests("POST", QStringLiteral("/api/v1/auth/refresh")).size(), 2);
        QCOMPARE(began.size(), 1);
        QVERIFY(s->store->contains(Keys::kRefreshTokenKey));
    }

    // A failure that is not the policy's reaches the caller and keeps the state.
    void otherRestoreFailurePropagates()
    {
        seedSignedIn();
        // The exchanged token lands in another workspace and the cache purge fails.
        s->store->set(Keys::kWorkspaceIdKey, QStringLiteral("ws-elsewhere"));
        // Makes the purge that follows a workspace change fail. The path is: the app token is
        // exchanged, the new access token names a workspace other than ws-elsewhere, the purge is
        // started, and its exception travels up through checkSession().
        s->purgeFails = true;
        SessionCubit cubit(s->repository, {});
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Bascule d espace detectee"));
        // Passes only if an exception of this type comes out; returning normally fails the test.
        // awaitResult() has to hand on the task's exception for this to work.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, awaitResult(cubit.checkSession()));
        // The failure says nothing about whether the user is signed in, so the holder must stay at
        // unknown and not fall back to unauthenticated.
        QCOMPARE(cubit.state(), SessionStatus::unknown);
    }

    // The code column doubles as the switch between the two outcomes: when it is empty the login
    // has to succeed, otherwise it has to fail with that code.
    void login_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<SessionStatus>("expected");
        QTest::addColumn<QString>("code");
        QTest::newRow("right password") << SessionFixture::kPassword << SessionStatus::authenticated << "";
        QTest::newRow("wrong password") << "wrong" << SessionStatus::unauthenticated << "invalid_credentials";
    }
    void login()
    {
        QFETCH(QString, password);
        QFETCH(SessionStatus, expected);
        QFETCH(QString, code);
        SessionCubit cubit(s->repository, {});
        if (!code.isEmpty())
            QTest::ignoreMessage(QtWarningMsg,
                                 QRegularExpression(
                                     "^Echec login : .*unauthorized.*401.*invalid_credentials"));
        // Both outcomes share this block. A login that wrongly succeeds is stopped by the check
        // right after it, and an exception of another type is not caught here and fails the test.
        try {
            awaitResult(cubit.login(SessionFixture::kDemo, password));
            QVERIFY(code.isEmpty());
        } catch (const AppError &error) {
            QCOMPARE(error.kind(), AppErrorKind::unauthorized);
            // QCOMPARE wants the same type on both sides, so the expected values are wrapped in
            // optionals. An error without a code or status then differs from the expected one
            // instead of being dereferenced.
            QCOMPARE(error.code(), std::optional<QString>(code));
            QCOMPARE(error.statusCode(), std::optional<int>(401));
        }
        // Checked on both paths: a refused password also moves the holder on from unknown, to
        // unauthenticated.
        QCOMPARE(cubit.state(), expected);
    }

    // A failure that is not an HTTP one also reaches the caller as an AppError.
    void loginUnusableAnswerIsAnAppError()
    {
        // The status is 200, so the transport has nothing to complain about. The failure comes
        // from the missing access token, which the repository reports with an error type of its
        // own and the holder has to turn into an AppError.
        s->fault("POST", SessionFixture::kLogin, 200, "{\"data\":{}}");
        SessionCubit cubit(s->repository, {});
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Echec login : "));
        QVERIFY_THROWS_EXCEPTION(AppError,
                                 awaitResult(cubit.login(SessionFixture::kDemo, SessionFixture::kPassword)));
        QCOMPARE(cubit.state(), SessionStatus::unauthenticated);
    }

    // Sign-out: the realtime stop first, then the server and the secrets, then the purge;
    // a failing hook is logged and the sign-out still ends signed out.
    void logout_data()
    {
        // A hook can be missing, work or fail, which takes two flags per hook. The failure flag
        // has a meaning only where the hook is present.
        QTest::addColumn<bool>("withStop");
        QTest::addColumn<bool>("stopFails");
        QTest::addColumn<bool>("withPurge");
        QTest::addColumn<bool>("purgeFails");
        QTest::newRow("both hooks") << true << false << true << false;
        QTest::newRow("no realtime service, no cache") << false << false << false << false;
        QTest::newRow("realtime stop fails") << true << true << true << false;
        QTest::newRow("purge fails") << true << false << true << true;
    }
    void logout()
    {
        QFETCH(bool, withStop);
        QFETCH(bool, stopFails);
        QFETCH(bool, withPurge);
        QFETCH(bool, purgeFails);
        seedSignedIn();
        // The realtime stop comes first and the purge second in the constructor. The missing case
        // is spelled as an empty Hook because both branches of the conditional need a common type.
        SessionCubit cubit(s->repository, withStop ? hook("stop", stopFails) : SessionCubit::Hook(),
                           withPurge ? hook("purge", purgeFails) : SessionCubit::Hook());
        // Signs in through the stored app token, so that the sign-out starts from a real session.
        awaitResult(cubit.checkSession());
        QCOMPARE(cubit.state(), SessionStatus::authenticated);
        // Drops the requests of the check above, so the count below covers the sign-out alone.
        s->fx->clearRequests();
        // A plain string has to match the whole message, unlike the patterns used elsewhere. Its
        // end, "stop en panne", is the exception text put together in hook().
        if (stopFails)
            QTest::ignoreMessage(QtWarningMsg,
                                 "Fermeture du temps reel a la deconnexion echouee : stop en panne");
        if (purgeFails)
            QTest::ignoreMessage(QtWarningMsg,
                                 "Purge du cache local a la deconnexion echouee : purge en panne");
        awaitResult(cubit.logout());
        QCOMPARE(cubit.state(), SessionStatus::unauthenticated);
        // With both hooks the list is stop, purge, and it is the same when one of them fails: a
        // failing stop must not keep the purge from running.
        QStringList expectedCalls;
        if (withStop)
            expectedCalls << "stop";
        if (withPurge)
            expectedCalls << "purge";
        QCOMPARE(hookCalls, expectedCalls);
        QCOMPARE(s->requests("POST", SessionFixture::kLogout).size(), 1);
        // Holds in the failing rows too: a hook that throws must not leave a token behind.
        QVERIFY(s->store->values().isEmpty());
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so its generated moc code has to be included
// below, after the definition.
RZ_TEST_CLASS(SessionCubitTest)
#include "session_cubit_test.moc"
