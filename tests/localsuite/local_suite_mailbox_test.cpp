// The local suite's mailbox and realtime guarantees that client tests lean on: events go out
// only for committed changes, the trash never loses a message, the deposit control builds the
// message it is given, and the realtime reader keeps its memory bounded.
#include "support/local_suite_fixture.h"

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

QTEST_GUILESS_MAIN(LocalSuiteMailboxTest)
#include "local_suite_mailbox_test.moc"
