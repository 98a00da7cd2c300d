// A person's paths through the mail window's frame: a start without the service and its
// return, the ribbon after a folder change, the search suggestions, compose beside the list,
// signing out while a command works, and texts that fit at the usual widths.
#include "shell_journey_support.h"
#include "support/test_group.h"

#include "app/di/configure_dependencies.h"
#include "app/rezadazed_app.h"
#include "app/shell/mail_realtime_bridge.h"
#include "app/shell/ribbon/mail_ribbon.h"
#include "app/shell/ribbon/ribbon_controls.h"
#include "app/shell/title_bar.h"
#include "app/theme/mail_theme.h"
#include "core/auth/secure_token_storage.h"
#include "core/desktop/desktop_window_controller.h"
#include "core/layout/resizable_sidebar_layout.h"
#include "core/layout/resize_handle.h"
#include "core/realtime/mail_realtime_service.h"
#include "core/realtime/mail_stomp_client.h"
#include "kit/router.h"
#include "kit/service_registry.h"
#include "localsuite/mailbox_store.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMenu>
#include <QVBoxLayout>
#include <QtTest>

using shelljourney::clickFolder;
using shelljourney::clickMessage;
using shelljourney::shell;
using shelljourney::shownList;

namespace {

const QString kShots = QStringLiteral("/work/shots/36");

bool shotsWanted()
{
    return qEnvironmentVariableIsSet("REZADAZED_SHELL_SHOTS");
}

// The theme the journeys run in: light unless REZADAZED_SHELL_THEME names another.
QString theme()
{
    return qEnvironmentVariable("REZADAZED_SHELL_THEME", QStringLiteral("light"));
}

void shot(const QString &name)
{
    if (shotsWanted())
        JourneyHarness::saveScreenshot(name + QLatin1Char('-') + theme(), kShots);
}

// The program started again on the same device (its local cache and stored session), as a
// person does the next morning; the first window is gone.
class SecondStart {
public:
    explicit SecondStart(JourneyHarness &journey, QSize size = {1400, 900})
    {
        if (QWidget *first = journey.window())
            first->hide();
        delete journey.app();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        kit::ServiceRegistry::instance().reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();

        window_ = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(window_.get());
        layout->setContentsMargins(0, 0, 0, 0);
        DesktopWindowController controller(window_.get());
        QCoro::waitFor(controller.initialize());
        DependencyChoices choices;
        // The same secrets the first run stored: the session is restored, not asked again.
        std::shared_ptr<InMemorySecureStore> store(std::shared_ptr<void>{}, &journey.secrets());
        choices.tokenStorage = std::make_shared<SecureTokenStorage>(store);
        QCoro::waitFor(configureDependencies(std::move(choices)));
        app_ = new RezadazedApp(window_.get());
        layout->addWidget(app_);
        window_->resize(size);
        window_->show();
        window_->activateWindow();
        ok_ = QTest::qWaitForWindowExposed(window_.get(), 10000);
    }
    ~SecondStart()
    {
        window_.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    bool ok() const { return ok_; }
    QWidget *window() const { return window_.get(); }
    QString location() const
    {
        return app_ && app_->router() ? app_->router()->currentLocation() : QString();
    }

private:
    std::unique_ptr<QWidget> window_;
    QPointer<RezadazedApp> app_;
    bool ok_ = false;
};

int count(const QList<localsuite::LoggedRequest> &requests, const QString &method, const QString &pattern)
{
    const QRegularExpression re(QStringLiteral("^") + pattern + QStringLiteral("$"));
    int n = 0;
    for (const auto &r : requests)
        n += r.method == method && re.match(r.path).hasMatch() ? 1 : 0;
    return n;
}

QStringList idsOf(const MessageListLoaded *list)
{
    QStringList ids;
    if (list)
        for (const MessageSummary &m : list->messages)
            ids << m.id;
    return ids;
}

bool enabled(const QString &key)
{
    auto *button = JourneyHarness::find<ribbon::RibbonButton>(key);
    return button && button->hasAction();
}

} // namespace

class ShellJourneyTest : public QObject {
    Q_OBJECT
    std::unique_ptr<JourneyHarness> journey;

private Q_SLOTS:
    void init()
    {
        JourneyHarness::Options options;
        options.theme = theme();
        journey = std::make_unique<JourneyHarness>(options);
    }
    void cleanup()
    {
        JourneyHarness::saveScreenshotIfFailed();
        journey.reset();
    }
    void offlineStartThenTheServiceComesBack();
    void reconnectingBannerUnderTheTitleBar();
    void ribbonActsOnTheFolderShown();
    void suggestionsCloseOnAListClickAndEscape();
    void composeBesideTheList();
    void signingOutWhileIgnoreWorks();
    void signingOutWithTheFocusInTheList();
    void cancelledPaneDragGoesBack();
    void accountPickedAwayFromAnOpenMessage();
    void accountPickedKeepsWhatTheRouteSays_data();
    void accountPickedKeepsWhatTheRouteSays();
    void textsFitAtTheUsualWidths_data();
    void textsFitAtTheUsualWidths();
};

// After an earlier signed-in run, the program starts with the service stopped: the folders
// and the Inbox's kept rows show with the offline banner. The service starts: within a few
// seconds, without a click, the banner goes and the lists are live again.
void ShellJourneyTest::offlineStartThenTheServiceComesBack()
{
    QVERIFY(journey->signIn());
    QVERIFY(JourneyHarness::waitFor([] { return shownList() && !shownList()->messages.isEmpty(); }));
    const QStringList seen = idsOf(shownList());
    journey->server().stop();

    SecondStart second(*journey);
    QVERIFY(second.ok());
    QVERIFY(
        JourneyHarness::waitFor([&] { return second.location().startsWith(QLatin1String("/mail/INBOX")); }));
    QVERIFY(JourneyHarness::waitFor([] { return shelljourney::folders() != nullptr; }));
    QVERIFY(shelljourney::folders()->fromCache);
    QVERIFY(!JourneyHarness::find(QStringLiteral("folderSidebarError")));
    QVERIFY(JourneyHarness::find(QStringLiteral("folderSidebarList")));
    QVERIFY(JourneyHarness::waitFor([] { return shownList() && shownList()->fromCache; }));
    QCOMPARE(idsOf(shownList()).mid(0, 3), seen.mid(0, 3));
    QVERIFY(JourneyHarness::waitFor([] { return JourneyHarness::find(QStringLiteral("offlineBanner")); }));
    auto *newMessage = JourneyHarness::find<QWidget>(QStringLiteral("headerComposeNoteButton"));
    QVERIFY(newMessage && newMessage->isEnabled());
    shot(QStringLiteral("offline-start"));

    journey->server().clearRequests();
    QVERIFY(journey->server().server().resumeListening());
    QVERIFY(JourneyHarness::waitFor([] { return shownList() && !shownList()->fromCache; }));
    QVERIFY(JourneyHarness::waitFor([] { return !JourneyHarness::find(QStringLiteral("offlineBanner")); }));
    // The folders come back from their own answer, which may land after the list's.
    QVERIFY(JourneyHarness::waitFor(
        [] { return shelljourney::folders() && !shelljourney::folders()->fromCache; }));
    const auto requests = journey->server().requests();
    QVERIFY(count(requests, QStringLiteral("GET"), QStringLiteral("/api/v1/accounts")) >= 1);
    QVERIFY(count(requests, QStringLiteral("GET"), QStringLiteral(".*/folders/.*/messages")) >= 1);
}

// The service goes away while the window is open: the reconnecting banner shows under the
// title bar, which stays at the window's top edge with the window buttons; it goes when the
// connection is back, and the lists reload by themselves.
void ShellJourneyTest::reconnectingBannerUnderTheTitleBar()
{
    QVERIFY(journey->signIn());
    MailRealtimeBridge *bridge = shell()->bridge();
    QWidget *window = journey->window();
    auto *titleBar = shell()->findChild<MailTitleBar *>();
    QVERIFY(titleBar);
    QVERIFY(JourneyHarness::waitFor(
        [] { return shell()->bridge() && !shell()->bridge()->isReconnecting() && shelljourney::folders(); }));
    QVERIFY(JourneyHarness::waitFor([] {
        auto service = kit::diOrNull<MailRealtimeService>();
        return service && service->connectionState()
               && service->connectionState()->state() == MailStompConnectionState::connected;
    }));
    journey->server().stop();
    QVERIFY(JourneyHarness::waitFor([bridge] { return bridge->isReconnecting(); }));
    QWidget *banner = JourneyHarness::find(QStringLiteral("realtimeReconnectingBanner"));
    QVERIFY(banner);
    QCOMPARE(titleBar->mapTo(window, QPoint(0, 0)).y(), 0);
    QVERIFY(banner->mapTo(window, QPoint(0, 0)).y() >= titleBar->height());
    QVERIFY(banner->width() >= window->width() - 1);
    const QStringList cuts = JourneyHarness::cutTexts(banner);
    QVERIFY2(cuts.isEmpty(), qPrintable(cuts.join(QLatin1Char('\n'))));
    shot(QStringLiteral("reconnecting"));

    journey->server().clearRequests();
    QVERIFY(journey->server().server().resumeListening());
    QVERIFY(JourneyHarness::waitFor([bridge] { return !bridge->isReconnecting(); }));
    QVERIFY(!JourneyHarness::find(QStringLiteral("realtimeReconnectingBanner")));
    // Back: the folders and the open list reload without a click.
    QVERIFY(JourneyHarness::waitFor([&] {
        const auto requests = journey->server().requests();
        return count(requests, QStringLiteral("GET"), QStringLiteral("/api/v1/accounts")) >= 1
               && count(requests, QStringLiteral("GET"), QStringLiteral(".*/folders/.*/messages")) >= 1;
    }));
}

namespace {

// Messages put in a folder of the signed-in user's account, on the server.
QStringList seed(JourneyHarness &journey, const QString &folderId, const QString &prefix, int n,
                 const QString &thread = {})
{
    const FolderListLoaded *loaded = shelljourney::folders();
    localsuite::MailboxStore store(journey.server().server());
    QStringList ids;
    for (int i = 1; i <= n; ++i) {
        localsuite::NewMessage m;
        m.id = prefix + QString::number(i);
        m.accountId = *loaded->accountId;
        m.folderId = folderId;
        m.threadId = thread;
        m.subject = QStringLiteral("Journey %1 %2").arg(prefix).arg(i);
        m.fromAddress = QStringLiteral("chatty@example.test");
        m.fromName = QStringLiteral("Chatty");
        // The inbox opens on its focused messages.
        m.category = QStringLiteral("DIRECT");
        m.receivedAt = QDateTime::currentDateTimeUtc().addSecs(-30 * i);
        store.insert(m);
        ids << m.id;
    }
    store.refreshCounts(*loaded->accountId);
    return ids;
}

// The text of an entry of the open menu, found by the entry's key.
QString menuEntryText(const QString &menu, const QString &entry)
{
    auto *shown = JourneyHarness::find<QMenu>(menu);
    QAction *action = shown ? shown->findChild<QAction *>(entry) : nullptr;
    return action ? action->text() : QString();
}

// The folder the message is in on the server (the demo user's only account).
QString folderOfMessage(JourneyHarness &journey, const QString &id)
{
    static QString account;
    if (const FolderListLoaded *loaded = shelljourney::folders(); loaded && loaded->accountId)
        account = *loaded->accountId;
    localsuite::MailboxStore store(journey.server().server());
    return store.requireMessage(account, id).value(QStringLiteral("folder_id")).toString();
}

} // namespace

// Another folder opened with no message open, then two rows Ctrl-clicked: Delete and Move
// are enabled and act on those rows of the new folder; Mark all read acts on the new folder.
void ShellJourneyTest::ribbonActsOnTheFolderShown()
{
    QVERIFY(journey->signIn());
    const std::optional<Folder> archive = shelljourney::folders()->folderByType(QStringLiteral("ARCHIVE"));
    const std::optional<Folder> trash = shelljourney::folders()->folderByType(QStringLiteral("TRASH"));
    QVERIFY(archive && trash);
    const QStringList ids = seed(*journey, archive->id, QStringLiteral("arch-"), 4);
    QVERIFY(clickFolder(archive->id));
    QVERIFY(JourneyHarness::waitFor([&] {
        MessageListCubit *list = shelljourney::openList();
        return list && list->folderId() == archive->id && idsOf(shownList()).contains(ids.first());
    }));
    QVERIFY(!enabled(QStringLiteral("ribbonDeleteButton")));
    QVERIFY(clickMessage(ids.at(0), Qt::ControlModifier));
    QVERIFY(clickMessage(ids.at(1), Qt::ControlModifier));
    QVERIFY(JourneyHarness::waitFor([] { return enabled(QStringLiteral("ribbonDeleteButton")); }));
    auto *move = JourneyHarness::find<QWidget>(QStringLiteral("ribbonMoveToButton"));
    QVERIFY(move && move->isEnabled());
    QVERIFY(journey->location().startsWith(QStringLiteral("/mail/ARCHIVE")));

    journey->server().clearRequests();
    QVERIFY(JourneyHarness::click(QStringLiteral("ribbonDeleteButton")));
    QVERIFY(JourneyHarness::waitFor([&] { return folderOfMessage(*journey, ids.at(1)) == trash->id; }));
    QCOMPARE(folderOfMessage(*journey, ids.at(0)), trash->id);
    QCOMPARE(folderOfMessage(*journey, ids.at(2)), archive->id);

    QVERIFY(JourneyHarness::waitFor([] { return enabled(QStringLiteral("ribbonMarkAllReadButton")); }));
    journey->server().clearRequests();
    QVERIFY(JourneyHarness::click(QStringLiteral("ribbonMarkAllReadButton")));
    QVERIFY(JourneyHarness::waitFor([&] {
        return count(journey->server().requests(), QStringLiteral("POST"),
                     QStringLiteral(".*/folders/.*/mark-read"))
               >= 1;
    }));
    const auto requests = journey->server().requests();
    QCOMPARE(count(requests, QStringLiteral("POST"),
                   QStringLiteral(".*/folders/") + archive->id + QStringLiteral("/mark-read")),
             1);
    QCOMPARE(count(requests, QStringLiteral("POST"), QStringLiteral(".*/folders/.*/mark-read")), 1);
}

// The suggestions under the search field close on a click on the list, and on Escape.
void ShellJourneyTest::suggestionsCloseOnAListClickAndEscape()
{
    QVERIFY(journey->signIn());
    QVERIFY(JourneyHarness::waitFor([] { return shownList() && shownList()->messages.size() >= 2; }));
    for (const bool byEscape : {false, true}) {
        QVERIFY(JourneyHarness::click(QStringLiteral("mailSearchField")));
        QVERIFY(JourneyHarness::waitFor(
            [] { return JourneyHarness::find(QStringLiteral("searchSuggestionsPanel")); }));
        if (byEscape) {
            JourneyHarness::press(Qt::Key_Escape);
        } else {
            auto *rows = JourneyHarness::find<MessageRowsView>(QStringLiteral("messageRows"));
            QVERIFY(rows);
            const QRect rect = rows->rowRect(rows->model()->rowCount() - 1);
            QVERIFY(JourneyHarness::click(rows->viewport(), {}, QPoint(rect.left() + 40, rect.center().y())));
        }
        QVERIFY(JourneyHarness::waitFor(
            [] { return !JourneyHarness::find(QStringLiteral("searchSuggestionsPanel")); }));
    }
    QVERIFY(JourneyHarness::find<QWidget>(QStringLiteral("mailSearchField")));
}

// Compose opened at 1400 px: the list stays beside it and a row can still be opened; at
// 1199 px the compose panel takes the one pane's place, the folders still beside it.
void ShellJourneyTest::composeBesideTheList()
{
    QVERIFY(journey->signIn());
    QVERIFY(JourneyHarness::waitFor([] { return shownList() && shownList()->messages.size() >= 2; }));
    QVERIFY(JourneyHarness::click(QStringLiteral("headerComposeNoteButton")));
    QVERIFY(JourneyHarness::waitFor([] { return JourneyHarness::find(QStringLiteral("composePanels")); }));
    auto *rows = JourneyHarness::find<MessageRowsView>(QStringLiteral("messageRows"));
    QVERIFY(rows);
    QWidget *compose = JourneyHarness::find(QStringLiteral("composePanels"));
    QVERIFY(rows->mapTo(journey->window(), QPoint(0, 0)).x()
            < compose->mapTo(journey->window(), QPoint(0, 0)).x());
    shot(QStringLiteral("compose-beside"));
    const QString second = shownList()->messages.at(1).id;
    QVERIFY(clickMessage(second));
    QVERIFY(JourneyHarness::waitFor([&] { return journey->location().endsWith(QLatin1Char('/') + second); }));
    QVERIFY(JourneyHarness::find(QStringLiteral("composePanels")));

    journey->resize(QSize(1199, 900));
    QVERIFY(JourneyHarness::waitFor([] { return !JourneyHarness::find(QStringLiteral("messageRows")); }));
    QVERIFY(JourneyHarness::find(QStringLiteral("composePanels")));
    QVERIFY(JourneyHarness::find(QStringLiteral("folderSidebarList")));
    journey->resize(QSize(1400, 900));
    QVERIFY(JourneyHarness::waitFor([] { return JourneyHarness::find(QStringLiteral("messageRows")); }));
}

// Ignore on a long conversation, then signing out while it works: the rest of the
// conversation still goes, and nothing reads the ribbon that went with the window (the
// address sanitizer stops the run on any such read).
void ShellJourneyTest::signingOutWhileIgnoreWorks()
{
    QVERIFY(journey->signIn());
    const std::optional<Folder> inbox = shelljourney::folders()->folderByType(QStringLiteral("INBOX"));
    const std::optional<Folder> trash = shelljourney::folders()->folderByType(QStringLiteral("TRASH"));
    QVERIFY(inbox && trash);
    const QStringList thread = seed(*journey, inbox->id, QStringLiteral("long-"), 30,
                                    QStringLiteral("t-long-journey"));
    QVERIFY(JourneyHarness::click(QStringLiteral("ribbonTabFile")));
    QVERIFY(JourneyHarness::waitFor([] { return JourneyHarness::find(QStringLiteral("ribbonFileMenu")); }));
    QVERIFY(JourneyHarness::clickMenuEntry(
        menuEntryText(QStringLiteral("ribbonFileMenu"), QStringLiteral("refresh"))));
    QVERIFY(JourneyHarness::waitFor([&] { return idsOf(shownList()).contains(thread.first()); }));
    QVERIFY(clickMessage(thread.first()));
    QVERIFY(JourneyHarness::waitFor([] { return enabled(QStringLiteral("ribbonIgnoreButton")); }));
    // Each trash call takes a while, as on a slow line.
    localsuite::FaultRule slow;
    slow.method = QStringLiteral("DELETE");
    slow.path = QStringLiteral("/api/v1/accounts/*");
    slow.delayMs = 80;
    slow.count = -1;
    journey->server().addFault(slow);
    localsuite::FaultRule slowTrash = slow;
    slowTrash.method = QStringLiteral("POST");
    journey->server().addFault(slowTrash);

    QVERIFY(JourneyHarness::click(QStringLiteral("ribbonIgnoreButton")));
    QVERIFY(JourneyHarness::waitFor([] { return JourneyHarness::find(QStringLiteral("confirmAccept")); }));
    QVERIFY(JourneyHarness::click(QStringLiteral("confirmAccept")));
    const auto left = [&] {
        QStringList ids;
        for (const QString &id : thread)
            if (folderOfMessage(*journey, id) != trash->id)
                ids << id;
        return ids;
    };
    QVERIFY(JourneyHarness::waitFor([&] { return left().size() < thread.size(); }));

    QVERIFY(JourneyHarness::click(QStringLiteral("accountMenuButton")));
    QVERIFY(JourneyHarness::waitFor([] { return JourneyHarness::find(QStringLiteral("accountMenu")); }));
    QVERIFY(JourneyHarness::clickMenuEntry(
        menuEntryText(QStringLiteral("accountMenu"), QStringLiteral("accountMenuLogout"))));
    QVERIFY(JourneyHarness::waitFor([&] { return journey->location().startsWith(QLatin1String("/login")); }));
    // The command finishes its calls silently once the window is gone; signed out, the server
    // refuses the ones after that, and what went before stays in the trash.
    const int trashedAtSignOut = int(thread.size() - left().size());
    QElapsedTimer quiet;
    qsizetype seen = -1;
    QVERIFY(JourneyHarness::waitFor([&] {
        const qsizetype now = journey->server().requests().size();
        if (now != seen) {
            seen = now;
            quiet.restart();
        }
        return quiet.elapsed() > 1500;
    }));
    QVERIFY(int(thread.size() - left().size()) >= trashedAtSignOut);
    QVERIFY(JourneyHarness::find(QStringLiteral("loginPage"))
            || journey->location().startsWith(QLatin1String("/login")));
}

// Found by the soak (seed 31337): signing out with the focus on a message row tore the list's
// region down while the focus moved, and the region heard of the change half destroyed.
void ShellJourneyTest::signingOutWithTheFocusInTheList()
{
    QVERIFY(journey->signIn());
    QVERIFY(JourneyHarness::waitFor([] { return shownList() && shownList()->messages.size() >= 2; }));
    QVERIFY(clickMessage(shownList()->messages.at(0).id));
    QVERIFY(JourneyHarness::waitFor([] { return JourneyHarness::focusWidget() != nullptr; }));
    QVERIFY(JourneyHarness::click(QStringLiteral("accountMenuButton")));
    QVERIFY(JourneyHarness::waitFor([] { return JourneyHarness::find(QStringLiteral("accountMenu")); }));
    QVERIFY(JourneyHarness::clickMenuEntry(
        menuEntryText(QStringLiteral("accountMenu"), QStringLiteral("accountMenuLogout"))));
    QVERIFY(JourneyHarness::waitFor([&] { return journey->location().startsWith(QLatin1String("/login")); }));
}

// A message open in the first account, then another account picked in the switcher: the
// reading pane goes back to its empty state on that account's folder, rather than looking the
// message up in an account that does not hold it and saying it cannot be found.
void ShellJourneyTest::accountPickedAwayFromAnOpenMessage()
{
    QVERIFY(journey->signIn());
    QVERIFY(JourneyHarness::waitFor([] { return !idsOf(shownList()).isEmpty(); }));
    const QString id = idsOf(shownList()).first();
    QVERIFY(shelljourney::openMessageByClick(id));
    QVERIFY(JourneyHarness::waitFor(
        [] { return JourneyHarness::findVisible(QStringLiteral("messageDetailView")); }));
    QVERIFY(journey->location().endsWith(id));
    journey->server().clearRequests();

    QVERIFY(shelljourney::pickAccount(QStringLiteral("acc-3")));
    QVERIFY(JourneyHarness::waitFor(
        [] { return JourneyHarness::findVisible(QStringLiteral("readingPanePlaceholder")); }));
    QCOMPARE(journey->location(), QStringLiteral("/mail/INBOX"));
    // Once the chosen account's list was asked for, the message would have been too.
    QVERIFY(JourneyHarness::waitFor(
        [this] {
            return count(journey->server().requests(), QStringLiteral("GET"),
                         QStringLiteral("/api/v1/accounts/acc-3/folders/.*/messages"))
                   >= 1;
        },
        30000));
    QCOMPARE(count(journey->server().requests(), QStringLiteral("GET"), QStringLiteral(".*/messages/") + id),
             0);
    QVERIFY(!JourneyHarness::findVisible(QStringLiteral("readingError")));
    const QStringList cuts = JourneyHarness::cutTexts(JourneyHarness::find(QStringLiteral("mailBody")));
    QVERIFY2(cuts.isEmpty(), qPrintable(cuts.join(QLatin1Char('\n'))));
}

// Another account picked with nothing open keeps the route as it is: an active search stays,
// run again in the chosen account; with a search and a message open, the message goes and the
// search stays.
void ShellJourneyTest::accountPickedKeepsWhatTheRouteSays_data()
{
    QTest::addColumn<bool>("openAMessage");
    QTest::newRow("a search active") << false;
    QTest::newRow("a search active and one of its messages open") << true;
}

void ShellJourneyTest::accountPickedKeepsWhatTheRouteSays()
{
    QFETCH(bool, openAMessage);
    QVERIFY(journey->signIn());
    QVERIFY(JourneyHarness::waitFor([] { return !idsOf(shownList()).isEmpty(); }));
    QVERIFY(JourneyHarness::click(QStringLiteral("mailSearchField")));
    JourneyHarness::type(QStringLiteral("a"));
    JourneyHarness::press(Qt::Key_Return);
    QVERIFY(JourneyHarness::waitFor([this] { return journey->location().contains(QStringLiteral("?q=a")); }));
    QVERIFY(JourneyHarness::waitFor(
        [] { return JourneyHarness::findVisible(QStringLiteral("searchResultsView")); }));
    const QString searched = journey->location();
    QString id;
    if (openAMessage) {
        QVERIFY(JourneyHarness::waitFor(
            [] {
                auto *rows = JourneyHarness::find<MessageRowsView>(QStringLiteral("messageRows"));
                return rows && rows->model()->rowCount() > 0;
            },
            30000));
        auto *rows = JourneyHarness::find<MessageRowsView>(QStringLiteral("messageRows"));
        const QRect rect = rows->rowRect(0);
        QVERIFY(JourneyHarness::click(rows->viewport(), {}, QPoint(rect.left() + 40, rect.center().y())));
        QVERIFY(JourneyHarness::waitFor(
            [] { return JourneyHarness::findVisible(QStringLiteral("messageDetailView")); }, 30000));
        const QString path = journey->location().section(QLatin1Char('?'), 0, 0);
        id = path.section(QLatin1Char('/'), -1);
        QVERIFY2(path.count(QLatin1Char('/')) == 3, qPrintable(journey->location()));
        QVERIFY(journey->location().contains(QStringLiteral("?q=a")));
    }
    journey->server().clearRequests();

    QVERIFY(shelljourney::pickAccount(QStringLiteral("acc-3")));
    // The search is run again in the chosen account.
    QVERIFY(JourneyHarness::waitFor(
        [this] {
            return count(journey->server().requests(), QStringLiteral("GET"),
                         QStringLiteral("/api/v1/accounts/acc-3/.*search.*"))
                   >= 1;
        },
        30000));
    QVERIFY(JourneyHarness::waitFor([this, searched] { return journey->location() == searched; }));
    QVERIFY(JourneyHarness::findVisible(QStringLiteral("searchResultsView")));
    const QStringList cuts = JourneyHarness::cutTexts(JourneyHarness::find(QStringLiteral("mailBody")));
    QVERIFY2(cuts.isEmpty(), qPrintable(cuts.join(QLatin1Char('\n'))));
    if (openAMessage) {
        QVERIFY(JourneyHarness::findVisible(QStringLiteral("readingPanePlaceholder")));
        QCOMPARE(count(journey->server().requests(), QStringLiteral("GET"),
                       QStringLiteral(".*/messages/") + id),
                 0);
    }
    QVERIFY(!JourneyHarness::findVisible(QStringLiteral("readingError")));
}

// A drag of the list pane's edge given up with Escape leaves the pane as wide as it was.
void ShellJourneyTest::cancelledPaneDragGoesBack()
{
    QVERIFY(journey->signIn());
    auto *layout = JourneyHarness::find<ResizableSidebarLayout>(QStringLiteral("listPaneLayout"));
    QVERIFY(layout);
    QVERIFY(JourneyHarness::waitFor([layout] { return layout->isLoaded(); }));
    const int before = layout->side()->width();
    ResizeHandle *handle = layout->handle();
    QWindow *window = journey->window()->windowHandle();
    const QPoint start = handle->mapTo(journey->window(), handle->rect().center());
    QTest::mousePress(window, Qt::LeftButton, {}, start);
    QTest::mouseMove(window, start + QPoint(20, 0));
    QTest::mouseMove(window, start + QPoint(90, 0));
    QVERIFY(JourneyHarness::waitFor([layout] { return layout->isDragging(); }));
    QVERIFY(layout->side()->width() > before);
    JourneyHarness::press(Qt::Key_Escape);
    QVERIFY(JourneyHarness::waitFor([layout] { return !layout->isDragging(); }));
    QTest::mouseRelease(window, Qt::LeftButton, {}, start + QPoint(90, 0));
    QVERIFY(JourneyHarness::waitFor([&] { return layout->side()->width() == before; }));
}

void ShellJourneyTest::textsFitAtTheUsualWidths_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("language");
    for (const char *language : {"en", "fr"}) {
        QTest::addRow("800 %s", language) << 800 << language;
        QTest::addRow("1400 %s", language) << 1400 << language;
        QTest::addRow("1920 %s", language) << 1920 << language;
    }
}

