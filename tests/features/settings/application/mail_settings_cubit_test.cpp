// The mail settings holder: which account it loads, the automatic reply's checks, one save at
// a time, and what each save leaves in the state.
#include "features/account/data/account_repository.h"
#include "features/settings/application/mail_settings_cubit.h"
#include "support/api_client_for.h"
#include "support/fault_answer.h"
#include "support/local_suite_fixture.h"
#include "support/optional_metatypes.h"
#include "support/task_outcome.h"
#include "support/test_group.h"

#include <QTimeZone>
#include <QtTest>

// Needed for the column of replies in validation_data().
Q_DECLARE_METATYPE(AutoReplySettings)

namespace {

// Text ending in Z gives a time in UTC, so the tests do not depend on the time zone of the
// machine.
QDateTime at(const QString &iso)
{
    return QDateTime::fromString(iso, Qt::ISODate);
}

// The arguments follow the order of the struct's members, which the aggregate initialisation
// relies on. A missing message stays std::nullopt, which is different from an empty one.
AutoReplySettings reply(bool enabled, std::optional<QString> message,
                        std::optional<QDateTime> start = std::nullopt,
                        std::optional<QDateTime> end = std::nullopt)
{
    return AutoReplySettings{enabled, kit::outsideText(message), std::move(start), std::move(end)};
}

} // namespace

// Most tests load first, then save and read the outcome from the state: the stored value,
// savedNotice after a success, error after a refusal or failure, and saving while a request is
// under way. The server's request log shows what was really sent, or that nothing was.
class MailSettingsCubitTest : public QObject {
    Q_OBJECT

    std::unique_ptr<LocalSuiteFixture> suite_;
    std::shared_ptr<MailSettingsCubit> cubit_;

    // A reference into the live state: a test that compares before and after a save must take a
    // copy. std::get throws when nothing is loaded yet, so loadDemo() has to come first.
    const MailSettingsLoaded &loaded() const { return std::get<MailSettingsLoaded>(cubit_->state()); }

    // Matches on the end of the path, so "/auto-reply" finds the requests of any account and
    // "/acc-1/auto-reply" those of one. The result keeps the order of the log.
    QList<localsuite::LoggedRequest> requestsTo(const QString &method, const QString &pathEnd) const
    {
        QList<localsuite::LoggedRequest> out;
        for (const auto &r : suite_->requests())
            if (r.method == method && r.path.endsWith(pathEnd))
                out << r;
        return out;
    }

    // Loads from the server's own data, where the account in use is "acc-1"; the paths in the
    // tests below count on that.
    void loadDemo()
    {
        awaitResult(cubit_->load());
        QVERIFY(std::holds_alternative<MailSettingsLoaded>(cubit_->state()));
    }

private Q_SLOTS:
    void init()
    {
        suite_ = std::make_unique<LocalSuiteFixture>();
        cubit_ = std::make_shared<MailSettingsCubit>(
            std::make_shared<AccountRepository>(apiClientFor(*suite_)));
    }
    void cleanup()
    {
        cubit_.reset();
        suite_.reset();
    }

