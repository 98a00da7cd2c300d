// The session repository against the in-process local server.
#include "auth_session/app_token_policy_denied_exception.h"
#include "core/auth/jwt_claims.h"
#include "features/auth/data/session_state_error.h"
#include "support/session_fixture.h"
#include "support/task_outcome.h"
#include "support/test_group.h"

#include <QtTest>

using Keys = SecureTokenStorage;

// Drives the repository's restore, login and logout with real requests. A test fills the token
// store, breaks the server where needed, makes one or more calls, then reads three things: the
// server's request log, the store, and the fixture's counters of session expiries and cache
// purges. Faults and seeds have to be in place before the call, and the log is emptied after them
// so that counts cover the call alone.
class SessionRepositoryTest : public QObject {
    Q_OBJECT

    std::unique_ptr<SessionFixture> s;

    // An absent key gives an empty optional, which lets the tests tell a removed token from a
    // changed one.
    std::optional<QString> stored(const QString &key) const { return s->store->value(key); }

    // A signed-in device: access and refresh tokens and an app token with its id.
    QString seedSignedIn(const QString &email = SessionFixture::kDemo)
    {
        // The tokens come from the server's own issuer and go straight into the store, so the
        // server recognises them and no login request is needed.
        const QString user = s->userId(email);
        const auto appToken = s->auth().issueAppToken(user, SessionFixture::kDeviceName);
        s->store->set(Keys::kAccessTokenKey, s->auth().issueAccessToken(user));
        s->store->set(Keys::kRefreshTokenKey, s->auth().issueRefreshToken(user));
        s->store->set(Keys::kAppTokenKey, appToken.token);
        s->store->set(Keys::kAppTokenIdKey, appToken.id);
        // The id is handed back because revocation requests end with it, not with the token, and
        // the tests build the expected path from it.
        return appToken.id;
    }

private Q_SLOTS:
    void init()
    {
        s = std::make_unique<SessionFixture>();
        // Counts in a test must not include anything sent while the fixture was being built.
        s->fx->clearRequests();
    }
    void cleanup() { s.reset(); }

