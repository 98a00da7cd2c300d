// The folder pane's actions against the local suite server: what each one changes in the
// folder list and on the server, and the notice it leaves.
#include "core/realtime/mail_refresh_bus.h"
#include "features/account/application/account_selection_store.h"
#include "features/account/application/folder_actions.h"
#include "features/account/application/folder_list_cubit.h"
#include "features/account/data/account_repository.h"
#include "features/messages/data/message_repository.h"
#include "l10n/app_l10n_lookup.h"
#include "support/api_client_for.h"
#include "support/hang_guard.h"
#include "support/task_outcome.h"
#include "support/test_group.h"

#include <QScopeGuard>
#include <QtTest>

#include <atomic>
#include <memory>

namespace {

// Gives a pointer into the view's own list, or null when no folder has the id. The pointer is good
// only while that list stands, so callers that await something look the folder up again
// afterwards.
const Folder *find(const FolderListLoaded *view, const QString &id)
{
    for (const Folder &f : view->folders)
        if (f.id == id)
            return &f;
    return nullptr;
}

// Keeps the list's order, so comparing two results also tells whether a folder came back at its
// old place.
QStringList idsOf(const QList<Folder> &folders)
{
    QStringList ids;
    for (const Folder &f : folders)
        ids << f.id;
    return ids;
}

} // namespace

// Each test starts from a fresh server, list and actions. It calls show() to reach a quiet
// starting point, runs one action to its end, then compares three things: the folder list, the
// server's request log and the notices. The order matters, because show() clears the log and the
// notices that the checks count.
class FolderActionsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<LocalSuiteFixture> suite_;
    std::shared_ptr<AccountRepository> accounts_;
    std::shared_ptr<MessageRepository> messages_;
    std::shared_ptr<MailRefreshBus> bus_;
    // The list the actions change. Tests read it through loaded(), whose content is replaced or
    // edited as answers arrive.
    std::unique_ptr<FolderListCubit> folders_;
    // Holds a plain pointer to folders_, so it has to go first. Its place after folders_ in the
    // class gives the same order when the members are destroyed without cleanup().
    std::unique_ptr<FolderActions> actions_;
    // Filled by the notice callback in the order the notices are given, so comparing the whole
    // list also catches a notice too many.
    QStringList notices_;
    // Counts what the bus announces. show() does not reset it, so an expected value of 0 or 1 also
    // states that loading the list announced nothing.
    int refreshes_ = 0;

    // Counts since the last clearRequests(). Both method and path must match exactly, so a request
    // to a sub-path such as a folder's own address is not counted for the list's address.
    int requestsTo(const QString &method, const QString &path) const
    {
        int n = 0;
        for (const auto &r : suite_->requests())
            n += r.method == method && r.path == path;
        return n;
    }

    // The rule is used up by one request: refusedDeletePutsTheFolderBack() adds it once and
    // expects the second delete to go through.
    void refuse(const QString &method, const QString &path)
    {
        localsuite::FaultRule rule;
        rule.method = method;
        rule.path = path;
        rule.status = 500;
        rule.body = R"({"error":"refused"})";
        suite_->addFault(rule);
    }

    // The list shows `accountId`, its start-up sync answered and taken in: the sync runs on after
    // the load, and its answer is one more state of the list.
    void show(const QString &accountId)
    {
        // Counts every state the list emits from here on, both those of the load and the later one
        // brought by the sync.
        int changes = 0;
        QObject counting; // ends the connection with this call
        connect(folders_.get(), &kit::CubitBase::changed, &counting, [&changes] { ++changes; });
        awaitResult(folders_->load());
        // Taken once the load has ended, so the wait below needs a state beyond the load's own.
        // Without it the load's last state would pass for the sync's answer, and the real one
        // could arrive in the middle of a test.
        const int loaded = changes;
        QVERIFY(QTest::qWaitFor(
            [&] {
                // The start-up sync goes to acc-1 whichever account was asked for: the selection
                // store is new, so the load shows the default account first.
                return requestsTo(QStringLiteral("POST"), QStringLiteral("/api/v1/accounts/acc-1/sync")) == 1
                       && changes > loaded;
            },
            hang_guard::kLimitMs));
        // Switching only after the sync's answer keeps that answer in acc-1's list. The log and
        // notices are cleared last, so tests count only what they cause themselves.
        folders_->selectAccount(accountId);
        suite_->clearRequests();
        notices_.clear();
    }

    // Returns a copy, which keeps its values while the list changes; tests use it as the state
    // before an action. The id must be in the shown list, since the result of find() is used
    // without a null check.
    Folder shown(const QString &id) const { return *find(folders_->loaded(), id); }

