// The search holder against the in-process local suite server: pages of 50 by offset,
// rows never listed twice, optimistic row changes and removals.
#include "mailbox_fixture.h"

#include "features/messages/application/search_cubit.h"
#include "support/test_group.h"

#include <QUrlQuery>
#include <QtTest>

using localsuite::NewMessage;

namespace {

// Null unless the search has results to show. The pointer leads into the cubit's state, so it has
// to be fetched again after a change.
const SearchLoaded *loadedOf(const SearchCubit &cubit)
{
    return std::get_if<SearchLoaded>(&cubit.state());
}

// Ids in the order they are listed. The list is also empty when the state is not loaded, so an
// empty answer alone doesn't prove that a search found nothing.
QStringList idsOf(const SearchCubit &cubit)
{
    QStringList ids;
    if (const auto *l = loadedOf(cubit)) {
        for (const auto &m : l->results)
            ids.append(m.id);
    }
    return ids;
}

// A set keeps one of each id, so a repeat makes it smaller: a, b, a gives 2 against 3.
bool hasDuplicates(const QStringList &ids)
{
    return QSet<QString>(ids.begin(), ids.end()).size() != ids.size();
}

// Points at the row inside the cubit's list, or is null if the row is not there. A state change
// may replace that list, so tests copy the row when they need it later.
const MessageSummary *rowOf(const SearchCubit &cubit, const QString &id)
{
    if (const auto *l = loadedOf(cubit)) {
        for (const auto &m : l->results)
            if (m.id == id)
                return &m;
    }
    return nullptr;
}

} // namespace

// Each test seeds messages that share one rare word, searches for it and then checks both the
// listed rows and the search requests the server received. The mailbox is new for each test and
// each table row.
class SearchCubitTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<MailboxFixture> box_;

    // `n` messages whose subject holds the searched word, newest first in id order.
    QStringList seed(int n, const QString &folder = kInbox)
    {
        QStringList ids;
        for (int i = 0; i < n; ++i) {
            NewMessage m;
            m.folderId = folder;
            m.subject = QStringLiteral("Zorbatex rapport %1").arg(i);
            // The second argument grows with the index, so the first message is the newest. A
            // later insert with 1 comes ahead of all of these.
            ids.append(box_->insert(m, 10 + i));
        }
        // Drops everything recorded up to now, so request counts start at zero after seeding.
        box_->suite->clearRequests();
        return ids;
    }

    // Picks the search requests out of all GETs by the end of their path and parses their
    // parameters, so tests can check paging without comparing whole URLs.
    QList<QUrlQuery> searchQueries() const
    {
        QList<QUrlQuery> out;
        for (const auto &r : box_->requestsOf(QStringLiteral("GET"))) {
            if (r.path.endsWith(QLatin1String("/messages/search")))
                out.append(QUrlQuery(r.query));
        }
        return out;
    }

