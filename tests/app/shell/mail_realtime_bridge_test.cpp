#include "app/shell/mail_realtime_bridge.h"
#include "core/auth/auth_events.h"
#include "core/realtime/mail_realtime_service.h"
#include "core/realtime/mail_refresh_bus.h"
#include "core/widgets/notice_host.h"
#include "kit/clock.h"
#include "kit/service_registry.h"
#include "support/hang_guard.h"
#include "support/notices_seen.h"
#include "support/task_outcome.h"
#include "support/test_group.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>

namespace {

MailRealtimeEvent deposited(std::optional<QString> account,
                            std::optional<QString> from = QStringLiteral("alice@example.test"),
                            std::optional<QString> subject = QStringLiteral("Hello"))
{
    QJsonObject payload{{QStringLiteral("eventType"), QStringLiteral("v1.mail.deposited")}};
    if (account)
        payload.insert(QStringLiteral("accountId"), *account);
    if (from)
        payload.insert(QStringLiteral("fromAddress"), *from);
    if (subject)
        payload.insert(QStringLiteral("subject"), *subject);
    return {QStringLiteral("v1.mail.deposited"), payload};
}

MailRealtimeEvent ofType(const QString &type, std::optional<QString> account)
{
    QJsonObject payload;
    if (account)
        payload.insert(QStringLiteral("accountId"), *account);
    return {type, payload};
}

// A bridge over a window with its notice host, fed by a service that never connects.
struct BridgeFixture {
    QWidget window;
    NoticeHost *host;
    std::shared_ptr<MailStompClient> client = std::make_shared<MailStompClient>();
    std::shared_ptr<MailRealtimeService> service;
    std::shared_ptr<MailRefreshBus> bus = std::make_shared<MailRefreshBus>();
    std::optional<QString> loadedAccount = QStringLiteral("acc-1");
    QStringList folderCalls;
    NoticesSeen notices; // with the program's clock as each came on screen
    MailRealtimeBridge *bridge;

    BridgeFixture()
    {
        service = std::make_shared<MailRealtimeService>(
            std::make_shared<AuthEvents>(), client,
            [](std::optional<QString>) -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; },
            QStringLiteral("ws://127.0.0.1:1/ws/mail"));
        MailRealtimeBridge::FolderList folders{.loadedAccountId = [this] { return loadedAccount; },
                                               .load = [this] { folderCalls << QStringLiteral("load"); },
                                               .refreshFolders =
                                                   [this] {
                                                       folderCalls << QStringLiteral("refreshFolders");
                                                   }};
        bridge = new MailRealtimeBridge(new QLabel(QStringLiteral("page")), bus, folders, service, &window);
        host = new NoticeHost(&window);
        window.resize(800, 600);
        window.show();
    }

    void send(const MailRealtimeEvent &event) { Q_EMIT service->events(event); }

    bool waitRefresh()
    {
        return QSignalSpy(bridge, &MailRealtimeBridge::refreshed).wait(hang_guard::kLimitMs);
    }
};

} // namespace

class MailRealtimeBridgeTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cleanup() { kit::Clock::setCurrent(nullptr); }
    void aNoticePerMessageAndOneRefreshPerBurst();
    void whichReload_data();
    void whichReload();
    void noticeText_data();
    void noticeText();
    void ownSendShowsNoNoticeButReloads();
    void reconnectingBanner();
    void bannerUnderTheHeaderAndShownOnBuild();
    void reconnectedReloadsEverything();
    void closedDuringWaitRefreshesNothing();
    void withoutServiceOnlyShowsChild();
};