private Q_SLOTS:
    // Qt Test runs this before every test function and again for every data row, so no row sees
    // the folders or notices of another.
    void init()
    {
        suite_ = std::make_unique<LocalSuiteFixture>();
        accounts_ = std::make_shared<AccountRepository>(apiClientFor(*suite_));
        messages_ = std::make_shared<MessageRepository>(apiClientFor(*suite_));
        bus_ = std::make_shared<MailRefreshBus>();
        refreshes_ = 0;
        connect(bus_.get(), &kit::ChangeNotifier::notified, this, [this] { ++refreshes_; });
        // The selection store starts empty, so the first load falls to the default account. No
        // disconnect service is given, as no test here disconnects an account.
        folders_ = std::make_unique<FolderListCubit>(accounts_, std::make_shared<AccountSelectionStore>(),
                                                     nullptr);
        auto messages = messages_;
        FolderActions::Services services;
        // The parameters are taken by value because a coroutine copies them into its frame, where
        // they outlive the first suspension; references could dangle. The captured repository
        // stays in the lambda object instead, so that object has to live until the task ends.
        services.markFolderRead = [messages](QString accountId, QString folderId) -> QCoro::Task<int> {
            co_return (co_await messages->markFolderRead(accountId, folderId)).marked;
        };
        services.refresh = bus_;
        services.notice = [this](const QString &text) { notices_ << text; };
        // Fixed to English, so the notices can be compared with literal texts on any machine.
        services.texts = [] { return lookupAppL10n(L10nLocale(QStringLiteral("en"))); };
        actions_ = std::make_unique<FolderActions>(folders_.get(), services);
        notices_.clear();
    }
    void cleanup()
    {
        // Users go before what they use: the actions point to the list, and the list sends
        // requests to the server.
        actions_.reset();
        folders_.reset();
        suite_.reset();
    }

    void nameActions_data()
    {
        QTest::addColumn<QString>("action"); // "create", "subfolder", "rename"
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shownName"); // of the new or renamed folder; empty when none
        QTest::addColumn<QString>("notice");
        // How many requests to create or rename are expected. Zero means the action was settled
        // without asking the server.
        QTest::addColumn<int>("calls");
        QTest::newRow("create trims") << "create"
                                      << "  Projets "
                                      << "Projets"
                                      << "" << 1;
        // A name that is empty once trimmed is dropped quietly: no request, no notice.
        QTest::newRow("create with spaces only") << "create"
                                                 << "   "
                                                 << ""
                                                 << "" << 0;
        // Differs from the existing Projects only in case. The one call shows that the server, not
        // the client, finds the clash.
        QTest::newRow("create a used name") << "create"
                                            << "projects"
                                            << ""
                                            << "Could not create the folder (name already used?)." << 1;
        QTest::newRow("subfolder") << "subfolder"
                                   << "Q3"
                                   << "Q3"
                                   << "" << 1;
        QTest::newRow("rename") << "rename"
                                << "Chantiers"
                                << "Chantiers"
                                << "" << 1;
        // Trimmed, this is the name the folder already has. It ends without a request, yet with
        // the same notice as a clash the server reports.
        QTest::newRow("rename to its own name with spaces")
            << "rename"
            << " Projects  "
            << "Projects"
            << "Could not rename the folder (name already used?)." << 0;
        // The clash with another folder is the server's to find, hence one call, and the folder
        // must show its old name afterwards.
        QTest::newRow("rename to a sibling's name")
            << "rename"
            << "receipts"
            << "Projects"
            << "Could not rename the folder (name already used?)." << 1;
    }
    void nameActions()
    {
        QFETCH(QString, action);
        QFETCH(QString, name);
        QFETCH(QString, shownName);
        QFETCH(QString, notice);
        QFETCH(int, calls);
        show(QStringLiteral("acc-3"));
        // The folder to rename in the rename rows and the parent in the subfolder row; the other
        // rows do not use it.
        const Folder projects = shown(QStringLiteral("acc-3-projects"));
        const int before = folders_->loaded()->folders.size();
        int sent = 0;
        if (action == QLatin1String("rename")) {
            awaitResult(actions_->renameFolder(projects, name));
            sent = requestsTo(QStringLiteral("PATCH"),
                              QStringLiteral("/api/v1/accounts/acc-3/folders/acc-3-projects"));
            // For the refused rows the expected name is Projects, so this also checks that a
            // refused rename leaves no trace in the list.
            QCOMPARE(shown(QStringLiteral("acc-3-projects")).name.rawForWire(), shownName);
        } else {
            // Left empty, it asks for a folder at the top level.
            std::optional<Folder> parent;
            if (action == QLatin1String("subfolder"))
                parent = projects;
            awaitResult(actions_->createFolder(name, parent));
            // Subfolders are created through the same address as top-level folders; only the
            // parent in the request differs.
            sent = requestsTo(QStringLiteral("POST"), QStringLiteral("/api/v1/accounts/acc-3/folders"));
            const QList<Folder> now = folders_->loaded()->folders;
            // The list grows by one only when the row names a folder to be shown. A refused or
            // empty name must leave its size alone.
            QCOMPARE(now.size(), before + (shownName.isEmpty() ? 0 : 1));
            if (!shownName.isEmpty()) {
                // A created folder is put at the end of the list, which is how the test finds it
                // without knowing its id.
                QCOMPARE(now.last().name.rawForWire(), shownName);
                QCOMPARE(now.last().parentId, action == QLatin1String("subfolder")
                                                  ? std::optional<QString>(projects.id)
                                                  : std::nullopt);
            }
        }
        QCOMPARE(sent, calls);
        // Compares the whole list, so a second notice fails the row as surely as a wrong one.
        QCOMPARE(notices_, notice.isEmpty() ? QStringList() : QStringList{notice});
    }

    void refusedDeletePutsTheFolderBack()
    {
        show(QStringLiteral("acc-3"));
        const QStringList before = idsOf(folders_->loaded()->folders);
        refuse(QStringLiteral("DELETE"), QStringLiteral("/api/v1/accounts/acc-3/folders/acc-3-clients"));
        QList<QStringList> seen;
        // Connected after show(), so the states of loading and syncing are not recorded.
        connect(folders_.get(), &kit::CubitBase::changed, this,
                [&] { seen << idsOf(folders_->loaded()->folders); });
        awaitResult(actions_->deleteFolder(shown(QStringLiteral("acc-3-clients"))));
        // Exactly two states: the removal made before the server answers and the return after it
        // refuses.
        QCOMPARE(seen.size(), 2);
        QVERIFY(!seen[0].contains(QStringLiteral("acc-3-clients"))); // gone at once
        QCOMPARE(seen[1], before);                                   // back at its place
        // The cause is named: the server failed.
        QCOMPARE(notices_,
                 QStringList{QStringLiteral("Could not delete the folder: Server error. Try again later.")});

        // The rule was used up by the first delete, so the same request now reaches the server's
        // normal handling and succeeds.
        awaitResult(actions_->deleteFolder(shown(QStringLiteral("acc-3-clients"))));
        QVERIFY(!find(folders_->loaded(), QStringLiteral("acc-3-clients")));
        QCOMPARE(notices_.size(), 1); // success says nothing
    }

    void markReadUsesTheServersCount_data()
    {
        QTest::addColumn<int>("rowUnread"); // what the row showed
        QTest::addColumn<bool>("refused");
        QTest::newRow("row showed fewer than the server marks") << 3 << false;
        QTest::newRow("refused") << 3 << true;
    }
    void markReadUsesTheServersCount()
    {
        QFETCH(int, rowUnread);
        QFETCH(bool, refused);
        show(QStringLiteral("acc-1"));
        Folder inbox = *folders_->loaded()->folderByType(QStringLiteral("INBOX"));
        const int serverUnread = inbox.unreadCount;
        // Guards the meaning of the test: if the row's number were not lower than the server's,
        // the two counts could not be told apart.
        QVERIFY(serverUnread > rowUnread);
        // Only this copy is changed. It plays a row drawn before more mail came in, while the list
        // itself still holds the higher count.
        inbox.unreadCount = rowUnread;
        const QString path = QStringLiteral("/api/v1/accounts/acc-1/folders/%1/mark-read").arg(inbox.id);
        if (refused)
            refuse(QStringLiteral("POST"), path);
        QList<int> counts;
        connect(folders_.get(), &kit::CubitBase::changed, this,
                [&] { counts << folders_->loaded()->folderByType(QStringLiteral("INBOX"))->unreadCount; });
        awaitResult(actions_->markRead(inbox));
        if (refused) {
            // No state at all was emitted, so the count is not lowered ahead of the answer, unlike
            // a delete, which shows at once.
            QVERIFY(counts.isEmpty());
            QCOMPARE(refreshes_, 0);
            QCOMPARE(notices_, QStringList{QStringLiteral(
                                   "Could not mark the folder as read: Server error. Try again later.")});
            return;
        }
        // The answer brings two states. With 8 unread on the server and 3 in the row, the list
        // first shows 5 and then 0.
        QCOMPARE(counts, (QList<int>{serverUnread - rowUnread, 0}));
        QCOMPARE(refreshes_, 1);
        // The notice gives the number the server marked, 8 in that example, and not the 3 the row
        // showed.
        QCOMPARE(notices_, QStringList{QStringLiteral("%1 messages marked as read.").arg(serverUnread)});

        // Nothing left to mark: counts refreshed, no notice.
        awaitResult(actions_->markRead(*folders_->loaded()->folderByType(QStringLiteral("INBOX"))));
        QCOMPARE(refreshes_, 2);
        QCOMPARE(notices_.size(), 1);
    }

    // Folder ids are unique per account only: the answer's count change belongs to the account
    // the request was made for, not to whichever account is shown when it arrives.
    void markReadAnsweredAfterAccountSwitch_data()
    {
        QTest::addColumn<QString>("switchTo"); // empty: the user stays
        QTest::addColumn<QString>("folderId");
        QTest::addColumn<bool>("adjusted");
        QTest::newRow("its account still shown") << QString() << QStringLiteral("acc-1-inbox") << true;
        // The request goes to acc-1 but carries a folder id that acc-3's list holds. This stands
        // for two accounts that use the same id.
        QTest::newRow("another account shown, with a folder of that id")
            << QStringLiteral("acc-3") << QStringLiteral("acc-3-inbox") << false;
    }
    void markReadAnsweredAfterAccountSwitch()
    {
        QFETCH(QString, switchTo);
        QFETCH(QString, folderId);
        QFETCH(bool, adjusted);
        show(QStringLiteral("acc-1"));
        Folder marked = shown(QStringLiteral("acc-1-inbox"));
        marked.id = folderId;
        // Equal to the number in the prepared answer below, so the expected change is 3 whether it
        // is taken from the row or from the answer.
        marked.unreadCount = 3;
        localsuite::FaultRule slow;
        slow.method = QStringLiteral("POST");
        slow.path = QStringLiteral("/api/v1/accounts/acc-1/folders/%1/mark-read").arg(folderId);
        // Here the rule does not make the request fail; it replaces the server's answer with a
        // prepared success.
        slow.status = 200;
        slow.body = QStringLiteral(R"({"data":{"folderId":"%1","marked":3}})").arg(folderId).toUtf8();
        // The answer is kept back until the counts are watched.
        const auto held = std::make_shared<std::atomic<bool>>(true);
        // Lets the answer go on every way out, also when a failed check returns early, so the
        // server is not left holding the request. The flag is shared because the rule's lambda may
        // outlive this function.
        const auto release = qScopeGuard([held] { held->store(false); });
        slow.holdWhile = [held] { return held->load(); };
        suite_->addFault(slow);

        // A QCoro task starts running when called, so the action is under way for acc-1 before the
        // account is switched below.
        QCoro::Task<> task = actions_->markRead(marked);
        const QString watched = switchTo.isEmpty() ? QStringLiteral("acc-1") : switchTo;
        if (!switchTo.isEmpty())
            folders_->selectAccount(switchTo);
        QVERIFY(QTest::qWaitFor(
            [&] {
                return folders_->loaded() && folders_->loaded()->accountId == watched
                       && find(folders_->loaded(), folderId);
            },
            hang_guard::kLimitMs));
        // Read while the answer is still held, so it is the count before any change this action
        // makes.
        const int before = find(folders_->loaded(), folderId)->unreadCount;
        // The list does not let an unread count fall below zero. With more than 3 unread the full
        // subtraction shows: 5 would become 2.
        QVERIFY(before > 3);
        QList<int> counts;
        connect(folders_.get(), &kit::CubitBase::changed, this, [&] {
            const FolderListLoaded *view = folders_->loaded();
            // States that show another account, or a list without this folder, say nothing about
            // the watched count and are skipped.
            if (view && view->accountId == watched && find(view, folderId))
                counts << find(view, folderId)->unreadCount;
        });
        held->store(false);
        awaitResult(std::move(task));

        QVERIFY2(notices_ == QStringList{QStringLiteral("3 messages marked as read.")},
                 qPrintable(notices_.join(QLatin1Char('|'))));
        if (adjusted) {
            QVERIFY(!counts.isEmpty());
            // Only the first state is checked. The prepared answer marked nothing in the server's
            // own data, so a later refresh may bring the old count back.
            QCOMPARE(counts.first(), before - 3);
        } else {
            // New states may arrive after the switch, but none may carry a changed count. The last
            // check covers the case where no state came.
            for (int count : std::as_const(counts))
                QCOMPARE(count, before);
            QCOMPARE(find(folders_->loaded(), folderId)->unreadCount, before);
        }
        // The refresh and the notice come once in both rows: the messages were marked, whichever
        // account is on screen.
        QCOMPARE(refreshes_, 1);
        QCOMPARE(notices_, QStringList{QStringLiteral("3 messages marked as read.")});
    }

    void droppedMessagesMoveAndCountsFollow()
    {
        show(QStringLiteral("acc-1"));
        const Folder inbox = *folders_->loaded()->folderByType(QStringLiteral("INBOX"));
        const Folder archive = *folders_->loaded()->folderByType(QStringLiteral("ARCHIVE"));
        // A folder does not take a message that already lies in it.
        QVERIFY(!FolderActions::acceptsDrop(inbox, inbox.id));
        QVERIFY(FolderActions::acceptsDrop(archive, inbox.id));
        const MessagePage page = awaitResult(
            messages_->listFolderMessages(QStringLiteral("acc-1"), inbox.id, 2));
        QCOMPARE(page.items.size(), 2);
        auto messages = messages_;
        // The move itself is handed in by the caller; dropMessage() runs it and turns its result
        // into a notice and a count change.
        const FolderActions::MessageDropped move = [messages](QString messageId,
                                                              Folder target) -> QCoro::Task<FolderChange> {
            co_await messages->move(QStringLiteral("acc-1"), messageId, target.id);
            co_return FolderChange{true, std::nullopt};
        };
        for (const auto &m : page.items)
            awaitResult(actions_->dropMessage(move, m.id, archive, QStringLiteral("Archive")));
        QCOMPARE(notices_, QStringList(2, QStringLiteral("Message moved to “Archive”")));
        QCOMPARE(shown(archive.id).totalCount, archive.totalCount + 2);
        // One read of the target folder for each of the two drops: its new total comes from the
        // server.
        QCOMPARE(requestsTo(QStringLiteral("GET"),
                            QStringLiteral("/api/v1/accounts/acc-1/folders/") + archive.id),
                 2);

        // A default FolderChange means the move was not done and no cause is known, so the notice
        // names none.
        const FolderActions::MessageDropped refused = [](QString, Folder) -> QCoro::Task<FolderChange> {
            co_return FolderChange{};
        };
        awaitResult(actions_->dropMessage(refused, page.items[0].id, inbox, QStringLiteral("Inbox")));
        QCOMPARE(notices_.last(), QStringLiteral("Move failed."));
        // A move the server answered with an error says that error.
        const FolderActions::MessageDropped failed = [messages](QString messageId,
                                                                Folder target) -> QCoro::Task<FolderChange> {
            // With the fault in place the error is thrown out of this co_await, so the success
            // below is not returned and dropMessage() sees the cause.
            co_await messages->move(QStringLiteral("acc-1"), messageId, target.id);
            co_return FolderChange{true, std::nullopt};
        };
        localsuite::FaultRule fault;
        // Any method on any message of the account, so the test does not depend on how a move is
        // sent.
        fault.method = QStringLiteral("*");
        fault.path = QStringLiteral("/api/v1/accounts/acc-1/messages/*");
        fault.status = 500;
        suite_->addFault(fault);
        awaitResult(actions_->dropMessage(failed, page.items[0].id, inbox, QStringLiteral("Inbox")));
        QCOMPARE(notices_.last(), QStringLiteral("Move failed: Server error. Try again later."));
    }

    void placeholderCreatesItsFixedName()
    {
        show(QStringLiteral("acc-3"));
        awaitResult(actions_->createNamedFolder(QStringLiteral("Flux RSS")));
        QCOMPARE(folders_->loaded()->folders.last().name.rawForWire(), QStringLiteral("Flux RSS"));
        QVERIFY(!folders_->loaded()->folders.last().parentId);
        awaitResult(actions_->createNamedFolder(QStringLiteral("Flux RSS")));
        // Unlike createFolder(), which stays silent on success, this action confirms the new
        // folder, and both of its notices quote the name.
        QCOMPARE(notices_,
                 (QStringList{QStringLiteral("Folder “Flux RSS” created."),
                              QStringLiteral("Could not create “Flux RSS” (name already used?).")}));
    }

    void addedAccountIsShownAndSynced()
    {
        show(QStringLiteral("acc-1"));
        // Connected through the repository directly, so the list does not know the account until
        // addAccount() is told its id.
        const QString id = awaitResult(
                               accounts_->connectAccount(QStringLiteral("IMAP"), QStringLiteral("PASSWORD"),
                                                         QStringLiteral("new@corp.test"),
                                                         kit::OrderedJson::object(), QStringLiteral("IMAP")))
                               .id;
        // Needs to come before the sync, because the server refuses to sync an IMAP account that
        // has no stored credentials.
        awaitResult(accounts_->storeImapCredentials(id, QStringLiteral("secret")));
        suite_->clearRequests();
        awaitResult(
            actions_->addAccount([]() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; }));
        // No id means the user gave up adding an account; nothing is loaded or synced.
        QCOMPARE(suite_->requests().size(), 0);
        awaitResult(actions_->addAccount([id]() -> QCoro::Task<std::optional<QString>> { co_return id; }));
        QCOMPARE(folders_->loaded()->accountId, std::optional<QString>(id));
        // The sync may still be on its way when addAccount() ends, so its request is waited for
        // rather than counted at once.
        QVERIFY(QTest::qWaitFor(
            [&] { return requestsTo(QStringLiteral("POST"), "/api/v1/accounts/" + id + "/sync") == 1; },
            hang_guard::kLimitMs));
        // The new account is shown with whatever folders it has so far; they fill in once the
        // sync's answer is taken in.
        QVERIFY(QTest::qWaitFor([&] { return !folders_->loaded()->folders.isEmpty(); }, hang_guard::kLimitMs));
    }
};

// The include below is needed because a class with Q_OBJECT is defined in a .cpp file: its
// generated code must be compiled where the class is visible.
RZ_TEST_CLASS(FolderActionsTest)
#include "folder_actions_test.moc"
