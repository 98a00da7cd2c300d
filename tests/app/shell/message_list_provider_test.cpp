// The message-list holder of the shown folder against the local suite server: one holder per
// route token and folder, found by the views under the host, the special lists and the
// focused inbox chosen from the token, unread changes reported for the folder, and moves.
#include "app/shell/message_list_provider.h"
#include "core/widgets/provided.h"
#include "features/messages/application/message_list_cubit.h"
#include "features/messages/data/message_repository.h"
#include "localsuite/mailbox_store.h"
#include "support/api_client_for.h"
#include "support/hang_guard.h"
#include "support/local_suite_fixture.h"
#include "support/test_group.h"

#include <QPointer>
#include <QTest>

namespace {

// These ids have to agree with the local suite's account, and listRequests() below cuts off a path
// prefix that contains the same account id.
const QString kAccount = QStringLiteral("acc-1");
const QString kInbox = QStringLiteral("acc-1-inbox");
const QString kArchive = QStringLiteral("acc-1-archive");

// Member order matters: the provider's initializer calls dependencies(), which already needs the
// suite, and the host must exist before the view and the provider. The callbacks keep the
// fixture's address, so it must not be copied or moved.
struct ProviderFixture {
    LocalSuiteFixture suite;
    QWidget host;
    // Owned by the host through its parent chain, so it is never deleted here.
    QWidget *view = new QWidget(new QWidget(&host)); // a list view two levels down
    bool focused = false;
    QList<QPair<QString, int>> deltas;
    MessageListProvider provider{&host, dependencies()};

    MessageListProvider::Dependencies dependencies()
    {
        MessageListProvider::Dependencies deps;
        deps.repository = std::make_shared<MessageRepository>(apiClientFor(suite));
        deps.focusedInbox = [this] { return focused; };
        deps.adjustUnread = [this](const QString &folderId, int delta) { deltas.append({folderId, delta}); };
        return deps;
    }

    // Looks the holder up from the nested view, the way a list widget would, so a match shows that
    // it can be reached through the ancestors.
    MessageListCubit *seen() const { return provided<MessageListCubit>(view); }

    // Waits until the state has left the first alternative of its variant. Any later alternative
    // ends the wait, not just MessageListLoaded, so a caller that needs rows still has to get that
    // alternative.
    bool loaded() const
    {
        return QTest::qWaitFor([&] { return provider.current() && provider.current()->state().index() != 0; },
                               hang_guard::kLimitMs);
    }

    // The list loads the server saw, in order, without the requests for pinned messages. The
    // account prefix is cut by length, and the query is put back after a "?": a GET of the inbox's
    // messages with "size=50" reads "/folders/acc-1-inbox/messages?size=50".
    QStringList listRequests() const
    {
        QStringList out;
        for (const auto &r : suite.requests())
            if (r.method == QLatin1String("GET") && !r.path.endsWith(QLatin1String("/pinned")))
                out << r.path.mid(QStringLiteral("/api/v1/accounts/acc-1").size())
                           + (r.query.isEmpty() ? QString() : QLatin1Char('?') + r.query);
        return out;
    }
};

// Used with every token that resolves, so that where two lists differ, the token alone made the
// difference.
ResolvedFolder resolvedInbox()
{
    return {kAccount, kInbox};
}

} // namespace

class MessageListProviderTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void oneHolderPerKey();
    void listChosenByToken_data();
    void listChosenByToken();
    void unresolvedFolderHasNoHolder();
    void unreadChangesReachTheFolder();
    void moveGoesThroughTheHolder();
};

void MessageListProviderTest::oneHolderPerKey()
{
    ProviderFixture f;
    f.provider.update(QStringLiteral("INBOX"), resolvedInbox());
    // A QPointer turns null when its object is deleted, which the check for the first holder's end
    // relies on.
    QPointer<MessageListCubit> first = f.provider.current();
    QVERIFY(first);
    QCOMPARE(f.provider.key(), QStringLiteral("INBOX:acc-1-inbox"));
    QCOMPARE(f.seen(), first.data());

    // The same key keeps the holder (a new query or an open message do not change it).
    f.provider.update(QStringLiteral("INBOX"), resolvedInbox());
    QCOMPARE(f.provider.current(), first.data());

    // "SNOOZED" and "outbox" live on the inbox id but are lists of their own.
    QStringList keys;
    for (const QString &token :
         {QStringLiteral("SNOOZED"), QStringLiteral("outbox"), QStringLiteral("INBOX")}) {
        QPointer<MessageListCubit> before = f.provider.current();
        f.provider.update(token, resolvedInbox());
        QVERIFY(f.provider.current() != before.data());
        // The old holder leaves the host at once, so the views find only the new one.
        QCOMPARE(f.seen(), f.provider.current());
        // The old holder is closed by the time update() returns but not yet deleted, so it can
        // still be asked here.
        QVERIFY(before && before->isClosed());
        keys << f.provider.key();
    }
    // The key is the token as it was passed, a colon and the folder id. Coming back to INBOX gives
    // the same key as at the start, yet the loop has checked that the holder is a new one.
    QCOMPARE(keys, QStringList({"SNOOZED:acc-1-inbox", "outbox:acc-1-inbox", "INBOX:acc-1-inbox"}));
    // Deletion waits for the event loop, so the very first holder is polled for.
    QTRY_VERIFY(!first);

    // Another account with the same folder id still gets a holder of its own.
    QPointer<MessageListCubit> before = f.provider.current();
    // Only the account differs from the previous update; token and folder id are the same.
    f.provider.update(QStringLiteral("INBOX"), ResolvedFolder{QStringLiteral("acc-2"), kInbox});
    QVERIFY(f.provider.current() != before.data());
    QCOMPARE(f.provider.current()->accountId(), QStringLiteral("acc-2"));
}

