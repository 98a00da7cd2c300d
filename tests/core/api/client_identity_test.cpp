/*
 * Checks how the client's identity is worked out and how it reaches the HTTP clients that carry
 * it. Fake version readers stand in for the real package information: they answer, fail, or hold
 * back past the time limit, and resolving must still end in a usable identity. The last tests
 * point the origin settings at a local server through environment variables, build clients from an
 * identity and look at what arrives. The held reader is steered through one shared global, which
 * has to be reset before a row uses it.
 */
#include "build_config.h"
#include "core/api/build_settings.h"
#include "core/api/client_identity.h"
#include "core/api/http_client_builders.h"
#include "core/api/package_info.h"
#include "support/hang_guard.h"
#include "support/local_suite_fixture.h"
#include "support/task_outcome.h"
#include "support/test_group.h"

#include <QCoroTimer>
#include <QTimer>
#include <QtTest>

using namespace std::chrono_literals;

namespace {

// The zero-length timer makes the reader suspend once before it answers, so the caller meets a
// truly asynchronous result and not one that is ready at once.
PackageInfoReader answering(QString version)
{
    return [version]() -> QCoro::Task<PackageInfo> {
        QTimer t;
        t.setSingleShot(true);
        t.start(0ms);
        co_await t;
        co_return PackageInfo{version, QStringLiteral("7")};
    };
}

// A reader made by held() answers only once the test lets it (late, however slow the machine),
// and says when it has.
struct HeldReaders {
    bool released = false;
    int answered = 0;
};
// Shared by the test and the reader's coroutine: the test sets released, the coroutine counts
// answered. It keeps its values between data rows.
HeldReaders heldReaders;

PackageInfoReader held(QString version)
{
    // A coroutine lambda reaches its captures through the closure object, not through copies in
    // its own frame. The closure must therefore stay alive until version is read after the last
    // wait.
    return [version]() -> QCoro::Task<PackageInfo> {
        while (!heldReaders.released)
            co_await QCoro::sleepFor(10ms);
        // Counted just before the answer with no suspension in between, so once the test sees 1
        // the reader has run to its end.
        ++heldReaders.answered;
        co_return PackageInfo{version, QStringLiteral("7")};
    };
}

PackageInfoReader failing()
{
    return []() -> QCoro::Task<PackageInfo> {
        // The co_return below is not reached, but it makes the lambda a coroutine. The exception
        // is therefore kept in the task and comes out when the task is awaited, not when the
        // reader is called.
        throw std::runtime_error("no package information");
        co_return PackageInfo{};
    };
}

// Sets an environment variable for the life of the object.
class ScopedEnv {
public:
    // The previous state is captured in the initialiser list, before qputenv() overwrites it. The
    // name is kept as a bare pointer, so the string must outlive the object; the literals used
    // here do.
    ScopedEnv(const char *name, const QByteArray &value)
        : name_(name), old_(qgetenv(name)), had_(qEnvironmentVariableIsSet(name))
    {
        qputenv(name, value);
    }
    ~ScopedEnv()
    {
        // qgetenv() gives an empty array both for an unset variable and for an empty one, so had_
        // decides between putting the old value back and removing the variable.
        if (had_)
            qputenv(name_, old_);
        else
            qunsetenv(name_);
    }

private:
    const char *name_;
    QByteArray old_;
    bool had_;
};

} // namespace

// Lets the reader type be used as a test data column and fetched back with QFETCH.
Q_DECLARE_METATYPE(PackageInfoReader)

class ClientIdentityTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The running build tells the version and build number it was configured with, so that
    // a manifest of the same version and build never reads as newer.
    void packageInfoIsTheConfiguredBuild()
    {
        const PackageInfo info = QCoro::waitFor(PackageInfo::read());
        QCOMPARE(info.version, QStringLiteral(RZ_EXPECTED_VERSION));
        QCOMPARE(info.buildNumber, QStringLiteral(RZ_EXPECTED_BUILD_NUMBER));
    }

    void headerAndDeviceName()
    {
        // The host name shows up in the device name alone, and the header is built from version
        // and platform. Without a host the device name closes up, leaving no gap or placeholder.
        const ClientIdentity withHost(QStringLiteral("1.4.2"), QStringLiteral("windows"),
                                      QStringLiteral("PC-42"));
        QCOMPARE(withHost.header(), QStringLiteral("rezadazed/1.4.2 (windows)"));
        QCOMPARE(withHost.deviceName(), QStringLiteral("RezadAzed PC-42 (windows)"));
        const ClientIdentity without(QStringLiteral("1.4.2"), QStringLiteral("windows"), std::nullopt);
        QCOMPARE(without.deviceName(), QStringLiteral("RezadAzed (windows)"));
    }

    void resolveNeverFails_data()
    {
        QTest::addColumn<PackageInfoReader>("reader");
        QTest::addColumn<bool>("readerHeld"); // answers only after the time limit
        QTest::addColumn<std::optional<QString>>("host");
        QTest::addColumn<QString>("version");
        QTest::addColumn<std::optional<QString>>("resolvedHost");
        using H = std::optional<QString>;
        const QString v = QStringLiteral("2.0.1");
        QTest::newRow("answers") << answering(v) << false << H("box") << "2.0.1" << H("box");
        // An empty version is treated like a failed or late reader: the identity falls back to
        // 0.0.0, and the host is kept in these three cases.
        QTest::newRow("empty version") << answering(QString()) << false << H("box") << "0.0.0" << H("box");
        QTest::newRow("reader fails") << failing() << false << H("box") << "0.0.0" << H("box");
        QTest::newRow("too slow") << held(v) << true << H("box") << "0.0.0" << H("box");
        // A host that is empty or holds only spaces resolves to no host at all, just as if none
        // had been given.
        QTest::newRow("empty host") << answering(v) << false << H("") << "2.0.1" << H();
        QTest::newRow("blank host") << answering(v) << false << H("  ") << "2.0.1" << H();
        QTest::newRow("no host") << answering(v) << false << H() << "2.0.1" << H();
    }
    void resolveNeverFails()
    {
        QFETCH(PackageInfoReader, reader);
        QFETCH(bool, readerHeld);
        QFETCH(std::optional<QString>, host);
        QFETCH(QString, version);
        QFETCH(std::optional<QString>, resolvedHost);
        // The "too slow" row leaves released set to true. Without this reset a held reader would
        // answer at once and the count would start at 1.
        heldReaders = {};
        // A reader that answers is waited for (the limit then is a hang's, which a loaded
        // machine's answer still beats); a held one is not: the limit settles it.
        const std::chrono::milliseconds limit = readerHeld ? 300ms : hang_guard::kLimit;
        QCoro::Task<ClientIdentity> resolving = ClientIdentity::resolve(reader, host, limit);
        QTRY_VERIFY_WITH_TIMEOUT(resolving.isReady(), hang_guard::kLimitMs);
        // For the held row this proves that the time limit ended the wait, because the reader has
        // not answered yet. In the other rows the count is not touched.
        QCOMPARE(heldReaders.answered, 0);
        const ClientIdentity identity = *outcomeOf(std::move(resolving)).value;
        QCOMPARE(identity.version(), version);
        QCOMPARE(identity.platform(), QStringLiteral("windows"));
        QCOMPARE(identity.hostName(), resolvedHost);
        // The late reader let finish: its answer changes nothing.
        if (readerHeld) {
            heldReaders.released = true;
            QTRY_COMPARE_WITH_TIMEOUT(heldReaders.answered, 1, hang_guard::kLimitMs);
        }
        QCOMPARE(identity.version(), version);
    }

    void resolveUsesThisBuildsVersion()
    {
        const ClientIdentity identity = *outcomeOf(ClientIdentity::resolve()).value;
        QCOMPARE(identity.version(), QStringLiteral(RZ_BUILD_VERSION));
        QCOMPARE(identity.header(), QStringLiteral("rezadazed/" RZ_BUILD_VERSION " (windows)"));
    }

    void settingsHaveEnvironmentOverrides()
    {
        {
            ScopedEnv api("REZADAZED_API_ORIGIN", "http://127.0.0.1:9999/");
            ScopedEnv hub("REZADAZED_HUB_ORIGIN", "https://hub.test");
            ScopedEnv manifest("REZADAZED_MANIFEST_URL", "http://127.0.0.1:9999/m.json");
            QCOMPARE(BuildSettings::apiOrigin(), QStringLiteral("http://127.0.0.1:9999"));
            QCOMPARE(BuildSettings::hubOrigin(), QStringLiteral("https://hub.test"));
            QCOMPARE(BuildSettings::manifestUrl(), QUrl(QStringLiteral("http://127.0.0.1:9999/m.json")));
        }
        // The inner scope has restored the earlier values by now. A variable that is set but empty
        // counts as no override, so the built-in defaults apply.
        ScopedEnv api("REZADAZED_API_ORIGIN", "");
        ScopedEnv manifest("REZADAZED_MANIFEST_URL", "");
        QCOMPARE(BuildSettings::apiOrigin(), QStringLiteral(RZ_BUILD_API_ORIGIN));
        QVERIFY(BuildSettings::manifestUrl().toString().endsWith(
            QStringLiteral("/dozozadove-releases/desktop/rezadazed/releases.json")));
        QVERIFY(BuildSettings::manifestUrl().toString().startsWith(QStringLiteral(RZ_BUILD_MANIFEST_HOST)));
    }

    void buildersSetOriginHeaderAndTimeouts()
    {
        LocalSuiteFixture suite;
        // The builders take their base URL from the settings, so the override has to be in place
        // before the first client is built.
        ScopedEnv api("REZADAZED_API_ORIGIN", suite.origin().toString().toUtf8());
        const ClientIdentity identity(QStringLiteral("3.1.0"), QStringLiteral("windows"), std::nullopt);

        const auto auth = buildAuthClient(identity);
        QCOMPARE(auth->baseUrl(), suite.origin());
        QVERIFY(auth->interceptors().empty());
        QCOMPARE(auth->connectTimeout(), 10s);
        QCOMPARE(auth->receiveTimeout(), 30s);
        // A canned 200 for this path, so the ping succeeds whatever the server itself would say
        // and the request can be inspected in the log.
        localsuite::FaultRule ok;
        ok.path = QStringLiteral("/api/v1/ping");
        ok.status = 200;
        ok.body = "{}";
        ok.count = -1;
        suite.addFault(ok);
        QCoro::waitFor(auth->get(QStringLiteral("/api/v1/ping")));
        // value(0) yields a default-constructed entry when nothing was logged, so a missing
        // request fails the comparison instead of reading out of range.
        QCOMPARE(suite.requests().value(0).header("x-dozozadove-client"),
                 QByteArray("rezadazed/3.1.0 (windows)"));
        QVERIFY(!suite.requests().value(0).hasHeader("authorization"));

        // The bare client carries neither a base URL nor the identity header, but it has the same
        // 30 s receive timeout as the auth client.
        const auto bare = buildBareClient();
        QVERIFY(bare->baseUrl().isEmpty() && bare->headers().isEmpty() && bare->interceptors().empty());
        QCOMPARE(bare->receiveTimeout(), 30s);

        // The update client identifies itself but is not tied to the service origin: its base URL
        // stays empty.
        const auto update = buildUpdateClient(identity);
        QVERIFY(update->baseUrl().isEmpty());
        QCOMPARE(update->headers().value(QStringLiteral("X-Dozozadove-Client")),
                 QStringLiteral("rezadazed/3.1.0 (windows)"));

        // Two interceptors go in and two are found, so the builder adds none of its own.
        const auto service = buildServiceClient(identity, {std::make_shared<kit::HttpInterceptor>(),
                                                           std::make_shared<kit::HttpInterceptor>()});
        QCOMPARE(service->interceptors().size(), std::size_t(2));
        QCOMPARE(service->baseUrl(), suite.origin());
    }
};

RZ_TEST_CLASS(ClientIdentityTest)
#include "client_identity_test.moc"