// Three new messages 100 ms apart: three notices, shown in turn (each for its time, on the
// program's clock, scaled here), and one refresh 400 ms after the third.
void MailRealtimeBridgeTest::aNoticePerMessageAndOneRefreshPerBurst()
{
    kit::Clock::setCurrent(std::make_shared<kit::ScaledClock>(8)); // a notice's 4 s: 500 ms
    BridgeFixture f;
    QSignalSpy bus(f.bus.get(), &MailRefreshBus::notified);
    // The wait is a real timer: a burst is one only while no gap between its events (nor the
    // look after the last one) came near it, which a stalled machine may break. Each gap is
    // measured from before the event that started the wait, so it is never shorter than the
    // wait's own run; a coarse timer may end 5% early, hence the margin.
    const qint64 within = MailRealtimeBridge::kDebounceMs * 9 / 10;
    QElapsedTimer sinceEvent;
    qint64 longestGap = 0;
    for (int i = 0; i < 3; ++i) {
        if (i > 0)
            longestGap = std::max(longestGap, sinceEvent.elapsed());
        sinceEvent.start();
        f.send(deposited(QStringLiteral("acc-1"), QStringLiteral("sender%1@example.test").arg(i)));
        QTest::qWait(100);
    }
    // Past the first event's 400 ms: each event restarted the wait.
    QTest::qWait(150);
    if (std::max(longestGap, sinceEvent.elapsed()) < within) {
        QVERIFY(f.bridge->isRefreshPending());
        QCOMPARE(bus.count(), 0);
        QVERIFY(f.waitRefresh());
        QCOMPARE(bus.count(), 1);
        QCOMPARE(f.folderCalls, QStringList{"refreshFolders"});
    } else {
        // Too slow a machine to hold the burst together: the check can only be missed here.
        QTRY_VERIFY(!f.bridge->isRefreshPending());
        QVERIFY(bus.count() >= 1);
        QCOMPARE(f.folderCalls, QStringList(bus.count(), QStringLiteral("refreshFolders")));
    }
    const int bursts = bus.count();
    const QStringList three{"Nouveau message de sender0@example.test — Hello",
                            "Nouveau message de sender1@example.test — Hello",
                            "Nouveau message de sender2@example.test — Hello"};
    QTRY_COMPARE_WITH_TIMEOUT(f.notices.texts(), three, 30000);
    // The third is on screen for its time (4 s on the program's clock, 500 ms here); a stalled
    // machine may look only after it ended.
    if (kit::Clock::current()->monotonicMs() - f.notices.shownAt().last()
        < Notice::kDefaultDurationMs * 9 / 10)
        QVERIFY(f.host->isShowingNotice());

    // The next burst's notice waits for its turn after them.
    f.send(deposited(QStringLiteral("acc-1"), QStringLiteral("later@example.test")));
    QVERIFY(f.waitRefresh());
    QCOMPARE(bus.count(), bursts + 1);
    QTRY_COMPARE_WITH_TIMEOUT(f.notices.texts().size(), 4, 30000);
    QCOMPARE(f.notices.last(), QStringLiteral("Nouveau message de later@example.test — Hello"));
}

void MailRealtimeBridgeTest::whichReload_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("account"); // empty: none
    QTest::addColumn<bool>("listLoaded");
    QTest::addColumn<bool>("notice");
    QTest::addColumn<QString>("call");
    QTest::newRow("deposit of the current account") << "v1.mail.deposited"
                                                    << "acc-1" << true << true << "refreshFolders";
    QTest::newRow("deposit of another account") << "v1.mail.deposited"
                                                << "acc-2" << true << true << "load";
    QTest::newRow("account connected") << "v1.mail.account_connected"
                                       << "acc-1" << true << false << "load";
    QTest::newRow("unknown type, no account") << "v1.mail.other"
                                              << "" << true << false << "refreshFolders";
    QTest::newRow("folder list not loaded") << "v1.mail.other"
                                            << "acc-1" << false << false << "load";
}

void MailRealtimeBridgeTest::whichReload()
{
    QFETCH(QString, type);
    QFETCH(QString, account);
    QFETCH(bool, listLoaded);
    QFETCH(bool, notice);
    QFETCH(QString, call);
    BridgeFixture f;
    if (!listLoaded)
        f.loadedAccount.reset();
    const std::optional<QString> id = account.isEmpty() ? std::nullopt : std::optional<QString>(account);
    f.send(type == QLatin1String("v1.mail.deposited") ? deposited(id) : ofType(type, id));
    QVERIFY(f.waitRefresh());
    QCOMPARE(f.folderCalls, QStringList{call});
    QCOMPARE(f.notices.texts().size(), notice ? 1 : 0);
}

void MailRealtimeBridgeTest::noticeText_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("subject");
    QTest::addColumn<QString>("text");
    QTest::newRow("sender and subject") << "bob@example.test"
                                        << "Budget"
                                        << "Nouveau message de bob@example.test — Budget";
    QTest::newRow("no subject") << "bob@example.test"
                                << ""
                                << "Nouveau message de bob@example.test";
    QTest::newRow("neither") << ""
                             << ""
                             << "Nouveau message de …";
    // Outside text: shown on one line, without the controls that would turn "fdp.exe" round.
    QTest::newRow("spoofed") << QString::fromUtf8("bob\u202Efdp.exe@x.fr")
                             << QString::fromUtf8("Inv\u202Efdp.exe\u202C \u2067ab\u2069\r\nL2")
                             << "Nouveau message de bobfdp.exe@x.fr — Invfdp.exe ab L2";
}

void MailRealtimeBridgeTest::noticeText()
{
    QFETCH(QString, from);
    QFETCH(QString, subject);
    QFETCH(QString, text);
    BridgeFixture f;
    f.send(deposited(QStringLiteral("acc-1"), from.isEmpty() ? std::nullopt : std::optional<QString>(from),
                     subject.isEmpty() ? std::nullopt : std::optional<QString>(subject)));
    QCOMPARE(f.notices.texts(), QStringList{text});
    QCOMPARE(f.host->objectName(), QStringLiteral("newMailSnackBar"));
}

void MailRealtimeBridgeTest::ownSendShowsNoNoticeButReloads()
{
    BridgeFixture f;
    f.bridge->isOwnRecentSend = [](const MailRealtimeEvent &e) {
        return kit::rawForWire(e.subject()) == QStringLiteral("Mine");
    };
    f.send(deposited(QStringLiteral("acc-1"), QStringLiteral("me@example.test"), QStringLiteral("Mine")));
    QVERIFY(f.waitRefresh());
    QVERIFY(f.notices.texts().isEmpty());
    QCOMPARE(f.folderCalls, QStringList{"refreshFolders"});
}