    void validation_data()
    {
        QTest::addColumn<AutoReplySettings>("settings");
        QTest::addColumn<QString>("problem"); // "" = accepted
        const QString required = QStringLiteral("Le message de réponse automatique est obligatoire.");
        const QString order = QStringLiteral("La date de fin doit être postérieure à la date de début.");
        // A fixed instant, from which the rows derive their other dates, so no row depends on the
        // current day.
        const QDateTime t = at(QStringLiteral("2026-03-01T09:00:00Z"));
        QTest::newRow("enabled, no message") << reply(true, std::nullopt) << required;
        QTest::newRow("enabled, spaces only") << reply(true, QStringLiteral("  \t ")) << required;
        // Both rules are broken here, with an empty message and equal dates. One problem is
        // reported at a time, and the message comes first.
        QTest::newRow("enabled, message first even with bad dates")
            << reply(true, QString(), t, t) << required;
        // Switching the reply off waives the message but not the order of the dates.
        QTest::newRow("disabled, no message, start after end")
            << reply(false, std::nullopt, t.addDays(1), t) << order;
        // The end must be strictly later than the start. Equal times are refused, while one second
        // more, as in the last row, is enough.
        QTest::newRow("start equal to end") << reply(true, QStringLiteral("Away"), t, t) << order;
        // The end falls in 2021, five years before the fixed instant. Without a start there is
        // nothing to compare it with, and it is not held against the present time.
        QTest::newRow("only an end in the past")
            << reply(true, QStringLiteral("Away"), std::nullopt, t.addYears(-5)) << "";
        QTest::newRow("disabled, blank message") << reply(false, QStringLiteral(" ")) << "";
        QTest::newRow("end after start") << reply(true, QStringLiteral("Away"), t, t.addSecs(1)) << "";
    }
    void validation()
    {
        QFETCH(AutoReplySettings, settings);
        QFETCH(QString, problem);
        // The check is static and needs no loaded state. std::nullopt means accepted; it becomes a
        // null QString, which QCOMPARE holds equal to the row's "".
        QCOMPARE(MailSettingsCubit::validateAutoReply(settings).value_or(QString()), problem);
    }

    // The account marked default is the one loaded, wherever it stands in the list.
    void loadsTheDefaultAccount()
    {
        // The default stands second, and the first account has no isDefault member at all, so
        // taking the first entry or needing the member would both fail.
        suite_->addFault(answerOn(
            QStringLiteral("GET"), QStringLiteral("/api/v1/accounts"), 200,
            R"({"data":[{"id":"acc-3","accountType":"IMAP","transportType":"IMAP","emailAddress":"a@x.test"},)"
            R"({"id":"acc-2","accountType":"GMAIL","transportType":"GMAIL","emailAddress":"b@x.test","isDefault":true}]})"));
        // The signature text exists just in this answer for "acc-2", so finding it in the state
        // shows whose signature was fetched.
        suite_->addFault(answerOn(QStringLiteral("GET"), QStringLiteral("/api/v1/accounts/acc-2/signature"),
                                  200, R"({"data":{"signatureHtml":"<p>B</p>"}})"));
        loadDemo();
        QCOMPARE(loaded().accountId, QStringLiteral("acc-2"));
        QCOMPARE(loaded().accountEmail, kit::OutsideText(QStringLiteral("b@x.test")));
        QCOMPARE(loaded().signatureHtml, std::optional<QString>(QStringLiteral("<p>B</p>")));
        QVERIFY(!loaded().saving);
        // The automatic reply must be asked for once, from the chosen account, with no request for
        // the one passed over.
        QCOMPARE(requestsTo(QStringLiteral("GET"), QStringLiteral("/acc-2/auto-reply")).size(), 1);
        QVERIFY(requestsTo(QStringLiteral("GET"), QStringLiteral("/acc-3/auto-reply")).isEmpty());
    }

