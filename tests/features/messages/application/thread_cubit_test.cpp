// The conversation holder against the in-process local suite server.
#include "mailbox_fixture.h"

#include "features/messages/application/thread_cubit.h"
#include "support/test_group.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

using localsuite::NewMessage;

namespace {

// A set drops order and duplicates, so the tests that go through it compare membership alone and
// don't tie the thread to one order.
QSet<QString> setOf(const QStringList &ids)
{
    return QSet<QString>(ids.begin(), ids.end());
}

// Gives an empty list in every state but ThreadLoaded, so comparing a thread that is loading or
// failed fails the check instead of throwing as std::get would.
QStringList idsOf(const ThreadCubit &cubit)
{
    QStringList ids;
    if (const auto *l = std::get_if<ThreadLoaded>(&cubit.state())) {
        for (const auto &m : l->messages)
            ids.append(m.id);
    }
    return ids;
}

} // namespace

class ThreadCubitTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<MailboxFixture> box_;
    const QString thread_ = QStringLiteral("t-conv");
    // Refilled by init() for each test, so index 0 is "Question", 1 its reply and 2 the draft.
    QStringList ids_; // oldest first; the last one is a draft

    // Without the draft flag, the folder and direction stay as NewMessage and the fixture leave
    // them.
    QString insertInThread(const QString &subject, int minutesAgo, bool draft = false)
    {
        NewMessage m;
        m.threadId = thread_;
        m.subject = subject;
        if (draft) {
            m.folderId = kDrafts;
            m.isDraft = true;
            m.direction = QStringLiteral("OUTBOUND");
        }
        return box_->insert(m, minutesAgo);
    }

