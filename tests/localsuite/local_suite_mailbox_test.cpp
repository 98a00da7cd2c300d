// The local suite's mailbox and realtime guarantees that client tests lean on: events go out
// only for committed changes, the trash never loses a message, the deposit control builds the
// message it is given, and the realtime reader keeps its memory bounded.
#include "support/hang_guard.h"
#include "support/local_suite_fixture.h"
#include "support/test_group.h"

#include "localsuite/database.h"
#include "localsuite/mailbox_store.h"
#include "localsuite/realtime_hub.h"
#include "localsuite/realtime_stomp.h"

#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>
#include <QWebSocket>
#include <QtTest>

#include <stdexcept>

using namespace localsuite;

namespace {

// Drives the in-process local suite server over HTTP and a WebSocket, then checks answers against
// the server's own database and signals. The tests that need a server build their own
// LocalSuiteFixture, so nothing one of them stores reaches the next. call() sends a request and
// blocks until it has a MailboxAnswer; record() collects the events the server emits. Where events
// matter, record() has to be connected before the change under test. The frame-size test needs no
// server and feeds a RealtimeStompReader directly.
struct MailboxAnswer {
    int status = 0;
    QJsonObject json;

    // An answer whose "data" is missing or of another kind reads as an empty object here and as an
    // empty array in list(), so a refused call shows up as a failed comparison, not as a crash.
    QJsonObject data() const { return json.value(QStringLiteral("data")).toObject(); }
    QJsonArray list() const { return json.value(QStringLiteral("data")).toArray(); }
    QString code() const
    {
        return json.contains(QStringLiteral("code")) ? json.value(QStringLiteral("code")).toString()
                                                     : json.value(QStringLiteral("error")).toString();
    }
};

using Events = QList<QPair<QString, QJsonObject>>;

} // namespace

class LocalSuiteMailboxTest : public QObject {
    Q_OBJECT

private:
    // Shared by the test slots of this object. It is the parent of the replies it creates, so one
    // that is not deleted earlier lives until the test object goes.
    QNetworkAccessManager nam_;

    // Sends one request and waits for it in a nested event loop, so signals and timers on this
    // thread keep running meanwhile. Leaving out body or token sends a request without them, which
    // is how the /__test/ controls are called here.
    MailboxAnswer call(LocalSuiteFixture &suite, const QByteArray &method, const QString &path,
                       const QByteArray &body = {}, const QString &token = {})
    {
        QNetworkRequest request(QUrl(suite.origin().toString() + path));
        if (!body.isEmpty())
            request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        if (!token.isEmpty())
            request.setRawHeader("Authorization", "Bearer " + token.toLatin1());
        QNetworkReply *reply = nam_.sendCustomRequest(request, method, body);
        // A reply that has already finished will not emit finished() again; entering the loop for
        // it would sit out the full ten seconds.
        if (!reply->isFinished()) {
            QEventLoop loop;
            connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
            // Ends the wait when no answer comes. The status attribute is then unset and reads as
            // 0, which fails the caller's status check instead of hanging the run.
            QTimer::singleShot(10000, &loop, &QEventLoop::quit);
            loop.exec();
        }
        MailboxAnswer a;
        a.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        a.json = QJsonDocument::fromJson(reply->readAll()).object();
        // Deletion is deferred to the event loop, as Qt asks for replies; the answer holds its own
        // copies by now.
        reply->deleteLater();
        return a;
    }

    // Appends each user event to the caller's list as a (user, event) pair. The list is captured
    // by reference, so it must stay in place for as long as the server may announce something.
    static void record(LocalSuiteFixture &suite, Events &events)
    {
        // With the server as context object too, an event emitted on the server's thread is
        // appended before the emitting call returns. The check made inside the transaction below
        // relies on that.
        QObject::connect(&suite.server(), &LocalSuiteServer::userEvent, &suite.server(),
                         [&events](const QString &user, const QJsonObject &event) {
                             events.append({user, event});
                         });
    }

private Q_SLOTS:
    // QtTest runs a slot once for each row that the slot of the same name with _data adds; the
    // last test here has no rows and runs once.
    void eventsFollowTheCommit_data();
    void eventsFollowTheCommit();
    void trashWithoutTrashFolderKeepsTheMessage_data();
    void trashWithoutTrashFolderKeepsTheMessage();
    void depositBuildsTheGivenMessage_data();
    void depositBuildsTheGivenMessage();
    void stompReaderCapsTheFrameSize_data();
    void stompReaderCapsTheFrameSize();
    void realtimeHubKeepsItsMemoryBounded();
};

