// The compose state holder against the local suite server, in fake time (its undo window
// ends at the next turn of the event loop): validation, the undo window, the idempotency key,
// the outbox when offline, drafts, reopened drafts, schedules, attachments, the change of
// sender, and the sequences that must never send a message twice or leave a draft behind.
#include "mail_fixture.h"
#include "support/hang_guard.h"
#include "support/test_group.h"

#include "core/storage/outbox_message_row.h"
#include "features/messages/application/compose_cubit.h"
#include "features/messages/application/mail_outbox_service.h"

#include <QFile>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <vector>

using localsuite::FaultRule;

namespace {

// Must stay equal to the id that addSecondAccount() writes into the server's tables.
const QString kSecondAccount = QStringLiteral("acc-9");
// The paths are compared as plain text in fault rules but read as regular expressions by
// requests(), which works because they hold no special characters.
const QString kMessagesPath = QStringLiteral("/api/v1/accounts/acc-1/messages");
const QString kDraftsPath = QStringLiteral("/api/v1/accounts/acc-1/drafts");

// A message that is valid as it stands. Tests change the one member they are about, so a refusal
// or a missing value can be traced to that member.
ComposeFields fields(const QString &subject, const QString &to = QStringLiteral("bob@example.test"))
{
    ComposeFields f;
    f.to = to;
    f.subject = subject;
    f.bodyText = QStringLiteral("Hello");
    f.bodyHtml = QStringLiteral("<p>Hello</p>");
    return f;
}

// The names are picked by the variant's index, so their order must be that of the alternatives in
// ComposeState. An alternative added there needs its name here at the same place, or the lookup is
// wrong or runs past the end.
QString stateName(const ComposeState &s)
{
    static const char *names[] = {"Idle",          "PendingSend", "Sending",    "Sent",
                                  "QueuedOffline", "Failure",     "DraftSaved", "Scheduled"};
    return QString::fromLatin1(names[s.index()]);
}

// Gives an empty string for a state that is not a failure, so comparing with a real text checks
// the kind of state and its message at once.
QString failureText(const ComposeState &s)
{
    const auto *f = std::get_if<ComposeFailure>(&s);
    return f ? f->message : QString();
}

// A body that is not a JSON object gives an empty object; its members then read as undefined
// instead of stopping the test.
QJsonObject bodyOf(const localsuite::LoggedRequest &r)
{
    return QJsonDocument::fromJson(r.body).object();
}

// A fault that only slows a route down.
FaultRule slow(const QString &method, const QString &path, int delayMs)
{
    FaultRule rule;
    rule.method = method;
    rule.path = path;
    rule.delayMs = delayMs;
    return rule;
}

} // namespace

// Each test drives the cubit through its public calls and checks two records: the states it
// emitted, kept in states_, and the requests and database rows on the server. A test that needs a
// reopened draft or no outbox replaces the cubit from init() by calling makeCubit() itself.
class ComposeCubitTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void sendRefusesBadRecipients_data();
    void sendRefusesBadRecipients();
    void undoBeforeDelaySendsNothing();
    void sendCarriesKeyAndImportance_data();
    void sendCarriesKeyAndImportance();
    void recipientsAsTypedReachServer();
    void offlineSend_data();
    void offlineSend();
    void reopenedDraftSendsThroughDraft();
    void neverTwoMessagesNorOrphanDraft_data();
    void neverTwoMessagesNorOrphanDraft();
    void failureTexts_data();
    void failureTexts();
    void serverCodeWinsOverStatus();
    void draftSaveCreatesThenUpdates();
    void scheduleSavesThenSchedules();
    void scheduleStopsWhenSaveFails();
    void changeSender();
    void changeSenderKeepsAttachedFiles();
    void attachCreatesDraftOnce_data();
    void attachCreatesDraftOnce();
    void suggestionsNeverFail();
    void closeDuringUndoDropsSend();

