// The contacts holder against the local suite server: which account, the busy guard, the
// local removal, the import's counts and overlapping loads.
#include "features/account/application/contacts_cubit.h"
#include "features/account/data/account_repository.h"
#include "support/api_client_for.h"

#include <QScopeGuard>
#include <QtTest>

#include <atomic>
#include <memory>

namespace {

// A card with just an address, and no id, as one has before the server has stored it.
Contact card(const QString &email)
{
    Contact c;
    c.emailAddress = kit::OutsideText(email);
    return c;
}

// Gives an empty list for a state that is not loaded as well as for a loaded list without
// contacts. Where the difference matters, the test also checks which state is held.
QStringList emailsOf(const ContactsState &state)
{
    QStringList out;
    if (const auto *loaded = std::get_if<ContactsLoaded>(&state))
        for (const Contact &c : loaded->contacts)
            out << c.emailAddress.rawForWire();
    return out;
}

} // namespace

class ContactsCubitTest : public QObject {
    Q_OBJECT

    std::unique_ptr<LocalSuiteFixture> suite_;
    // Shared with the cubit. Tests also call it directly, to prepare data on the server or to read
    // the expected result without going through the cubit.
    std::shared_ptr<AccountRepository> repository_;
    std::unique_ptr<ContactsCubit> cubit_;

    // Counts the logged requests since the last clearRequests(). The path is matched as a prefix,
    // so asking for "/api/v1/accounts" also counts the contact lists below it.
    int requests(const QString &method, const QString &pathPrefix) const
    {
        int n = 0;
        for (const auto &r : suite_->requests())
            n += r.method == method && r.path.startsWith(pathPrefix);
        return n;
    }
    // Brings the cubit to a loaded list and then empties the request log, so that a test's counts
    // start at zero with its own first action.
    void loadNow()
    {
        QCoro::waitFor(cubit_->load());
        QVERIFY(std::holds_alternative<ContactsLoaded>(cubit_->state()));
        suite_->clearRequests();
    }

private Q_SLOTS:
    void init()
    {
        suite_ = std::make_unique<LocalSuiteFixture>();
        repository_ = std::make_shared<AccountRepository>(apiClientFor(*suite_));
        cubit_ = std::make_unique<ContactsCubit>(repository_);
    }
    // Taken down from the user to the used: the cubit holds the repository, whose client talks to
    // the suite server, so the server goes last.
    void cleanup()
    {
        cubit_.reset();
        repository_.reset();
        suite_.reset();
    }

    void withoutAccountNothingIsSent()
    {
        // Leaves the user of the cubit built next without an account. That cubit replaces the one
        // from init(), which acts for the default user.
        suite_->server().db().exec(QStringLiteral("DELETE FROM accounts WHERE id = 'acc-m1'"));
        cubit_ = std::make_unique<ContactsCubit>(
            std::make_shared<AccountRepository>(apiClientFor(*suite_, QStringLiteral("mfa@example.test"))));
        QCoro::waitFor(cubit_->load());
        QCOMPARE(emailsOf(cubit_->state()), QStringList());
        // The address list would be empty after an error too. Having no account must count as a
        // successful load of nothing.
        QVERIFY(std::holds_alternative<ContactsLoaded>(cubit_->state()));
        QVERIFY(!cubit_->accountId());
        // The load itself sends requests. They are cleared here so that the final count of zero
        // speaks for the changes alone.
        suite_->clearRequests();
        QVERIFY(!QCoro::waitFor(cubit_->add(QStringLiteral("a@x.test"), card(QStringLiteral("a@x.test")))));
        QVERIFY(!QCoro::waitFor(cubit_->update(QStringLiteral("c"), card(QStringLiteral("a@x.test")))));
        QVERIFY(!QCoro::waitFor(cubit_->remove(QStringLiteral("c"))));
        QVERIFY(!QCoro::waitFor(cubit_->restore(QStringLiteral("c"))));
        QVERIFY(!QCoro::waitFor(cubit_->setFavorite(QStringLiteral("c"), true)));
        QCOMPARE(QCoro::waitFor(cubit_->importContacts({card(QStringLiteral("a@x.test"))})).created, 0);
        QCOMPARE(suite_->requests().size(), 0);
    }