// A message sent to another account of this server announces the copy to its owner, but only
// once the change is stored: a rolled-back send announces nothing.
void LocalSuiteMailboxTest::eventsFollowTheCommit_data()
{
    QTest::addColumn<bool>("rollBack");
    QTest::newRow("committed") << false;
    QTest::newRow("rolled back") << true;
}

// Sends a draft from acc-1 to the address behind acc-o1 inside one transaction, then compares rows
// and events with what the row's outcome allows.
void LocalSuiteMailboxTest::eventsFollowTheCommit()
{
    QFETCH(bool, rollBack);
    LocalSuiteFixture suite;
    LocalSuiteServer &server = suite.server();
    Events events;
    record(suite, events);
    // Counts the account's messages whatever their folder, so a copy filed outside the inbox would
    // be noticed as well.
    const qint64 inboxBefore = server.db()
                                   .scalar(QStringLiteral(
                                       "SELECT COUNT(*) FROM messages WHERE account_id = 'acc-o1'"))
                                   .toLongLong();

    // Starts as true so that a transaction which never reaches the check in its body fails the
    // test instead of passing unnoticed.
    bool eventBeforeCommit = true;
    try {
        // The lambda's exception is what undoes the work: the row that rolls back throws after the
        // delivery, when both the draft and its copy have been written.
        server.db().transaction([&] {
            MailboxStore store(server);
            NewMessage m;
            m.accountId = QStringLiteral("acc-1");
            m.folderId = store.folderOf(m.accountId, QStringLiteral("DRAFTS"));
            m.isDraft = true;
            m.direction = QStringLiteral("OUTBOUND");
            m.subject = QStringLiteral("Bonjour");
            m.recipients.append(NewRecipient{QStringLiteral("TO"), QStringLiteral("other@example.test")});
            // insert() stores the draft and its result tells deliver() which message to send, so
            // the order is fixed.
            store.deliver(m.accountId, store.insert(m));
            // Sampled after the delivery but still inside the transaction, the only moment at
            // which an event sent too early can be told from one sent on commit.
            eventBeforeCommit = !events.isEmpty();
            if (rollBack)
                throw std::runtime_error("undone");
        });
    } catch (const std::runtime_error &) {
        // Reaching the handler in the committed row means that the store itself threw, which is a
        // failure there.
        QVERIFY(rollBack);
    }

    QVERIFY(!eventBeforeCommit);
    const qint64 inboxAfter = server.db()
                                  .scalar(QStringLiteral(
                                      "SELECT COUNT(*) FROM messages WHERE account_id = 'acc-o1'"))
                                  .toLongLong();
    if (rollBack) {
        QCOMPARE(inboxAfter, inboxBefore);
        QVERIFY(events.isEmpty());
        // Nothing stale is left queued for the next change either.
        server.db().transaction([] {});
        // An empty transaction commits without changes of its own, so an event that appears here
        // could only be left over from the undone one.
        QVERIFY(events.isEmpty());
    } else {
        QCOMPARE(inboxAfter, inboxBefore + 1);
        // One event for the whole send: the recipient's copy is announced, while the sender's
        // draft adds none.
        QCOMPARE(events.size(), 1);
        QCOMPARE(events[0].second.value(QStringLiteral("accountId")).toString(), QStringLiteral("acc-o1"));
        QCOMPARE(events[0].second.value(QStringLiteral("subject")).toString(), QStringLiteral("Bonjour"));
        // Without a category the copy would show in neither Focused nor Other.
        QCOMPARE(server.db()
                     .scalar(QStringLiteral("SELECT category FROM messages WHERE account_id = 'acc-o1' AND "
                                            "subject = 'Bonjour'"))
                     .toString(),
                 QStringLiteral("DIRECT"));
    }
}

