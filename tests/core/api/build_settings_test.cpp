/*
 * Runs one table of candidate values through three environment overrides at once and checks which
 * of them the settings honour. For a row, the same value goes into the three variables, then the
 * getters are compared either with that value or with the defaults compiled in from the build
 * configuration. The getters have to read the environment at call time for this to work, since the
 * variables change from row to row within one process.
 */
#include "build_config.h"
#include "core/api/build_settings.h"
#include "support/test_group.h"

#include <QtTest>

class BuildSettingsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanup()
    {
        // Qt Test calls cleanup() after each data row, even when a check ended the row early, so
        // no override reaches the test that runs next.
        for (const char *name : {"REZADAZED_API_ORIGIN", "REZADAZED_HUB_ORIGIN", "REZADAZED_MANIFEST_URL"})
            qunsetenv(name);
    }

    void overridesGoOnlyToSafePlaces_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("https anywhere") << "https://api.example.test" << true;
        QTest::newRow("https with port") << "https://api.example.test:8443" << true;
        // Plain http is accepted for loopback alone: an address in 127/8, ::1, or the name
        // localhost in either case.
        QTest::newRow("http loopback") << "http://127.0.0.1:8080" << true;
        QTest::newRow("http elsewhere in 127/8") << "http://127.4.5.6" << true;
        QTest::newRow("http ::1") << "http://[::1]:8080" << true;
        QTest::newRow("http localhost") << "http://localhost:9000" << true;
        QTest::newRow("http LOCALHOST") << "http://LOCALHOST" << true;
        QTest::newRow("http remote host") << "http://api.example.test" << false;
        QTest::newRow("http private address") << "http://192.168.1.10" << false;
        QTest::newRow("http 0.0.0.0") << "http://0.0.0.0:8080" << false;
        // The two look-alikes begin with a loopback spelling but are ordinary DNS names, so a
        // prefix comparison would wrongly let them through.
        QTest::newRow("http localhost look-alike") << "http://localhost.example.test" << false;
        QTest::newRow("http 127 look-alike name") << "http://127.0.0.1.example.test" << false;
        QTest::newRow("other scheme") << "ftp://127.0.0.1" << false;
        QTest::newRow("no scheme") << "api.example.test" << false;
        QTest::newRow("no host") << "https://" << false;
    }
    void overridesGoOnlyToSafePlaces()
    {
        QFETCH(QString, value);
        QFETCH(bool, accepted);
        qputenv("REZADAZED_API_ORIGIN", value.toUtf8());
        qputenv("REZADAZED_HUB_ORIGIN", value.toUtf8());
        qputenv("REZADAZED_MANIFEST_URL", value.toUtf8());
        if (accepted) {
            QCOMPARE(BuildSettings::apiOrigin(), value);
            QCOMPARE(BuildSettings::hubOrigin(), value);
            QCOMPARE(BuildSettings::manifestUrl(), QUrl(value));
            QVERIFY(BuildSettings::refusedOverrides().isEmpty());
        } else {
            QCOMPARE(BuildSettings::apiOrigin(), QStringLiteral(RZ_BUILD_API_ORIGIN));
            QCOMPARE(BuildSettings::hubOrigin(), QStringLiteral(RZ_BUILD_HUB_ORIGIN));
            // Hosts are compared instead of whole URLs because the default manifest URL has a path
            // after the configured host.
            QCOMPARE(BuildSettings::manifestUrl().host(), QUrl(QStringLiteral(RZ_BUILD_MANIFEST_HOST)).host());
            const QStringList refused = BuildSettings::refusedOverrides();
            QCOMPARE(refused.size(), 3);
            QVERIFY(refused.at(0).startsWith(QStringLiteral("REZADAZED_API_ORIGIN ignored")));
            // A refusal names its variable but must not repeat the rejected value.
            for (const QString &line : refused)
                QVERIFY2(!line.contains(value), qPrintable(line));
        }
    }
};

RZ_TEST_CLASS(BuildSettingsTest)
#include "build_settings_test.moc"