    void defaultAccountIsUsedEvenWhenSecond()
    {
        // Gives the second account one recognisable card, so the loaded list shows which account
        // was used.
        QCoro::waitFor(repository_->createContact(QStringLiteral("acc-2"), QStringLiteral("g@x.test")));
        auto &db = suite_->server().db();
        // Both flags are changed, so that acc-2 is the one default and being first in the list no
        // longer points to the same account.
        db.exec(QStringLiteral("UPDATE accounts SET is_default = 0 WHERE id = 'acc-1'"));
        db.exec(QStringLiteral("UPDATE accounts SET is_default = 1 WHERE id = 'acc-2'"));
        QCoro::waitFor(cubit_->load());
        QCOMPARE(cubit_->accountId(), std::optional(QStringLiteral("acc-2")));
        QCOMPARE(cubit_->accountEmail(),
                 std::optional(kit::OutsideText(QStringLiteral("demo.user@gmail.test"))));
        QCOMPARE(emailsOf(cubit_->state()), QStringList{QStringLiteral("g@x.test")});
    }

    void sameScopeDoesNotReloadAndAllSendsNoScope()
    {
        loadNow();
        // A fresh cubit has no scope, so this sets the value it already holds and must send
        // nothing.
        QCoro::waitFor(cubit_->setScope(std::nullopt));
        QCOMPARE(suite_->requests().size(), 0);
        QCoro::waitFor(cubit_->setScope(QStringLiteral("favorites")));
        QCoro::waitFor(cubit_->setScope(std::nullopt));
        // The list may leave alongside the accounts: the newest list request is the one that counts.
        QList<localsuite::LoggedRequest> lists;
        for (const auto &r : suite_->requests())
            if (r.path == QLatin1String("/api/v1/accounts/acc-1/contacts"))
                lists << r;
        QCOMPARE(lists.size(), 2);
        // Going back to all contacts sends a request without any query, not one with an empty
        // scope.
        QCOMPARE(lists.last().query, QString());
    }

    void changeWhileBusyIsRefusedAtOnce()
    {
        loadNow();
        localsuite::FaultRule slow;
        slow.method = QStringLiteral("POST");
        slow.path = QStringLiteral("/api/v1/accounts/acc-1/contacts");
        // The first card's answer is kept back until the other changes were refused.
        const auto held = std::make_shared<std::atomic<bool>>(true);
        // Lets the held answer go even when a failed check leaves the test early; otherwise the
        // request would stay waiting.
        const auto release = qScopeGuard([held] { held->store(false); });
        slow.holdWhile = [held] { return held->load(); };
        suite_->addFault(slow);
        auto first = cubit_->add(QStringLiteral("one@x.test"), card(QStringLiteral("one@x.test")));
        // No event loop has run since add() was called, so the busy flag has to be set before the
        // coroutine first suspends.
        QVERIFY(std::get<ContactsLoaded>(cubit_->state()).busy);
        const ContactsChange second = QCoro::waitFor(
            cubit_->add(QStringLiteral("two@x.test"), card(QStringLiteral("two@x.test"))));
        // The second change ends while the first is still held, so it was turned away and not
        // queued. A refusal by the busy guard carries no error, unlike a failed request.
        QCOMPARE(second.outcome, ContactsChange::Outcome::refused);
        QVERIFY(!second.error);
        QVERIFY(!QCoro::waitFor(cubit_->remove(QStringLiteral("x"))));
        held->store(false);
        QVERIFY(QCoro::waitFor(std::move(first)));
        // One POST in total: the refused card was not sent later either, once the first had
        // finished.
        QCOMPARE(requests(QStringLiteral("POST"), QStringLiteral("/api/v1/accounts/acc-1/contacts")), 1);
        QVERIFY(emailsOf(cubit_->state()).contains(QStringLiteral("one@x.test")));
    }