// An account that has no trash (some outside servers offer none) gets one on the first delete;
// the message stays restorable instead of vanishing.
void LocalSuiteMailboxTest::trashWithoutTrashFolderKeepsTheMessage_data()
{
    // The two rows reach the trash by different routes: one carries the message id in the path,
    // the other in the JSON body. The test fills %1 in both texts.
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path"); // %1: the message id
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("single delete") << QByteArray("DELETE") << "/api/v1/accounts/acc-1/messages/%1"
                                   << QByteArray();
    QTest::newRow("bulk trash") << QByteArray("POST") << "/api/v1/accounts/acc-1/messages/trash"
                                << QByteArray(R"({"messageIds":["%1"]})");
}

// Removes the trash folder behind the server's back, deletes a message through the API, follows it
// into the new trash, restores it and deletes it again.
void LocalSuiteMailboxTest::trashWithoutTrashFolderKeepsTheMessage()
{
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(QByteArray, body);
    LocalSuiteFixture suite;
    Database &db = suite.server().db();
    // The messages go before their folder, so no row points at a missing folder between the two
    // statements.
    db.exec(QStringLiteral("DELETE FROM messages WHERE folder_id = 'acc-1-trash'"));
    db.exec(QStringLiteral("DELETE FROM folders WHERE id = 'acc-1-trash'"));
    // Ordering by id makes the pick the same on every run.
    const QString id = db
                           .scalar(QStringLiteral(
                               "SELECT id FROM messages WHERE folder_id = 'acc-1-inbox' ORDER BY id LIMIT 1"))
                           .toString();
    // Without this an empty id would give a path ending in "/messages/", and the failure would
    // show up later as an unrelated status.
    QVERIFY(!id.isEmpty());
    const QString token = suite.accessTokenFor();

    // In each row one of the two texts has no %1. QString::arg() returns such a text unchanged and
    // only logs a warning.
    const MailboxAnswer deleted = call(suite, method, path.arg(id), QString::fromUtf8(body).arg(id).toUtf8(),
                                       token);
    // Either success status will do: the rows do not say which of the two the single and the bulk
    // route use.
    QVERIFY2(deleted.status == 200 || deleted.status == 204, qPrintable(QString::number(deleted.status)));

    const MailboxAnswer trash = call(suite, "GET", QStringLiteral("/api/v1/accounts/acc-1/trash"), {}, token);
    QCOMPARE(trash.status, 200);
    // The old trash was emptied above, so the deleted message has to be the only one listed.
    QCOMPARE(trash.list().size(), 1);
    const QJsonObject inTrash = trash.list().at(0).toObject();
    QCOMPARE(inTrash.value(QStringLiteral("id")).toString(), id);
    // The new folder's id is chosen by the server, so it is taken from the message and then looked
    // up among the account folders.
    const QString trashId = inTrash.value(QStringLiteral("folderId")).toString();
    // Stays empty when no folder has that id, in which case the type comparison below fails.
    QJsonObject folder;
    for (const QJsonValue &account : call(suite, "GET", QStringLiteral("/api/v1/accounts"), {}, token).list())
        for (const QJsonValue &f : account.toObject().value(QStringLiteral("folders")).toArray())
            if (f.toObject().value(QStringLiteral("id")).toString() == trashId)
                folder = f.toObject();
    QCOMPARE(folder.value(QStringLiteral("type")).toString(), QStringLiteral("TRASH"));
    QCOMPARE(folder.value(QStringLiteral("totalCount")).toInt(), 1);

    const MailboxAnswer restored = call(suite, "POST",
                                        QStringLiteral("/api/v1/accounts/acc-1/messages/%1/restore").arg(id),
                                        "{}", token);
    QCOMPARE(restored.status, 200);
    // The folder the message was picked from: restoring puts it back where it was, not in some
    // default place.
    QCOMPARE(restored.data().value(QStringLiteral("folderId")).toString(), QStringLiteral("acc-1-inbox"));

    // A second delete reuses the folder made by the first.
    call(suite, method, path.arg(id), QString::fromUtf8(body).arg(id).toUtf8(), token);
    // Still one folder after two deletes; a second one would mean that the server creates a trash
    // each time.
    QCOMPARE(db.scalar(QStringLiteral(
                           "SELECT COUNT(*) FROM folders WHERE account_id = 'acc-1' AND type = 'TRASH'"))
                 .toInt(),
             1);
}