private:
    // Replaces the current cubit and empties the record, so names() speaks for the new one alone.
    // The undo window is five seconds on the fake clock. Without the outbox, a send that finds no
    // network has nowhere to be queued.
    void makeCubit(std::optional<QString> draftId = std::nullopt, bool withOutbox = true)
    {
        cubit_ = std::make_unique<ComposeCubit>(fx_->repository, MailFixture::account, std::move(draftId),
                                                withOutbox ? outbox_ : nullptr, fx_->bus,
                                                std::chrono::seconds(5), clock_);
        states_.clear();
        // The state is copied at every change, which keeps short-lived ones such as Sending that
        // polling would miss. The connection ends with the cubit that sends the signal.
        QObject::connect(cubit_.get(), &kit::CubitBase::changed, [this] { states_.append(cubit_->state()); });
    }
    // Looks at the current state at each poll, not at the history: it returns at once if the state
    // already has that name and can miss one that passes quickly. Use names() to check a sequence.
    bool waitFor(const char *name, int timeoutMs = hang_guard::kLimitMs)
    {
        return QTest::qWaitFor([&] { return stateName(cubit_->state()) == QLatin1String(name); }, timeoutMs);
    }
    QStringList names() const
    {
        QStringList out;
        for (const auto &s : states_)
            out.append(stateName(s));
        return out;
    }
    // The condition is pasted into the SQL as it is, so it has to come from the test's own text;
    // values go through the binds, in the order of the question marks.
    int serverCount(const QString &where, const QVariantList &binds)
    {
        return fx_->serverDb()
            .scalar(QStringLiteral("SELECT COUNT(*) FROM messages WHERE ") + where, binds)
            .toInt();
    }
    int inFolder(const QString &folder, const QString &subject)
    {
        return serverCount(QStringLiteral("folder_id = ? AND subject = ?"), {folder, subject});
    }
    // The pattern must match the whole path. Without the anchors, a count of draft creations would
    // also take in requests to a draft's own routes, such as its send. Results keep the order of
    // the server's log.
    QList<localsuite::LoggedRequest> requests(const QString &method, const QString &pathPattern)
    {
        const QRegularExpression re(QStringLiteral("^") + pathPattern + QStringLiteral("$"));
        QList<localsuite::LoggedRequest> out;
        for (const auto &r : fx_->suite.requests())
            if (r.method == method && re.match(r.path).hasMatch())
                out.append(r);
        return out;
    }
    // A second mailbox of the same user: a copy of the first one with its folders.
    void addSecondAccount()
    {
        auto &db = fx_->serverDb();
        for (const char *table : {"accounts", "folders"}) {
            const QString t = QString::fromLatin1(table);
            db.exec(QStringLiteral("CREATE TEMP TABLE copy_%1 AS SELECT * FROM %1 WHERE %2 = 'acc-1'")
                        .arg(t, t == QLatin1String("accounts") ? QStringLiteral("id")
                                                               : QStringLiteral("account_id")));
        }
        db.exec(
            QStringLiteral("UPDATE copy_accounts SET id = 'acc-9', email_address = 'second@example.test'"));
        // Folder ids carry the account id, so it is replaced inside them too: acc-1-drafts becomes
        // acc-9-drafts. Left alone, they would clash with the rows they were copied from.
        db.exec(QStringLiteral(
            "UPDATE copy_folders SET account_id = 'acc-9', id = replace(id, 'acc-1', 'acc-9')"));
        // The account goes in before the folders that refer to it.
        db.exec(QStringLiteral("INSERT INTO accounts SELECT * FROM copy_accounts"));
        db.exec(QStringLiteral("INSERT INTO folders SELECT * FROM copy_folders"));
    }
    QString createDraftOnServer(const QString &subject)
    {
        OutgoingMessage draft;
        draft.to = {QStringLiteral("bob@example.test")};
        draft.subject = subject;
        draft.bodyText = QStringLiteral("Draft body");
        const QString id = await(fx_->repository->createDraft(MailFixture::account, draft)).id;
        // The request that made the draft is wiped from the log, so the counts in a test start
        // with what the cubit does.
        fx_->suite.clearRequests();
        return id;
    }

    std::unique_ptr<MailFixture> fx_;
    std::shared_ptr<kit::FakeClock> clock_;
    std::shared_ptr<MailOutboxService> outbox_;
    std::unique_ptr<ComposeCubit> cubit_;
    // The states emitted since makeCubit() or the last clear(), oldest first. The initial state is
    // not among them, since nothing announces it.
    QList<ComposeState> states_;
};

// Qt Test runs this before every test function and every data row, so each row has its own server,
// database and cubit. The clock is made first because the fixture and the cubit share it.
void ComposeCubitTest::init()
{
    clock_ = std::make_shared<kit::FakeClock>();
    fx_ = std::make_unique<MailFixture>(clock_);
    // Real time for the outbox: its retry timer would spin in fake time while the server is down.
    outbox_ = std::make_shared<MailOutboxService>(fx_->outbox, fx_->repository, fx_->bus);
    makeCubit();
}

// Users go before what they use: the cubit holds the outbox, and the outbox works on the fixture's
// storage and repository.
void ComposeCubitTest::cleanup()
{
    cubit_.reset();
    outbox_.reset();
    fx_.reset();
}

void ComposeCubitTest::sendRefusesBadRecipients_data()
{
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("cc");
    QTest::addColumn<QString>("bcc");
    QTest::addColumn<QString>("expected");
    const QString none = ComposeCubit::noRecipientText;
    // A Cc alone does not make up for an empty To when sending; scheduling is more lenient, as
    // scheduleSavesThenSchedules() shows.
    QTest::newRow("only Cc") << ""
                             << "carol@example.test"
                             << "" << none;
    // The pieces between separators are blank and are dropped, which leaves no recipient at all
    // rather than an invalid address.
    QTest::newRow("separators only") << " ;, ;"
                                     << ""
                                     << "" << none;
    QTest::newRow("no dot in domain") << "bob@localhost"
                                      << ""
                                      << ""
                                      << "Adresse invalide : bob@localhost";
    // A space is not a separator, so the whole piece is reported as one bad address.
    QTest::newRow("space") << "bob smith@example.test"
                           << ""
                           << ""
                           << "Adresse invalide : bob smith@example.test";
    QTest::newRow("display name") << "Bob <bob@example.test>"
                                  << ""
                                  << ""
                                  << "Adresse invalide : Bob <bob@example.test>";
    // Three addresses are bad here, two in Cc and one in Bcc. The message names the first in
    // reading order, and a valid To does not hide it.
    QTest::newRow("first bad one, To before Cc before Bcc") << "bob@example.test"
                                                            << "x@y, z@w"
                                                            << "bad"
                                                            << "Adresse invalide : x@y";
    // The semicolon splits the field, so the message quotes the bad piece alone and not the whole
    // text.
    QTest::newRow("bad Bcc") << "bob@example.test"
                             << ""
                             << "eve@example.test; nope"
                             << "Adresse invalide : nope";
}

