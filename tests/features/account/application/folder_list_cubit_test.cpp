// The folder list holder and the disconnect service against the local suite server: the
// account chosen, the start-up sync, route tokens, optimistic changes and their rollback,
// completions that arrive after the user switched account, and what a disconnect purges.
#include "core/storage/local_database.h"
#include "core/storage/mail_desired_state_store.h"
#include "core/storage/mail_outbox_store.h"
#include "features/account/application/account_disconnect_service.h"
#include "features/account/application/account_selection_store.h"
#include "features/account/application/folder_list_cubit.h"
#include "features/account/data/account_repository.h"
#include "kit/json/iso_date_time.h"
#include "support/api_client_for.h"
#include "support/hang_guard.h"
#include "support/task_outcome.h"
#include "support/test_group.h"

#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>

namespace {

// Gives the same time on every call, so the age of a last sync is exact and the limit can be
// tested to the second.
class FixedClock : public kit::Clock {
public:
    explicit FixedClock(QDateTime now) : now_(std::move(now)) {}
    QDateTime now() const override { return now_; }

private:
    QDateTime now_;
};

// Sets only id, type and name; the other fields keep their defaults. The name is wrapped as
// outside text, as the field requires.
Folder folder(const QString &id, const QString &type, const QString &name = QStringLiteral("f"))
{
    Folder f;
    f.id = id;
    f.type = type;
    f.name = kit::OutsideText(name);
    return f;
}

// Takes the names as stored, not as displayed, so characters that do not show still count in a
// comparison.
QStringList namesOf(const QList<Folder> &folders)
{
    QStringList names;
    for (const Folder &f : folders)
        names << f.name.rawForWire();
    return names;
}

} // namespace

// The stores and the disconnect service are built for every test, while the cubit is made inside
// the test, once faults and a remembered account are in place. Most tests then start a change,
// look at the list before the answer, and look again after it. Since the cubit is a local of the
// test, it is gone before cleanup() takes the server away.
class FolderListCubitTest : public QObject {
    Q_OBJECT

    std::unique_ptr<LocalSuiteFixture> suite_;
    std::shared_ptr<AccountRepository> repository_;
    // Shared by the cubit and the disconnect service: a disconnect clears the choice here, and the
    // cubit picks its account from it.
    std::shared_ptr<AccountSelectionStore> selection_;
    // Holds the database files of one test. It must outlive both stores, which have that database
    // open.
    std::unique_ptr<QTemporaryDir> dir_;
    std::shared_ptr<MailDesiredStateStore> desired_;
    std::shared_ptr<MailOutboxStore> outbox_;
    std::shared_ptr<AccountDisconnectService> disconnect_;
    // The present moment for the cubit's clock and for outbox entries. It is in UTC, so the time
    // zone of the machine has no effect.
    const QDateTime now_ = QDateTime(QDate(2026, 3, 10), QTime(12, 0), Qt::UTC);

    // Called by the tests and not by init(), because a load reads the remembered account and the
    // faults must be set before it.
    std::unique_ptr<FolderListCubit> makeCubit()
    {
        return std::make_unique<FolderListCubit>(repository_, selection_, disconnect_,
                                                 std::make_shared<FixedClock>(now_));
    }

    // A request sent now and answered, with every request logged before it: one the code under
    // test had started earlier has left by then, so a count taken after holds.
    void settleRequests()
    {
        awaitResult(repository_->loadAccounts());
        // A logged request has status 0 until it is answered. Waiting for all of them ensures that
        // none is still under way when the caller counts.
        QTRY_VERIFY(std::ranges::all_of(suite_->requests(),
                                        [](const localsuite::LoggedRequest &r) { return r.status != 0; }));
    }

    int requestsTo(const QString &method, const QString &path) const
    {
        int n = 0;
        for (const auto &r : suite_->requests())
            n += r.method == method && r.path == path;
        return n;
    }

