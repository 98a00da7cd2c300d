/*
 * Checks how the workspace and expiry claims are read out of token text, and how a change of
 * workspace leads to a purge of local data. Tokens are assembled by jwt() from a raw payload, and
 * the table-driven tests compare the claims and the expiry verdict with expected values. The
 * expiry rows are computed from kNow, the instant the fake clock is also built with, so the two
 * must stay the same. The guard test is one running sequence over a single store and a single
 * purge counter.
 */
#include "core/auth/jwt_claims.h"
#include "core/auth/secure_token_storage.h"
#include "core/auth/workspace_change_guard.h"
#include "kit/clock.h"
#include "platform_adapter/in_memory_secure_store.h"
#include "support/base64_url.h"
#include "support/test_group.h"

#include <QtTest>

namespace {

// The third part is a constant, so these tokens exercise claim reading without a key or a real
// signature.
QString jwt(const QByteArray &payload)
{
    return b64url(R"({"alg":"RS256","typ":"JWT"})") + QLatin1Char('.') + b64url(payload)
           + QStringLiteral(".c2ln");
}

const QDateTime kNow(QDate(2026, 1, 15), QTime(9, 0), Qt::UTC);

} // namespace

class JwtClaimsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { kit::Clock::setCurrent(std::make_shared<kit::FakeClock>(kNow)); }
    void cleanupTestCase() { kit::Clock::setCurrent(nullptr); }

    void claims_data()
    {
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("workspace"); // empty: absent
        QTest::addColumn<qint64>("expMs");      // -1: absent
        const qint64 nowS = kNow.toSecsSinceEpoch();
        // exp is in seconds, the expected value in milliseconds: 1768467600 becomes 1768467600000.
        QTest::newRow("both claims") << jwt(
            QStringLiteral(R"({"workspace_id":"ws-1","exp":%1})").arg(nowS).toUtf8())
                                     << "ws-1" << nowS * 1000;
        // 1700000000.1236 s is 1700000000123.6 ms, so rounding ends in 124 where truncation would
        // end in 123.
        QTest::newRow("fractional exp rounds to the millisecond")
            << jwt(R"({"exp":1700000000.1236})") << "" << qint64(1700000000124);
        // An empty workspace text counts as absent, and so does an exp given as text.
        QTest::newRow("empty workspace") << jwt(R"({"workspace_id":"","exp":"soon"})") << "" << qint64(-1);
        QTest::newRow("workspace not text") << jwt(R"({"workspace_id":7})") << "" << qint64(-1);
        // Keeps header and payload of a good token: the payload is readable, yet without a third
        // part no claim is returned.
        QTest::newRow("two parts") << jwt(R"({"workspace_id":"ws-1"})").section('.', 0, 1) << ""
                                   << qint64(-1);
        QTest::newRow("four parts") << jwt(R"({"workspace_id":"ws-1"})") + ".x"
                                    << "" << qint64(-1);
        QTest::newRow("payload not JSON") << "e30." + b64url("not json") + ".x"
                                          << "" << qint64(-1);
        QTest::newRow("payload an array") << jwt(R"(["ws-1"])") << "" << qint64(-1);
        QTest::newRow("payload not base64") << QStringLiteral("e30.$$$.x") << "" << qint64(-1);
        QTest::newRow("payload not UTF-8") << "e30." + b64url("{\"workspace_id\":\"\xff\"}") + ".x"
                                           << "" << qint64(-1);
        // The 20 payload bytes encode to 28 characters ending in one "=", which the reader has to
        // accept.
        QTest::newRow("padded payload")
            << "e30."
                   + QString::fromLatin1(
                       QByteArray(R"({"workspace_id":"w"})").toBase64(QByteArray::Base64UrlEncoding))
                   + ".x"
            << "w" << qint64(-1);
    }
    void claims()
    {
        QFETCH(QString, token);
        QFETCH(QString, workspace);
        QFETCH(qint64, expMs);
        QCOMPARE(jwtWorkspaceId(token),
                 workspace.isEmpty() ? std::nullopt : std::optional<QString>(workspace));
        const auto expiresAt = jwtExpiresAt(token);
        QCOMPARE(expiresAt.has_value(), expMs >= 0);
        if (expiresAt) {
            QCOMPARE(expiresAt->toMSecsSinceEpoch(), expMs);
            // Milliseconds since the epoch do not depend on the time zone, so the UTC spec needs
            // its own check.
            QCOMPARE(expiresAt->timeSpec(), Qt::UTC);
        }
    }

    void expiry_data()
    {
        QTest::addColumn<QString>("token");
        QTest::addColumn<bool>("expired");
        // Fixed notation with three decimals keeps the milliseconds: 30.001 gives an exp of
        // 1768467630.001.
        auto inSeconds = [](double s) {
            return jwt(QStringLiteral(R"({"exp":%1})").arg(kNow.toSecsSinceEpoch() + s, 0, 'f', 3).toUtf8());
        };
        QTest::newRow("20 s away") << inSeconds(20) << true;
        // The margin is inclusive: with exactly 30 s left the token already counts as expired,
        // with one millisecond more it does not.
        QTest::newRow("exactly 30 s away") << inSeconds(30) << true;
        QTest::newRow("30.001 s away") << inSeconds(30.001) << false;
        QTest::newRow("40 s away") << inSeconds(40) << false;
        QTest::newRow("in the past") << inSeconds(-3600) << true;
        // A token whose exp cannot be read counts as not expired; the next two rows keep to the
        // same rule.
        QTest::newRow("no exp") << jwt(R"({"workspace_id":"ws-1"})") << false;
        QTest::newRow("not a JWT") << QStringLiteral("rt-123") << false;
        QTest::newRow("absurd exp") << jwt(R"({"exp":1e300})") << false;
    }
    void expiry()
    {
        QFETCH(QString, token);
        QFETCH(bool, expired);
        QCOMPARE(isJwtExpired(token), expired);
    }

    void workspaceGuard()
    {
        auto store = std::make_shared<InMemorySecureStore>();
        auto storage = std::make_shared<SecureTokenStorage>(store);
        int purges = 0;
        WorkspaceChangeGuard guard(storage, [&purges]() -> QCoro::Task<> {
            ++purges;
            co_return;
        });
        auto observe = [&](const QString &token) { return QCoro::waitFor(guard.observe(token)); };

        // No workspace in the token: nothing stored, nothing purged.
        QCOMPARE(observe(jwt(R"({"sub":"u"})")), false);
        QVERIFY(!store->contains(SecureTokenStorage::kWorkspaceIdKey));

        // The first workspace ever seen is stored without a purge.
        QCOMPARE(observe(jwt(R"({"workspace_id":"ws-1"})")), false);
        QCOMPARE(store->value(SecureTokenStorage::kWorkspaceIdKey), QStringLiteral("ws-1"));
        QCOMPARE(purges, 0);

        QCOMPARE(observe(jwt(R"({"workspace_id":"ws-1"})")), false);
        QCOMPARE(purges, 0);

        // Must be registered before the call that logs it, with the exact text; Qt Test fails the
        // test if the message does not come.
        QTest::ignoreMessage(QtWarningMsg,
                             "Bascule d espace detectee (ws-1 -> ws-2) : purge du cache local qui ne "
                             "porte aucun axe d espace.");
        QCOMPARE(observe(jwt(R"({"workspace_id":"ws-2"})")), true);
        QCOMPARE(purges, 1);
        QCOMPARE(store->value(SecureTokenStorage::kWorkspaceIdKey), QStringLiteral("ws-2"));

        // The switch made ws-2 the new reference, so seeing it again must not purge a second time.
        QCOMPARE(observe(jwt(R"({"workspace_id":"ws-2"})")), false);
        QCOMPARE(purges, 1);

        // The last workspace survives a restart (a new storage over the same store).
        auto restarted = std::make_shared<SecureTokenStorage>(store);
        WorkspaceChangeGuard again(restarted, [&purges]() -> QCoro::Task<> {
            ++purges;
            co_return;
        });
        QCOMPARE(QCoro::waitFor(again.observe(jwt(R"({"workspace_id":"ws-2"})"))), false);
        QCOMPARE(purges, 1);
    }
};

RZ_TEST_CLASS(JwtClaimsTest)
#include "jwt_claims_test.moc"