void ComposeCubitTest::sendRefusesBadRecipients()
{
    QFETCH(QString, to);
    QFETCH(QString, cc);
    QFETCH(QString, bcc);
    QFETCH(QString, expected);
    ComposeFields f = fields(QStringLiteral("Bad"), to);
    f.cc = cc;
    f.bcc = bcc;
    cubit_->send(f);
    // No waiting here: the refusal has to be in place when send() returns, before an undo window
    // is opened.
    QCOMPARE(failureText(cubit_->state()), expected);
    QVERIFY(!cubit_->isSendArmed());
    // Gives the event loop time to run a send that had been started in spite of the refusal;
    // without it the count of zero would prove nothing.
    QTest::qWait(20);
    QCOMPARE(requests(QStringLiteral("POST"), kMessagesPath).size(), 0);
}

void ComposeCubitTest::undoBeforeDelaySendsNothing()
{
    cubit_->send(fields(QStringLiteral("Undone")));
    // Checked before the event loop turns again. The fake undo window ends at its next turn, so
    // any wait between send() and undoSend() would let the message go.
    QCOMPARE(names(), QStringList{QStringLiteral("PendingSend")});
    QVERIFY(cubit_->isUndoRunning());
    cubit_->undoSend();
    QCOMPARE(names(), (QStringList{QStringLiteral("PendingSend"), QStringLiteral("Idle")}));
    // Time for a send that outlived its undo to reach the server and be counted.
    QTest::qWait(50);
    QCOMPARE(requests(QStringLiteral("POST"), kMessagesPath).size(), 0);

    // The next send is a new one, with a new key.
    cubit_->send(fields(QStringLiteral("Undone")));
    QVERIFY(waitFor("Sent"));
    cubit_->undoSend(); // too late: nothing happens
    QCOMPARE(stateName(cubit_->state()), QStringLiteral("Sent"));
    // One request for two calls to send(): the undone one left no trace, and the late undo caused
    // no other.
    QCOMPARE(requests(QStringLiteral("POST"), kMessagesPath).size(), 1);
}

void ComposeCubitTest::sendCarriesKeyAndImportance_data()
{
    QTest::addColumn<QString>("importance");
    QTest::addColumn<QString>("subject");
    QTest::addColumn<QJsonValue>("sentImportance");
    QTest::addColumn<QJsonValue>("sentSubject");
    // An undefined value stands for a member that is absent from the body, which differs from one
    // sent as null or as an empty string. NORMAL is the default and is left out; the subject is
    // trimmed from "  Hi  " to "Hi".
    QTest::newRow("normal: no importance member")
        << "NORMAL"
        << "  Hi  " << QJsonValue(QJsonValue::Undefined) << QJsonValue(QStringLiteral("Hi"));
    QTest::newRow("low") << "LOW"
                         << "Hi" << QJsonValue(QStringLiteral("LOW")) << QJsonValue(QStringLiteral("Hi"));
    // A subject of blanks is empty once trimmed, and an empty subject is left out instead of being
    // sent as "".
    QTest::newRow("high, blank subject: no subject member")
        << "HIGH"
        << "   " << QJsonValue(QStringLiteral("HIGH")) << QJsonValue(QJsonValue::Undefined);
}

void ComposeCubitTest::sendCarriesKeyAndImportance()
{
    QFETCH(QString, importance);
    QFETCH(QString, subject);
    QFETCH(QJsonValue, sentImportance);
    QFETCH(QJsonValue, sentSubject);
    // The spy has to be in place before the send, or the notice it counts could be missed.
    QSignalSpy refreshes(fx_->bus.get(), &kit::ChangeNotifier::notified);
    ComposeFields f = fields(subject);
    f.importance = importance;
    cubit_->send(f);
    QVERIFY(waitFor("Sent"));
    QCOMPARE(names(),
             (QStringList{QStringLiteral("PendingSend"), QStringLiteral("Sending"), QStringLiteral("Sent")}));
    const auto sent = requests(QStringLiteral("POST"), kMessagesPath);
    QCOMPARE(sent.size(), 1);
    const QString key = QString::fromUtf8(sent.first().header("idempotency-key"));
    // The key is the word compose, sixteen digits and one to eight lowercase hexadecimal digits,
    // joined by hyphens. It is printed on a mismatch because the test itself cannot predict it.
    QVERIFY2(QRegularExpression(QStringLiteral("^compose-\\d{16}-[0-9a-f]{1,8}$")).match(key).hasMatch(),
             qPrintable(key));
    const QJsonObject body = bodyOf(sent.first());
    QCOMPARE(body.value(QStringLiteral("importance")), sentImportance);
    QCOMPARE(body.value(QStringLiteral("subject")), sentSubject);
    QCOMPARE(body.value(QStringLiteral("bodyHtml")).toString(), QStringLiteral("<p>Hello</p>"));
    // A sent message asks the rest of the application to refresh once, not once per state.
    QCOMPARE(refreshes.size(), 1);
}

