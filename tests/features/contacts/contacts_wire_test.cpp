// The address book's, rules' and signature's calls against the local suite server: what goes
// on the wire and what the server answers.
#include "core/error/app_error.h"
#include "features/account/data/account_repository.h"
#include "features/settings/domain/signature_model.h"
#include "support/api_client_for.h"

#include <QtTest>

namespace {

// Runs a task to its end and turns a thrown exception into a value: the error if it failed,
// nothing if it succeeded. The task's own result is dropped, so this suits tests that are about
// the failure.
template<class T>
std::optional<AppError> outcomeOf(QCoro::Task<T> task)
{
    // The task is passed as a parameter and not captured, so the coroutine frame owns it while it
    // is suspended.
    auto catching = [](QCoro::Task<T> t) -> QCoro::Task<std::optional<AppError>> {
        try {
            co_await std::move(t);
        } catch (...) {
            // Has to be called inside the handler, where the exception being handled is still the
            // current one.
            co_return AppError::fromCurrent();
        }
        co_return std::nullopt;
    };
    return QCoro::waitFor(catching(std::move(task)));
}

// The expected paths below spell this id out as well, so the two have to change together.
const QString kAccount = QStringLiteral("acc-1");

} // namespace

class ContactsWireTest : public QObject {
    Q_OBJECT

    std::unique_ptr<LocalSuiteFixture> suite_;
    std::shared_ptr<AccountRepository> repository_;

    // Returns copies of the matching log entries in the order they were logged. The path is
    // matched as a prefix.
    QList<localsuite::LoggedRequest> requestsTo(const QString &method, const QString &pathPrefix) const
    {
        QList<localsuite::LoggedRequest> out;
        for (const auto &r : suite_->requests())
            if (r.method == method && r.path.startsWith(pathPrefix))
                out << r;
        return out;
    }

private Q_SLOTS:
    void init()
    {
        suite_ = std::make_unique<LocalSuiteFixture>();
        repository_ = std::make_shared<AccountRepository>(apiClientFor(*suite_));
    }
    void cleanup()
    {
        repository_.reset();
        suite_.reset();
    }

    void addressOnlyCardPostsTwentyThreeKeys()
    {
        Contact card;
        card.emailAddress = kit::OutsideText(QStringLiteral("new.person@x.test"));
        suite_->clearRequests();
        const Contact created = QCoro::waitFor(
            repository_->createContact(kAccount, card.addressToWrite(), card));
        QVERIFY(!created.id.isEmpty());
        QCOMPARE(created.emailAddress, card.emailAddress);
        const auto posts = requestsTo(QStringLiteral("POST"),
                                      QStringLiteral("/api/v1/accounts/acc-1/contacts"));
        QCOMPARE(posts.size(), 1);
        // The repository must send the card's own JSON unchanged, bytes and key order included.
        QCOMPARE(posts[0].body, card.toRequestJson().toJson());
        // The 23 keys less the address and the favorite flag, which are the two with a value.
        QCOMPARE(posts[0].body.count("null"), 21);
        QVERIFY(posts[0].body.startsWith(R"({"emailAddress":"new.person@x.test","displayName":null,)"));
    }

    void zonedAnniversaryGoesBackAsItsUtcDate()
    {
        Contact card = Contact::fromJson(
            QJsonObject{{QStringLiteral("id"), QStringLiteral("")},
                        {QStringLiteral("emailAddress"), QStringLiteral("z@x.test")},
                        {QStringLiteral("anniversary"), QStringLiteral("2020-06-30T23:30:00-02:00")}});
        const Contact created = QCoro::waitFor(
            repository_->createContact(kAccount, card.addressToWrite(), card));
        // 23:30 at two hours behind UTC is 01:30 on 1 July in UTC. The server's answer and the
        // body sent must agree on that day.
        QCOMPARE(created.anniversary, std::optional(QDate(2020, 7, 1)));
        const auto posts = requestsTo(QStringLiteral("POST"),
                                      QStringLiteral("/api/v1/accounts/acc-1/contacts"));
        QVERIFY(posts.last().body.contains(R"("anniversary":"2020-07-01")"));
    }

    void duplicateAddressIsAConflict()
    {
        // The address differs from the stored one in letter case alone and still counts as taken.
        // The call also shows that the card argument can be left out.
        const auto failure = outcomeOf(
            repository_->createContact(kAccount, QStringLiteral("LEO.MARTIN@example.test")));
        QVERIFY(failure);
        QCOMPARE(failure->kind(), AppErrorKind::conflict);
    }

    void scopesDeleteAndRestore()
    {
        const QList<Contact> live = QCoro::waitFor(repository_->listContacts(kAccount));
        const QList<Contact> favourites = QCoro::waitFor(
            repository_->listContacts(kAccount, QStringLiteral("favorites")));
        const QList<Contact> deleted = QCoro::waitFor(
            repository_->listContacts(kAccount, QStringLiteral("deleted")));
        // Loose bounds on the test data: the favourites must be a real part of the live list, or
        // the scope could be ignored without this test noticing.
        QVERIFY(live.size() >= 3);
        QVERIFY(!favourites.isEmpty() && favourites.size() < live.size());
        QVERIFY(!deleted.isEmpty());
        QVERIFY(QCoro::waitFor(repository_->listContacts(kAccount, QStringLiteral("lists"))).isEmpty());

        const Contact first = live.first();
        QCoro::waitFor(repository_->deleteContact(kAccount, first.id));
        QCOMPARE(QCoro::waitFor(repository_->listContacts(kAccount)).size(), live.size() - 1);
        const Contact restored = QCoro::waitFor(repository_->restoreContact(kAccount, first.id));
        QCOMPARE(restored.id, first.id);
        // Flips whatever the contact started with, so the test does not depend on which one comes
        // first.
        const Contact starred = QCoro::waitFor(
            repository_->setContactFavorite(kAccount, first.id, !first.favorite));
        QCOMPARE(starred.favorite, !first.favorite);

        // Copied from the contact as first listed, so it still has the favorite value from before
        // the flip. Only the company is compared afterwards.
        Contact edited = first;
        // The accented letters check that text outside ASCII survives the trip to the server and
        // back.
        edited.company = kit::OutsideText(QStringLiteral("Nouvelle société"));
        const Contact stored = QCoro::waitFor(repository_->updateContact(kAccount, first.id, edited));
        QCOMPARE(stored.company, edited.company);
    }