// Each row gives a deposit body, the status it must get, the summary members to check and whether
// an event follows. The outcomes of the rule rows depend on the rules r-1 to r-6 that the test
// inserts, so change the two together.
void LocalSuiteMailboxTest::depositBuildsTheGivenMessage_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<QJsonObject>("expected"); // members the answered summary must have
    QTest::addColumn<bool>("announced");

    // A literal that is not valid JSON becomes an empty object, and the row would then check no
    // member at all. Keep these texts well formed.
    const auto expect = [](const char *json) { return QJsonDocument::fromJson(json).object(); };
    QTest::newRow("everything given")
        << QByteArray(
               R"({"accountId":"acc-1","folderId":"acc-1-archive","fromAddress":"anne@example.org",)"
               R"("fromName":"Anne","to":["Moi <demo@example.test>"],"cc":["bob@example.org"],)"
               R"("subject":"Compte rendu","bodyText":"Voici le compte rendu.","bodyHtml":"<p>Voici</p>",)"
               R"("receivedAt":"2026-03-01T08:30:00+01:00","category":"promotions",)"
               R"("attachments":[{"filename":"cr.pdf","contentType":"application/pdf","sizeBytes":2048}]})")
        << 201
        << expect(
               R"({"accountId":"acc-1","folderId":"acc-1-archive","subject":"Compte rendu","fromAddress":"anne@example.org",)"
               R"("fromName":"Anne","toSummary":"Moi","preview":"Voici le compte rendu.","isRead":false,)"
               R"("receivedAt":"2026-03-01T07:30:00.000Z","category":"PROMOTIONS","hasAttachments":true})")
        << true;
    // With neither folder, recipient nor category given, the message lands in the inbox, is
    // addressed to the account itself and is filed as DIRECT.
    QTest::newRow("defaults")
        << QByteArray(R"({"accountId":"acc-1","fromAddress":"x@example.org","subject":"Salut"})") << 201
        << expect(
               R"({"folderId":"acc-1-inbox","toSummary":"demo@example.test","hasAttachments":false,"category":"DIRECT"})")
        << true;
    // The member has to be present and null: a missing one reads as undefined, which does not
    // equal null.
    QTest::newRow("outside the inbox, no category") << QByteArray(
        R"({"accountId":"acc-1","folderId":"acc-1-archive","fromAddress":"x@example.org","subject":"Salut"})")
                                                    << 201 << expect(R"({"category":null})") << true;
    // r-1 moves the message and stops the run. The subject would also match r-2, so isFlagged
    // being false proves that the later rules were not reached.
    QTest::newRow("a rule moves it and stops the run")
        << QByteArray(R"({"accountId":"acc-1","fromAddress":"boss@example.org","subject":"urgent"})") << 201
        << expect(R"({"folderId":"acc-1-archive","isFlagged":false})") << true;
    // r-2 matches "URGENT" whatever the case and flags; r-3 needs both its subject and its sender
    // condition and then adds its category. Neither stops the run, so both effects show.
    QTest::newRow("rules run in order")
        << QByteArray(R"({"accountId":"acc-1","fromAddress":"anne@example.org","subject":"Très urgent"})")
        << 201 << expect(R"({"folderId":"acc-1-inbox","isFlagged":true,"categories":["Suivi"]})") << true;
    // The subject matches r-2, but the sender contains "robot", its exception. r-3 does not apply
    // either, as it wants "anne" in the sender.
    QTest::newRow("the exception holds")
        << QByteArray(R"({"accountId":"acc-1","fromAddress":"robot@example.org","subject":"urgent"})") << 201
        << expect(R"({"folderId":"acc-1-inbox","isFlagged":false})") << true;
    QTest::newRow("a delete rule trashes it") << QByteArray(
        R"({"accountId":"acc-1","fromAddress":"anne@example.org","subject":"pour la corbeille"})")
                                              << 201 << expect(R"({"folderId":"acc-1-trash"})") << true;
    // r-5 points at "f-gone", which is no folder: the deposit still succeeds and the message stays
    // in the inbox.
    QTest::newRow("a rule to a folder that is gone")
        << QByteArray(R"({"accountId":"acc-1","fromAddress":"anne@example.org","subject":"perdu"})") << 201
        << expect(R"({"folderId":"acc-1-inbox"})") << true;
    // The same sender and subject as in the r-1 row, so the only difference is applyRules.
    QTest::newRow("rules off") << QByteArray(
        R"({"accountId":"acc-1","fromAddress":"boss@example.org","subject":"urgent","applyRules":false})")
                               << 201 << expect(R"({"folderId":"acc-1-inbox","isFlagged":false})") << true;
    // The message is stored as usual; only the event is held back.
    QTest::newRow("not announced") << QByteArray(
        R"({"accountId":"acc-1","fromAddress":"anne@example.org","subject":"chut","notify":false})")
                                   << 201 << expect(R"({"folderId":"acc-1-inbox"})") << false;
    QTest::newRow("unknown folder") << QByteArray(
        R"({"accountId":"acc-1","folderId":"acc-9-inbox","fromAddress":"a@example.org","subject":"x"})")
                                    << 404 << QJsonObject() << false;
    QTest::newRow("unreadable date") << QByteArray(
        R"({"accountId":"acc-1","fromAddress":"a@example.org","subject":"x","receivedAt":"hier"})")
                                     << 400 << QJsonObject() << false;
    QTest::newRow("attachment without a name") << QByteArray(
        R"({"accountId":"acc-1","fromAddress":"a@example.org","subject":"x","attachments":[{"sizeBytes":3}]})")
                                               << 400 << QJsonObject() << false;
}

