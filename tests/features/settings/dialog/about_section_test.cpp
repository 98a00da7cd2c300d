// The about section: the update row only with a checker, the check's outcomes, and an
// installer address handed to the browser only when it is secure.
#include "../presentation/panel_window.h"
#include "core/api/build_settings.h"
#include "core/api/http_client_builders.h"
#include "core/desktop/app_update/update_checker.h"
#include "features/settings/presentation/about_section.h"
#include "kit/launcher/fake_launcher.h"
#include "kit/preferences/memory_preferences.h"
#include "support/hang_guard.h"
#include "support/local_suite_fixture.h"
#include "support/test_group.h"

// Clicks through the about section in a hosted window, with its checker asking a local suite
// server for the release manifest. A test first plants the manifest answer as a fault rule, then
// opens the section, clicks the update tile and waits for the section's settled signal before
// reading the subtitle, the notices and the fake launcher. The planted answer has to be in place
// before the click, because the click is what starts the check. Fresh fixtures are built before
// each test.
class AboutSectionTest : public QObject {
    Q_OBJECT

    std::unique_ptr<LocalSuiteFixture> suite_;
    std::shared_ptr<kit::FakeLauncher> launcher_;
    std::unique_ptr<PanelWindow> window_;
    int reports_ = 0;

    // Both the client identity and the package reader say 1.3.9, so a manifest with 2.0.0 counts
    // as newer and one with 1.0.0 does not. The manifest address is the suite's origin plus the
    // built-in path, the same path the fault rules match.
    std::shared_ptr<UpdateChecker> checker()
    {
        const ClientIdentity identity(QStringLiteral("1.3.9"), QStringLiteral("windows"), std::nullopt);
        const QUrl manifest(suite_->origin().toString() + QLatin1String(BuildSettings::kManifestPath));
        // The lambda captures nothing on purpose of lifetime: a coroutine frame does not keep the
        // closure of its lambda alive across a suspension.
        PackageInfoReader running = []() -> QCoro::Task<PackageInfo> {
            co_return PackageInfo{QStringLiteral("1.3.9"), QStringLiteral("4")};
        };
        return std::make_shared<UpdateChecker>(buildUpdateClient(identity),
                                               std::make_shared<kit::MemoryPreferences>(), manifest, running);
    }

    AboutSection *openSection(bool withChecker)
    {
        AboutSection::Services services;
        // Made once and captured, so the section gets the same checker however often it asks;
        // without one the provider still exists but answers null.
        std::shared_ptr<UpdateChecker> found = withChecker ? checker() : nullptr;
        services.checker = [found] { return found; };
        services.packageInfo = []() -> QCoro::Task<PackageInfo> {
            co_return PackageInfo{QStringLiteral("1.3.9"), QStringLiteral("4")};
        };
        services.launcher = launcher_;
        services.reportProblem = [this](QWidget *) { ++reports_; };
        return window_->host(new AboutSection(nullptr, services));
    }

    // Call before the update tile is clicked. The count of -1 keeps the rule answering: textsFit
    // publishes once and checks twice.
    void publish(const QByteArray &manifest)
    {
        localsuite::FaultRule rule;
        rule.method = QStringLiteral("GET");
        rule.path = QString::fromLatin1(BuildSettings::kManifestPath);
        rule.status = 200;
        rule.body = manifest;
        rule.headers = {{"content-type", "application/json"}};
        rule.count = -1;
        suite_->addFault(rule);
    }

    // Needs a section opened with a checker, as the label is read without a null test.
    QString updateSubtitle() const
    {
        return window_->find<QLabel>(QStringLiteral("settingsUpdateSubtitle"))->text();
    }

private Q_SLOTS:
    void initTestCase() { PanelWindow::applyTheme(); }
    void init()
    {
        suite_ = std::make_unique<LocalSuiteFixture>();
        launcher_ = std::make_shared<kit::FakeLauncher>();
        window_ = std::make_unique<PanelWindow>();
        reports_ = 0;
    }
    void cleanup()
    {
        // The window goes before the suite, since the section's checker still points at the
        // suite's origin.
        window_.reset();
        suite_.reset();
    }

    void withoutACheckerTwoRows()
    {
        openSection(false);
        QVERIFY(window_->shows(QStringLiteral("settingsAboutApp")));
        QVERIFY(window_->shows(QStringLiteral("settingsReportBug")));
        // Asks for the widget itself rather than its visibility: without a checker the tile must
        // not exist, not merely be hidden.
        QVERIFY(!window_->find(QStringLiteral("settingsUpdateTile")));
        // The version replaces the description once the package answered.
        QTRY_COMPARE(window_->find<QLabel>(QStringLiteral("settingsAboutSubtitle"))->text(),
                     QStringLiteral("Version 1.3.9+4 — sovereign DozozAdove webmail."));
        QVERIFY(window_->click(QStringLiteral("settingsReportBug")));
        QCOMPARE(reports_, 1);
    }