// The To field holds seven pieces between its separators. Blank ones are dropped and the others
// trimmed, which leaves the same address twice: repeats are passed on, not merged. An empty Bcc
// gives no member in the body.
void ComposeCubitTest::recipientsAsTypedReachServer()
{
    ComposeFields f = fields(QStringLiteral("Twice"),
                             QStringLiteral(" ; bob@example.test ,, bob@example.test;"));
    f.cc = QStringLiteral("carol@example.test;");
    cubit_->send(f);
    QVERIFY(waitFor("Sent"));
    const QJsonObject body = bodyOf(requests(QStringLiteral("POST"), kMessagesPath).first());
    QCOMPARE(body.value(QStringLiteral("to")).toArray(),
             (QJsonArray{QStringLiteral("bob@example.test"), QStringLiteral("bob@example.test")}));
    QCOMPARE(body.value(QStringLiteral("cc")).toArray(), QJsonArray{QStringLiteral("carol@example.test")});
    QVERIFY(!body.contains(QStringLiteral("bcc")));
}

void ComposeCubitTest::offlineSend_data()
{
    QTest::addColumn<bool>("reopenedDraft");
    QTest::addColumn<bool>("withOutbox");
    QTest::addColumn<QString>("expected");
    QTest::newRow("new message, outbox") << false << true << "QueuedOffline";
    QTest::newRow("new message, no outbox") << false << false << "Failure";
    // The outbox is there but not used: a reopened draft is sent through its own routes, and a
    // send that fails there is reported instead of queued.
    QTest::newRow("reopened draft, outbox") << true << true << "Failure";
}

void ComposeCubitTest::offlineSend()
{
    QFETCH(bool, reopenedDraft);
    QFETCH(bool, withOutbox);
    QFETCH(QString, expected);
    // The draft has to be made while the server still answers, so this comes before stop().
    std::optional<QString> draftId;
    if (reopenedDraft)
        draftId = createDraftOnServer(QStringLiteral("Offline"));
    makeCubit(draftId, withOutbox);
    fx_->suite.stop();
    ComposeFields f = fields(QStringLiteral("  Offline "));
    f.importance = QStringLiteral("HIGH");
    cubit_->send(f);
    QVERIFY(waitFor(qPrintable(expected)));
    // Read from the local database, so the test sees what was stored and not what the cubit says
    // it queued.
    const auto rows = await(fx_->db->getAll<OutboxMessageRow>());
    if (expected == QLatin1String("Failure")) {
        QCOMPARE(failureText(cubit_->state()),
                 QStringLiteral("Connexion impossible. Verifiez votre reseau."));
        QCOMPARE(rows.size(), 0);
        // A failed send is no longer armed, which leaves the user free to try again.
        QVERIFY(!cubit_->isSendArmed());
        return;
    }
    QCOMPARE(rows.size(), 1);
    const OutboxMessage queued = OutboxMessage::fromRow(rows.first());
    QVERIFY(queued.id.startsWith(QStringLiteral("outbox-compose-")));
    // The row's id is the idempotency key with a prefix: a key compose-X gives outbox-compose-X.
    // The row keeps the key itself as well, so a later attempt can carry the same one.
    QCOMPARE(queued.id, QStringLiteral("outbox-") + queued.idempotencyKey);
    QCOMPARE(queued.status, QStringLiteral("PENDING"));
    QCOMPARE(queued.accountId, MailFixture::account);
    QCOMPARE(queued.to, QStringList{QStringLiteral("bob@example.test")});
    // The subject was trimmed before it was queued: "  Offline " was typed.
    QCOMPARE(queued.subject, std::optional<QString>(QStringLiteral("Offline")));
    QCOMPARE(queued.importance, std::optional<QString>(QStringLiteral("HIGH")));
    // The date comes from the clock given to the cubit, which is why it can be compared exactly.
    QCOMPARE(queued.createdAt, clock_->now());
    QCOMPARE(queued.lastError, std::nullopt);
}

// Sending a reopened draft takes two requests: a PUT with the last edits, then a POST to the
// draft's send route. The importance travels in the PUT, unlike in a plain save, which leaves it
// out.
void ComposeCubitTest::reopenedDraftSendsThroughDraft()
{
    const QString draftId = createDraftOnServer(QStringLiteral("Reopened"));
    makeCubit(draftId);
    ComposeFields f = fields(QStringLiteral("Reopened"));
    f.importance = QStringLiteral("LOW");
    cubit_->send(f);
    QVERIFY(waitFor("Sent"));
    const auto updates = requests(QStringLiteral("PUT"), kDraftsPath + QStringLiteral("/") + draftId);
    QCOMPARE(updates.size(), 1);
    QCOMPARE(bodyOf(updates.first()).value(QStringLiteral("importance")).toString(), QStringLiteral("LOW"));
    const auto sends = requests(QStringLiteral("POST"),
                                kDraftsPath + QStringLiteral("/") + draftId + QStringLiteral("/send"));
    QCOMPARE(sends.size(), 1);
    // The order matters: a send that overtook the update would deliver the old text.
    QVERIFY(sends.first().seq > updates.first().seq);
    QCOMPARE(requests(QStringLiteral("POST"), kMessagesPath).size(), 0);
    // Counting both folders shows that the draft became the sent message, with no second copy left
    // in Drafts.
    QCOMPARE(inFolder(QStringLiteral("acc-1-sent"), QStringLiteral("Reopened")), 1);
    QCOMPARE(inFolder(QStringLiteral("acc-1-drafts"), QStringLiteral("Reopened")), 0);
}