    void ruleCreationKeepsMemberOrderAndListsIt()
    {
        MailRuleBody body;
        body.name = QStringLiteral("Promotions");
        body.conditionType = QStringLiteral("FROM_CONTAINS");
        body.conditionValue = QStringLiteral("news");
        body.condition2Type = QStringLiteral("SUBJECT_CONTAINS");
        body.condition2Value = QStringLiteral("sale");
        body.actionType = QStringLiteral("MOVE_TO_FOLDER");
        body.actionValue = QStringLiteral("acc-1-archive");
        suite_->clearRequests();
        const MailRule created = QCoro::waitFor(repository_->createRule(kAccount, body.toJson()));
        QCOMPARE(kit::rawForWire(created.condition2Value), body.condition2Value);
        const auto posts = requestsTo(QStringLiteral("POST"), QStringLiteral("/api/v1/accounts/acc-1/rules"));
        QCOMPARE(posts.size(), 1);
        // Compared as bytes, so a change in the order of the members would fail here.
        QCOMPARE(posts[0].body, body.toJson().toJson());

        const QList<MailRule> rules = QCoro::waitFor(repository_->listRules(kAccount));
        QCOMPARE(rules.last().id, created.id);
        // An update sends a whole rule body, not just the switch, so it is rebuilt from the
        // created rule with enabled turned off.
        const MailRule off = QCoro::waitFor(
            repository_->updateRule(kAccount, created.id, created.toBody(false)));
        QVERIFY(!off.enabled);
        QCoro::waitFor(repository_->deleteRule(kAccount, created.id));
        QCOMPARE(QCoro::waitFor(repository_->listRules(kAccount)).size(), rules.size() - 1);
    }

    void seededRulesCoverEveryActionAndAMissingFolder()
    {
        const QList<MailRule> rules = QCoro::waitFor(repository_->listRules(kAccount));
        QStringList actions;
        // Looks for a rule that points to a folder id which stands for a deleted folder, so that
        // this case stays present in the test data.
        bool missingFolder = false;
        for (const MailRule &r : rules) {
            actions << r.actionType;
            missingFolder = missingFolder || r.actionValue == u"acc-1-folder-gone";
        }
        // Goes through the model's own list of action types. A type added there without a matching
        // rule on the server fails here, and the message names it.
        for (const QString &type : MailRule::actionTypes())
            QVERIFY2(actions.contains(type), qPrintable(type));
        QVERIFY(missingFolder);
    }

    void idsArePercentEncodedInPaths()
    {
        suite_->clearRequests();
        // Unencoded, the slash would add a path segment and the question mark would start a query.
        // They have to arrive as %2F and %3F. Both calls are expected to fail, as the test is
        // about the path that was asked for.
        QVERIFY(outcomeOf(repository_->deleteRule(kAccount, QStringLiteral("r/1"))));
        QVERIFY(outcomeOf(repository_->deleteContact(kAccount, QStringLiteral("c?1"))));
        const auto log = suite_->requests();
        QCOMPARE(log.size(), 2);
        QCOMPARE(log[0].path, QStringLiteral("/api/v1/accounts/acc-1/rules/r%2F1"));
        QCOMPARE(log[1].path, QStringLiteral("/api/v1/accounts/acc-1/contacts/c%3F1"));
    }

    void incompleteMoveRuleIsRefused()
    {
        // Neither the condition's value nor the target folder is filled in. The refusal must be
        // reported as a business error, not as a conflict or a server fault.
        MailRuleBody body;
        body.name = QStringLiteral("x");
        body.conditionType = QStringLiteral("FROM_CONTAINS");
        body.actionType = QStringLiteral("MOVE_TO_FOLDER");
        const auto failure = outcomeOf(repository_->createRule(kAccount, body.toJson()));
        QVERIFY(failure);
        QCOMPARE(failure->kind(), AppErrorKind::business);
    }

    void structuredSignatureRoundTripsThroughTheServer()
    {
        SignatureModel model;
        // The name contains the sequence that closes an HTML comment. The model has to come back
        // from the stored HTML complete, with that sequence still in the name.
        model.fullName = QStringLiteral("Camille --> Durand");
        model.layout = SignatureLayout::card;
        const auto stored = QCoro::waitFor(repository_->updateSignature(kAccount, model.toHtml()));
        QVERIFY(stored);
        const auto loaded = QCoro::waitFor(repository_->loadSignature(kAccount));
        QCOMPARE(SignatureModel::parse(loaded), std::optional(model));
        // Sending no signature clears it, and the answer is then empty too.
        QVERIFY(!QCoro::waitFor(repository_->updateSignature(kAccount, std::nullopt)));
    }
};

QTEST_GUILESS_MAIN(ContactsWireTest)
#include "contacts_wire_test.moc"
