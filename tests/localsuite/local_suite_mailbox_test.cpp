// The local suite's mailbox and realtime guarantees that client tests lean on: events go out
// only for committed changes, the trash never loses a message, the deposit control builds the
// message it is given, and the realtime reader keeps its memory bounded.
#include "support/local_suite_fixture.h"

#include "localsuite/database.h"
#include "localsuite/mailbox_store.h"

#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>
#include <QtTest>

#include <stdexcept>

using namespace localsuite;

namespace {

struct Answer {
    int status = 0;
    QJsonObject json;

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
    QNetworkAccessManager nam_;

    Answer call(LocalSuiteFixture &suite, const QByteArray &method, const QString &path, const QByteArray &body = {},
                const QString &token = {})
    {
        QNetworkRequest request(QUrl(suite.origin().toString() + path));
        if (!body.isEmpty())
            request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        if (!token.isEmpty())
            request.setRawHeader("Authorization", "Bearer " + token.toLatin1());
        QNetworkReply *reply = nam_.sendCustomRequest(request, method, body);
        if (!reply->isFinished()) {
            QEventLoop loop;
            connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
            QTimer::singleShot(10000, &loop, &QEventLoop::quit);
            loop.exec();
        }
        Answer a;
        a.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        a.json = QJsonDocument::fromJson(reply->readAll()).object();
        reply->deleteLater();
        return a;
    }

    static void record(LocalSuiteFixture &suite, Events &events)
    {
        QObject::connect(&suite.server(), &LocalSuiteServer::userEvent, &suite.server(),
                         [&events](const QString &user, const QJsonObject &event) { events.append({user, event}); });
    }

private Q_SLOTS:
    void eventsFollowTheCommit_data();
    void eventsFollowTheCommit();
    void trashWithoutTrashFolderKeepsTheMessage_data();
    void trashWithoutTrashFolderKeepsTheMessage();
};

// A message sent to another account of this server announces the copy to its owner, but only
// once the change is stored: a rolled-back send announces nothing.
void LocalSuiteMailboxTest::eventsFollowTheCommit_data()
{
    QTest::addColumn<bool>("rollBack");
    QTest::newRow("committed") << false;
    QTest::newRow("rolled back") << true;
}

void LocalSuiteMailboxTest::eventsFollowTheCommit()
{
    QFETCH(bool, rollBack);
    LocalSuiteFixture suite;
    LocalSuiteServer &server = suite.server();
    Events events;
    record(suite, events);
    const qint64 inboxBefore =
        server.db().scalar(QStringLiteral("SELECT COUNT(*) FROM messages WHERE account_id = 'acc-o1'")).toLongLong();

    bool eventBeforeCommit = true;
    try {
        server.db().transaction([&] {
            MailboxStore store(server);
            NewMessage m;
            m.accountId = QStringLiteral("acc-1");
            m.folderId = store.folderOf(m.accountId, QStringLiteral("DRAFTS"));
            m.isDraft = true;
            m.direction = QStringLiteral("OUTBOUND");
            m.subject = QStringLiteral("Bonjour");
            m.recipients.append(NewRecipient{QStringLiteral("TO"), QStringLiteral("other@example.test")});
            store.deliver(m.accountId, store.insert(m));
            eventBeforeCommit = !events.isEmpty();
            if (rollBack)
                throw std::runtime_error("undone");
        });
    } catch (const std::runtime_error &) {
        QVERIFY(rollBack);
    }

    QVERIFY(!eventBeforeCommit);
    const qint64 inboxAfter =
        server.db().scalar(QStringLiteral("SELECT COUNT(*) FROM messages WHERE account_id = 'acc-o1'")).toLongLong();
    if (rollBack) {
        QCOMPARE(inboxAfter, inboxBefore);
        QVERIFY(events.isEmpty());
        // Nothing stale is left queued for the next change either.
        server.db().transaction([] {});
        QVERIFY(events.isEmpty());
    } else {
        QCOMPARE(inboxAfter, inboxBefore + 1);
        QCOMPARE(events.size(), 1);
        QCOMPARE(events[0].second.value(QStringLiteral("accountId")).toString(), QStringLiteral("acc-o1"));
        QCOMPARE(events[0].second.value(QStringLiteral("subject")).toString(), QStringLiteral("Bonjour"));
    }
}

// An account that has no trash (some outside servers offer none) gets one on the first delete;
// the message stays restorable instead of vanishing.
void LocalSuiteMailboxTest::trashWithoutTrashFolderKeepsTheMessage_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path"); // %1: the message id
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("single delete") << QByteArray("DELETE") << "/api/v1/accounts/acc-1/messages/%1" << QByteArray();
    QTest::newRow("bulk trash") << QByteArray("POST") << "/api/v1/accounts/acc-1/messages/trash"
                                << QByteArray(R"({"messageIds":["%1"]})");
}

void LocalSuiteMailboxTest::trashWithoutTrashFolderKeepsTheMessage()
{
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(QByteArray, body);
    LocalSuiteFixture suite;
    Database &db = suite.server().db();
    db.exec(QStringLiteral("DELETE FROM messages WHERE folder_id = 'acc-1-trash'"));
    db.exec(QStringLiteral("DELETE FROM folders WHERE id = 'acc-1-trash'"));
    const QString id =
        db.scalar(QStringLiteral("SELECT id FROM messages WHERE folder_id = 'acc-1-inbox' ORDER BY id LIMIT 1")).toString();
    QVERIFY(!id.isEmpty());
    const QString token = suite.accessTokenFor();

    const Answer deleted = call(suite, method, path.arg(id), QString::fromUtf8(body).arg(id).toUtf8(), token);
    QVERIFY2(deleted.status == 200 || deleted.status == 204, qPrintable(QString::number(deleted.status)));

    const Answer trash = call(suite, "GET", QStringLiteral("/api/v1/accounts/acc-1/trash"), {}, token);
    QCOMPARE(trash.status, 200);
    QCOMPARE(trash.list().size(), 1);
    const QJsonObject inTrash = trash.list().at(0).toObject();
    QCOMPARE(inTrash.value(QStringLiteral("id")).toString(), id);
    const QString trashId = inTrash.value(QStringLiteral("folderId")).toString();
    QJsonObject folder;
    for (const QJsonValue &account : call(suite, "GET", QStringLiteral("/api/v1/accounts"), {}, token).list())
        for (const QJsonValue &f : account.toObject().value(QStringLiteral("folders")).toArray())
            if (f.toObject().value(QStringLiteral("id")).toString() == trashId)
                folder = f.toObject();
    QCOMPARE(folder.value(QStringLiteral("type")).toString(), QStringLiteral("TRASH"));
    QCOMPARE(folder.value(QStringLiteral("totalCount")).toInt(), 1);

    const Answer restored = call(suite, "POST", QStringLiteral("/api/v1/accounts/acc-1/messages/%1/restore").arg(id), "{}", token);
    QCOMPARE(restored.status, 200);
    QCOMPARE(restored.data().value(QStringLiteral("folderId")).toString(), QStringLiteral("acc-1-inbox"));

    // A second delete reuses the folder made by the first.
    call(suite, method, path.arg(id), QString::fromUtf8(body).arg(id).toUtf8(), token);
    QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM folders WHERE account_id = 'acc-1' AND type = 'TRASH'")).toInt(), 1);
}

QTEST_GUILESS_MAIN(LocalSuiteMailboxTest)
#include "local_suite_mailbox_test.moc"