// Each sequence is what a user can do with the ribbon and the window's keys.
void ComposeCubitTest::neverTwoMessagesNorOrphanDraft_data()
{
    // The number selects the case of the switch in the test, so a new row needs a new case.
    QTest::addColumn<int>("sequence");
    QTest::newRow("send, save from the ribbon, send again") << 0;
    QTest::newRow("send while an autosave is in flight") << 1;
    QTest::newRow("two sends in the undo window") << 2;
    QTest::newRow("save and autosave racing, then send") << 3;
}

void ComposeCubitTest::neverTwoMessagesNorOrphanDraft()
{
    QFETCH(int, sequence);
    const QString subject = QStringLiteral("Once %1").arg(sequence);
    const ComposeFields f = fields(subject);
    // The saves are kept to be waited for: every draft write they may make is theirs.
    std::vector<QCoro::Task<>> saves;
    switch (sequence) {
    case 0:
        // The save comes while the first send is still in its undo window, and the second send
        // follows before the event loop has turned.
        cubit_->send(f);
        saves.push_back(cubit_->saveDraft(f));
        cubit_->send(f);
        break;
    case 1:
        // The answer to the draft's creation is held for 300 ms, so the send begins while the
        // draft exists at most on the server and its id is not yet known here.
        fx_->suite.addFault(slow(QStringLiteral("POST"), kDraftsPath, 300));
        saves.push_back(cubit_->saveDraft(f, true));
        cubit_->send(f);
        break;
    case 2:
        cubit_->send(f);
        cubit_->send(f);
        // The second call neither ends the undo window nor opens another one beside it, as the
        // single Sent state checked below confirms.
        QCOMPARE(cubit_->isUndoRunning(), true);
        break;
    case 3:
        fx_->suite.addFault(slow(QStringLiteral("POST"), kDraftsPath, 200));
        saves.push_back(cubit_->saveDraft(f, true));
        saves.push_back(cubit_->saveDraft(f, false));
        // After 50 ms of the 200 ms delay the creation is still unanswered, so the send meets both
        // saves unfinished.
        QTest::qWait(50);
        cubit_->send(f);
        break;
    }
    QVERIFY(waitFor("Sent"));
    // Any late request lands before counting: the saves are over and the server answered
    // every request it was sent.
    QTRY_VERIFY(std::ranges::all_of(saves, [](const QCoro::Task<> &t) { return t.isReady(); }));
    // A status of 0 marks a request that is logged but not answered yet; counting before that
    // could miss a row about to be written.
    QTRY_VERIFY(std::ranges::all_of(fx_->suite.requests(),
                                    [](const localsuite::LoggedRequest &r) { return r.status != 0; }));
    QCOMPARE(inFolder(QStringLiteral("acc-1-sent"), subject), 1);
    // Looks in every other folder and not just in Drafts, so a stray copy is found wherever it
    // landed.
    QCOMPARE(serverCount(QStringLiteral("subject = ? AND folder_id != 'acc-1-sent'"), {subject}), 0);
    // A save overtaken by a send stays silent: a late DraftSaved would replace the state of the
    // send on the screen.
    QVERIFY(!names().contains(QStringLiteral("DraftSaved")));
    QCOMPARE(names().count(QStringLiteral("Sent")), 1);
}