// Tokens match whatever their case, as "inbox" and "Outbox" show. The focused inbox adds
// "category=DIRECT" only when the token names the inbox; the folder's own id with the same setting
// asks for the whole folder. Outbox, snoozed and trash have paths of their own, although the
// resolved folder is the inbox in every row.
void MessageListProviderTest::listChosenByToken_data()
{
    QTest::addColumn<QString>("token");
    QTest::addColumn<bool>("focused");
    QTest::addColumn<QString>("request");
    QTest::newRow("inbox") << "INBOX" << false << "/folders/acc-1-inbox/messages?size=50";
    QTest::newRow("inbox, focused") << "inbox" << true
                                    << "/folders/acc-1-inbox/messages?size=50&category=DIRECT";
    QTest::newRow("folder id, focused") << "acc-1-inbox" << true << "/folders/acc-1-inbox/messages?size=50";
    QTest::newRow("outbox") << "Outbox" << false << "/outbox";
    QTest::newRow("snoozed") << "snoozed" << false << "/snoozed";
    QTest::newRow("trash") << "TRASH" << false << "/trash";
}

void MessageListProviderTest::listChosenByToken()
{
    QFETCH(QString, token);
    QFETCH(bool, focused);
    QFETCH(QString, request);
    ProviderFixture f;
    // Set before update(), which starts the load and so needs the choice already made.
    f.focused = focused;
    f.provider.update(token, resolvedInbox()); // loads at once
    QVERIFY(f.loaded());
    // Compares the whole list, so a second load or a request to another path fails too.
    QCOMPARE(f.listRequests(), QStringList{request});
}

void MessageListProviderTest::unresolvedFolderHasNoHolder()
{
    ProviderFixture f;
    f.provider.update(QStringLiteral("INBOX"), resolvedInbox());
    QPointer<MessageListCubit> holder = f.provider.current();
    f.provider.update(QStringLiteral("nowhere"), std::nullopt);
    QVERIFY(!f.provider.current());
    QVERIFY(!f.seen());
    // No event loop has run since the update, so the closed holder still exists and the pointer
    // can be followed.
    QVERIFY(holder->isClosed());
    // With no holder the move must still finish, with a result that is not ok.
    QVERIFY(!QCoro::waitFor(f.provider.moveOne(QStringLiteral("m-1"), kArchive)).ok);
}

void MessageListProviderTest::unreadChangesReachTheFolder()
{
    ProviderFixture f;
    localsuite::MailboxStore store(f.suite.server());
    store.insert({.accountId = kAccount,
                  .folderId = kInbox,
                  .subject = QStringLiteral("Hello"),
                  .fromAddress = QStringLiteral("a@example.test"),
                  .receivedAt = QDateTime::currentDateTimeUtc()});
    store.refreshCounts(kAccount);
    f.provider.update(QStringLiteral("INBOX"), resolvedInbox());
    QVERIFY(f.loaded());
    // A reference into the holder's current state. Only the id is copied out of it, and the rows
    // are not read again after setRead(), which may replace that state.
    const auto &rows = std::get<MessageListLoaded>(f.provider.current()->state()).messages;
    QVERIFY(!rows.isEmpty());
    QString unread;
    for (const MessageSummary &m : rows)
        if (!m.isRead)
            unread = m.id;
    QVERIFY(!unread.isEmpty());
    QVERIFY(QCoro::waitFor(f.provider.current()->setRead(unread, true)));
    // Exactly one report: marking one unread message as read lowers the inbox's count by 1.
    QCOMPARE(f.deltas, (QList<QPair<QString, int>>{{kInbox, -1}}));
}

void MessageListProviderTest::moveGoesThroughTheHolder()
{
    ProviderFixture f;
    localsuite::MailboxStore store(f.suite.server());
    const QString id = store.insert({.accountId = kAccount,
                                     .folderId = kInbox,
                                     .subject = QStringLiteral("Move me"),
                                     .fromAddress = QStringLiteral("a@example.test"),
                                     .receivedAt = QDateTime::currentDateTimeUtc()});
    store.refreshCounts(kAccount);
    f.provider.update(QStringLiteral("INBOX"), resolvedInbox());
    QVERIFY(f.loaded());
    // The provider passes the move to its current holder. The rows are read straight afterwards
    // without polling, so the message must have left the list by the time the move completes.
    QVERIFY(QCoro::waitFor(f.provider.moveOne(id, kArchive)).ok);
    for (const MessageSummary &m : std::get<MessageListLoaded>(f.provider.current()->state()).messages)
        QVERIFY(m.id != id);
}

RZ_TEST_CLASS(MessageListProviderTest)
#include "message_list_provider_test.moc"