    // Status 0 leaves the answer to the server itself, so a rule can also just delay. Callers give
    // an empty method when the rule should hold whichever one the change uses. A rule serves one
    // request.
    void fault(const QString &method, const QString &path, int status, int delayMs = 0,
               const QByteArray &body = {})
    {
        localsuite::FaultRule rule;
        rule.method = method;
        rule.path = path;
        rule.status = status;
        rule.delayMs = delayMs;
        // Without a body given, the answer is an error in JSON, which fits the failing statuses
        // most callers ask for.
        rule.body = body.isEmpty() ? QByteArray(R"({"error":"refused"})") : body;
        suite_->addFault(rule);
    }

    // A cubit showing acc-3 (the account with custom folders), the start-up sync done.
    std::unique_ptr<FolderListCubit> showingAcc3()
    {
        auto cubit = makeCubit();
        awaitResult(cubit->load());
        // Has to follow the load, because an id that is not among the loaded accounts is ignored.
        // The sync already started still belongs to acc-1.
        cubit->selectAccount(QStringLiteral("acc-3"));
        (void)QTest::qWaitFor([&] {
            // The load showed the default account, so that is the one synced, not acc-3. Waiting
            // for it keeps it out of the counts and states the tests look at.
            return requestsTo(QStringLiteral("POST"), QStringLiteral("/api/v1/accounts/acc-1/sync")) == 1;
        });
        QTest::qWait(50); // its answer applied
        return cubit;
    }

private Q_SLOTS:
    void init()
    {
        suite_ = std::make_unique<LocalSuiteFixture>();
        repository_ = std::make_shared<AccountRepository>(apiClientFor(*suite_));
        selection_ = std::make_shared<AccountSelectionStore>();
        dir_ = std::make_unique<QTemporaryDir>();
        const QString folderPath = dir_->path();
        // Both stores work on this one database, opened in the test's own directory so that
        // nothing is left over from another test.
        auto db = LocalDatabase::open([folderPath] { return folderPath; });
        desired_ = std::make_shared<MailDesiredStateStore>(db);
        outbox_ = std::make_shared<MailOutboxStore>(db);
        disconnect_ = std::make_shared<AccountDisconnectService>(repository_, selection_, nullptr, desired_,
                                                                 outbox_);
    }
    void cleanup()
    {
        // The service goes first because it shares the stores. Once they are gone the database has
        // no user left, and its directory can be removed.
        disconnect_.reset();
        outbox_.reset();
        desired_.reset();
        dir_.reset();
        repository_.reset();
        suite_.reset();
    }

    void folderByToken_data()
    {
        QTest::addColumn<QString>("token"); // "<none>" = absent
        QTest::addColumn<QString>("found"); // id, "" = absent
        QTest::newRow("absent token") << "<none>"
                                      << "";
        QTest::newRow("inbox in lower case") << "inbox"
                                             << "in";
        // The list below has a custom folder whose id is SENT, and it stands first. The folder of
        // type SENT must still win, so types are looked up before ids.
        QTest::newRow("type before an id equal to it") << "SENT"
                                                       << "sent";
        QTest::newRow("id of a custom folder") << "c-1"
                                               << "c-1";
        // No id matches, since c-1 differs in case, and no folder has C-1 as its type, so nothing
        // is found.
        QTest::newRow("ids are case-sensitive, then looked up as a type") << "C-1"
                                                                          << "";
        // JUNK does not count as a well-known type in routeTokens(), yet a lookup by type finds
        // it.
        QTest::newRow("JUNK by type") << "junk"
                                      << "j";
        // The folder's own type is written in lower case here, so case is ignored on both sides of
        // the comparison.
        QTest::newRow("SNOOZED when the account has one") << "SNOOZED"
                                                          << "z";
        QTest::newRow("OUTBOX when the account has none") << "outbox"
                                                          << "";
        // A known type is no promise that the account has such a folder; the caller gets nothing
        // and not a substitute.
        QTest::newRow("a well-known type the account lacks") << "ARCHIVE"
                                                             << "";
    }
    void folderByToken()
    {
        QFETCH(QString, token);
        QFETCH(QString, found);
        FolderListLoaded view;
        // The order is part of the test: the folder with the misleading id comes before the real
        // SENT folder, so a search by id, or one that takes the first match of either kind, would
        // return the wrong one.
        view.folders = {folder(QStringLiteral("SENT"), QStringLiteral("CUSTOM")),
                        folder(QStringLiteral("in"), QStringLiteral("Inbox")),
                        folder(QStringLiteral("sent"), QStringLiteral("SENT")),
                        folder(QStringLiteral("c-1"), QStringLiteral("CUSTOM")),
                        folder(QStringLiteral("j"), QStringLiteral("JUNK")),
                        folder(QStringLiteral("z"), QStringLiteral("snoozed"))};
        const auto result = view.folderByToken(
            token == QLatin1String("<none>") ? std::nullopt : std::optional<QString>(token));
        // An absent result is compared as an empty id, which none of the folders above has.
        QCOMPARE(result ? result->id : QString(), found);
    }