    void failedUpdateLeavesTheList()
    {
        loadNow();
        const ContactsLoaded before = std::get<ContactsLoaded>(cubit_->state());
        Contact edited = before.contacts.first();
        edited.emailAddress = before.contacts.at(1).emailAddress; // taken: 409
        const ContactsChange change = QCoro::waitFor(cubit_->update(edited.id, edited));
        QCOMPARE(change.outcome, ContactsChange::Outcome::failed);
        QCOMPARE(change.error->kind(), AppErrorKind::conflict);
        // The edit must not be visible in the list after the server has turned it down.
        QCOMPARE(std::get<ContactsLoaded>(cubit_->state()), before);
        // Neither the accounts nor a contact list is fetched again, since the prefix covers both.
        QCOMPARE(requests(QStringLiteral("GET"), QStringLiteral("/api/v1/accounts")), 0);
    }

    // A restore or a favourite the server answers with an error hands that error on, so that the
    // notice can name it; the list is not loaded again.
    void failedRestoreAndFavouriteCarryTheCause_data()
    {
        QTest::addColumn<bool>("restore");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("kind");
        QTest::newRow("restore, server fault") << true << 500 << int(AppErrorKind::server);
        QTest::newRow("restore, address taken") << true << 409 << int(AppErrorKind::conflict);
        QTest::newRow("favourite, server fault") << false << 500 << int(AppErrorKind::server);
        QTest::newRow("favourite, forbidden") << false << 403 << int(AppErrorKind::forbidden);
    }
    void failedRestoreAndFavouriteCarryTheCause()
    {
        QFETCH(bool, restore);
        QFETCH(int, status);
        QFETCH(int, kind);
        loadNow();
        const QString id = std::get<ContactsLoaded>(cubit_->state()).contacts.first().id;
        localsuite::FaultRule fault;
        // Restoring goes out as a POST and the favourite change as a PUT, so the fault has to
        // match the call under test. The wildcard stands in for the contact id, which comes from
        // the loaded list.
        fault.method = restore ? QStringLiteral("POST") : QStringLiteral("PUT");
        fault.path = QStringLiteral("/api/v1/accounts/acc-1/contacts/*");
        fault.status = status;
        suite_->addFault(fault);
        const ContactsChange change = restore ? QCoro::waitFor(cubit_->restore(id))
                                              : QCoro::waitFor(cubit_->setFavorite(id, true));
        QCOMPARE(change.outcome, ContactsChange::Outcome::failed);
        QVERIFY(change.error);
        QCOMPARE(int(change.error->kind()), kind);
        QCOMPARE(requests(QStringLiteral("GET"), QStringLiteral("/api/v1/accounts")), 0);
    }

    void removeEditsTheListWithoutReload()
    {
        loadNow();
        const QStringList before = emailsOf(cubit_->state());
        // Takes the second contact, so the check also covers the order of those before and after
        // it.
        const QString id = std::get<ContactsLoaded>(cubit_->state()).contacts.at(1).id;
        QVERIFY(QCoro::waitFor(cubit_->remove(id)));
        QStringList expected = before;
        expected.removeAt(1);
        QCOMPARE(emailsOf(cubit_->state()), expected);
        QCOMPARE(suite_->requests().size(), 1); // the DELETE alone
        QVERIFY(!std::get<ContactsLoaded>(cubit_->state()).busy);
    }

    void importCountsCreatedAndRefusedApart()
    {
        loadNow();
        // The second and fourth addresses are already on the server, the fourth in a different
        // letter case. That gives three created and two conflicts.
        const QList<Contact> cards{card(QStringLiteral("n1@x.test")),
                                   card(QStringLiteral("leo.martin@example.test")),
                                   card(QStringLiteral("n2@x.test")),
                                   card(QStringLiteral("SALES@partner.test")),
                                   card(QStringLiteral("n3@x.test"))};
        const ContactsImportResult result = QCoro::waitFor(cubit_->importContacts(cards));
        QCOMPARE(result.created, 3);
        QCOMPARE(result.conflicts, 2);
        QCOMPARE(result.failures, 0);
        // All five cards are sent, so a conflict does not stop the import. The list is then
        // fetched once for the whole batch, not once per card.
        QCOMPARE(requests(QStringLiteral("POST"), QStringLiteral("/api/v1/accounts/acc-1/contacts")), 5);
        QCOMPARE(requests(QStringLiteral("GET"), QStringLiteral("/api/v1/accounts/acc-1/contacts")), 1);
    }