    void installerAddress_data()
    {
        QTest::addColumn<QByteArray>("manifest");
        QTest::addColumn<QString>("launched");
        QTest::newRow("https") << QByteArray(
            R"({"version":"2.0.0","windows":{"appinstallerUrl":"https:\/\/r.example.test/a.appinstaller"}})")
                               << "https://r.example.test/a.appinstaller";
        QTest::newRow("file") << QByteArray(
            R"({"version":"2.0.0","windows":{"appinstallerUrl":"file:\/\/\/tmp/setup.exe"}})")
                              << "";
        QTest::newRow("remote http") << QByteArray(
            R"({"version":"2.0.0","windows":{"msixUrl":"http:\/\/r.example.test/a.msix"}})")
                                     << "";
    }
    void installerAddress()
    {
        QFETCH(QByteArray, manifest);
        QFETCH(QString, launched);
        publish(manifest);
        AboutSection *section = openSection(true);
        QVERIFY(!window_->shows(QStringLiteral("settingsUpdateInstall")));
        QCOMPARE(updateSubtitle(), QStringLiteral("Check whether a newer version has been released."));
        QSignalSpy settled(section, &AboutSection::settled);
        QVERIFY(window_->click(QStringLiteral("settingsUpdateTile")));
        // Holds right after the click because the answer can only arrive once the event loop runs
        // again.
        QVERIFY(section->isChecking());
        QTRY_COMPARE(settled.count(), 1);
        QCOMPARE(updateSubtitle(), QStringLiteral("Version 2.0.0 available."));
        QVERIFY(window_->click(QStringLiteral("settingsUpdateInstall")));
        // The section settles once for the check and once for the install attempt. Waiting for the
        // second gives the empty launcher list below its meaning: looked at earlier, it would be
        // empty for a good address too.
        QTRY_COMPARE(settled.count(), 2);
        if (launched.isEmpty()) {
            QVERIFY(launcher_->calls().isEmpty());
            QVERIFY(window_->noticed(QStringLiteral("Could not open the download. Try again.")));
        } else {
            QCOMPARE(launcher_->urls(), QList<QUrl>{QUrl(launched)});
            QVERIFY(window_->notices().isEmpty());
        }
        // The row keeps showing the available update.
        QVERIFY(window_->shows(QStringLiteral("settingsUpdateInstall")));
    }

    void upToDateAndFailedShowTheArrow_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("subtitle");
        // Both rows send version 1.0.0, older than the running 1.3.9. With 200 that reads as up to
        // date; with 500 the body does not count and the failure message shows.
        QTest::newRow("up to date") << 200 << "You are using the latest version.";
        QTest::newRow("failed") << 500 << QString::fromUtf8(UpdateCheckFailed::kMessage);
    }
    void upToDateAndFailedShowTheArrow()
    {
        QFETCH(int, status);
        QFETCH(QString, subtitle);
        localsuite::FaultRule rule;
        rule.method = QStringLiteral("GET");
        rule.path = QString::fromLatin1(BuildSettings::kManifestPath);
        rule.status = status;
        rule.body = R"({"version":"1.0.0"})";
        rule.headers = {{"content-type", "application/json"}};
        rule.count = -1;
        suite_->addFault(rule);
        AboutSection *section = openSection(true);
        QSignalSpy settled(section, &AboutSection::settled);
        QVERIFY(window_->click(QStringLiteral("settingsUpdateTile")));
        QTRY_COMPARE(settled.count(), 1);
        QCOMPARE(updateSubtitle(), subtitle);
        QVERIFY(!window_->shows(QStringLiteral("settingsUpdateInstall")));
    }

    void textsFit()
    {
        publish(R"({"version":"2.0.0","windows":{"appinstallerUrl":"https:\/\/r.example.test/a"}})");
        // One pass per width, each with its own window; the planted manifest carries over from the
        // first pass to the second.
        for (int width : {560, 900}) {
            window_->resize(width);
            AboutSection *section = openSection(true);
            QSignalSpy settled(section, &AboutSection::settled);
            QVERIFY(window_->click(QStringLiteral("settingsUpdateTile")));
            QTRY_COMPARE(settled.count(), 1);
            const QStringList cut = window_->cutTexts();
            QVERIFY2(cut.isEmpty(), qPrintable(cut.join('\n')));
            window_ = std::make_unique<PanelWindow>();
        }
    }
};

RZ_TEST_CLASS(AboutSectionTest)
#include "about_section_test.moc"