// An empty code means that the error carries none. The first rows give the text for each kind, the
// later ones the codes that have a text of their own.
void ComposeCubitTest::failureTexts_data()
{
    QTest::addColumn<AppErrorKind>("kind");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("expected");
    QTest::newRow("network") << AppErrorKind::network << ""
                             << "Connexion impossible. Verifiez votre reseau.";
    QTest::newRow("timeout") << AppErrorKind::timeout << ""
                             << "Le serveur met trop de temps a repondre.";
    QTest::newRow("unauthorized") << AppErrorKind::unauthorized << ""
                                  << "Session expiree. Reconnectez-vous.";
    QTest::newRow("forbidden") << AppErrorKind::forbidden << ""
                               << "Envoi refuse pour ce compte.";
    QTest::newRow("payloadTooLarge") << AppErrorKind::payloadTooLarge << ""
                                     << "Message trop volumineux.";
    QTest::newRow("policyBlocked") << AppErrorKind::policyBlocked << ""
                                   << "Message bloque par une regle de securite.";
    QTest::newRow("rateLimited") << AppErrorKind::rateLimited << ""
                                 << "Trop d'envois. Reessayez dans un instant.";
    QTest::newRow("server") << AppErrorKind::server << ""
                            << "Erreur serveur. Reessayez plus tard.";
    // A kind without its own text gets the general sentence.
    QTest::newRow("conflict") << AppErrorKind::conflict << ""
                              << "Impossible d'envoyer le message.";
    QTest::newRow("unknown code falls back to kind") << AppErrorKind::forbidden << "SOMETHING"
                                                     << "Envoi refuse pour ce compte.";
    // The code says more than the kind, so it is looked up first; the kind decides when the code
    // is unknown.
    QTest::newRow("no submission server")
        << AppErrorKind::business << "ACCOUNT_NO_SUBMISSION_SERVER"
        << "Ce compte n'a pas de serveur d'envoi configuré. Renseignez-le dans ses "
           "paramètres, puis réessayez.";
    QTest::newRow("missing credentials")
        << AppErrorKind::business << "ACCOUNT_MISSING_CREDENTIALS"
        << "Aucun identifiant d'envoi pour ce compte. Déposez son mot de passe avant d'envoyer.";
    QTest::newRow("oauth provider")
        << AppErrorKind::server << "OAUTH_PROVIDER_UNAVAILABLE"
        << "La connexion par ce fournisseur n'est pas disponible sur ce serveur : aucune "
           "application n'y est déclarée.";
    // The same code in capitals has its own text, as serverCodeWinsOverStatus() shows; in lower
    // case it is unknown, and the text of the kind is used.
    QTest::newRow("code compared exactly") << AppErrorKind::server << "domain_not_verified"
                                           << "Erreur serveur. Reessayez plus tard.";
}

void ComposeCubitTest::failureTexts()
{
    QFETCH(AppErrorKind, kind);
    QFETCH(QString, code);
    QFETCH(QString, expected);
    // The empty column becomes an absent code, not a code that is an empty string.
    const AppError error(kind, code.isEmpty() ? std::nullopt : std::optional(code));
    QCOMPARE(ComposeCubit::messageFor(error), expected);
}

void ComposeCubitTest::serverCodeWinsOverStatus()
{
    // The two statuses stand for different kinds of error, yet the text must be the same, because
    // the code in the body decides.
    for (const int status : {400, 500}) {
        FaultRule rule;
        rule.method = QStringLiteral("POST");
        rule.path = kMessagesPath;
        rule.status = status;
        rule.body = R"({"code":"DOMAIN_NOT_VERIFIED","error":"not verified"})";
        fx_->suite.addFault(rule);
        // On the second round the state is still Failure from the first. The wait below does not
        // stop on it, since send() has already moved to PendingSend when it returns.
        cubit_->send(fields(QStringLiteral("Domain")));
        QVERIFY(waitFor("Failure"));
        QCOMPARE(failureText(cubit_->state()),
                 QStringLiteral(
                     "Ce domaine n'est pas encore vérifié. Terminez la preuve DNS avant de l'utiliser."));
        QVERIFY(!cubit_->isSendArmed());
    }
}

void ComposeCubitTest::draftSaveCreatesThenUpdates()
{
    QSignalSpy refreshes(fx_->bus.get(), &kit::ChangeNotifier::notified);
    // A draft may hold an unfinished address: the check made by send() does not apply to saves.
    ComposeFields f = fields(QStringLiteral("Saved"), QStringLiteral("not an address"));
    f.importance = QStringLiteral("HIGH");
    await(cubit_->saveDraft(f, true));
    QCOMPARE(names(), QStringList{QStringLiteral("DraftSaved")});
    QCOMPARE(std::get<ComposeDraftSaved>(cubit_->state()).autoSave, true);
    // The id is there once the first save is over. It is what turns the next save into a PUT;
    // without it each save would create another draft.
    QVERIFY(cubit_->draftId());
    await(cubit_->saveDraft(f));
    QCOMPARE(std::get<ComposeDraftSaved>(cubit_->state()).autoSave, false);
    QCOMPARE(names().size(), 2); // a second saved state is shown again
    QCOMPARE(requests(QStringLiteral("POST"), kDraftsPath).size(), 1);
    const auto updates = requests(QStringLiteral("PUT"),
                                  kDraftsPath + QStringLiteral("/") + *cubit_->draftId());
    QCOMPARE(updates.size(), 1);
    // A plain save leaves the importance out even when the user has set it.
    QVERIFY(!bodyOf(updates.first()).contains(QStringLiteral("importance")));
    // One refresh for each of the two saves, the automatic one included.
    QCOMPARE(refreshes.size(), 2);

    // A failed save keeps the draft id.
    const QString id = *cubit_->draftId();
    FaultRule rule;
    rule.method = QStringLiteral("PUT");
    rule.path = kDraftsPath + QStringLiteral("/") + id;
    rule.status = 500;
    fx_->suite.addFault(rule);
    await(cubit_->saveDraft(f));
    QCOMPARE(failureText(cubit_->state()), QStringLiteral("Erreur serveur. Reessayez plus tard."));
    // Losing the id here would make the next save create a second draft beside the first.
    QCOMPARE(cubit_->draftId(), std::optional<QString>(id));
}

