// The rules holder against the local suite server: which account, the busy guard, the local
// removal and failed changes.
#include "features/account/application/rules_cubit.h"
#include "features/account/data/account_repository.h"
#include "support/api_client_for.h"

#include <QScopeGuard>
#include <QtTest>

#include <atomic>
#include <memory>

namespace {

// Any state other than RulesLoaded gives an empty list, just as a loaded state without rules does.
QStringList idsOf(const RulesState &state)
{
    QStringList out;
    if (const auto *loaded = std::get_if<RulesLoaded>(&state))
        for (const MailRule &r : loaded->rules)
            out << r.id;
    return out;
}

// The name is the part that varies, so a test can recognise its own rule in the list by it.
kit::OrderedJson markReadBody(const QString &name)
{
    MailRuleBody body;
    body.name = name;
    body.conditionType = QStringLiteral("FROM_CONTAINS");
    body.conditionValue = QStringLiteral("x@y.test");
    body.actionType = QStringLiteral("MARK_AS_READ");
    return body.toJson();
}

} // namespace

// Each test has its own server, repository and holder. The holder's calls are coroutines, and
// QCoro::waitFor() runs an event loop until one has finished, so the state can be read right after
// it returns.
class RulesCubitTest : public QObject {
    Q_OBJECT

    std::unique_ptr<LocalSuiteFixture> suite_;
    std::shared_ptr<AccountRepository> repository_;
    std::unique_ptr<RulesCubit> cubit_;

    // The request log is cleared after loading, so a count taken later covers just the change
    // under test.
    void loadNow()
    {
        QCoro::waitFor(cubit_->load());
        QVERIFY(std::holds_alternative<RulesLoaded>(cubit_->state()));
        suite_->clearRequests();
    }

private Q_SLOTS:
    void init()
    {
        suite_ = std::make_unique<LocalSuiteFixture>();
        repository_ = std::make_shared<AccountRepository>(apiClientFor(*suite_));
        cubit_ = std::make_unique<RulesCubit>(repository_);
    }
    void cleanup()
    {
        // Taken down in the reverse order of init(): the cubit uses the repository, and the
        // repository's client talks to the suite's server.
        cubit_.reset();
        repository_.reset();
        suite_.reset();
    }

    void defaultAccountWithItsFolders()
    {
        auto &db = suite_->server().db();
        // The flag is moved in the database before the load, so reaching "acc-3" shows that the
        // stored flag decides which account is used.
        db.exec(QStringLiteral("UPDATE accounts SET is_default = 0 WHERE id = 'acc-1'"));
        db.exec(QStringLiteral("UPDATE accounts SET is_default = 1 WHERE id = 'acc-3'"));
        QCoro::waitFor(cubit_->load());
        QCOMPARE(cubit_->accountId(), std::optional(QStringLiteral("acc-3")));
        const auto &loaded = std::get<RulesLoaded>(cubit_->state());
        QVERIFY(loaded.rules.isEmpty());
        // The folders must belong to the same account as the rules; "acc-3-projects" is an id from
        // that account.
        QVERIFY(std::any_of(loaded.folders.begin(), loaded.folders.end(),
                            [](const Folder &f) { return f.id == u"acc-3-projects"; }));
    }

    void noDefaultTakesTheFirst()
    {
        // Without a WHERE the flag goes off for all accounts, so load() finds no default and still
        // has to settle on an account.
        suite_->server().db().exec(QStringLiteral("UPDATE accounts SET is_default = 0"));
        QCoro::waitFor(cubit_->load());
        QVERIFY(cubit_->accountId().has_value());
    }