void MailRealtimeBridgeTest::reconnectingBanner()
{
    BridgeFixture f;
    auto *banner = f.bridge->findChild<QLabel *>(QStringLiteral("realtimeReconnectingBanner"));
    QVERIFY(banner && !banner->isVisible());
    Q_EMIT f.client->stateChanged(MailStompConnectionState::reconnecting);
    QVERIFY(banner->isVisible());
    QCOMPARE(banner->text(), QStringLiteral("Connexion temps réel interrompue — reconnexion en cours…"));
    QVERIFY(banner->y() < f.bridge->child()->y());
    Q_EMIT f.client->stateChanged(MailStompConnectionState::reconnecting);
    QCOMPARE(f.bridge->bannerChanges(), 1);
    Q_EMIT f.client->stateChanged(MailStompConnectionState::connected);
    QVERIFY(!banner->isVisible());
    QCOMPARE(f.bridge->bannerChanges(), 2);
}

// The title bar stays at the top edge with the window buttons drawn over it; the banner shows
// under it. A window built while the connection is down shows the banner from the start.
void MailRealtimeBridgeTest::bannerUnderTheHeaderAndShownOnBuild()
{
    BridgeFixture f;
    auto *title = new QLabel(QStringLiteral("title"));
    title->setFixedHeight(48);
    f.bridge->setHeader(title);
    f.bridge->resize(800, 600);
    // A real connection attempt to a closed port: the client goes on to reconnect.
    QCoro::Task<> opening = f.client->open(QStringLiteral("token"),
                                           QStringLiteral("ws://127.0.0.1:1/ws/mail"));
    QTRY_COMPARE(f.client->state(), MailStompConnectionState::reconnecting);
    QWidget *banner = f.bridge->banner();
    QTRY_VERIFY(banner->isVisible());
    QCOMPARE(title->y(), 0);
    QVERIFY(banner->y() >= title->geometry().bottom());
    QVERIFY(f.bridge->child()->y() >= banner->geometry().bottom());

    MailRealtimeBridge rebuilt(new QLabel(QStringLiteral("page")), f.bus, {}, f.service);
    QVERIFY(rebuilt.isReconnecting());
    QVERIFY(rebuilt.banner()->isVisibleTo(&rebuilt));
    awaitResult(f.client->close());
    awaitResult(std::move(opening));
}

// Nothing is announced while the connection is down: once it is back, every list and every
// account's folders reload at once, without waiting for an event.
void MailRealtimeBridgeTest::reconnectedReloadsEverything()
{
    BridgeFixture f;
    QSignalSpy bus(f.bus.get(), &MailRefreshBus::notified);
    QSignalSpy reconnected(f.bridge, &MailRealtimeBridge::reconnected);
    // The first connection of the session is not a recovery.
    Q_EMIT f.client->stateChanged(MailStompConnectionState::connecting);
    Q_EMIT f.client->stateChanged(MailStompConnectionState::connected);
    QCOMPARE(bus.count(), 0);
    Q_EMIT f.client->stateChanged(MailStompConnectionState::reconnecting);
    Q_EMIT f.client->stateChanged(MailStompConnectionState::connecting);
    Q_EMIT f.client->stateChanged(MailStompConnectionState::connected);
    QCOMPARE(bus.count(), 1);
    QCOMPARE(f.folderCalls, QStringList{QStringLiteral("load")});
    QCOMPARE(reconnected.count(), 1);
    Q_EMIT f.client->stateChanged(MailStompConnectionState::connected);
    QCOMPARE(bus.count(), 1);
}

void MailRealtimeBridgeTest::closedDuringWaitRefreshesNothing()
{
    BridgeFixture f;
    QSignalSpy bus(f.bus.get(), &MailRefreshBus::notified);
    f.send(deposited(QStringLiteral("acc-1")));
    delete f.bridge;
    // Nothing is left to mark that no refresh comes: this wait can only miss one on a slow
    // machine, never fail falsely.
    QTest::qWait(MailRealtimeBridge::kDebounceMs + 100);
    QCOMPARE(bus.count(), 0);
    QVERIFY(f.folderCalls.isEmpty());
    // The service keeps its subscribers' absence gracefully.
    f.send(deposited(QStringLiteral("acc-1")));
}

void MailRealtimeBridgeTest::withoutServiceOnlyShowsChild()
{
    kit::ServiceRegistry::instance().reset();
    QWidget window;
    auto *bridge = new MailRealtimeBridge(new QLabel(QStringLiteral("page")), nullptr, {}, nullptr, &window);
    window.show();
    QVERIFY(bridge->child()->isVisible());
    bridge->onEvent(deposited(QStringLiteral("acc-1")));
    QVERIFY(QSignalSpy(bridge, &MailRealtimeBridge::refreshed)
                .wait(hang_guard::kLimitMs)); // no bus, no folder list: no failure
}

RZ_TEST_CLASS(MailRealtimeBridgeTest)
#include "mail_realtime_bridge_test.moc"