void ComposeCubitTest::scheduleSavesThenSchedules()
{
    // To is empty and Cc has one address: that is enough for scheduling, though send() would
    // refuse it.
    ComposeFields f = fields(QStringLiteral("Later"), QString());
    f.cc = QStringLiteral("carol@example.test");
    f.importance = QStringLiteral("HIGH");
    // Real time, not the fake clock: the date lies a day ahead of the present.
    const QDateTime at = QDateTime::currentDateTime().addDays(1);
    await(cubit_->scheduleSend(f, at));
    // Scheduling goes through a saved draft, so both states are seen, in this order.
    QCOMPARE(names(), (QStringList{QStringLiteral("DraftSaved"), QStringLiteral("Scheduled")}));
    QCOMPARE(std::get<ComposeScheduled>(cubit_->state()).at, at);
    const auto created = requests(QStringLiteral("POST"), kDraftsPath);
    QCOMPARE(created.size(), 1);
    QVERIFY(!bodyOf(created.first()).contains(QStringLiteral("importance")));
    // The draft is scheduled through the messages route, and the pattern accepts any id in the
    // middle.
    const auto scheduled = requests(QStringLiteral("PUT"), kMessagesPath + QStringLiteral("/[^/]+/schedule"));
    QCOMPARE(scheduled.size(), 1);
    // The date travels in UTC with milliseconds: 14:30 at two hours ahead of UTC is sent as
    // 12:30:00.000Z.
    QCOMPARE(bodyOf(scheduled.first()).value(QStringLiteral("scheduledAt")).toString(),
             at.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ")));

    // Nothing at all to send to.
    makeCubit();
    // Separators alone count as no recipient in any field, and scheduling has its own text for
    // that.
    await(cubit_->scheduleSend(fields(QStringLiteral("Later"), QStringLiteral(" ; ")), at));
    QCOMPARE(failureText(cubit_->state()), ComposeCubit::scheduleNoRecipientText);
}

void ComposeCubitTest::scheduleStopsWhenSaveFails()
{
    // The fault hits the creation of the draft, the first of the two requests. With no draft there
    // is nothing to schedule, so the PUT must not follow and the save's own message is the one
    // shown.
    FaultRule rule;
    rule.method = QStringLiteral("POST");
    rule.path = kDraftsPath;
    rule.status = 413;
    fx_->suite.addFault(rule);
    await(cubit_->scheduleSend(fields(QStringLiteral("Later")), QDateTime::currentDateTime().addDays(1)));
    QCOMPARE(names(), QStringList{QStringLiteral("Failure")});
    QCOMPARE(failureText(cubit_->state()), QStringLiteral("Message trop volumineux."));
    QCOMPARE(requests(QStringLiteral("PUT"), kMessagesPath + QStringLiteral("/[^/]+/schedule")).size(), 0);
}

void ComposeCubitTest::changeSender()
{
    addSecondAccount();
    // Choosing the account already in use does nothing at all, not even a request.
    QCOMPARE(cubit_->changeSender(MailFixture::account), ComposeSenderChange::unchanged);
    QCOMPARE(fx_->suite.requests().size(), 0);

    await(cubit_->saveDraft(fields(QStringLiteral("Moved"))));
    const QString oldDraft = *cubit_->draftId();
    QCOMPARE(cubit_->changeSender(kSecondAccount), ComposeSenderChange::changed);
    QCOMPARE(cubit_->accountId(), kSecondAccount);
    // The id belongs to the old account, so it is forgotten at once; kept, it would send the next
    // save to a draft the new account does not have.
    QCOMPARE(cubit_->draftId(), std::nullopt);
    // The old draft is deleted in the background after changeSender() has returned, hence the
    // wait. The deletion uses the messages route.
    QVERIFY(QTest::qWaitFor(
        [&] { return requests(QStringLiteral("DELETE"), kMessagesPath + "/" + oldDraft).size() == 1; },
        hang_guard::kLimitMs));
    QVERIFY(states_.size() == 1); // the change emits nothing

    await(cubit_->saveDraft(fields(QStringLiteral("Moved"))));
    // The next save creates a draft under the new account instead of updating the old one.
    QCOMPARE(requests(QStringLiteral("POST"), QStringLiteral("/api/v1/accounts/acc-9/drafts")).size(), 1);
    QCOMPARE(serverCount(QStringLiteral("account_id = 'acc-9' AND is_draft = 1 AND subject = ?"),
                         {QStringLiteral("Moved")}),
             1);
    QCOMPARE(inFolder(QStringLiteral("acc-1-drafts"), QStringLiteral("Moved")), 0);
}

void ComposeCubitTest::changeSenderKeepsAttachedFiles()
{
    // Attaching a file creates the draft that holds it. The files are tied to that draft, so the
    // change of sender is refused and both the account and the draft stay as they were.
    await(cubit_->attach(fields(QStringLiteral("Files")), QByteArray("data"), QStringLiteral("a.txt")));
    const auto draft = cubit_->draftId();
    QCOMPARE(cubit_->changeSender(kSecondAccount), ComposeSenderChange::keptAttachments);
    QCOMPARE(cubit_->accountId(), MailFixture::account);
    QCOMPARE(cubit_->draftId(), draft);

    cubit_->send(fields(QStringLiteral("Files")));
    // Asked while the send is still pending: the account cannot change under a message on its way
    // out, and the answer is busy rather than keptAttachments.
    QCOMPARE(cubit_->changeSender(kSecondAccount), ComposeSenderChange::busy);
    QVERIFY(waitFor("Sent"));
    // The message leaves through its draft, which is where the file is.
    QCOMPARE(requests(QStringLiteral("POST"), kDraftsPath + "/" + *draft + "/send").size(), 1);
}

void ComposeCubitTest::attachCreatesDraftOnce_data()
{
    QTest::addColumn<bool>("fromDisk");
    QTest::newRow("bytes in memory") << false;
    QTest::newRow("files streamed from disk") << true;
}

void ComposeCubitTest::attachCreatesDraftOnce()
{
    QFETCH(bool, fromDisk);
    QTemporaryDir dir;
    // Attaches through either entry point, so that the same checks hold for both rows. If the file
    // cannot be written, an empty result comes back and the checks on the draft or on the number
    // of uploads fail.
    const auto attachOne = [&](const QByteArray &bytes, const QString &name) {
        if (!fromDisk)
            return await(cubit_->attach(fields(QStringLiteral("Att")), bytes, name));
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return AttachmentMeta{};
        // Closed before the upload so that the bytes are on disk when the cubit opens the file.
        file.close();
        return await(cubit_->attachFile(fields(QStringLiteral("Att")), file.fileName(), name));
    };
    const AttachmentMeta first = attachOne("one", QStringLiteral("one.txt"));
    const std::optional<QString> draft = cubit_->draftId();
    // Checked before it is dereferenced in the paths below.
    QVERIFY(draft && !draft->isEmpty());
    const AttachmentMeta second = attachOne("two", QStringLiteral("two.txt"));
    // Two files, one creation: the second attachment finds the draft made by the first.
    QCOMPARE(requests(QStringLiteral("POST"), kDraftsPath).size(), 1);
    QCOMPARE(requests(QStringLiteral("POST"), kMessagesPath + QLatin1Char('/') + *draft + "/attachments")
                 .size(),
             2);
    QCOMPARE(cubit_->attachments(), (QList<AttachmentMeta>{first, second}));
    // Attaching emits no state, although it may create a draft; the list is read from
    // attachments().
    QCOMPARE(states_.size(), 0);
    // Attaching leaves the draft id in place for the saves that follow.
    QCOMPARE(cubit_->draftId(), draft);
    await(cubit_->saveDraft(fields(QStringLiteral("Att"))));
    QCOMPARE(names(), QStringList{QStringLiteral("DraftSaved")});
    QCOMPARE(requests(QStringLiteral("PUT"), kDraftsPath + QLatin1Char('/') + *draft).size(), 1);
    states_.clear();

    await(cubit_->removeAttachment(first));
    QCOMPARE(cubit_->attachments(), QList<AttachmentMeta>{second});

    // A reopened draft lists what it already holds.
    makeCubit(cubit_->draftId());
    // A new cubit on the same draft learns of its files through this call, and finds the one left
    // after the removal.
    await(cubit_->loadExistingAttachments());
    QCOMPARE(cubit_->attachments().size(), 1);
    QCOMPARE(cubit_->attachments().first().filename.rawForWire(), QStringLiteral("two.txt"));

    FaultRule rule;
    rule.method = QStringLiteral("POST");
    rule.path = kMessagesPath + "/" + *cubit_->draftId() + "/attachments";
    rule.status = 413;
    fx_->suite.addFault(rule);
    // A failed upload reaches the caller as an exception and not as a Failure state, so it has to
    // be caught here.
    try {
        await(cubit_->attach(fields(QStringLiteral("Att")), QByteArray("three"), QStringLiteral("three.txt")));
        QFAIL("the upload should fail");
    } catch (const AppError &e) {
        QCOMPARE(e.kind(), AppErrorKind::payloadTooLarge);
    }
    // The refused file is not in the list, and the one already there stays.
    QCOMPARE(cubit_->attachments().size(), 1);
}

// Suggestions are a help while typing: a blank query and an unreachable server both give an empty
// list. An exception would come out of await() and fail the test.
void ComposeCubitTest::suggestionsNeverFail()
{
    QCOMPARE(await(cubit_->suggestRecipients(QStringLiteral("  "))).size(), 0);
    fx_->suite.stop();
    QCOMPARE(await(cubit_->suggestRecipients(QStringLiteral("bob"))).size(), 0);
}

void ComposeCubitTest::closeDuringUndoDropsSend()
{
    cubit_->send(fields(QStringLiteral("Closed")));
    cubit_->close();
    QTest::qWait(50);
    QCOMPARE(requests(QStringLiteral("POST"), kMessagesPath).size(), 0);
    // Closing drops the pending send without a word: no Idle follows, unlike after undoSend().
    QCOMPARE(names(), QStringList{QStringLiteral("PendingSend")});
}

RZ_TEST_CLASS(ComposeCubitTest)
#include "compose_cubit_test.moc"