    // Archive and junk moves go to these; junk prefers SPAM over JUNK whatever the order.
    void archiveAndJunkFolders_data()
    {
        QTest::addColumn<QStringList>("types"); // the account's folders, each id its type in lower case
        QTest::addColumn<QString>("archive");   // id, "" = none
        QTest::addColumn<QString>("junk");
        QTest::newRow("neither") << QStringList{"INBOX", "SENT"} << ""
                                 << "";
        QTest::newRow("SPAM only") << QStringList{"INBOX", "SPAM"} << ""
                                   << "spam";
        // The second choice counts only when there is no SPAM folder at all.
        QTest::newRow("JUNK when there is no SPAM") << QStringList{"JUNK", "ARCHIVE"} << "archive"
                                                    << "junk";
        // The JUNK folder comes first here, so taking the first folder that matches either type
        // would give junk instead of spam.
        QTest::newRow("SPAM wins over an earlier JUNK") << QStringList{"JUNK", "SPAM"} << ""
                                                        << "spam";
        // The types are written in mixed and lower case, as an account may deliver them.
        QTest::newRow("types in any case") << QStringList{"Archive", "spam"} << "archive"
                                           << "spam";
    }
    void archiveAndJunkFolders()
    {
        QFETCH(QStringList, types);
        QFETCH(QString, archive);
        QFETCH(QString, junk);
        FolderListLoaded view;
        for (const QString &type : types)
            view.folders << folder(type.toLower(), type);
        const std::optional<Folder> archiveFolder = view.archiveFolder();
        const std::optional<Folder> junkFolder = view.junkFolder();
        QCOMPARE(archiveFolder ? archiveFolder->id : QString(), archive);
        QCOMPARE(junkFolder ? junkFolder->id : QString(), junk);
    }

    void routeTokens()
    {
        // For a well-known type the token is the type just as the folder spells it, neither its id
        // nor a form in capitals.
        QCOMPARE(folderRouteToken(folder(QStringLiteral("x"), QStringLiteral("Inbox"))),
                 QStringLiteral("Inbox"));
        // JUNK and CUSTOM are not well-known types, so their folders are addressed by id. For
        // CUSTOM this is needed, since an account can have several of them.
        QCOMPARE(folderRouteToken(folder(QStringLiteral("x"), QStringLiteral("JUNK"))), QStringLiteral("x"));
        QCOMPARE(folderRouteToken(folder(QStringLiteral("x"), QStringLiteral("CUSTOM"))), QStringLiteral("x"));
        QVERIFY(!isWellKnownFolderType(QStringLiteral("junk")));
        // The check ignores case, so the refusal of junk above is not a matter of spelling.
        QVERIFY(isWellKnownFolderType(QStringLiteral("spam")));
    }

