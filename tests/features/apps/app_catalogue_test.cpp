// The app catalogue: how one entry is read (a bad entry spoils the whole answer), how the
// controller splits it by surface once per account, and how the side pane's open app
// follows pins and message changes.
#include "core/widgets/elided_label.h"
#include "features/account/data/account_repository.h"
#include "features/apps/application/app_pane_controller.h"
#include "features/apps/domain/mail_app.h"
#include "features/apps/presentation/app_pane.h"
#include "support/api_client_for.h"
#include "support/hang_guard.h"
#include "support/test_group.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>

// Checks the app catalogue against a local test server: reading one entry, loading and splitting
// the list, and the pane that shows an opened app. init() sets up a fixture and a repository for
// every test and picks the first account. The load and pane tests build their own
// AppPaneController on that repository, so nothing loaded or pinned carries over. The pane's
// buttons act on the controller, which is where the tests look for the effect.
class AppCatalogueTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void readsAnEntry_data();
    void readsAnEntry();
    void loadsOncePerAccount();
    void failedLoadEmptiesTheLists();
    void paneFollowsPinAndMessage();
    void paneHeaderElidesALongName();
    void iconByKey_data();
    void iconByKey();

private:
    // The repository's client is made from this fixture, so the fixture has to be set up first and
    // taken down last.
    std::unique_ptr<LocalSuiteFixture> suite_;
    std::shared_ptr<AccountRepository> accounts_;
    QString account_;
};

void AppCatalogueTest::init()
{
    suite_ = std::make_unique<LocalSuiteFixture>();
    accounts_ = std::make_shared<AccountRepository>(apiClientFor(*suite_));
    const QList<MailAccount> list = QCoro::waitFor(accounts_->loadAccounts());
    // first() needs a filled list; a failed check in init() also keeps the test function from
    // running.
    QVERIFY(!list.isEmpty());
    account_ = list.first().id;
    // Loading the accounts has already sent requests; dropping them lets the tests count their own
    // alone.
    suite_->clearRequests();
}

void AppCatalogueTest::cleanup()
{
    // Released before the fixture its client was made for.
    accounts_.reset();
    suite_.reset();
}

void AppCatalogueTest::readsAnEntry_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("readable");
    QTest::addColumn<bool>("reading");
    QTest::addColumn<bool>("compose");
    QTest::newRow("both surfaces") << QByteArray(R"({"id":"a","surfaces":["READING","COMPOSE"]})") << true
                                   << true << true;
    // Surface names are matched by case: an unknown one is no error, it just offers nothing.
    QTest::newRow("lower case offers nothing")
        << QByteArray(R"({"id":"a","surfaces":["reading"]})") << true << false << false;
    QTest::newRow("no surfaces, no texts") << QByteArray(R"({"id":"a"})") << true << false << false;
    // The id is the one required field. The others may be missing, but when present with the wrong
    // JSON type they make the entry unreadable, as the rows below show.
    QTest::newRow("no id") << QByteArray(R"({"name":"x","surfaces":["READING"]})") << false << false << false;
    QTest::newRow("id not a text") << QByteArray(R"({"id":4})") << false << false << false;
    QTest::newRow("name not a text") << QByteArray(R"({"id":"a","name":3})") << false << false << false;
    QTest::newRow("surfaces not a list")
        << QByteArray(R"({"id":"a","surfaces":"READING"})") << false << false << false;
}

void AppCatalogueTest::readsAnEntry()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, readable);
    QFETCH(bool, reading);
    QFETCH(bool, compose);
    const QJsonObject object = QJsonDocument::fromJson(json).object();
    if (!readable) {
        // The reader reports a bad entry by throwing, so there is no half-filled app to look at
        // and the remaining checks are left out.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, MailApp::fromJson(object));
        return;
    }
    const MailApp app = MailApp::fromJson(object);
    QCOMPARE(app.id, QStringLiteral("a"));
    // None of the readable rows has a name, and a missing one reads as an empty text.
    QCOMPARE(app.name.rawForWire(), QString());
    QCOMPARE(app.offersReading(), reading);
    QCOMPARE(app.offersCompose(), compose);
}