// The title bar, the ribbon's tabs and the banners show their texts whole at the usual widths,
// in either language: a label fits, or is cut with an ellipsis where the control is meant to
// cut it.
void ShellJourneyTest::textsFitAtTheUsualWidths()
{
    QFETCH(int, width);
    QFETCH(QString, language);
    JourneyHarness::Options options;
    options.theme = theme();
    options.language = language;
    options.size = QSize(width, 900);
    journey = std::make_unique<JourneyHarness>(options);
    QVERIFY(journey->signIn());
    QVERIFY(JourneyHarness::waitFor([] { return shell() && shell()->isVisible(); }));
    QStringList cuts;
    const auto check = [&cuts](const QString &step) {
        for (const char *key : {"mailTitleBar", "mailRibbonFrame", "mailRealtimeBridge"}) {
            QWidget *root = shell()->findChild<QWidget *>(QLatin1String(key));
            if (!root || !root->isVisible())
                continue;
            const QStringList found = QLatin1String(key) == QLatin1String("mailRealtimeBridge")
                                          ? JourneyHarness::cutTexts(
                                              static_cast<MailRealtimeBridge *>(root)->banner())
                                          : JourneyHarness::cutTexts(root);
            for (const QString &line : found)
                cuts << step + QStringLiteral(": ") + line;
        }
    };
    const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-');
    // Home with nothing selected, then with a message open (other commands show), then the
    // View and Help tabs.
    check(QStringLiteral("home"));
    shot(QStringLiteral("ribbon-home-") + tag);
    QVERIFY(JourneyHarness::waitFor([] { return shownList() && !shownList()->messages.isEmpty(); }));
    const QString first = shownList()->messages.first().id;
    QVERIFY(clickMessage(first));
    QVERIFY(JourneyHarness::waitFor([&] { return journey->location().endsWith(QLatin1Char('/') + first); }));
    QVERIFY(JourneyHarness::waitFor([] { return enabled(QStringLiteral("ribbonReplyButton")); }));
    check(QStringLiteral("home with a message"));
    shot(QStringLiteral("ribbon-message-") + tag);
    // The New button sits in a box of the lowest surface colour, in either theme.
    QWidget *newBox = JourneyHarness::find(QStringLiteral("ribbonNewBox"));
    QVERIFY(newBox);
    QCOMPARE(newBox->grab().toImage().pixelColor(3, newBox->height() - 4),
             MailTheme::current().colors().surfaceContainerLowest);
    // Scrolled by its arrow, the band still shows whole controls only.
    for (int step = 0; step < 3 && JourneyHarness::find(QStringLiteral("ribbonScrollRight")); ++step) {
        QVERIFY(JourneyHarness::click(QStringLiteral("ribbonScrollRight")));
        check(QStringLiteral("home scrolled %1").arg(step + 1));
        shot(QStringLiteral("ribbon-scrolled%1-").arg(step + 1) + tag);
    }
    for (int tab : {1, 2}) {
        QVERIFY(JourneyHarness::click(QStringLiteral("ribbonTab-%1").arg(tab)));
        check(QStringLiteral("tab %1").arg(tab));
        shot(QStringLiteral("ribbon-tab%1-").arg(tab) + tag);
    }
    for (const QString &line : std::as_const(cuts))
        qWarning("%s", qPrintable(line));
    QVERIFY2(cuts.isEmpty(), qPrintable(cuts.join(QLatin1Char('\n'))));
    if (width == 800) {
        // The narrow title bar: logo, settings and account, no search.
        QVERIFY(!JourneyHarness::find(QStringLiteral("mailSearchField")));
        QVERIFY(JourneyHarness::find(QStringLiteral("headerSettingsButton")));
        QVERIFY(JourneyHarness::find(QStringLiteral("accountMenuButton")));
    }
}

RZ_TEST_CLASS(ShellJourneyTest)
#include "shell_journey_test.moc"