    void droppedCardIsAFailureNotAConflict()
    {
        loadNow();
        localsuite::FaultRule drop;
        drop.method = QStringLiteral("POST");
        drop.path = QStringLiteral("/api/v1/accounts/acc-1/contacts");
        // The connection is cut without an answer, for one of the two cards. The other must still
        // be created.
        drop.drop = true;
        suite_->addFault(drop);
        const ContactsImportResult result = QCoro::waitFor(
            cubit_->importContacts({card(QStringLiteral("d1@x.test")), card(QStringLiteral("d2@x.test"))}));
        QCOMPARE(result.created, 1);
        QCOMPARE(result.conflicts, 0);
        QCOMPARE(result.failures, 1);
        QVERIFY(result.firstFailure);
        // With no HTTP status to go by, the cause is reported as a network error and kept in
        // firstFailure for the caller.
        QCOMPARE(result.firstFailure->kind(), AppErrorKind::network);
    }

    void quickScopeChangesEndOnTheLastScope()
    {
        loadNow();
        localsuite::FaultRule slow;
        slow.method = QStringLiteral("GET");
        slow.path = QStringLiteral("/api/v1/accounts/acc-1/contacts");
        slow.delayMs = 400;
        suite_->addFault(slow); // the favourites list answers last
        // Both changes are started before either is awaited. The older request is delayed by 400
        // ms, so its answer arrives after the newer one.
        auto favourites = cubit_->setScope(QStringLiteral("favorites"));
        auto deleted = cubit_->setScope(QStringLiteral("deleted"));
        QCoro::waitFor(std::move(deleted));
        // The late answer must have arrived before the check, or the test could not tell whether
        // it overwrites the newer list.
        QCoro::waitFor(std::move(favourites));
        // Read straight from the server, so the expectation follows the test data.
        const QList<Contact> expected = QCoro::waitFor(
            repository_->listContacts(QStringLiteral("acc-1"), QStringLiteral("deleted")));
        QCOMPARE(std::get<ContactsLoaded>(cubit_->state()).contacts, expected);
    }

    // A list that failed to load is an error; a new card saved afterwards asks for the list
    // again first: stored once the server answers, refused with the list's cause while it
    // still fails (and then nothing is sent).
    void listFailureIsAnErrorAndChangesWaitForTheList_data()
    {
        // Number of list requests that fail. The first is used up by load() and the second by the
        // reload inside add(). With 1 that reload succeeds and the card is stored; with 2 it fails
        // and the card is not sent.
        QTest::addColumn<int>("failures");
        QTest::addColumn<bool>("stored");
        QTest::newRow("server back") << 1 << true;
        QTest::newRow("still failing") << 2 << false;
    }
    void listFailureIsAnErrorAndChangesWaitForTheList()
    {
        QFETCH(int, failures);
        QFETCH(bool, stored);
        localsuite::FaultRule fail;
        fail.method = QStringLiteral("GET");
        fail.path = QStringLiteral("/api/v1/accounts/acc-1/contacts");
        fail.status = 500;
        fail.body = R"({"error":"boom"})";
        fail.count = failures;
        suite_->addFault(fail);
        QCoro::waitFor(cubit_->load());
        QVERIFY(std::holds_alternative<ContactsError>(cubit_->state()));
        QCOMPARE(std::get<ContactsError>(cubit_->state()).error.kind(), AppErrorKind::server);
        suite_->clearRequests();
        const ContactsChange change = QCoro::waitFor(
            cubit_->add(QStringLiteral("a@x.test"), card(QStringLiteral("a@x.test"))));
        QCOMPARE(change.ok(), stored);
        int posts = 0;
        for (const auto &r : suite_->requests())
            posts += r.method == u"POST";
        // Refusing has to happen before the POST: in the failing row no card may reach the server.
        QCOMPARE(posts, stored ? 1 : 0);
        if (!stored) {
            QVERIFY(change.error);
            QCOMPARE(change.error->kind(), AppErrorKind::server);
        } else {
            // The successful save also takes the cubit out of its error state.
            QVERIFY(std::holds_alternative<ContactsLoaded>(cubit_->state()));
        }
    }
};

// Supplies a QCoreApplication, whose event loop the network calls and waitFor need, without
// starting a GUI.
QTEST_GUILESS_MAIN(ContactsCubitTest)
#include "contacts_cubit_test.moc"