    // The situation is a plain word that the test turns into action, since the fixture does not
    // exist yet when the rows are built. The exchanges column counts requests seen by the server,
    // whatever their answer.
    void restore_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<bool>("expected");
        QTest::addColumn<int>("exchanges");
        QTest::addColumn<bool>("accessTokenReplaced");
        QTest::addColumn<bool>("cleared");
        QTest::newRow("nothing stored: no request") << "empty" << false << 0 << false << false;
        QTest::newRow("access token only: kept, no request") << "accessOnly" << true << 0 << false << false;
        QTest::newRow("valid app token: exchanged") << "valid" << true << 1 << true << false;
        QTest::newRow("rejected app token: session over") << "rejected" << false << 1 << false << true;
        QTest::newRow("exchange unavailable: kept") << "unavailable" << true << 1 << false << false;
        // The server is stopped in this row, so its exchange count is given for completeness and
        // not compared.
        QTest::newRow("network down: kept") << "offline" << true << 0 << false << false;
    }
    // The rule behind the rows: only a server that rejects the app token ends the session. A 503
    // or a dead network proves nothing about the token, so the device stays signed in with what it
    // has.
    void restore()
    {
        QFETCH(QString, situation);
        QFETCH(bool, expected);
        QFETCH(int, exchanges);
        QFETCH(bool, accessTokenReplaced);
        QFETCH(bool, cleared);
        // There is no app token to exchange here, so the stored access token alone has to be
        // enough for a positive answer.
        if (situation == "accessOnly") {
            s->store->set(Keys::kAccessTokenKey, s->fx->accessTokenFor());
        } else if (situation != "empty") {
            seedSignedIn();
            if (situation == "rejected")
                s->auth().revokeAllAppTokens();
            else if (situation == "unavailable")
                s->fault("POST", SessionFixture::kExchange, 503);
            else if (situation == "offline")
                s->fx->stop();
        }
        // Read after the seeding and before the restore, so that the comparison further down shows
        // what the restore did.
        const std::optional<QString> before = stored(Keys::kAccessTokenKey);
        s->fx->clearRequests();

        QCOMPARE(awaitResult(s->repository->restoreSession()), expected);

        if (situation != "offline")
            QCOMPARE(s->requests("POST", SessionFixture::kExchange).size(), exchanges);
        if (situation == "empty")
            QVERIFY(s->fx->requests().isEmpty());
        const std::optional<QString> after = stored(Keys::kAccessTokenKey);
        // True only if a token is there and differs from the earlier one. In the rejected row
        // there is none afterwards, so the result is false even though the value changed from
        // present to absent.
        QCOMPARE(after.has_value() && after != before, accessTokenReplaced);
        // Tells whether the session was wiped, not whether the store happens to be empty: the row
        // with nothing stored expects false.
        QCOMPARE(s->storage->isCleared(), cleared);
        if (cleared) {
            QVERIFY(!stored(Keys::kAccessTokenKey));
            QVERIFY(!stored(Keys::kAppTokenKey));
            // The end of the session must be announced exactly once, and in the other rows not at
            // all.
            QCOMPARE(s->expiries, 1);
        } else {
            QCOMPARE(s->expiries, 0);
        }
    }

    // Two codes with the same outcome: the test checks that the code reaches the caller unchanged,
    // so one fixed value would not be enough.
    void restoreRefusedByPolicyKeepsTokens_data()
    {
        QTest::addColumn<QString>("code");
        QTest::newRow("network not allowed") << "access_policy_denied";
        QTest::newRow("second factor to enrol") << "mfa_enrollment_required";
    }
    void restoreRefusedByPolicyKeepsTokens()
    {
        QFETCH(QString, code);
        seedSignedIn();
        // The whole store is compared afterwards, so an added, removed or rewritten key shows as
        // well as a lost token.
        const auto before = s->store->values();
        s->auth().setPolicyDenial(code);
        try {
            awaitResult(s->repository->restoreSession());
            // Reached only when the restore returns normally. QFAIL then records the failure, and
            // the handler below never takes it for the expected exception.
            QFAIL("the restore should fail");
        } catch (const AppTokenPolicyDeniedException &denial) {
            QCOMPARE(denial.error(), code);
        }
        QCOMPARE(s->store->values(), before);
        // A policy refusal is not the end of the session: nothing is announced, and the unchanged
        // tokens allow a later retry.
        QCOMPARE(s->expiries, 0);
    }

    // Tokens read from the envelope or from the top level; an answer without an access token
    // stores nothing and names the keys it had.
    void loginAnswerShapes_data()
    {
        QTest::addColumn<QString>("shape");
        QTest::newRow("inside data") << "data";
        QTest::newRow("top level") << "top";
        QTest::newRow("only token_type") << "tokenType";
        QTest::newRow("empty access token") << "emptyToken";
        QTest::newRow("empty body") << "empty";
    }
    void loginAnswerShapes()
    {
        QFETCH(QString, shape);
        const QString access = s->fx->accessTokenFor();
        // Stays empty for the last shape, which matches none of the branches.
        QByteArray body;
        if (shape == "data")
            body = "{\"data\":{\"access_token\":\"" + access.toUtf8() + "\",\"refresh_token\":\"rt-1\"}}";
        else if (shape == "top")
            body = "{\"access_token\":\"" + access.toUtf8() + "\",\"refresh_token\":\"rt-2\"}";
        else if (shape == "tokenType")
            body = "{\"data\":{\"token_type\":\"Bearer\"}}";
        else if (shape == "emptyToken")
            body = "{\"data\":{\"access_token\":\"\",\"expires_in\":900}}";
        // Replaces the server's answer to the login. The status stays 200 so that only the shape
        // of the body decides the outcome.
        s->fault("POST", SessionFixture::kLogin, 200, body);

        if (shape == "data" || shape == "top") {
            awaitResult(s->repository->login(SessionFixture::kDemo, SessionFixture::kPassword));
            QCOMPARE(stored(Keys::kAccessTokenKey), std::optional<QString>(access));
            // The refresh token differs between the two shapes, so finding rt-1 or rt-2 shows that
            // the value came from the body just sent.
            QCOMPARE(stored(Keys::kRefreshTokenKey),
                     std::optional<QString>(shape == "data" ? QStringLiteral("rt-1")
                                                            : QStringLiteral("rt-2")));
            // The checks below belong to the failing shapes; here the store rightly holds tokens.
            return;
        }
        try {
            awaitResult(s->repository->login(SessionFixture::kDemo, SessionFixture::kPassword));
            QFAIL("the login should fail");
        } catch (const SessionStateError &error) {
            // The names come from the object in which the token was looked for: with token_type
            // inside data the list is [token_type], not [data]. An empty access token counts as
            // missing although its key is listed.
            const QString keys = shape == "tokenType"    ? QStringLiteral("[token_type]")
                                 : shape == "emptyToken" ? QStringLiteral("[access_token, expires_in]")
                                                         : QStringLiteral("[]");
            QCOMPARE(error.message(), QStringLiteral("Réponse auth sans access_token. Clés reçues : ") + keys);
        }
        QVERIFY(s->store->values().isEmpty());
        // Creating an app token is the step after a successful login, so none may be asked for
        // here.
        QVERIFY(s->requests("POST", SessionFixture::kAppTokens).isEmpty());
    }

    // The body carries the code only when there is one; the server's refusals come through
    // as transport errors with its code, and nothing is stored.
    void loginBodyAndRefusals_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("codeSent");
        QTest::addColumn<QString>("refusal");
        // An empty refusal means the login must succeed; the fourth column says whether the
        // request may contain a code at all.
        QTest::newRow("plain sign-in")
            << SessionFixture::kDemo << SessionFixture::kPassword << "" << false << "";
        QTest::newRow("wrong password") << SessionFixture::kDemo << "nope"
                                        << "" << false << "invalid_credentials";
        // The password is right, and the server answers by asking for the code. This is the row
        // where an empty code is passed and must stay out of the body.
        QTest::newRow("second factor asked")
            << SessionFixture::kMfaUser << SessionFixture::kPassword << "" << false << "mfa_required";
        QTest::newRow("wrong code") << SessionFixture::kMfaUser << SessionFixture::kPassword << "000000"
                                    << true << "mfa_invalid";
        QTest::newRow("right code") << SessionFixture::kMfaUser << SessionFixture::kPassword << "123456"
                                    << true << "";
    }
    // Makes one login, checks how it ended, then reads the request the server received. The body
    // is checked for refused logins too.
    void loginBodyAndRefusals()
    {
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(QString, code);
        QFETCH(bool, codeSent);
        QFETCH(QString, refusal);
        // The kDemo rows pass no optional and the kMfaUser rows always pass one, so both ways of
        // having no code are covered.
        std::optional<QString> mfa;
        if (!code.isEmpty() || email == SessionFixture::kMfaUser)
            mfa = code; // an empty code is given and still not sent
        try {
            awaitResult(s->repository->login(email, password, mfa));
            QVERIFY2(refusal.isEmpty(), "the login should fail");
        } catch (const kit::HttpError &error) {
            // The repository lets the transport error through as it is; turning it into an
            // AppError is left to the session holder.
            QCOMPARE(error.statusCode(), std::optional<int>(401));
            QCOMPARE(error.response()->data.toObject().value("error").toString(), refusal);
        }
        const auto logins = s->requests("POST", SessionFixture::kLogin);
        // A refused login must not be sent a second time.
        QCOMPARE(logins.size(), 1);
        const QJsonObject body = SessionFixture::bodyOf(logins.first());
        QCOMPARE(body.value("email").toString(), email);
        QCOMPARE(body.value("password").toString(), password);
        // Asks for the key and not its value, because a key sent with an empty value would read
        // the same as a missing one.
        QCOMPARE(body.contains("mfaCode"), codeSent);
        if (codeSent)
            QCOMPARE(body.value("mfaCode").toString(), code);
        // The store is empty exactly when the login was refused. For the wrong code both sides are
        // true; for the right one both are false.
        QCOMPARE(s->store->values().isEmpty(), !refusal.isEmpty());
    }

    // After a sign-in the device gets a new app token named after it; the one it replaces is
    // revoked only once the new one is stored.
    void signInProvisionsAppToken()
    {
        // The device already has an app token, so the sign-in has one to replace.
        const QString previousId = seedSignedIn();
        s->fx->clearRequests();
        awaitResult(s->repository->login(SessionFixture::kDemo, SessionFixture::kPassword));

        const auto creations = s->requests("POST", SessionFixture::kAppTokens);
        QCOMPARE(creations.size(), 1);
        QCOMPARE(SessionFixture::bodyOf(creations.first()).value("deviceName").toString(),
                 SessionFixture::kDeviceName);
        // Only the scheme is checked: creating the app token needs a bearer, and the tokens the
        // login has just brought are not known to the test.
        QVERIFY(creations.first().header("authorization").startsWith("Bearer "));
        // The star stands for the id, so a revocation of any token would be found here; the path
        // check below then pins down which one it was.
        const auto revocations = s->requests("DELETE", SessionFixture::kAppTokens + "/*");
        QCOMPARE(revocations.size(), 1);
        QCOMPARE(revocations.first().path, SessionFixture::kAppTokens + "/" + previousId);
        // The sequence number orders requests across different endpoints, which the two separate
        // lists could not show.
        QVERIFY(revocations.first().seq > creations.first().seq);

        const std::optional<QString> newId = stored(Keys::kAppTokenIdKey);
        // The first half guards the dereference in the second.
        QVERIFY(newId && *newId != previousId);
        // Asks the server about the stored token itself, so a new id stored next to a dead token
        // would not pass.
        QVERIFY(s->auth().userOfAppToken(*stored(Keys::kAppTokenKey)).has_value());
        QVERIFY(awaitResult(s->storage->readPendingAppTokenRevocations()).isEmpty());
    }

    // The previous token's revocation: gone on the server counts as done, a server failure
    // is owed for the next sign-in; the new token is stored either way.
    void previousTokenRevocation_data()
    {
        // A status of 0 sets no fault, so the server carries out that revocation for real.
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("queued");
        QTest::newRow("revoked") << 0 << false;
        QTest::newRow("unknown to the server (404)") << 404 << false;
        QTest::newRow("gone (410)") << 410 << false;
        QTest::newRow("server error (500)") << 500 << true;
    }
    void previousTokenRevocation()
    {
        QFETCH(int, status);
        QFETCH(bool, queued);
        const QString previousId = seedSignedIn();
        if (status)
            s->fault("DELETE", SessionFixture::kAppTokens + "/" + previousId, status);
        // Has to return normally in each row: trouble with the old token must not fail a sign-in
        // that went through.
        awaitResult(s->repository->login(SessionFixture::kDemo, SessionFixture::kPassword));
        const QStringList pending = awaitResult(s->storage->readPendingAppTokenRevocations());
        // The debt is kept as the id of the token. Only the 500 leaves one, since after a 404 or a
        // 410 there is nothing left to revoke.
        QCOMPARE(pending, queued ? QStringList{previousId} : QStringList{});
        QVERIFY(stored(Keys::kAppTokenIdKey) != std::optional<QString>(previousId));
    }

    // A failed creation must leave the device its previous, still valid token: revoking it
    // first would leave a dead token that the next start exchanges in vain.
    void failedCreationKeepsPreviousToken()
    {
        const QString previousId = seedSignedIn();
        const std::optional<QString> previousToken = stored(Keys::kAppTokenKey);
        // Only the creation of the app token is broken; the login request before it gets its
        // normal answer, and login() must not throw.
        s->fault("POST", SessionFixture::kAppTokens, 500);
        awaitResult(s->repository->login(SessionFixture::kDemo, SessionFixture::kPassword));
        QCOMPARE(stored(Keys::kAppTokenKey), previousToken);
        QCOMPARE(stored(Keys::kAppTokenIdKey), std::optional<QString>(previousId));
        QVERIFY(s->requests("DELETE", SessionFixture::kAppTokens + "/*").isEmpty());
        // The token is checked on the server as well as in the store, because an unchanged local
        // copy would be useless if the server had dropped it.
        QVERIFY(s->auth().userOfAppToken(*previousToken).has_value());
        // The sign-in itself went through.
        QVERIFY(stored(Keys::kAccessTokenKey).has_value());
    }

    // Owed revocations are retried in their order at the next sign-in; those still failing
    // stay owed.
    void owedRevocationsRetried()
    {
        // The debts are stored as one string holding a JSON array of ids. No current app token is
        // seeded, so the three owed ones are the only revocations to expect.
        s->store->set(Keys::kPendingRevocationsKey,
                      QStringLiteral("[\"tok-old1\",\"tok-old2\",\"tok-old3\"]"));
        s->fault("DELETE", SessionFixture::kAppTokens + "/tok-old2", 503);
        awaitResult(s->repository->login(SessionFixture::kDemo, SessionFixture::kPassword));
        QStringList paths;
        // Takes the part after the last slash, so a path ending in /tok-old2 gives tok-old2, in
        // the order the requests were logged.
        for (const auto &r : s->requests("DELETE", SessionFixture::kAppTokens + "/*"))
            paths << r.path.section('/', -1);
        // The third one is tried although the second failed: one debt that cannot be settled must
        // not block those behind it.
        QCOMPARE(paths, (QStringList{"tok-old1", "tok-old2", "tok-old3"}));
        QCOMPARE(awaitResult(s->storage->readPendingAppTokenRevocations()), QStringList{"tok-old2"});
    }

    // Landing in another workspace purges the message cache once; the same one never does.
    void workspaceChangesPurgeOnce()
    {
        // The first sign-in has no stored workspace to differ from, so it purges nothing. The next
        // two go to the other user's workspace: the count goes to 1 on arrival and stays there
        // when the same user signs in again.
        awaitResult(s->repository->login(SessionFixture::kDemo, SessionFixture::kPassword));
        QCOMPARE(s->purges, 0);
        awaitResult(s->repository->login(SessionFixture::kOther, SessionFixture::kPassword));
        QCOMPARE(s->purges, 1);
        awaitResult(s->repository->login(SessionFixture::kOther, SessionFixture::kPassword));
        QCOMPARE(s->purges, 1);
    }

    // The plain sign-out: the app token is revoked first, then the server session is closed, both
    // with the stored access token, and the local secrets go.
    void logoutWithValidBearer()
    {
        const QString appTokenId = seedSignedIn();
        // Kept aside now because the sign-out removes both tokens from the store.
        const QString access = *stored(Keys::kAccessTokenKey);
        const QString refresh = *stored(Keys::kRefreshTokenKey);
        // A debt from earlier. The single revocation counted below shows that signing out does not
        // try to settle it.
        s->store->set(Keys::kPendingRevocationsKey, QStringLiteral("[\"tok-owed\"]"));
        s->fx->clearRequests();
        awaitResult(s->repository->logout());

        const auto revocations = s->requests("DELETE", SessionFixture::kAppTokens + "/*");
        QCOMPARE(revocations.size(), 1);
        QCOMPARE(revocations.first().path, SessionFixture::kAppTokens + "/" + appTokenId);
        const auto logouts = s->requests("POST", SessionFixture::kLogout);
        QCOMPARE(logouts.size(), 1);
        // The very token that was stored: a valid one is used directly, as the absence of an
        // exchange confirms.
        QCOMPARE(logouts.first().header("authorization"), "Bearer " + access.toUtf8());
        QCOMPARE(SessionFixture::bodyOf(logouts.first()).value("refresh_token").toString(), refresh);
        // The revocation needs the bearer too, so it goes out before the request that ends the
        // session.
        QVERIFY(revocations.first().seq < logouts.first().seq);
        QVERIFY(s->requests("POST", SessionFixture::kExchange).isEmpty());
        // Only the owed revocations stay.
        QCOMPARE(s->store->values().keys(), QStringList{Keys::kPendingRevocationsKey});
        // Clearing the device is not enough; the server must have forgotten the refresh token too.
        QVERIFY(!s->auth().userOfRefreshToken(refresh));
    }

    // An access token 20 s from its end counts as expired: a renewal comes first and its
    // token is the bearer.
    void logoutRenewsANearlyExpiredToken()
    {
        seedSignedIn();
        // The short lifetime applies to this one token. It is set back to 900 s before the
        // sign-out, so that the token brought by the renewal is not itself close to its end.
        s->auth().setAccessTtlSeconds(20);
        const QString shortLived = s->auth().issueAccessToken(s->userId(SessionFixture::kDemo));
        s->auth().setAccessTtlSeconds(900);
        // A precondition of the test: if 20 s were not already within the margin, no renewal would
        // be due and the checks below would fail for the wrong reason.
        QVERIFY(isJwtExpired(shortLived));
        s->store->set(Keys::kAccessTokenKey, shortLived);
        s->fx->clearRequests();
        awaitResult(s->repository->logout());

        const auto exchanges = s->requests("POST", SessionFixture::kExchange);
        const auto logouts = s->requests("POST", SessionFixture::kLogout);
        QCOMPARE(exchanges.size(), 1);
        QCOMPARE(logouts.size(), 1);
        // The renewal has to come before the logout, since its result is what authorises it.
        QVERIFY(exchanges.first().seq < logouts.first().seq);
        QVERIFY(logouts.first().header("authorization") != "Bearer " + shortLived.toUtf8());
        QVERIFY(s->store->values().isEmpty());
    }

    // Whatever the server does, the local secrets go.
    void logoutAlwaysClearsLocally_data()
    {
        // The second column adds up revocations and logout requests. Renewal attempts are not
        // counted, so 0 means that no sign-out call was sent, not that the server heard nothing.
        QTest::addColumn<QString>("situation");
        QTest::addColumn<int>("serverCalls");
        QTest::newRow("network down") << "offline" << 0;
        QTest::newRow("no way to a bearer") << "noBearer" << 0;
        QTest::newRow("renewal refused by the server") << "renewalRefused" << 0;
        // The failed revocation and the logout after it make 2: the first failure must not cancel
        // the second call.
        QTest::newRow("revocation fails") << "revocationFails" << 2;
        QTest::newRow("server logout fails") << "logoutFails" << 2;
    }
    void logoutAlwaysClearsLocally()
    {
        QFETCH(QString, situation);
        QFETCH(int, serverCalls);
        const QString appTokenId = seedSignedIn();
        if (situation == "offline") {
            s->fx->stop();
        } else if (situation == "noBearer") {
            // Expired, and nothing to renew it with.
            s->store->set(Keys::kAccessTokenKey, expiredJwt());
            s->store->set(Keys::kAppTokenKey, QString());
            s->store->set(Keys::kRefreshTokenKey, QString());
        } else if (situation == "renewalRefused") {
            // The expired access token forces a renewal, and the next line makes the server refuse
            // the app token it would use.
            s->store->set(Keys::kAccessTokenKey, expiredJwt());
            s->auth().revokeAllAppTokens();
        } else if (situation == "revocationFails") {
            s->fault("DELETE", SessionFixture::kAppTokens + "/" + appTokenId, 500);
        } else if (situation == "logoutFails") {
            s->fault("POST", SessionFixture::kLogout, 502);
        }
        s->fx->clearRequests();
        // Must return normally in each row; an exception here would leave the user unable to sign
        // out.
        awaitResult(s->repository->logout());

        if (situation != "offline") {
            const int calls = s->requests("DELETE", SessionFixture::kAppTokens + "/*").size()
                              + s->requests("POST", SessionFixture::kLogout).size();
            QCOMPARE(calls, serverCalls);
        }
        // No key at all may be left, which is stricter than looking for each token by name.
        QVERIFY(s->store->values().isEmpty());
        // A failed revocation at sign-out is not owed: the token dies with the session.
        QVERIFY(awaitResult(s->storage->readPendingAppTokenRevocations()).isEmpty());
    }

private:
    // A well-formed token whose expiry is long past.
    static QString expiredJwt()
    {
        // Encodes one part the way a JWT requires: URL-safe Base64 without the trailing equals
        // signs.
        const auto part = [](const QByteArray &json) {
            return QString::fromLatin1(
                json.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
        };
        // The expiry is in seconds since the epoch, so 1000 is 00:16:40 UTC on 1 January 1970. The
        // third part is just encoded text and not a signature, so the token serves only where its
        // claims are read.
        return part(R"({"alg":"RS256","typ":"JWT"})") + "."
               + part(R"({"sub":"u-1","workspace_id":"ws-1","exp":1000})") + "." + part("sig");
    }
};

RZ_TEST_CLASS(SessionRepositoryTest)
#include "session_repository_test.moc"