private Q_SLOTS:
    // Qt Test runs this before every test function, so each one gets its own server and mailbox,
    // and no trash, lock or fault carries over.
    void init()
    {
        box_ = std::make_unique<MailboxFixture>();
        ids_ = {insertInThread(QStringLiteral("Question"), 30),
                insertInThread(QStringLiteral("Re: Question"), 20),
                insertInThread(QStringLiteral("Re: Re: Question"), 10, true)};
        // Empties the log after the setup, so trashAllBeforeLoadDoesNothing can demand that no API
        // request at all was made.
        box_->suite->clearRequests();
    }

    void cleanup() { box_.reset(); }

    void loadsWithoutLoadingState()
    {
        ThreadCubit cubit(box_->repository, kAccount, thread_);
        QVERIFY(std::holds_alternative<ThreadLoading>(cubit.state()));
        // Counting starts after construction, when the state is already ThreadLoading. A single
        // change therefore means load() went straight to its result without announcing a loading
        // state again.
        int changes = 0;
        connect(&cubit, &kit::CubitBase::changed, this, [&] { ++changes; });
        QCoro::waitFor(cubit.load());
        QCOMPARE(changes, 1);
        QCOMPARE(setOf(idsOf(cubit)), setOf(ids_));
        QVERIFY(std::get<ThreadLoaded>(cubit.state()).hasSiblings());
    }

    void singleMessageHasNoSiblings()
    {
        NewMessage alone;
        alone.threadId = QStringLiteral("t-alone");
        alone.subject = QStringLiteral("Seul");
        box_->insert(alone);
        ThreadCubit cubit(box_->repository, kAccount, QStringLiteral("t-alone"));
        QCoro::waitFor(cubit.load());
        QCOMPARE(idsOf(cubit).size(), 1);
        QVERIFY(!std::get<ThreadLoaded>(cubit.state()).hasSiblings());
    }

    void failedLoadIsAnError()
    {
        // Set before load(), as the rule has to be in place when the GET arrives.
        box_->fault(QStringLiteral("GET"),
                    QStringLiteral("/threads/") + thread_ + QStringLiteral("/messages"), 500);
        ThreadCubit cubit(box_->repository, kAccount, thread_);
        QCoro::waitFor(cubit.load());
        QVERIFY(std::holds_alternative<ThreadError>(cubit.state()));
    }

    void trashAllSkipsDrafts()
    {
        ThreadCubit cubit(box_->repository, kAccount, thread_);
        QCoro::waitFor(cubit.load());
        // Drops what load() sent, so the log from here on belongs to trashAll() alone.
        box_->suite->clearRequests();

        // The result is the number of messages trashed: three loaded, less the draft, gives 2.
        QCOMPARE(QCoro::waitFor(cubit.trashAll()), 2);

        const auto posts = box_->requestsOf(QStringLiteral("POST"));
        QCOMPARE(posts.size(), 1);
        QCOMPARE(posts.first().path, QStringLiteral("/api/v1/accounts/acc-1/messages/trash"));
        const QJsonArray sent = QJsonDocument::fromJson(posts.first().body)
                                    .object()
                                    .value(QStringLiteral("messageIds"))
                                    .toArray();
        QStringList sentIds;
        for (const auto &v : sent)
            sentIds.append(v.toString());
        QCOMPARE(setOf(sentIds), (QSet<QString>{ids_.at(0), ids_.at(1)}));
        // The draft is left in the state with no second load, so trashAll() itself takes the
        // trashed rows out.
        QCOMPARE(idsOf(cubit), QStringList{ids_.at(2)});
    }

    void trashAllKeepsWhatTheServerDidNotTrash()
    {
        // A locked message is refused by the server: only the other one leaves.
        localsuite::MailboxStore(box_->suite->server()).lock({ids_.at(0)});
        ThreadCubit cubit(box_->repository, kAccount, thread_);
        QCoro::waitFor(cubit.load());
        // Two ids qualify and one is locked, so the count follows the server's answer (1), not the
        // number asked for (2).
        QCOMPARE(QCoro::waitFor(cubit.trashAll()), 1);
        QCOMPARE(setOf(idsOf(cubit)), (QSet<QString>{ids_.at(0), ids_.at(2)}));
    }

    void trashAllFailureChangesNothing()
    {
        ThreadCubit cubit(box_->repository, kAccount, thread_);
        QCoro::waitFor(cubit.load());
        // Kept as a list, not a set, so a failed call may not reorder the messages either.
        const QStringList before = idsOf(cubit);
        box_->fault(QStringLiteral("POST"), QStringLiteral("/messages/trash"), 500);
        // The failure comes back as 0 and is not thrown to the caller.
        QCOMPARE(QCoro::waitFor(cubit.trashAll()), 0);
        QCOMPARE(idsOf(cubit), before);
    }

    void trashAllWithOnlyDraftsSendsNothing()
    {
        NewMessage d;
        d.threadId = QStringLiteral("t-drafts");
        d.folderId = kDrafts;
        d.isDraft = true;
        d.direction = QStringLiteral("OUTBOUND");
        box_->insert(d);
        ThreadCubit cubit(box_->repository, kAccount, QStringLiteral("t-drafts"));
        QCoro::waitFor(cubit.load());
        box_->suite->clearRequests();
        QCOMPARE(QCoro::waitFor(cubit.trashAll()), 0);
        // With nothing left after the drafts are skipped, the POST is not made, rather than sent
        // with an empty id list.
        QVERIFY(box_->requestsOf(QStringLiteral("POST")).isEmpty());
    }

    void trashAllBeforeLoadDoesNothing()
    {
        ThreadCubit cubit(box_->repository, kAccount, thread_);
        // The state is still ThreadLoading here, so there are no known messages to act on.
        QCOMPARE(QCoro::waitFor(cubit.trashAll()), 0);
        QVERIFY(box_->apiRequests().isEmpty());
    }
};

// The class has Q_OBJECT inside a .cpp file, so moc's output must be included below, where the
// class definition is visible.
RZ_TEST_CLASS(ThreadCubitTest)
#include "thread_cubit_test.moc"