void LocalSuiteMailboxTest::depositBuildsTheGivenMessage()
{
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    QFETCH(QJsonObject, expected);
    QFETCH(bool, announced);
    LocalSuiteFixture suite;
    Database &db = suite.server().db();
    // Clears the seeded rules, so that the outcomes depend on the list below alone.
    db.exec(QStringLiteral("DELETE FROM mail_rules"));
    // Values follow the column order of the INSERT; the last two are stop_processing and position.
    // r-6 is stored with enabled at 0, so its MARK_AS_READ must have no effect.
    const char *const rules[] = {
        "('r-1','acc-1','Chef',1,'FROM_CONTAINS','boss@',NULL,NULL,'MOVE_TO_FOLDER','acc-1-archive',NULL,"
        "NULL,1,0)",
        "('r-2','acc-1','Urgent',1,'SUBJECT_CONTAINS','URGENT',NULL,NULL,'FLAG',NULL,'FROM_CONTAINS','robot',"
        "0,1)",
        "('r-3','acc-1','Suivi',1,'SUBJECT_CONTAINS','urgent','FROM_CONTAINS','anne',"
        "'APPLY_CATEGORY','Suivi',NULL,NULL,0,2)",
        "('r-4','acc-1','Corbeille',1,'SUBJECT_CONTAINS','corbeille',NULL,NULL,'DELETE',NULL,NULL,NULL,0,3)",
        "('r-5','acc-1','Perdu',1,'SUBJECT_CONTAINS','perdu',NULL,NULL,'MOVE_TO_FOLDER','f-gone',NULL,NULL,0,"
        "4)",
        "('r-6','acc-1','Éteinte',0,'FROM_CONTAINS','',NULL,NULL,'MARK_AS_READ',NULL,NULL,NULL,0,5)",
    };
    for (const char *rule : rules)
        db.exec(QStringLiteral(
                    "INSERT INTO mail_rules (id, account_id, name, enabled, condition_type, condition_value, "
                    "condition2_type, condition2_value, action_type, action_value, exception_type, "
                    "exception_value, stop_processing, position) VALUES ")
                + QString::fromUtf8(rule));
    // Recording starts after the set-up, so the count below is about the deposit only.
    Events events;
    record(suite, events);

    const MailboxAnswer answer = call(suite, "POST", QStringLiteral("/__test/deposit"), body);
    QCOMPARE(answer.status, status);
    // Checked before the early return, so that refused deposits are also shown to announce
    // nothing.
    QCOMPARE(events.size(), announced ? 1 : 0);
    if (status != 201)
        return;
    const QJsonObject summary = answer.data();
    // Compares only the members a row names; a mismatch prints the whole summary.
    for (auto it = expected.constBegin(); it != expected.constEnd(); ++it)
        QVERIFY2(summary.value(it.key()) == it.value(),
                 qPrintable(it.key() + QStringLiteral(": ")
                            + QString::fromUtf8(QJsonDocument(summary).toJson())));

    // The answer is the stored message, and the counts follow it.
    const QString id = summary.value(QStringLiteral("id")).toString();
    // Taken from the answer and not from the request, because a rule may have moved the message.
    const QString folderId = summary.value(QStringLiteral("folderId")).toString();
    QCOMPARE(db.scalar(QStringLiteral("SELECT folder_id FROM messages WHERE id = ?"), {id}).toString(),
             folderId);
    // total_count is a stored number, so it is held against a real count of the folder's rows.
    QCOMPARE(db.scalar(QStringLiteral("SELECT total_count FROM folders WHERE id = ?"), {folderId}).toLongLong(),
             db.scalar(QStringLiteral("SELECT COUNT(*) FROM messages WHERE folder_id = ?"), {folderId})
                 .toLongLong());
    if (announced) {
        QCOMPARE(events[0].first, QStringLiteral("u-1"));
        QCOMPARE(events[0].second.value(QStringLiteral("subject")), summary.value(QStringLiteral("subject")));
    }
}