    void startupSync_data()
    {
        // Counted back from the fixed clock; a negative number other than -1 lies ahead of it.
        QTest::addColumn<int>("secondsAgo"); // -1: never synced
        QTest::addColumn<int>("syncs");
        QTest::newRow("119 s ago") << 119 << 0;
        // Together with the row above this fixes the limit: a sync is due once 120 seconds have
        // passed, the 120th included.
        QTest::newRow("120 s ago") << 120 << 1;
        QTest::newRow("an hour ago") << 3600 << 1;
        QTest::newRow("never") << -1 << 1;
        // A last sync ahead of the clock, as when two machines disagree on the time, counts as
        // recent and starts nothing.
        QTest::newRow("in the future") << -600 << 0;
    }
    void startupSync()
    {
        QFETCH(int, secondsAgo);
        QFETCH(int, syncs);
        // The value goes into JSON as it stands, so null is written bare and a time in quotes.
        // With 119 the time is 11:58:01, and with -600 it is 12:10:00, ten minutes after the
        // clock.
        const QString lastSync = secondsAgo == -1 ? QStringLiteral("null")
                                                  : QStringLiteral("\"%1\"").arg(
                                                      IsoDateTime::write(now_.addSecs(-secondsAgo)));
        // Replaces the account list with a single default account, so the time of its last sync is
        // the only thing that varies.
        fault(QStringLiteral("GET"), QStringLiteral("/api/v1/accounts"), 200, 0,
              QStringLiteral(R"({"data":[{"id":"acc-1","accountType":"INTERNAL","transportType":"INTERNAL",)"
                             R"("emailAddress":"demo@example.test","isDefault":true,"lastSyncAt":%1}]})")
                  .arg(lastSync)
                  .toUtf8());
        auto cubit = makeCubit();
        awaitResult(cubit->load());
        QVERIFY(cubit->loaded());
        if (syncs)
            QTRY_COMPARE(requestsTo(QStringLiteral("POST"), QStringLiteral("/api/v1/accounts/acc-1/sync")),
                         syncs);
        else
            settleRequests();
        // Counted again in both cases: a sync that should not start would have been logged by now.
        QCOMPARE(requestsTo(QStringLiteral("POST"), QStringLiteral("/api/v1/accounts/acc-1/sync")), syncs);
        // Later loads never sync again.
        awaitResult(cubit->load());
        // An absence cannot be waited for. Once a later request has been answered, a sync started
        // by the second load would be in the log.
        settleRequests();
        QCOMPARE(requestsTo(QStringLiteral("POST"), QStringLiteral("/api/v1/accounts/acc-1/sync")), syncs);
    }

    void chosenAccount_data()
    {
        QTest::addColumn<QString>("remembered"); // "" = nothing remembered
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("fellBack");
        // Falling to the default is reported only when a remembered account was lost, so this row
        // expects no fall-back.
        QTest::newRow("nothing remembered: the default") << ""
                                                         << "acc-1" << false;
        QTest::newRow("the remembered account") << "acc-3"
                                                << "acc-3" << false;
        // The account is not in the server's list, so the default is shown and the flag lets the
        // interface say so.
        QTest::newRow("a remembered account that is gone") << "acc-gone"
                                                           << "acc-1" << true;
    }
    void chosenAccount()
    {
        QFETCH(QString, remembered);
        QFETCH(QString, shown);
        QFETCH(bool, fellBack);
        // Must happen before the load, which reads the remembered account when it chooses what to
        // show.
        if (!remembered.isEmpty())
            selection_->select(remembered);
        auto cubit = makeCubit();
        awaitResult(cubit->load());
        QVERIFY(cubit->loaded());
        QCOMPARE(cubit->loaded()->accountId, std::optional<QString>(shown));
        QCOMPARE(cubit->loaded()->fellBackToDefault, fellBack);
        QCOMPARE(cubit->loaded()->accounts.size(), 7);
    }