    void loadFailures_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
        QTest::newRow("no account") << "/api/v1/accounts" << QByteArray(R"({"data":[]})")
                                    << "Aucun compte mail sur ce workspace.";
        // A body without "data" counts as a failure even though the status is 200. The empty
        // message in this row leaves the wording open; the test then asks just that there is some
        // text.
        QTest::newRow("auto-reply without data")
            << "/api/v1/accounts/acc-1/auto-reply" << QByteArray("{}") << "";
    }
    void loadFailures()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        suite_->addFault(answerOn(QStringLiteral("GET"), path, 200, body));
        awaitResult(cubit_->load());
        // The pointer is null for any other kind of state, so the check below stops the test
        // before the message is read.
        const auto *error = std::get_if<MailSettingsError>(&cubit_->state());
        QVERIFY(error);
        if (!message.isEmpty())
            QCOMPARE(error->message, message);
        QVERIFY(!error->message.isEmpty());
    }

    // A refused reply sends nothing and keeps the state's reply.
    void invalidReplySendsNothing()
    {
        loadDemo();
        // Has to be a copy, since loaded() refers to the state that the saves below may replace.
        const AutoReplySettings before = loaded().autoReply;
        suite_->clearRequests();
        awaitResult(cubit_->saveAutoReply(reply(true, QStringLiteral(" "))));
        QCOMPARE(loaded().error, std::optional<QString>(
                                     QStringLiteral("Le message de réponse automatique est obligatoire.")));
        QVERIFY(!loaded().saving);
        QCOMPARE(loaded().autoReply, before);
        const QDateTime t = at(QStringLiteral("2026-03-01T09:00:00Z"));
        // With a message present the dates are what is refused, so the second error must replace
        // the first one.
        awaitResult(cubit_->saveAutoReply(reply(true, QStringLiteral("Away"), t, t)));
        QCOMPARE(loaded().error, std::optional<QString>(QStringLiteral(
                                     "La date de fin doit être postérieure à la date de début.")));
        // Looked at after both attempts, so one check covers the two refusals.
        QVERIFY(requestsTo(QStringLiteral("PUT"), QStringLiteral("/auto-reply")).isEmpty());
    }

    // A valid reply goes out with its dates in UTC and its members in order; the stored one
    // comes back with its notice, and the previous error is gone.
    void validReplySaved()
    {
        loadDemo();
        // Refused on purpose, for want of a message, so that there is an error for the valid save
        // to clear.
        awaitResult(cubit_->saveAutoReply(reply(true, QString())));
        QVERIFY(loaded().error);
        // Paris is two hours ahead of UTC in July, so 09:00 goes out as 07:00Z. Fourteen days
        // later summer time still holds, and the end is 07:00Z on 15 July.
        const QDateTime start = QDateTime(QDate(2026, 7, 1), QTime(9, 0), QTimeZone("Europe/Paris"));
        awaitResult(cubit_->saveAutoReply(reply(true, QStringLiteral("Away"), start, start.addDays(14))));
        const auto put = requestsTo(QStringLiteral("PUT"), QStringLiteral("/acc-1/auto-reply"));
        QCOMPARE(put.size(), 1);
        QCOMPARE(put.constFirst().body,
                 QByteArray(R"({"enabled":true,"message":"Away","start":"2026-07-01T07:00:00.000Z",)"
                            R"("end":"2026-07-15T07:00:00.000Z"})"));
        QCOMPARE(loaded().savedNotice,
                 std::optional<QString>(QStringLiteral("Réponse automatique activée.")));
        QVERIFY(!loaded().error);
        QVERIFY(loaded().autoReply.enabled);
        // Compared as instants, because the same moment may come back in another time zone than
        // the one it was built in.
        QCOMPARE(loaded().autoReply.start->toMSecsSinceEpoch(), start.toMSecsSinceEpoch());

        // A reply that is off needs no message, and the notice follows the flag.
        awaitResult(cubit_->saveAutoReply(reply(false, std::nullopt)));
        QCOMPARE(loaded().savedNotice,
                 std::optional<QString>(QStringLiteral("Réponse automatique désactivée.")));
    }

    void signatureSaves_data()
    {
        QTest::addColumn<QByteArray>("answer"); // "" = the server's own
        QTest::addColumn<std::optional<QString>>("sent");
        QTest::addColumn<std::optional<QString>>("kept");
        QTest::addColumn<QString>("notice");
        QTest::newRow("saved") << QByteArray() << std::optional<QString>(QStringLiteral("<p>Hi</p>"))
                               << std::optional<QString>(QStringLiteral("<p>Hi</p>"))
                               << "Signature enregistree.";
        QTest::newRow("cleared") << QByteArray() << std::optional<QString>() << std::optional<QString>()
                                 << "Signature effacee.";
        // What the server answers counts, not what was sent: "<p>Hi</p>" goes out, null comes
        // back, and both the kept signature and the notice say that it was cleared.
        QTest::newRow("answered with null")
            << QByteArray(R"({"data":null})") << std::optional<QString>(QStringLiteral("<p>Hi</p>"))
            << std::optional<QString>() << "Signature effacee.";
    }
    void signatureSaves()
    {
        QFETCH(QByteArray, answer);
        QFETCH(std::optional<QString>, sent);
        QFETCH(std::optional<QString>, kept);
        QFETCH(QString, notice);
        loadDemo();
        // The answer is replaced after loading and for the PUT alone, so the load still sees the
        // server's own signature.
        if (!answer.isEmpty())
            suite_->addFault(answerOn(QStringLiteral("PUT"),
                                      QStringLiteral("/api/v1/accounts/acc-1/signature"), 200, answer));
        awaitResult(cubit_->saveSignature(sent));
        QCOMPARE(loaded().signatureHtml, kept);
        QCOMPARE(loaded().savedNotice, std::optional<QString>(notice));
        QVERIFY(!loaded().saving);
    }

    // A failed save keeps the values and gives the error's text.
    void failedSavesKeepTheValues()
    {
        loadDemo();
        // A copy of the whole loaded state serves both halves of the test, the signature and the
        // automatic reply.
        const MailSettingsLoaded before = loaded();
        suite_->addFault(
            answerOn(QStringLiteral("PUT"), QStringLiteral("/api/v1/accounts/acc-1/signature"), 500, "{}"));
        awaitResult(cubit_->saveSignature(QStringLiteral("<p>new</p>")));
        QCOMPARE(loaded().signatureHtml, before.signatureHtml);
        QVERIFY(loaded().error);
        QVERIFY(!loaded().saving);
        // The signature's fault does not cover this path, so the automatic reply gets a failure of
        // its own.
        suite_->addFault(
            answerOn(QStringLiteral("PUT"), QStringLiteral("/api/v1/accounts/acc-1/auto-reply"), 500, "{}"));
        awaitResult(cubit_->saveAutoReply(reply(true, QStringLiteral("Away"))));
        QCOMPARE(loaded().autoReply, before.autoReply);
        QVERIFY(loaded().error);
    }

    // While one save runs, another of either kind does nothing at all.
    void oneSaveAtATime()
    {
        loadDemo();
        // The first save must still be open while the other two are tried, so its request gets a
        // rule of its own.
        suite_->addFault(
            answerOn(QStringLiteral("PUT"), QStringLiteral("/api/v1/accounts/acc-1/signature"), 0, {}, 300));
        auto first = cubit_->saveSignature(QStringLiteral("<p>A</p>"));
        // Set before the task first suspends, so it can be read without running the event loop.
        // This is what makes the next save see that one is under way.
        QVERIFY(loaded().saving);
        int emits = 0;
        // Connected after the first save has begun, so the change that save made on starting is
        // not counted.
        connect(cubit_.get(), &MailSettingsCubit::changed, this, [&emits] { ++emits; });
        awaitResult(cubit_->saveAutoReply(reply(true, QStringLiteral("Away"))));
        awaitResult(cubit_->saveSignature(QStringLiteral("<p>B</p>")));
        // Has to be checked before the first save is awaited, because its completion changes the
        // state again.
        QCOMPARE(emits, 0);
        awaitResult(std::move(first));
        QCOMPARE(requestsTo(QStringLiteral("PUT"), QStringLiteral("/signature")).size(), 1);
        QVERIFY(requestsTo(QStringLiteral("PUT"), QStringLiteral("/auto-reply")).isEmpty());
        // The value is "A" and not "B": the ignored save was neither sent nor kept for later.
        QCOMPARE(loaded().signatureHtml, std::optional<QString>(QStringLiteral("<p>A</p>")));
    }

    // A new holder starts in MailSettingsLoading and has no account to save to, so the call must
    // return without a request and without leaving that state.
    void savesIgnoredBeforeLoad()
    {
        awaitResult(cubit_->saveSignature(QStringLiteral("<p>A</p>")));
        QVERIFY(std::holds_alternative<MailSettingsLoading>(cubit_->state()));
        QVERIFY(suite_->requests().isEmpty());
    }
};

RZ_TEST_CLASS(MailSettingsCubitTest)
#include "mail_settings_cubit_test.moc"