// A peer may not make the server buffer more than one client-sized frame per connection.
void LocalSuiteMailboxTest::stompReaderCapsTheFrameSize_data()
{
    QTest::addColumn<QByteArrayList>("chunks");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<int>("frames");

    const qsizetype cap = RealtimeStompReader::kMaxFrameBytes;
    // The command, header and blank line count towards the cap too, which is why the rows subtract
    // head.size().
    const QByteArray head("SEND\ndestination:/app/x\n\n");
    // Head, body and the closing NUL add up to exactly the cap: head.size() + (cap - head.size() -
    // 1) + 1.
    QTest::newRow("a frame of exactly the cap")
        << QByteArrayList{head + QByteArray(cap - head.size() - 1, 'x') + '\0'} << true << 1;
    // Head and body alone fill the cap, and the NUL is the byte too many.
    QTest::newRow("a body one byte past the cap")
        << QByteArrayList{head + QByteArray(cap - head.size(), 'x') + '\0'} << false << 0;
    // Only three body bytes arrive, so the refusal has to come from the declared length, before
    // the body is buffered.
    QTest::newRow("a declared length past the cap")
        << QByteArrayList{"SEND\ncontent-length:" + QByteArray::number(cap + 1) + "\n\nabc"} << false << 0;
    // Nine pieces of 1 MiB after the head. The row works only while the cap is below that total; a
    // larger cap needs more pieces.
    QByteArrayList pieces{head};
    for (int i = 0; i < 9; ++i)
        pieces.append(QByteArray(1024 * 1024, 'x'));
    QTest::newRow("an unterminated frame fed in pieces") << pieces << false << 0;
    // The same amount as header lines, with no blank line to end them, so the limit has to hold
    // before any body starts.
    QByteArrayList headers{"SEND\n"};
    for (int i = 0; i < 9; ++i)
        headers.append(QByteArray("h:") + QByteArray(1024 * 1024, 'v') + '\n');
    QTest::newRow("header lines that never end") << headers << false << 0;
    // Three frames in one chunk, with a bare newline between the second and third, which STOMP
    // allows between frames. What follows a large frame must still be read.
    QTest::newRow("small frames after a large one")
        << QByteArrayList{head + QByteArray(cap / 2, 'x') + '\0' + head + "y" + '\0' + "\n" + head + "z"
                          + '\0'}
        << true << 3;
}

