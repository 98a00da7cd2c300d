#include "build_config.h"
#include "core/api/build_settings.h"
#include "core/api/client_identity.h"
#include "core/api/http_client_builders.h"
#include "core/api/package_info.h"
#include "support/local_suite_fixture.h"
#include "support/task_outcome.h"
#include "support/test_group.h"

#include <QCoroTimer>
#include <QElapsedTimer>
#include <QTimer>
#include <QtTest>

using namespace std::chrono_literals;

namespace {

PackageInfoReader answering(QString version, std::chrono::milliseconds after = 0ms)
{
    return [version, after]() -> QCoro::Task<PackageInfo> {
        QTimer t;
        t.setSingleShot(true);
        t.start(after);
        co_await t;
        co_return PackageInfo{version, QStringLiteral("7")};
    };
}

PackageInfoReader failing()
{
    return []() -> QCoro::Task<PackageInfo> {
        throw std::runtime_error("no package information");
        co_return PackageInfo{};
    };
}

// Sets an environment variable for the life of the object.
class ScopedEnv {
public:
    ScopedEnv(const char *name, const QByteArray &value)
        : name_(name), old_(qgetenv(name)), had_(qEnvironmentVariableIsSet(name))
    {
        qputenv(name, value);
    }
    ~ScopedEnv()
    {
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
        QTest::addColumn<std::optional<QString>>("host");
        QTest::addColumn<QString>("version");
        QTest::addColumn<std::optional<QString>>("resolvedHost");
        using H = std::optional<QString>;
        QTest::newRow("answers") << answering(QStringLiteral("2.0.1")) << H("box") << "2.0.1" << H("box");
        QTest::newRow("empty version") << answering(QString()) << H("box") << "0.0.0" << H("box");
        QTest::newRow("reader fails") << failing() << H("box") << "0.0.0" << H("box");
        QTest::newRow("too slow") << answering(QStringLiteral("2.0.1"), 600ms) << H("box") << "0.0.0"
                                  << H("box");
        QTest::newRow("empty host") << answering(QStringLiteral("2.0.1")) << H("") << "2.0.1" << H();
        QTest::newRow("blank host") << answering(QStringLiteral("2.0.1")) << H("  ") << "2.0.1" << H();
        QTest::newRow("no host") << answering(QStringLiteral("2.0.1")) << H() << "2.0.1" << H();
    }
    void resolveNeverFails()
    {
        QFETCH(PackageInfoReader, reader);
        QFETCH(std::optional<QString>, host);
        QFETCH(QString, version);
        QFETCH(std::optional<QString>, resolvedHost);
        QElapsedTimer timer;
        timer.start();
        const ClientIdentity identity = *outcomeOf(ClientIdentity::resolve(reader, host, 300ms)).value;
        QVERIFY(timer.elapsed() < 1500);
        QCOMPARE(identity.version(), version);
        QCOMPARE(identity.platform(), QStringLiteral("windows"));
        QCOMPARE(identity.hostName(), resolvedHost);
        // Let a late reader finish (its answer must then change nothing).
        if (QByteArray(QTest::currentDataTag()) == "too slow")
            QTest::qWait(700 - int(timer.elapsed()));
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
        ScopedEnv api("REZADAZED_API_ORIGIN", suite.origin().toString().toUtf8());
        const ClientIdentity identity(QStringLiteral("3.1.0"), QStringLiteral("windows"), std::nullopt);

        const auto auth = buildAuthClient(identity);
        QCOMPARE(auth->baseUrl(), suite.origin());
        QVERIFY(auth->interceptors().empty());
        QCOMPARE(auth->connectTimeout(), 10s);
        QCOMPARE(auth->receiveTimeout(), 30s);
        localsuite::FaultRule ok;
        ok.path = QStringLiteral("/api/v1/ping");
        ok.status = 200;
        ok.body = "{}";
        ok.count = -1;
        suite.addFault(ok);
        QCoro::waitFor(auth->get(QStringLiteral("/api/v1/ping")));
        QCOMPARE(suite.requests().value(0).header("x-dozozadove-client"),
                 QByteArray("rezadazed/3.1.0 (windows)"));
        QVERIFY(!suite.requests().value(0).hasHeader("authorization"));

        const auto bare = buildBareClient();
        QVERIFY(bare->baseUrl().isEmpty() && bare->headers().isEmpty() && bare->interceptors().empty());
        QCOMPARE(bare->receiveTimeout(), 30s);

        const auto update = buildUpdateClient(identity);
        QVERIFY(update->baseUrl().isEmpty());
        QCOMPARE(update->headers().value(QStringLiteral("X-Dozozadove-Client")),
                 QStringLiteral("rezadazed/3.1.0 (windows)"));

        const auto service = buildServiceClient(identity, {std::make_shared<kit::HttpInterceptor>(),
                                                           std::make_shared<kit::HttpInterceptor>()});
        QCOMPARE(service->interceptors().size(), std::size_t(2));
        QCOMPARE(service->baseUrl(), suite.origin());
    }
};

RZ_TEST_CLASS(ClientIdentityTest)
#include "client_identity_test.moc"