    void firstLoadFailureIsShownLaterOnesAreNot()
    {
        fault(QStringLiteral("GET"), QStringLiteral("/api/v1/accounts"), 503);
        auto cubit = makeCubit();
        awaitResult(cubit->load());
        // With no earlier list to keep, the failure becomes the state itself.
        QVERIFY(std::holds_alternative<FolderListError>(cubit->state()));
        // The rule was used up by the first load, so trying again on the same cubit leads out of
        // the error.
        awaitResult(cubit->load());
        QVERIFY(cubit->loaded());
        // Now there is a list to keep. The third load fails as the first did, but the old view
        // stays instead of giving way to an error.
        fault(QStringLiteral("GET"), QStringLiteral("/api/v1/accounts"), 503);
        awaitResult(cubit->load());
        QVERIFY(cubit->loaded());
    }

    void noAccountGivesTheEmptyView()
    {
        fault(QStringLiteral("GET"), QStringLiteral("/api/v1/accounts"), 200, 0, R"({"data":[]})");
        auto cubit = makeCubit();
        awaitResult(cubit->load());
        QVERIFY(cubit->loaded());
        // An empty account list is a valid answer: the state is loaded, only without an account.
        QVERIFY(!cubit->loaded()->accountId);
        // Gives a wrongly started sync the time to reach the log before the count of zero is
        // taken.
        settleRequests();
        QCOMPARE(requestsTo(QStringLiteral("POST"), QStringLiteral("/api/v1/accounts/acc-1/sync")), 0);
    }

    void selectingRemembersAndUnreadStaysAtZero()
    {
        auto cubit = showingAcc3();
        QCOMPARE(selection_->selectedAccountId(), std::optional<QString>(QStringLiteral("acc-3")));
        // An id that is not among the loaded accounts changes nothing.
        cubit->selectAccount(QStringLiteral("acc-unknown"));
        QCOMPARE(cubit->loaded()->accountId, std::optional<QString>(QStringLiteral("acc-3")));
        const int before = cubit->loaded()->folderByType(QStringLiteral("INBOX"))->unreadCount;
        // With nothing unread at the start, the stop at zero below would prove nothing.
        QVERIFY(before > 0);
        int emitted = 0;
        connect(cubit.get(), &kit::CubitBase::changed, this, [&] { ++emitted; });
        // A change by zero emits no state, so listeners are not woken for nothing.
        cubit->adjustUnread(QStringLiteral("acc-3-inbox"), 0);
        QCOMPARE(emitted, 0);
        // Takes off five more than there are. With 4 unread the change is -9, and the count must
        // end at 0 and not at -5.
        cubit->adjustUnread(QStringLiteral("acc-3-inbox"), -(before + 5));
        QCOMPARE(cubit->loaded()->folderByType(QStringLiteral("INBOX"))->unreadCount, 0);
        cubit->decrementUnread(QStringLiteral("no-such-folder"));
        // One state came from the change above and one from the decrement: an id that is not in
        // the list still emits.
        QCOMPARE(emitted, 2);
    }