    void noAccountRefusesChanges()
    {
        suite_->server().db().exec(QStringLiteral("DELETE FROM accounts WHERE id = 'acc-m1'"));
        // Replaces the holder from init() with one whose client is made for another user, after
        // the row "acc-m1" has been deleted.
        cubit_ = std::make_unique<RulesCubit>(
            std::make_shared<AccountRepository>(apiClientFor(*suite_, QStringLiteral("mfa@example.test"))));
        QCoro::waitFor(cubit_->load());
        QVERIFY(idsOf(cubit_->state()).isEmpty());
        // The load has sent requests of its own. With the log emptied, a size of 0 shows that
        // add() gave up before sending anything.
        suite_->clearRequests();
        QVERIFY(!QCoro::waitFor(cubit_->add(markReadBody(QStringLiteral("x")))));
        QCOMPARE(suite_->requests().size(), 0);
    }

    void addWhileBusyIsRefused()
    {
        loadNow();
        localsuite::FaultRule slow;
        slow.method = QStringLiteral("POST");
        slow.path = QStringLiteral("/api/v1/accounts/acc-1/rules");
        // The first rule's answer is kept back until the second was refused.
        const auto held = std::make_shared<std::atomic<bool>>(true);
        // A failing QVERIFY returns from the function early. The guard lifts the hold on that path
        // too, so the kept-back answer cannot stay blocked.
        const auto release = qScopeGuard([held] { held->store(false); });
        slow.holdWhile = [held] { return held->load(); };
        suite_->addFault(slow);
        // A QCoro task runs at once up to its first suspension, so busy is already set when the
        // next line reads it, with no event loop in between.
        auto first = cubit_->add(markReadBody(QStringLiteral("one")));
        QVERIFY(std::get<RulesLoaded>(cubit_->state()).busy);
        QVERIFY(!QCoro::waitFor(cubit_->add(markReadBody(QStringLiteral("two")))));
        held->store(false);
        QVERIFY(QCoro::waitFor(std::move(first)));
        // The new rule is at the end of the list. Had the second add gone through, the last name
        // could have been "two".
        QCOMPARE(std::get<RulesLoaded>(cubit_->state()).rules.last().name.rawForWire(),
                 QStringLiteral("one"));
    }

    void removeKeepsFoldersAndOrder()
    {
        loadNow();
        const RulesLoaded before = std::get<RulesLoaded>(cubit_->state());
        QStringList expected = idsOf(before);
        // Takes the second id, which needs at least two rules. The others must then keep their
        // order around the gap.
        const QString gone = expected.takeAt(1);
        QVERIFY(QCoro::waitFor(cubit_->remove(gone)));
        QCOMPARE(idsOf(cubit_->state()), expected);
        QCOMPARE(std::get<RulesLoaded>(cubit_->state()).folders, before.folders);
        // One request in all, the removal itself: the list is shortened locally and not loaded
        // again.
        QCOMPARE(suite_->requests().size(), 1);
    }

    void failedUpdateLeavesTheList()
    {
        loadNow();
        const QStringList before = idsOf(cubit_->state());
        localsuite::FaultRule fail;
        fail.method = QStringLiteral("PUT");
        // The trailing star stands for the rule's id, so the fault does not depend on which rule
        // comes first.
        fail.path = QStringLiteral("/api/v1/accounts/acc-1/rules/*");
        fail.status = 500;
        fail.body = R"({"error":"boom"})";
        suite_->addFault(fail);
        QVERIFY(!QCoro::waitFor(cubit_->update(before.first(), markReadBody(QStringLiteral("x")))));
        QCOMPARE(idsOf(cubit_->state()), before);
        // The flag has to be cleared after a failure as well, or later changes would be refused as
        // busy.
        QVERIFY(!std::get<RulesLoaded>(cubit_->state()).busy);
    }

    // Just the request for the rules fails. The holder must then report an error, not a loaded
    // state with an empty list.
    void loadFailureIsAnError()
    {
        localsuite::FaultRule fail;
        fail.method = QStringLiteral("GET");
        fail.path = QStringLiteral("/api/v1/accounts/acc-1/rules");
        fail.status = 503;
        suite_->addFault(fail);
        QCoro::waitFor(cubit_->load());
        QVERIFY(std::holds_alternative<RulesError>(cubit_->state()));
    }
};

QTEST_GUILESS_MAIN(RulesCubitTest)
#include "rules_cubit_test.moc"