void LocalSuiteMailboxTest::stompReaderCapsTheFrameSize()
{
    QFETCH(QByteArrayList, chunks);
    QFETCH(bool, accepted);
    QFETCH(int, frames);
    RealtimeStompReader reader;
    QList<RealtimeStompFrame> read;
    bool ok = true;
    // feed() stands on the left of && so that it runs for every chunk, even after a refusal; ok
    // then keeps the first failure.
    for (const QByteArray &chunk : chunks)
        ok = reader.feed(chunk, read) && ok;
    QCOMPARE(ok, accepted);
    QCOMPARE(read.size(), frames);
    QCOMPARE(reader.frameTooLarge(), !accepted);
    if (!accepted) {
        QCOMPARE(reader.bufferedBytes(), 0); // nothing kept once refused
        // A refusal is final: the reader does not recover when a small input follows.
        QVERIFY(!reader.feed("SEND\n\nok\0", read));
    }
}

// Over a real socket: CONNECT frames are remembered only up to a bound, and a frame past the
// cap ends the connection with an ERROR that says why.
void LocalSuiteMailboxTest::realtimeHubKeepsItsMemoryBounded()
{
    LocalSuiteFixture suite;
    RealtimeHub *hub = RealtimeHub::of(suite.server());
    QVERIFY(hub);
    QString wsOrigin = suite.origin().toString();
    // Only the scheme changes; host and port stay those of the HTTP listener.
    wsOrigin.replace(QLatin1String("http:"), QLatin1String("ws:"));
    const QByteArray token = suite.accessTokenFor().toLatin1();

    QWebSocket socket;
    // Collects text and binary messages alike, so the checks do not depend on which kind the
    // server answers with.
    QByteArrayList received;
    connect(&socket, &QWebSocket::textMessageReceived, this,
            [&](const QString &text) { received.append(text.toUtf8()); });
    connect(&socket, &QWebSocket::binaryMessageReceived, this,
            [&](const QByteArray &bytes) { received.append(bytes); });
    QSignalSpy opened(&socket, &QWebSocket::connected);
    socket.open(QUrl(wsOrigin + QStringLiteral("/ws/mail")));
    QVERIFY(opened.wait(hang_guard::kLimitMs));

    // Fifty more than the hub keeps, so that some of them have to be dropped.
    const int sent = int(RealtimeHub::kKeptConnectFrames) + 50;
    QByteArray connects;
    for (int i = 0; i < sent; ++i)
        connects += "CONNECT\naccept-version:1.2\nhost:h" + QByteArray::number(i) + "\nAuthorization:Bearer "
                    + token + "\n\n" + '\0';
    // The CONNECT frames travel as one WebSocket message, each with its own host number and
    // closing NUL, so the server has to split them itself.
    socket.sendTextMessage(QString::fromUtf8(connects));
    // Every frame gets its CONNECTED, including those whose record is dropped: the bound limits
    // what is remembered, not what is answered.
    QTRY_VERIFY_WITH_TIMEOUT(received.join().count("CONNECTED\n") == sent, hang_guard::kLimitMs);
    const auto kept = hub->connectFrames();
    QCOMPARE(kept.size(), RealtimeHub::kKeptConnectFrames);
    // The newest frame is among those kept, in last place, so the ones dropped are older.
    QVERIFY(kept.last().contains(qMakePair(QStringLiteral("host"), QStringLiteral("h%1").arg(sent - 1))));

    // Forgets the CONNECTED answers, so the search below sees only what the oversized frame
    // brings.
    received.clear();
    QSignalSpy closed(&socket, &QWebSocket::disconnected);
    // The frame has no closing NUL: the server has to refuse it by its size, without waiting for
    // its end.
    socket.sendBinaryMessage("SEND\ndestination:/app/x\n\n"
                             + QByteArray(RealtimeStompReader::kMaxFrameBytes + 1, 'x'));
    QVERIFY(closed.wait(hang_guard::kLimitMs));
    QVERIFY2(received.join().contains("message:frame_too_large"), received.join().left(200).constData());
}

// The .moc file is included after the class because the code moc writes for a Q_OBJECT class in a
// .cpp file needs the full definition.
RZ_TEST_CLASS(LocalSuiteMailboxTest)
#include "local_suite_mailbox_test.moc"