void AppCatalogueTest::loadsOncePerAccount()
{
    AppPaneController controller(accounts_);
    QSignalSpy notified(&controller, &kit::ChangeNotifier::notified);
    QCoro::waitFor(controller.loadCatalog(account_));
    // One notification covers the whole load, although it fills two lists.
    QCOMPARE(notified.size(), 1);
    QCOMPARE(controller.loadedAccountId(), std::optional<QString>(account_));
    QCOMPARE(controller.readingApps().size(), 1);
    QCOMPARE(controller.readingApps().first().id, QStringLiteral("talk-share"));
    QCOMPARE(controller.readingApps().first().iconKey, QStringLiteral("talk"));
    QCOMPARE(controller.composeApps().size(), 1);
    QCOMPARE(controller.composeApps().first().id, QStringLiteral("files-insert"));
    QVERIFY(controller.byId(QStringLiteral("talk-share")));
    QVERIFY(!controller.byId(QStringLiteral("files-insert"))); // a compose app, not a reading one

    QCoro::waitFor(controller.loadCatalog(account_));
    // Still one: a repeated load for the account already taken in notifies nobody.
    QCOMPARE(notified.size(), 1);
    int catalogueCalls = 0;
    // Counts by the end of the path, so other requests made along the way don't disturb the
    // result.
    for (const auto &r : suite_->requests())
        if (r.path.endsWith(QLatin1String("/apps")))
            ++catalogueCalls;
    QCOMPARE(catalogueCalls, 1);

    // Without a repository nothing is asked and nothing changes.
    AppPaneController bare(nullptr);
    QSignalSpy bareNotified(&bare, &kit::ChangeNotifier::notified);
    QCoro::waitFor(bare.loadCatalog(account_));
    QCOMPARE(bareNotified.size(), 0);
    QVERIFY(bare.readingApps().isEmpty());
}

void AppCatalogueTest::failedLoadEmptiesTheLists()
{
    // The rule makes the server answer this account's catalogue request with status 500.
    localsuite::FaultRule fault;
    fault.method = QStringLiteral("GET");
    fault.path = QStringLiteral("/api/v1/accounts/") + account_ + QStringLiteral("/apps");
    fault.status = 500;
    suite_->addFault(fault);
    AppPaneController controller(accounts_);
    QSignalSpy notified(&controller, &kit::ChangeNotifier::notified);
    // waitFor passes on an exception from the task, so the load must deal with the failure itself
    // for the test to get further.
    QCoro::waitFor(controller.loadCatalog(account_));
    // A failure is announced like a success, so listeners learn that the lists are empty.
    QCOMPARE(notified.size(), 1);
    QVERIFY(controller.readingApps().isEmpty());
    QVERIFY(controller.composeApps().isEmpty());
    // Not retried for the same account.
    suite_->clearRequests();
    QCoro::waitFor(controller.loadCatalog(account_));
    // The failed account counts as loaded: asking again sends no request at all.
    QCOMPARE(suite_->requests().size(), 0);
}

void AppCatalogueTest::paneFollowsPinAndMessage()
{
    AppPaneController controller(accounts_);
    QCoro::waitFor(controller.loadCatalog(account_));
    const MailApp talk = *controller.byId(QStringLiteral("talk-share"));
    controller.onMessageChanged(); // nothing open: nothing to do
    QVERIFY(!controller.openedApp());

    controller.openApp(talk);
    QWidget host;
    // Declared after its parent: locals are destroyed in reverse order, so the pane leaves the
    // host before the host would delete its children.
    AppPane pane(&controller, talk, std::nullopt, nullptr, &host);
    auto *pin = pane.findChild<QToolButton *>(QStringLiteral("appPanePin"));
    QVERIFY(pin);
    pin->click();
    QVERIFY(controller.pinned());
    // The button carries the state as a property too, and it has to agree with the controller at
    // once after the click.
    QVERIFY(pin->property("pinned").toBool());
    controller.onMessageChanged(); // pinned: it stays
    QCOMPARE(controller.openedApp(), std::optional<MailApp>(talk));
    pin->click();
    controller.onMessageChanged(); // unpinned: it closes
    QVERIFY(!controller.openedApp());

    controller.openApp(talk);
    // Pinned through the controller this time, so closing has a pin to undo.
    controller.togglePinned();
    pane.findChild<QToolButton *>(QStringLiteral("appPaneClose"))->click();
    QVERIFY(!controller.openedApp());
    QVERIFY(!controller.pinned()); // closing unpins
}