    void optimisticChangesRollBackAfterARefusal_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("rename") << "rename";
        QTest::newRow("delete") << "delete";
        QTest::newRow("favourite") << "favourite";
    }
    void optimisticChangesRollBackAfterARefusal()
    {
        QFETCH(QString, change);
        auto cubit = showingAcc3();
        // A full copy, so the final comparison covers every compared field and the order of the
        // folders, not just the one changed.
        const QList<Folder> before = cubit->loaded()->folders;
        const QString id = QStringLiteral("acc-3-clients");
        // The trailing star covers the folder's own address and those beneath it, so one rule
        // serves all three changes. The answer comes after 100 ms.
        fault(QString(), QStringLiteral("/api/v1/accounts/acc-3/folders/acc-3-clients*"), 500, 100);
        // Starts as true so that the check at the end fails unless the branch taken has set it.
        bool result = true;
        if (change == QLatin1String("rename")) {
            auto task = cubit->renameFolder(id, QStringLiteral("  Customers "));
            // The task ran up to its first wait when it was called, so the trimmed name is already
            // shown although no answer has come.
            QVERIFY(namesOf(cubit->loaded()->folders).contains(QStringLiteral("Customers")));
            result = awaitResult(std::move(task));
        } else if (change == QLatin1String("delete")) {
            auto task = cubit->deleteFolder(id);
            // The folder leaves the list at once; the refusal has to put it back at its old index
            // for the last comparison to hold.
            QCOMPARE(cubit->loaded()->folders.size(), before.size() - 1);
            result = awaitResult(std::move(task));
        } else {
            auto task = cubit->toggleFavorite(id);
            QVERIFY(cubit->loaded()->folderByToken(id)->isFavorite);
            awaitResult(std::move(task));
            // The toggle reports no outcome, so the value is set by hand to pass the shared check.
            // For this row the comparison of the lists is the real test.
            result = false;
        }
        QVERIFY(!result);
        QCOMPARE(cubit->loaded()->folders, before);
    }

    void acceptedChangesStay()
    {
        auto cubit = showingAcc3();
        // The spaces are removed before the name is sent and shown.
        QVERIFY(
            awaitResult(cubit->renameFolder(QStringLiteral("acc-3-receipts"), QStringLiteral(" Bills "))));
        QCOMPARE(cubit->loaded()->folderByToken(QStringLiteral("acc-3-receipts"))->name.rawForWire(),
                 QStringLiteral("Bills"));
        // Names are compared as stored: one that shows the same but holds a control is another.
        QVERIFY(awaitResult(
            cubit->renameFolder(QStringLiteral("acc-3-receipts"), QStringLiteral("Bi\u202Ells\u202C"))));
        // The name stored before this holds invisible direction marks, so plain Bills is a
        // different name and the rename goes through. Compared by what is displayed, it would be
        // refused as unchanged.
        QVERIFY(awaitResult(cubit->renameFolder(QStringLiteral("acc-3-receipts"), QStringLiteral("Bills"))));
        // From here to the count of zero, only the two renames that must not reach the server are
        // made.
        suite_->clearRequests();
        // Equal to the present name once trimmed, so there is nothing to change and the result is
        // false.
        QVERIFY(
            !awaitResult(cubit->renameFolder(QStringLiteral("acc-3-receipts"), QStringLiteral("Bills  "))));
        QVERIFY(!awaitResult(cubit->renameFolder(QStringLiteral("acc-3-receipts"), QStringLiteral("   "))));
        // Both were turned down before any request was sent.
        QCOMPARE(suite_->requests().size(), 0);
        QVERIFY(
            awaitResult(cubit->createFolder(QStringLiteral(" Travel "), QStringLiteral("acc-3-projects"))));
        QCOMPARE(cubit->loaded()->folders.last().name.rawForWire(), QStringLiteral("Travel"));
        QVERIFY(awaitResult(cubit->deleteFolder(QStringLiteral("acc-3-receipts"))));
        QVERIFY(!cubit->loaded()->folderByToken(QStringLiteral("acc-3-receipts")));
        // Travel already exists under the same parent. Case does not tell them apart, so the
        // server refuses and the result is false.
        QVERIFY(
            !awaitResult(cubit->createFolder(QStringLiteral("travel"), QStringLiteral("acc-3-projects"))));
    }

    // The user switched account while a change was on its way: its outcome must not land
    // in the list now shown.
    void completionsAfterASwitchLeaveTheShownList_data()
    {
        QTest::addColumn<QString>("change");
        // 0 lets the server carry out the change itself; the rule then only delays its answer.
        QTest::addColumn<int>("status");
        QTest::newRow("refused delete") << "delete" << 500;
        QTest::newRow("refused rename") << "rename" << 500;
        QTest::newRow("accepted create") << "create" << 0;
        QTest::newRow("folder refresh") << "refresh" << 0;
        QTest::newRow("sync") << "sync" << 0;
    }
    void completionsAfterASwitchLeaveTheShownList()
    {
        QFETCH(QString, change);
        QFETCH(int, status);
        auto cubit = showingAcc3();
        // The delay of 150 ms leaves time to switch account before the answer. The pattern covers
        // every address under acc-3, as each row uses another one.
        fault(QString(), QStringLiteral("/api/v1/accounts/acc-3/*"), status, 150);
        // The lambda is a temporary and captures nothing: the cubit and the name of the change are
        // passed as arguments, which live in the coroutine's frame. A capture would be gone as
        // soon as this statement ended. The cubit is passed by reference and stays alive until the
        // task is awaited.
        QCoro::Task<bool> pending = [](FolderListCubit &c, QString change) -> QCoro::Task<bool> {
            if (change == QLatin1String("delete"))
                co_return co_await c.deleteFolder(QStringLiteral("acc-3-receipts"));
            if (change == QLatin1String("rename"))
                co_return co_await c.renameFolder(QStringLiteral("acc-3-receipts"), QStringLiteral("Bills"));
            if (change == QLatin1String("create"))
                co_return co_await c.createFolder(QStringLiteral("Travel"));
            if (change == QLatin1String("refresh")) {
                co_await c.refreshFolders();
                co_return true;
            }
            // A sync gives back an error or nothing, so an empty result is turned into true to fit
            // the common type.
            co_return !(co_await c.syncSelectedAccount()).has_value();
        }(*cubit, change);
        cubit->selectAccount(QStringLiteral("acc-1"));
        // Taken right after the switch, while the change for acc-3 is still waiting for its
        // answer.
        const QList<Folder> acc1 = cubit->loaded()->folders;
        // The outcome itself is not checked, since it differs between the rows; only the list now
        // shown matters.
        awaitResult(std::move(pending));
        QCOMPARE(cubit->loaded()->accountId, std::optional<QString>(QStringLiteral("acc-1")));
        QCOMPARE(cubit->loaded()->folders, acc1);
        for (const Folder &f : cubit->loaded()->folders)
            QVERIFY2(!f.id.startsWith(QLatin1String("acc-3")), qPrintable(f.id));
    }

    void credentialsThenSync()
    {
        auto cubit = makeCubit();
        // acc-5 has no stored credentials. Being remembered, it is the account the load shows and
        // syncs at start-up.
        selection_->select(QStringLiteral("acc-5"));
        awaitResult(cubit->load());
        // Lets the start-up sync leave first, so that it is not mistaken for the one asked for
        // next.
        QTRY_COMPARE(requestsTo(QStringLiteral("POST"), QStringLiteral("/api/v1/accounts/acc-5/sync")), 1);
        const auto refused = awaitResult(cubit->syncSelectedAccount());
        QVERIFY(refused);
        QCOMPARE(refused->kind(), AppErrorKind::business);
        // The code is what tells a missing password from other refusals, so it has to come through
        // unchanged.
        QCOMPARE(refused->code(), std::optional<QString>(QStringLiteral("ACCOUNT_MISSING_CREDENTIALS")));
        QVERIFY(!awaitResult(cubit->storeCredentialsAndSync(QStringLiteral(" secret "))));
        const auto log = suite_->requests();
        // The password is sent with its spaces, unlike folder names, which are trimmed. The
        // position in the log also fixes the order: the credentials are stored first, then the
        // sync is asked for.
        QCOMPARE(log[log.size() - 2].body, QByteArray(R"({"password":" secret "})"));
        QCOMPARE(log.last().path, QStringLiteral("/api/v1/accounts/acc-5/sync"));
    }

    void disconnectPurgesOnlyThatAccount_data()
    {
        QTest::addColumn<int>("status"); // 0: the server deletes it
        QTest::addColumn<bool>("succeeds");
        QTest::newRow("deleted") << 0 << true;
        // An account the server no longer has counts as disconnected, so its local data is purged
        // as well.
        QTest::newRow("already gone (404)") << 404 << true;
        QTest::newRow("refused (500)") << 500 << false;
    }
    void disconnectPurgesOnlyThatAccount()
    {
        QFETCH(int, status);
        QFETCH(bool, succeeds);
        OutboxMessage mine;
        mine.id = QStringLiteral("outbox-k3");
        mine.accountId = QStringLiteral("acc-3");
        mine.idempotencyKey = QStringLiteral("k3");
        mine.to = {QStringLiteral("a@b.test")};
        mine.createdAt = now_;
        // A copy with its own id, account and key, so the two entries differ in nothing else that
        // could decide which one is purged.
        OutboxMessage other = mine;
        other.id = QStringLiteral("outbox-k1");
        other.accountId = QStringLiteral("acc-1");
        other.idempotencyKey = QStringLiteral("k1");
        awaitResult(outbox_->enqueue(mine));
        awaitResult(outbox_->enqueue(other));
        // One pending change for each account, to show that this store is purged by account just
        // like the outbox.
        awaitResult(desired_->record(QStringLiteral("acc-3"), QStringLiteral("m-3"), DesiredKind::read,
                                     QStringLiteral("true")));
        awaitResult(desired_->record(QStringLiteral("acc-1"), QStringLiteral("m-1"), DesiredKind::read,
                                     QStringLiteral("true")));
        // With 0 no rule is added and the server deletes the account itself.
        if (status)
            fault(QStringLiteral("DELETE"), QStringLiteral("/api/v1/accounts/acc-3"), status);

        auto cubit = showingAcc3();
        const auto failure = awaitResult(cubit->disconnectAccount(QStringLiteral("acc-3")));
        QCOMPARE(!failure.has_value(), succeeds);
        // After a refusal the entry must still be there: local data is dropped only once the
        // account is gone from the server, or unsent mail would be lost.
        QCOMPARE(awaitResult(outbox_->forAccount(QStringLiteral("acc-3"))).size(), succeeds ? 0 : 1);
        QCOMPARE(awaitResult(desired_->forAccount(QStringLiteral("acc-3"))).size(), succeeds ? 0 : 1);
        // The other account keeps its entries whatever the outcome.
        QCOMPARE(awaitResult(outbox_->forAccount(QStringLiteral("acc-1"))).size(), 1);
        QCOMPARE(awaitResult(desired_->forAccount(QStringLiteral("acc-1"))).size(), 1);
        // A successful disconnect of the selected account clears the choice; a refused one keeps
        // it.
        QCOMPARE(selection_->selectedAccountId().has_value(), !succeeds);
        if (succeeds) {
            // The default account, without a fall-back notice.
            QCOMPARE(cubit->loaded()->accountId, std::optional<QString>(QStringLiteral("acc-1")));
            // The choice was cleared and not lost, so showing the default is no fall-back here,
            // unlike a remembered account that has vanished.
            QVERIFY(!cubit->loaded()->fellBackToDefault);
        } else {
            // A server failure is handed back as such, and the account stays on screen.
            QCOMPARE(failure->kind(), AppErrorKind::server);
            QCOMPARE(cubit->loaded()->accountId, std::optional<QString>(QStringLiteral("acc-3")));
        }
    }

    void disconnectingAnotherAccountKeepsTheSelection()
    {
        selection_->select(QStringLiteral("acc-1"));
        // Goes to the service directly, without a cubit, so what is seen is the service's own
        // effect on the selection: only the choice of the disconnected account is cleared.
        QVERIFY(!awaitResult(disconnect_->disconnect(QStringLiteral("acc-5"))));
        QCOMPARE(selection_->selectedAccountId(), std::optional<QString>(QStringLiteral("acc-1")));
    }
};

RZ_TEST_CLASS(FolderListCubitTest)
#include "folder_list_cubit_test.moc"