private Q_SLOTS:
    void init() { box_ = std::make_unique<MailboxFixture>(); }
    void cleanup() { box_.reset(); }

    void pagesByOffset_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("hasMoreAfterFirst");
        QTest::addColumn<int>("afterMore"); // -1: no second request

        QTest::newRow("fewer than a page") << 49 << false << -1;
        // A full page can't tell whether more rows exist, so exactly 50 results still report more.
        // The next request then brings nothing and settles it.
        QTest::newRow("exactly a page") << 50 << true << 50;
        QTest::newRow("a page and a half") << 75 << true << 75;
        QTest::newRow("two full pages") << 100 << true << 100;
    }

    void pagesByOffset()
    {
        QFETCH(int, count);
        QFETCH(bool, hasMoreAfterFirst);
        QFETCH(int, afterMore);

        seed(count);
        SearchCubit cubit(box_->repository, kAccount);
        QCoro::waitFor(cubit.run(QStringLiteral("zorbatex")));
        QVERIFY(loadedOf(cubit));
        QCOMPARE(loadedOf(cubit)->query, QStringLiteral("zorbatex"));
        QCOMPARE(loadedOf(cubit)->results.size(), qMin(count, 50));
        QCOMPARE(loadedOf(cubit)->hasMore, hasMoreAfterFirst);
        QCOMPARE(searchQueries().size(), 1);
        QCOMPARE(searchQueries().first().queryItemValue(QStringLiteral("size")), QStringLiteral("50"));
        // The first page leaves the offset out instead of sending 0, and a search without a folder
        // sends no folderId.
        QVERIFY(!searchQueries().first().hasQueryItem(QStringLiteral("offset")));
        QVERIFY(!searchQueries().first().hasQueryItem(QStringLiteral("folderId")));

        QCoro::waitFor(cubit.loadMore());
        // With 49 rows the cubit already knows that it has everything, so loadMore() must not send
        // a second request.
        if (afterMore < 0) {
            QCOMPARE(searchQueries().size(), 1);
            return;
        }
        QCOMPARE(searchQueries().size(), 2);
        QCOMPARE(searchQueries().last().queryItemValue(QStringLiteral("offset")), QStringLiteral("50"));
        QCOMPARE(searchQueries().last().queryItemValue(QStringLiteral("q")), QStringLiteral("zorbatex"));
        QCOMPARE(loadedOf(cubit)->results.size(), afterMore);
        QVERIFY(!hasDuplicates(idsOf(cubit)));
        QVERIFY(!loadedOf(cubit)->loadingMore);
        // The rows beyond the first 50 form the second page, and only a full one reports more: 75
        // gives 25 and false, 100 gives 50 and true.
        QCOMPARE(loadedOf(cubit)->hasMore, afterMore - 50 >= 50);
    }

    // A message arriving between two pages pushes the first page's last row onto the
    // second page: it is not listed twice.
    void rowsShiftedBetweenPagesAreNotRepeated()
    {
        seed(60);
        SearchCubit cubit(box_->repository, kAccount);
        QCoro::waitFor(cubit.run(QStringLiteral("zorbatex")));
        NewMessage newest;
        newest.subject = QStringLiteral("Zorbatex nouveau");
        // Newer than the seeded rows, so each of them moves down by one place on the server while
        // the cubit still holds its first 50.
        box_->insert(newest, 1);

        QCoro::waitFor(cubit.loadMore());

        const QStringList ids = idsOf(cubit);
        QVERIFY(!hasDuplicates(ids));
        // The second page starts at offset 50 and now holds 11 rows, the first of which is already
        // listed. Dropping it leaves 50 + 10 = 60. The new message itself lies before the offset
        // and is not among them.
        QCOMPARE(ids.size(), 60);
        QVERIFY(!loadedOf(cubit)->hasMore);
    }

    void failedPageCanBeRetried()
    {
        seed(55);
        SearchCubit cubit(box_->repository, kAccount);
        QCoro::waitFor(cubit.run(QStringLiteral("zorbatex")));
        // Set after the first page has loaded, so only the next request fails.
        box_->fault(QStringLiteral("GET"), QStringLiteral("/messages/search"), 500);

        QCoro::waitFor(cubit.loadMore());
        QCOMPARE(loadedOf(cubit)->results.size(), 50);
        // A failed page leaves the rows and hasMore as they were and ends loadingMore; otherwise
        // the second loadMore() below would be ignored.
        QVERIFY(loadedOf(cubit)->hasMore);
        QVERIFY(!loadedOf(cubit)->loadingMore);

        QCoro::waitFor(cubit.loadMore());
        QCOMPARE(loadedOf(cubit)->results.size(), 55);
        QVERIFY(!loadedOf(cubit)->hasMore);
    }

    void loadMoreWhileLoadingMoreIsIgnored()
    {
        seed(60);
        SearchCubit cubit(box_->repository, kAccount);
        QCoro::waitFor(cubit.run(QStringLiteral("zorbatex")));
        // The delay keeps the first loadMore() under way while the second one is tried.
        box_->fault(QStringLiteral("GET"), QStringLiteral("/messages/search"), 0, 200);
        auto first = cubit.loadMore();
        QVERIFY(loadedOf(cubit)->loadingMore);
        QCoro::waitFor(cubit.loadMore());
        QCoro::waitFor(std::move(first));
        // One request from the run and one from the first loadMore(). The second call returned
        // without sending any.
        QCOMPARE(searchQueries().size(), 2);
        QCOMPARE(idsOf(cubit).size(), 60);
    }

    // A new run while a page of the previous one is on its way: that page never joins
    // the new results.
    void pageOfAnEarlierRunIsDropped()
    {
        seed(60);
        SearchCubit cubit(box_->repository, kAccount);
        QCoro::waitFor(cubit.run(QStringLiteral("zorbatex")));
        box_->fault(QStringLiteral("GET"), QStringLiteral("/messages/search"), 0, 300);
        // Started before the new run, so the delayed answer belongs to this page. It arrives after
        // the new results and must be dropped.
        auto page = cubit.loadMore();
        QCoro::waitFor(cubit.run(QStringLiteral("zorbatex rapport 1")));
        QCoro::waitFor(std::move(page));
        QCOMPARE(loadedOf(cubit)->query, QStringLiteral("zorbatex rapport 1"));
        QVERIFY(idsOf(cubit).size() < 50);
    }

    void folderScopeIsSent()
    {
        seed(3, kArchive);
        seed(2);
        SearchCubit cubit(box_->repository, kAccount, kArchive);
        QCoro::waitFor(cubit.run(QStringLiteral("zorbatex")));
        QCOMPARE(searchQueries().last().queryItemValue(QStringLiteral("folderId")), kArchive);
        // All five messages match the word; the two outside the folder must be missing.
        QCOMPARE(idsOf(cubit).size(), 3);
    }

    void failedRunIsAnError()
    {
        box_->fault(QStringLiteral("GET"), QStringLiteral("/messages/search"), 503);
        SearchCubit cubit(box_->repository, kAccount);
        QStringList kinds;
        // Records only the kinds of state, in order. A run announces loading first, even on a
        // cubit that has not searched before.
        connect(&cubit, &kit::CubitBase::changed, this, [&] {
            if (std::holds_alternative<SearchLoading>(cubit.state()))
                kinds.append(QStringLiteral("loading"));
            else if (const auto *e = std::get_if<SearchError>(&cubit.state()))
                kinds.append(appErrorKindName(e->error.kind()));
        });
        QCoro::waitFor(cubit.run(QStringLiteral("x")));
        QCOMPARE(kinds, (QStringList{QStringLiteral("loading"), QStringLiteral("server")}));
    }

    // Read, flag and category changes show at once and go back when the server refuses.
    void optimisticRowChanges_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("method");
        // The part of the path after the message id, used to aim the fault at the request that the
        // change sends.
        QTest::addColumn<QString>("suffix");
        QTest::newRow("setRead") << QStringLiteral("setRead") << QStringLiteral("PATCH")
                                 << QStringLiteral("/flags");
        QTest::newRow("setFlagged") << QStringLiteral("setFlagged") << QStringLiteral("PATCH")
                                    << QStringLiteral("/flags");
        QTest::newRow("categorizeOne")
            << QStringLiteral("categorizeOne") << QStringLiteral("PUT") << QStringLiteral("/categories");
    }

    void optimisticRowChanges()
    {
        QFETCH(QString, change);
        QFETCH(QString, method);
        QFETCH(QString, suffix);

        const QStringList ids = seed(3);
        // The middle row, so a change that hits a neighbour on either side shows up when the lists
        // are compared.
        const QString id = ids.at(1);
        const auto apply = [&](SearchCubit &cubit) -> QCoro::Task<> {
            if (change == QLatin1String("setRead"))
                return cubit.setRead(id, true);
            if (change == QLatin1String("setFlagged"))
                return cubit.setFlagged(id, true);
            // The list of categories has to live until the call ends, so a coroutine owns it.
            // Cubit and row are passed as parameters, since captures would be gone once this
            // lambda object is destroyed.
            return [](SearchCubit &c, QString row) -> QCoro::Task<> {
                const QList<kit::OutsideText> categories{kit::OutsideText(QStringLiteral("Rouge"))};
                co_await c.categorizeOne(std::move(row), categories);
            }(cubit, id);
        };
        const auto changed = [&](const MessageSummary &m) {
            if (change == QLatin1String("setRead"))
                return m.isRead;
            if (change == QLatin1String("setFlagged"))
                return m.isFlagged;
            return m.categories == QList{kit::OutsideText(QStringLiteral("Rouge"))};
        };

        for (const bool failing : {false, true}) {
            box_->suite->clearRequests();
            SearchCubit cubit(box_->repository, kAccount);
            QCoro::waitFor(cubit.run(QStringLiteral("zorbatex")));
            QVERIFY(!changed(*rowOf(cubit, id)));
            // A copy of all rows, because the cubit's own list changes as soon as the action
            // starts.
            const QList<MessageSummary> before = loadedOf(cubit)->results;
            if (failing)
                box_->fault(method, QStringLiteral("/messages/") + id + suffix, 500);

            // The task runs up to its first wait right away, so the new value is visible on the
            // next line, before the event loop has handled an answer.
            auto task = apply(cubit);
            QVERIFY(changed(*rowOf(cubit, id))); // before the server answers
            QCoro::waitFor(std::move(task));

            QCOMPARE(box_->requestsOf(method).size(), 1);
            // The whole list is compared after a refusal, so the other rows must be untouched and
            // the order the same.
            if (failing)
                QCOMPARE(loadedOf(cubit)->results, before);
            else
                QVERIFY(changed(*rowOf(cubit, id)));
            QCOMPARE(loadedOf(cubit)->query, QStringLiteral("zorbatex"));
            // Reset the server's copy for the failing round.
            box_->suite->server()
                .db()
                .exec(QStringLiteral(
                          "UPDATE messages SET is_read = 0, is_flagged = 0, categories = '[]' WHERE id = ?"),
                      {id});
        }
    }

    // A page that arrives while a refused change is on its way stays; only the changed row
    // goes back.
    void refusedChangeKeepsPageLoadedMeanwhile()
    {
        const QStringList ids = seed(60);
        SearchCubit cubit(box_->repository, kAccount);
        QCoro::waitFor(cubit.run(QStringLiteral("zorbatex")));
        QCOMPARE(idsOf(cubit).size(), 50);
        const QString id = idsOf(cubit).at(2);
        // Copied before the change, since the row in the list is about to be altered.
        const MessageSummary original = *rowOf(cubit, id);
        // The refusal comes late, which leaves time for the next page to load in between.
        box_->fault(QStringLiteral("PATCH"), QStringLiteral("/messages/") + id + QStringLiteral("/flags"),
                    500, 300);

        auto change = cubit.setFlagged(id, true);
        QVERIFY(rowOf(cubit, id)->isFlagged);
        QCoro::waitFor(cubit.loadMore());
        QCOMPARE(idsOf(cubit).size(), 60);
        QCoro::waitFor(std::move(change));

        // Going back to a saved copy of the whole list would cut it to 50 rows again. Only the one
        // row may be restored.
        QCOMPARE(idsOf(cubit).size(), 60);
        QVERIFY(!hasDuplicates(idsOf(cubit)));
        QCOMPARE(*rowOf(cubit, id), original);
    }

    void removalsAfterTheServerConfirms_data()
    {
        QTest::addColumn<QString>("removal");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("suffix");
        // Trashing is a DELETE on the message itself, so nothing follows the id in the path.
        QTest::newRow("trashOne") << QStringLiteral("trashOne") << QStringLiteral("DELETE") << QString();
        QTest::newRow("moveOne") << QStringLiteral("moveOne") << QStringLiteral("POST")
                                 << QStringLiteral("/move");
    }

    void removalsAfterTheServerConfirms()
    {
        QFETCH(QString, removal);
        QFETCH(QString, method);
        QFETCH(QString, suffix);

        const QStringList ids = seed(3);
        // The refused round goes first and leaves all three messages in place, so the second round
        // still finds its own, different row.
        for (const bool failing : {true, false}) {
            const QString id = ids.at(failing ? 0 : 1);
            SearchCubit cubit(box_->repository, kAccount);
            QCoro::waitFor(cubit.run(QStringLiteral("zorbatex")));
            const QStringList before = idsOf(cubit);
            if (failing)
                box_->fault(method, QStringLiteral("/messages/") + id + suffix, 500);

            auto task = removal == QLatin1String("trashOne") ? cubit.trashOne(id)
                                                             : cubit.moveOne(id, kArchive);
            // Unlike flag changes, a removal is not shown early, so a refused one has no row to
            // put back.
            QCOMPARE(idsOf(cubit), before); // nothing leaves before the answer
            QCoro::waitFor(std::move(task));

            QStringList expected = before;
            if (!failing)
                expected.removeAll(id);
            QCOMPARE(idsOf(cubit), expected);
            QVERIFY(loadedOf(cubit)->hasMore == false);
        }
    }

    // Before a search has run there are no rows to act on. The calls return without a request and
    // leave the initial loading state alone, even though the id exists on the server.
    void rowActionsBeforeResultsDoNothing()
    {
        const QStringList ids = seed(1);
        SearchCubit cubit(box_->repository, kAccount);
        QCoro::waitFor(cubit.setRead(ids.first(), true));
        QCoro::waitFor(cubit.trashOne(ids.first()));
        QCoro::waitFor(cubit.loadMore());
        QVERIFY(box_->apiRequests().isEmpty());
        QVERIFY(std::holds_alternative<SearchLoading>(cubit.state()));
    }
};

RZ_TEST_CLASS(SearchCubitTest)
#include "search_cubit_test.moc"