// In the 260 px pane a long app name gives up its end to the pin and close buttons, whole in
// its tooltip; the pin button changes glyph, not only colour, as it is pressed.
void AppCatalogueTest::paneHeaderElidesALongName()
{
    AppPaneController controller(accounts_);
    MailApp app;
    // Built by hand and not loaded: openApp() takes an app that is in no catalogue.
    app.id = QStringLiteral("board");
    app.name = kit::OutsideText(
        QStringLiteral("Tableau de bord des demandes de la direction régionale et de ses services"));
    controller.openApp(app);
    QWidget host;
    host.resize(260, 400);
    auto *pane = new AppPane(&controller, app, std::nullopt, nullptr, &host);
    pane->resize(260, 400);
    host.show();
    // The checks below need real geometry, which the layout gives once the window is up.
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    auto *title = pane->findChild<ElidedLabel *>(QStringLiteral("appPaneTitle"));
    auto *pin = pane->findChild<QToolButton *>(QStringLiteral("appPanePin"));
    QVERIFY(title && pin);
    // Retried, because the text is shortened only when the label gets its final width.
    QTRY_VERIFY(title->text().endsWith(QStringLiteral("…")));
    // chopped(1) takes off the ellipsis, a single UTF-16 unit; what is left must be the beginning
    // of the full name.
    QVERIFY(app.name.rawForWire().startsWith(title->text().chopped(1)));
    QCOMPARE(title->toolTip(), app.name.rawForWire());
    // No overlap: the last pixel column of the title lies left of the first one of the pin button.
    QVERIFY(title->geometry().right() < pin->geometry().left());
    QVERIFY(title->fontMetrics().horizontalAdvance(title->text()) <= title->contentsRect().width());

    // Kept as an image and not as an icon, since only the pixels tell whether the glyph has
    // changed.
    const QImage unpinned = pin->icon().pixmap(16, 16).toImage();
    const QString pinTip = pin->toolTip();
    QTest::mouseClick(pin, Qt::LeftButton);
    QVERIFY(controller.pinned());
    QVERIFY(pin->icon().pixmap(16, 16).toImage() != unpinned);
    QVERIFY(pin->toolTip() != pinTip);
    QTest::mouseClick(pin, Qt::LeftButton);
    // A second click has to bring back exactly the first glyph and tooltip.
    QCOMPARE(pin->icon().pixmap(16, 16).toImage(), unpinned);
    QCOMPARE(pin->toolTip(), pinTip);
}

void AppCatalogueTest::iconByKey_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("icon");
    QTest::newRow("talk") << QStringLiteral("talk") << QStringLiteral("chat_bubble_outline");
    QTest::newRow("calendar") << QStringLiteral("calendar") << QStringLiteral("calendar_today");
    QTest::newRow("files") << QStringLiteral("files") << QStringLiteral("folder");
    // A key that is empty or unknown falls back to the general icon; \"Talk\" is unknown because
    // case counts.
    QTest::newRow("empty") << QString() << QStringLiteral("apps");
    QTest::newRow("other case") << QStringLiteral("Talk") << QStringLiteral("apps");
}

void AppCatalogueTest::iconByKey()
{
    QFETCH(QString, key);
    QFETCH(QString, icon);
    QCOMPARE(AppPane::iconFor(key), icon);
}

RZ_TEST_CLASS(AppCatalogueTest)
#include "app_catalogue_test.moc"
