// The message list state against the local suite server: first page with pins, keyset
// paging, filters and order, the special lists, silent reloads on the refresh bus, the
// cached first page with the offline changes laid over it, and answers that come after
// the list asked for something else.
#include "mail_fixture.h"
#include "support/test_group.h"

#include "features/messages/application/mail_desired_state_service.h"
#include "features/messages/application/message_list_cubit.h"
#include "features/messages/data/message_cache.h"
#include "localsuite/mailbox_store.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QScopeGuard>
#include <QSignalSpy>

#include <algorithm>
#include <atomic>
#include <functional>

using localsuite::FaultRule;

namespace {

// Checks the message list holder from its first load to its row actions. Each test seeds rows
// straight into the server's database, builds a list with the options it needs, acts on it, then
// reads the holder's state, the requests the server logged and, for several changes, the server's
// own rows. A bare list works with the server alone; one built from cached() also shares the
// cache, the recorded offline changes and the refresh bus, so it can still show rows when the
// server is stopped. The row actions need a loaded state, which is why each test awaits a load
// first.
const QString kListPath = QStringLiteral("/api/v1/accounts/acc-1/folders/acc-1-inbox/messages");

QStringList idsOf(const QList<MessageSummary> &rows)
{
    QStringList out;
    for (const MessageSummary &m : rows)
        out << m.id;
    return out;
}

// What a holder call does to the filters: the action, then the filters left and whether it
// asked the server again.
struct FilterCase {
    // Handed to the list's options. A value that is no category is ignored by the list, which the
    // last row of the table checks.
    std::optional<MailListFilter> initialCategory;
    std::function<QCoro::Task<>(MessageListCubit &)> act;
    // Compared as a list, so the order counts: a list opened on direct and then filtered on unread
    // gives direct, unread.
    QList<MailListFilter> filtersAfter;
    QString queryAfter; // the listing's query after the action; empty = no new listing
};

// One list action on three seeded messages m1..m3 (m1 the newest, all unread unless shaped):
// what it returns, the rows left in the holder, the unread changes it reports and one read of
// the server's state afterwards.
struct ActionCase {
    // Chooses the option flag the list is built with and, for trash, the folder id as well.
    enum List { inbox, trash, snoozed, outbox };
    List list = inbox;
    // Called while seeding with the row's number, from 1, after the defaults are set; it may
    // overwrite any field, the folder included.
    std::function<void(int, localsuite::NewMessage &)> shape;
    QStringList select;
    std::function<QCoro::Task<int>(MessageListCubit &)> act;
    int result = 0;
    QString rowsAfter; // messages then pinned: id, then u (unread) f (flagged) l (follow-up) s (scheduled) p (pinned)
    // One entry for each call of onUnreadDelta, in order: a bulk action on two unread rows gives a
    // single -2, not two -1.
    QList<int> deltas;
    QString serverQuery; // one value
    QVariant serverValue;
};

// The letters are added in a fixed order, so a row that is unread, flagged and pinned reads
// "m3ufp". Pinned rows come after the others whatever their dates. With no rows the result is an
// empty string, which equals the unset rowsAfter of the cases that empty the list.
QString describeRows(const MessageListLoaded &s)
{
    QStringList out;
    auto describe = [&out](const MessageSummary &m, bool pinned) {
        QString d = m.id;
        if (!m.isRead)
            d += QLatin1Char('u');
        if (m.isFlagged)
            d += QLatin1Char('f');
        if (m.followUpAt)
            d += QLatin1Char('l');
        if (m.scheduledAt)
            d += QLatin1Char('s');
        if (pinned)
            d += QLatin1Char('p');
        out << d;
    };
    for (const MessageSummary &m : s.messages)
        describe(m, false);
    for (const MessageSummary &m : s.pinned)
        describe(m, true);
    return out.join(QLatin1Char(' '));
}

} // namespace

// Qt must know both types as metatypes before a test table can hold them in a column. The macro
// has to stand outside any namespace and after the types are complete, which is why the anonymous
// namespace is closed above.
Q_DECLARE_METATYPE(FilterCase)
Q_DECLARE_METATYPE(ActionCase)

class MessageListCubitTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void firstPageWithPinnedAndCache();
    void loadMoreAppendsOnlyNewIds();
    void failedPageOnlyClearsLoadingMore();
    void filters_data();
    void filters();
    void specialListsUseTheirOwnCall_data();
    void specialListsUseTheirOwnCall();
    void offlineFallsBackToCacheWithPendingChanges();
    void offlineFallbackOnlyForTheListAsOpened_data();
    void offlineFallbackOnlyForTheListAsOpened();
    void staleAnswerAfterFilterChangeIsDropped();
    void refreshBusReloadsSilentlyUntilClosed();
    void bulkTrashKeepsRefusedSelected();
    void bulkSetReadReportsUnreadDelta();
    void bulkPurgeIsBestEffort();
    void rangeSelectionFromAnchor();
    void pinAndUnpinKeepNewestFirst();
    void singleActionsReportUnread();
    void refusedMoveCarriesTheCause();
    void cachedListRecordsOfflineChanges();
    void categorizeIsOptimistic();
    void listActions_data();
    void listActions();

private:
    // Messages in the inbox, the newest first: "m1" is the newest. Returns their ids.
    QStringList seedInbox(int count, const std::function<void(int, localsuite::NewMessage &)> &shape = {})
    {
        // Empties the whole table, whatever the folder or account, so the ids and counts in a test
        // come from its own rows alone.
        fx_->serverDb().exec(QStringLiteral("DELETE FROM messages"));
        localsuite::MailboxStore store(fx_->server());
        // A day back keeps the rows in the past. Each is a minute older than the one before: m1
        // lies 60 s before the base, m3 180 s before it.
        const QDateTime base = QDateTime::currentDateTimeUtc().addDays(-1);
        QStringList ids;
        for (int i = 1; i <= count; ++i) {
            localsuite::NewMessage m;
            m.id = QStringLiteral("m%1").arg(i);
            m.accountId = MailFixture::account;
            m.folderId = MailFixture::inbox;
            m.subject = QStringLiteral("Subject %1").arg(i);
            m.fromAddress = QStringLiteral("alice@example.test");
            m.receivedAt = base.addSecs(-60 * i);
            if (shape)
                shape(i, m);
            ids << store.insert(m);
        }
        // The rows went in directly through the store, so the account's counts have to be brought
        // up to date here.
        store.refreshCounts(MailFixture::account);
        return ids;
    }
    // With default options the list has no cache, no place for offline changes and no bus, so it
    // reloads when the test asks and fails when the server is away.
    std::unique_ptr<MessageListCubit> makeList(MessageListOptions options = {})
    {
        return std::make_unique<MessageListCubit>(fx_->repository, MailFixture::account, MailFixture::inbox,
                                                  std::move(options));
    }
    // The cache, the change service and the bus are the ones the test itself holds, so it can
    // record a change or give a notice on its side and watch the list follow.
    MessageListOptions cached()
    {
        MessageListOptions options;
        options.cacheStore = fx_->cache;
        options.desiredStates = desired_;
        options.refreshBus = fx_->bus;
        return options;
    }
    // Picks out the inbox listing alone, first and further pages alike, in the order they were
    // asked. The special lists and the changes use other paths or methods and do not count.
    QStringList listingQueries()
    {
        QStringList out;
        for (const auto &r : fx_->suite.requests())
            if (r.method == QLatin1String("GET") && r.path == kListPath)
                out << r.query;
        return out;
    }

    std::unique_ptr<MailFixture> fx_;
    std::shared_ptr<MailDesiredStateService> desired_;
};

void MessageListCubitTest::init()
{
    fx_ = std::make_unique<MailFixture>();
    desired_ = std::make_shared<MailDesiredStateService>(fx_->desired, fx_->repository, fx_->bus);
}

void MessageListCubitTest::cleanup()
{
    desired_.reset();
    fx_.reset();
}

// m55 is pinned and lies beyond the first 50 rows, yet it must come with the first page, in the
// separate pinned list. The message order and the cursor are what the paging tests build on.
void MessageListCubitTest::firstPageWithPinnedAndCache()
{
    const QStringList ids = seedInbox(60, [](int i, localsuite::NewMessage &m) {
        m.isPinned = (i == 3 || i == 55);
    });
    auto list = makeList(cached());
    QVERIFY(std::holds_alternative<MessageListLoading>(list->state()));
    QVERIFY(fx_->suite.requests().isEmpty()); // construction asks nothing

    await(list->load());

    const auto *s = std::get_if<MessageListLoaded>(&list->state());
    QVERIFY(s);
    QCOMPARE(s->messages.size(), MessageListCubit::pageSize);
    QCOMPARE(s->messages.first().id, ids.first());
    QVERIFY(s->hasMore);
    QVERIFY(s->cursorId.has_value() && s->cursorTs.has_value());
    QCOMPARE(idsOf(s->pinned), QStringList({QStringLiteral("m3"), QStringLiteral("m55")}));
    QVERIFY(!s->fromCache);
    QCOMPARE(listingQueries(), QStringList({QStringLiteral("size=50")}));
    // The page was also written to the cache, in the order shown; the offline fallback reads this
    // copy.
    QCOMPARE(idsOf(await(MessageCache(fx_->cache).cachedSummaries(MailFixture::account, MailFixture::inbox))),
             idsOf(s->messages));
}

void MessageListCubitTest::loadMoreAppendsOnlyNewIds()
{
    seedInbox(60);
    auto list = makeList();
    await(list->load());
    // A copy, not a reference: the next page changes the state, and the first cursor is still
    // needed at the end.
    const MessageListLoaded first = std::get<MessageListLoaded>(list->state());
    list->toggleSelection(QStringLiteral("m2"));

    // The next page starts with two rows already shown.
    QJsonArray items;
    for (const QString &id :
         {QStringLiteral("m49"), QStringLiteral("m50"), QStringLiteral("m51"), QStringLiteral("m52")}) {
        MessageSummary row;
        row.id = id;
        row.accountId = MailFixture::account;
        items.append(row.toJson().toQJson());
    }
    const QJsonObject page{{QStringLiteral("items"), items},
                           {QStringLiteral("nextCursorTs"), QStringLiteral("2026-01-01T00:00:00.000Z")},
                           {QStringLiteral("nextCursorId"), QStringLiteral("m52")},
                           {QStringLiteral("hasMore"), true}};
    // A rule with status 200 and a body answers in place of the server, whose own next page would
    // not overlap with the first.
    FaultRule answer;
    answer.method = QStringLiteral("GET");
    answer.path = kListPath;
    answer.status = 200;
    answer.body = QJsonDocument(QJsonObject{{QStringLiteral("data"), page}}).toJson(QJsonDocument::Compact);
    fx_->suite.addFault(answer);

    QCoro::Task<> more = list->loadMore();
    QVERIFY(std::get<MessageListLoaded>(list->state()).loadingMore);
    // The first call has run up to its request and set loadingMore. The second sees the flag and
    // is ready at once, so a list scrolled quickly does not fetch the same page twice.
    QVERIFY(list->loadMore().isReady()); // one page at a time
    await(std::move(more));

    const auto &s = std::get<MessageListLoaded>(list->state());
    // 50 rows plus the 4 of the page, less m49 and m50 which were already shown, make 52. m51
    // lands at index 50, directly after the old rows.
    QCOMPARE(s.messages.size(), 52);
    QCOMPARE(s.messages.at(50).id, QStringLiteral("m51"));
    QCOMPARE(s.cursorId, std::optional<QString>(QStringLiteral("m52")));
    QVERIFY(s.hasMore);
    QVERIFY(!s.loadingMore);
    QCOMPARE(s.selectedIds, QSet<QString>({QStringLiteral("m2")}));
    const QString secondQuery = listingQueries().last();
    // The page is asked from where the first one ended, so the first cursor has to appear in the
    // query.
    QVERIFY2(secondQuery.contains(QStringLiteral("cursorId=") + *first.cursorId), qPrintable(secondQuery));
}

void MessageListCubitTest::failedPageOnlyClearsLoadingMore()
{
    seedInbox(60);
    auto list = makeList();
    await(list->load());
    const MessageListLoaded before = std::get<MessageListLoaded>(list->state());
    FaultRule broken;
    broken.method = QStringLiteral("GET");
    broken.path = kListPath;
    broken.status = 500;
    fx_->suite.addFault(broken);

    await(list->loadMore());

    const auto &s = std::get<MessageListLoaded>(list->state());
    QVERIFY(!s.loadingMore);
    // A failed page takes nothing away. Rows, hasMore and the cursor are as before, so a further
    // loadMore would ask for the same page again.
    QCOMPARE(idsOf(s.messages), idsOf(before.messages));
    QVERIFY(s.hasMore);
    QCOMPARE(s.cursorId, before.cursorId);
}

void MessageListCubitTest::filters_data()
{
    QTest::addColumn<FilterCase>("c");
    using F = MailListFilter;
    // Builds the action for a single toggle. The filter is copied into the closure because the
    // rows run after this function has returned.
    const auto toggle = [](F f) { return [f](MessageListCubit &l) { return l.toggleFilter(f); }; };
    QTest::newRow("unread") << FilterCase{std::nullopt,
                                          toggle(F::unread),
                                          {F::unread},
                                          QStringLiteral("size=50&unreadOnly=true")};
    QTest::newRow("every flag at once")
        << FilterCase{std::nullopt,
                      [](MessageListCubit &l) -> QCoro::Task<> {
                          // Each toggle reloads and is awaited before the next, so the last
                          // listing carries all three flags.
                          co_await l.toggleFilter(F::flagged);
                          co_await l.toggleFilter(F::attachments);
                          co_await l.toggleFilter(F::toMe);
                      },
                      {F::flagged, F::attachments, F::toMe},
                      QStringLiteral("size=50&flaggedOnly=true&hasAttachmentOnly=true&toMeOnly=true")};
    // Categories replace one another, whereas the flags above add up.
    QTest::newRow("promotions replaces direct") << FilterCase{F::direct,
                                                              toggle(F::promotions),
                                                              {F::promotions},
                                                              QStringLiteral("size=50&category=PROMOTIONS")};
    QTest::newRow("active category toggled off")
        << FilterCase{F::others, toggle(F::others), {}, QStringLiteral("size=50")};
    // Nothing is active, so there is nothing to clear and no reason to ask the server. The empty
    // query makes filters() check that the number of listings stayed the same.
    QTest::newRow("all with none active changes nothing")
        << FilterCase{std::nullopt, toggle(F::all), {}, QString()};
    QTest::newRow("all clears the category")
        << FilterCase{F::automated, toggle(F::all), {}, QStringLiteral("size=50")};
    QTest::newRow("clearFilters") << FilterCase{std::nullopt,
                                                [](MessageListCubit &l) -> QCoro::Task<> {
                                                    co_await l.toggleFilter(F::unread);
                                                    co_await l.clearFilters();
                                                },
                                                {},
                                                QStringLiteral("size=50")};
    QTest::newRow("category selected")
        << FilterCase{F::direct,
                      [](MessageListCubit &l) { return l.selectCategory(F::automated); },
                      {F::automated},
                      QStringLiteral("size=50&category=AUTOMATED")};
    QTest::newRow("category already active")
        << FilterCase{F::direct,
                      [](MessageListCubit &l) { return l.selectCategory(F::direct); },
                      {F::direct},
                      QString()};
    // unread is a flag and not a category, so this call must leave both the filters and the server
    // alone.
    QTest::newRow("selectCategory ignores other filters")
        << FilterCase{std::nullopt,
                      [](MessageListCubit &l) { return l.selectCategory(F::unread); },
                      {},
                      QString()};
    // The flag comes before the category in the query although direct was active first: the
    // parameters do not follow the order of activation.
    QTest::newRow("category kept beside a flag filter")
        << FilterCase{F::direct,
                      toggle(F::unread),
                      {F::direct, F::unread},
                      QStringLiteral("size=50&unreadOnly=true&category=DIRECT")};
    // The sort order is no filter: the filter list stays empty and hasFilter false, while the
    // query gains "ascending".
    QTest::newRow("oldest first") << FilterCase{std::nullopt,
                                                [](MessageListCubit &l) { return l.toggleSortOrder(); },
                                                {},
                                                QStringLiteral("size=50&ascending=true")};
    QTest::newRow("initial filter that is no category is ignored")
        << FilterCase{F::unread, toggle(F::flagged), {F::flagged}, QStringLiteral("size=50&flaggedOnly=true")};
}

void MessageListCubitTest::filters()
{
    QFETCH(FilterCase, c);
    seedInbox(3);
    MessageListOptions options;
    options.initialCategory = c.initialCategory;
    auto list = makeList(options);
    await(list->load());
    const int before = listingQueries().size();

    await(c.act(*list));

    QCOMPARE(list->filters(), c.filtersAfter);
    QCOMPARE(list->hasFilter(), !c.filtersAfter.isEmpty());
    for (MailListFilter f : c.filtersAfter)
        QVERIFY(list->isFilterActive(f));
    const QStringList queries = listingQueries();
    if (c.queryAfter.isEmpty()) {
        QCOMPARE(queries.size(), before);
    } else {
        // Greater, not one more: an action made of several toggles lists once for each of them,
        // and the last query is the one that counts.
        QVERIFY(queries.size() > before);
        QCOMPARE(queries.last(), c.queryAfter);
        QVERIFY(std::holds_alternative<MessageListLoaded>(list->state()));
    }
}

void MessageListCubitTest::specialListsUseTheirOwnCall_data()
{
    QTest::addColumn<int>("which");
    QTest::addColumn<QString>("path");
    QTest::newRow("trash") << 0 << QStringLiteral("/api/v1/accounts/acc-1/trash");
    QTest::newRow("snoozed") << 1 << QStringLiteral("/api/v1/accounts/acc-1/snoozed");
    QTest::newRow("outbox") << 2 << QStringLiteral("/api/v1/accounts/acc-1/outbox");
}

void MessageListCubitTest::specialListsUseTheirOwnCall()
{
    QFETCH(int, which);
    QFETCH(QString, path);
    seedInbox(2);
    MessageListOptions options = cached();
    // The folder id is still the inbox's and the cache is attached, so the flag alone must send
    // the list to its own call and keep its rows out of the inbox cache.
    options.isTrash = which == 0;
    options.isSnoozed = which == 1;
    options.isOutbox = which == 2;
    auto list = makeList(options);

    await(list->load());
    // Each of these three calls would make an ordinary list ask again. On a special list they
    // change nothing, so the single request counted below is that of the load.
    await(list->toggleFilter(MailListFilter::unread));
    await(list->selectCategory(MailListFilter::direct));
    await(list->toggleSortOrder());

    QVERIFY(std::holds_alternative<MessageListLoaded>(list->state()));
    QVERIFY(!list->hasFilter());
    QVERIFY(!list->ascending());
    const auto requests = fx_->suite.requests();
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests.first().path, path);
    QVERIFY(
        await(MessageCache(fx_->cache).cachedSummaries(MailFixture::account, MailFixture::inbox)).isEmpty());

    // Offline, a special list has no cache to fall back on.
    fx_->suite.stop();
    await(list->load());
    QVERIFY(std::holds_alternative<MessageListError>(list->state()));
}

void MessageListCubitTest::offlineFallsBackToCacheWithPendingChanges()
{
    seedInbox(5);
    auto list = makeList(cached());
    // This online load fills the cache that is read once the server is stopped.
    await(list->load());
    // Five changes laid over the cached rows: m1 read, m2 to the trash, m3 to the archive, m4 to
    // the folder it is already in, m5 flagged. The list must hide m2 and m3, keep m4, and show the
    // marks on m1 and m5.
    await(desired_->record(MailFixture::account, QStringLiteral("m1"), DesiredKind::read,
                           QStringLiteral("true")));
    await(desired_->record(MailFixture::account, QStringLiteral("m2"), DesiredKind::trash, QString()));
    await(desired_->record(MailFixture::account, QStringLiteral("m3"), DesiredKind::folder,
                           MailFixture::archive));
    await(desired_->record(MailFixture::account, QStringLiteral("m4"), DesiredKind::folder,
                           MailFixture::inbox));
    await(desired_->record(MailFixture::account, QStringLiteral("m5"), DesiredKind::flagged,
                           QStringLiteral("true")));
    // The same message id under another account: it must not take m1 out of this list.
    await(desired_->record(QStringLiteral("acc-2"), QStringLiteral("m1"), DesiredKind::trash, QString()));
    fx_->suite.stop();

    await(list->load());

    const auto *s = std::get_if<MessageListLoaded>(&list->state());
    QVERIFY(s);
    QVERIFY(s->fromCache);
    QVERIFY(s->cachedAt.has_value());
    // The cached page offers no further page, so the list does not try to go on paging while
    // offline.
    QVERIFY(!s->hasMore);
    QVERIFY(s->pinned.isEmpty());
    QCOMPARE(idsOf(s->messages),
             QStringList({QStringLiteral("m1"), QStringLiteral("m4"), QStringLiteral("m5")}));
    QVERIFY(s->messages.at(0).isRead);
    QVERIFY(!s->messages.at(1).isRead);
    QVERIFY(s->messages.at(2).isFlagged);

    // Back online, the next silent refresh leaves the cached copy.
    QVERIFY(fx_->server().resumeListening());
    // The bus notice is the whole trigger here; the test does not call load again.
    fx_->bus->notifyListeners();
    QVERIFY(spinUntil([&] {
        const auto *now = std::get_if<MessageListLoaded>(&list->state());
        return now && !now->fromCache;
    }));
}

void MessageListCubitTest::offlineFallbackOnlyForTheListAsOpened_data()
{
    QTest::addColumn<bool>("unreadFilter");
    QTest::addColumn<bool>("oldestFirst");
    QTest::addColumn<bool>("emptyCache");
    QTest::addColumn<bool>("fallsBack");
    QTest::newRow("as opened") << false << false << false << true;
    QTest::newRow("unread filter") << true << false << false << false;
    QTest::newRow("oldest first") << false << true << false << false;
    QTest::newRow("nothing cached") << false << false << true << false;
}

void MessageListCubitTest::offlineFallbackOnlyForTheListAsOpened()
{
    QFETCH(bool, unreadFilter);
    QFETCH(bool, oldestFirst);
    QFETCH(bool, emptyCache);
    QFETCH(bool, fallsBack);
    seedInbox(3);
    auto list = makeList(cached());
    // The online load is what fills the cache, so skipping it gives the case with nothing cached.
    if (!emptyCache)
        await(list->load());
    fx_->suite.stop();

    // A toggle reloads by itself, here against the stopped server. The cache holds the unfiltered
    // list, newest first; shown under another filter or order it would give wrong rows, so the
    // network error is expected instead.
    if (unreadFilter)
        await(list->toggleFilter(MailListFilter::unread));
    else if (oldestFirst)
        await(list->toggleSortOrder());
    else
        await(list->load());

    if (fallsBack) {
        QVERIFY(std::get<MessageListLoaded>(list->state()).fromCache);
    } else {
        const auto *e = std::get_if<MessageListError>(&list->state());
        QVERIFY(e);
        QCOMPARE(e->error.kind(), AppErrorKind::network);
    }
}

void MessageListCubitTest::staleAnswerAfterFilterChangeIsDropped()
{
    // m1 and m3 are unread, m2 and m4 read, so the filtered answer differs from the full one and
    // the log below tells which was shown.
    seedInbox(4, [](int i, localsuite::NewMessage &m) { m.isRead = i % 2 == 0; });
    auto list = makeList(cached());
    FaultRule slow;
    slow.method = QStringLiteral("GET");
    slow.path = kListPath;
    // The unfiltered answer is kept back until the filtered one was taken in.
    const auto held = std::make_shared<std::atomic<bool>>(true);
    const auto release = qScopeGuard([held] { held->store(false); });
    slow.holdWhile = [held] { return held->load(); };
    fx_->suite.addFault(slow);
    // Logs the rows at each loaded state, so a stale answer shown for a moment is caught even if
    // another state covers it afterwards.
    QList<QStringList> shown;
    connect(list.get(), &kit::CubitBase::changed, this, [&] {
        if (const auto *s = std::get_if<MessageListLoaded>(&list->state()))
            shown << idsOf(s->messages);
    });

    QCoro::Task<> unfiltered = list->load();
    QVERIFY(spinUntil([&] { return listingQueries().size() == 1; }));
    await(list->toggleFilter(MailListFilter::unread));
    held->store(false);
    await(std::move(unfiltered));
    // Gives a late state change time to arrive before the log is compared.
    QTest::qWait(50);

    // A single entry, the filtered rows. A second one would be the four rows of the answer that
    // had to be dropped.
    QCOMPARE(shown, QList<QStringList>({{QStringLiteral("m1"), QStringLiteral("m3")}}));
    // The superseded answer was not written to the cache either.
    QVERIFY(
        await(MessageCache(fx_->cache).cachedSummaries(MailFixture::account, MailFixture::inbox)).isEmpty());
}

void MessageListCubitTest::refreshBusReloadsSilentlyUntilClosed()
{
    seedInbox(3);
    auto list = makeList(cached());
    await(list->load());
    // The reload brings back the same rows, so they cannot show that it took place. It also clears
    // the selection, and that is the sign the test waits for.
    list->toggleSelection(QStringLiteral("m1"));
    int loadingStates = 0;
    // A silent reload keeps the rows on screen, so any passage through the loading state is
    // counted and must come to zero.
    connect(list.get(), &kit::CubitBase::changed, this,
            [&] { loadingStates += std::holds_alternative<MessageListLoading>(list->state()) ? 1 : 0; });
    const int before = listingQueries().size();

    fx_->bus->notifyListeners();
    QVERIFY(spinUntil([&] { return listingQueries().size() == before + 1; }));
    QVERIFY(spinUntil([&] { return std::get<MessageListLoaded>(list->state()).selectedIds.isEmpty(); }));
    QCOMPARE(loadingStates, 0);

    // Closing cuts the list off from the bus while the object still exists, so the notice after it
    // must not lead to a request.
    list->close();
    fx_->bus->notifyListeners();
    // A request sent now is the barrier: a reload the notice had started would have left before
    // it; once it and every logged request are answered, such a reload would show.
    (void)await(fx_->repository->listOutbox(MailFixture::account));
    QVERIFY(spinUntil([&] {
        return std::ranges::all_of(fx_->suite.requests(),
                                   [](const localsuite::LoggedRequest &r) { return r.status != 0; });
    }));
    QCOMPARE(listingQueries().size(), before + 1);
}

namespace {

QSet<QString> idSet(std::initializer_list<const char *> ids)
{
    QSet<QString> out;
    for (const char *id : ids)
        out.insert(QString::fromLatin1(id));
    return out;
}

} // namespace

void MessageListCubitTest::bulkTrashKeepsRefusedSelected()
{
    seedInbox(4); // all unread
    QList<int> deltas;
    MessageListOptions options;
    options.onUnreadDelta = [&](int d) { deltas << d; };
    auto list = makeList(options);
    await(list->load());
    for (const char *id : {"m1", "m2", "m3"})
        list->toggleSelection(QString::fromLatin1(id));
    // The server refuses to trash a locked message, so one of the three fails while the others go
    // through in the same bulk action.
    localsuite::MailboxStore(fx_->server()).lock({QStringLiteral("m2")});

    QCOMPARE(await(list->bulkTrash()), 2);

    const auto &s = std::get<MessageListLoaded>(list->state());
    // m1 and m3 are gone and m4 was not selected. The refused m2 is still listed and still
    // selected, ready for another try, and the unread count fell by 2, for the messages that did
    // leave.
    QCOMPARE(idsOf(s.messages), QStringList({QStringLiteral("m2"), QStringLiteral("m4")}));
    QCOMPARE(s.selectedIds, idSet({"m2"}));
    QVERIFY(!s.bulkBusy);
    QCOMPARE(deltas, QList<int>({-2}));
    QCOMPARE(fx_->serverDb()
                 .scalar(QStringLiteral("SELECT folder_id FROM messages WHERE id = 'm1'"))
                 .toString(),
             MailFixture::trash);
}

void MessageListCubitTest::bulkSetReadReportsUnreadDelta()
{
    seedInbox(4, [](int i, localsuite::NewMessage &m) { m.isRead = i == 1; });
    QList<int> deltas;
    MessageListOptions options;
    options.onUnreadDelta = [&](int d) { deltas << d; };
    auto list = makeList(options);
    await(list->load());
    // Selecting all and then taking m4 off leaves m1, m2 and m3. m1 is already read, so the
    // request names m2 and m3, and both the result and the unread change count those two.
    list->selectAll();
    list->toggleSelection(QStringLiteral("m4"));
    fx_->suite.clearRequests();

    QCOMPARE(await(list->bulkSetRead(true)), 2);

    const auto requests = fx_->suite.requests();
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests.first().body, QByteArray(R"({"messageIds":["m2","m3"],"read":true})"));
    const auto &s = std::get<MessageListLoaded>(list->state());
    QVERIFY(s.selectedIds.isEmpty());
    QVERIFY(s.messages.at(1).isRead && s.messages.at(2).isRead && !s.messages.at(3).isRead);
    QCOMPARE(deltas, QList<int>({-2}));

    // Nothing to change: the selection goes, nothing is asked.
    list->toggleSelection(QStringLiteral("m1"));
    QCOMPARE(await(list->bulkSetRead(true)), 0);
    QVERIFY(std::get<MessageListLoaded>(list->state()).selectedIds.isEmpty());
    QCOMPARE(fx_->suite.requests().size(), 1);
}

void MessageListCubitTest::bulkPurgeIsBestEffort()
{
    seedInbox(2);
    auto list = makeList();
    await(list->load());
    list->selectAll();
    FaultRule refused;
    refused.method = QStringLiteral("DELETE");
    refused.path = QStringLiteral("/api/v1/accounts/acc-1/messages/m1");
    refused.status = 403;
    fx_->suite.addFault(refused);

    // One DELETE goes out for each message. The refusal of m1 does not hold up m2, and the result
    // counts the successes: 1 of 2.
    QCOMPARE(await(list->bulkPurge()), 1);
    QCOMPARE(idsOf(std::get<MessageListLoaded>(list->state()).messages), QStringList({QStringLiteral("m1")}));
}

void MessageListCubitTest::rangeSelectionFromAnchor()
{
    seedInbox(6, [](int i, localsuite::NewMessage &m) { m.isPinned = i == 6; });
    auto list = makeList();
    await(list->load());
    // Display order: the pinned m6, then m1..m5.
    list->toggleSelectionAnchored(QStringLiteral("m1"));
    list->toggleSelectionAnchored(QStringLiteral("m1")); // anchored, nothing selected
    list->selectRangeTo(QStringLiteral("m4"));
    QCOMPARE(std::get<MessageListLoaded>(list->state()).selectedIds, idSet({"m1", "m2", "m3", "m4"}));
    QCOMPARE(list->selectionAnchor(), std::optional<QString>(QStringLiteral("m1")));
    // m6 stands above the anchor, so the range runs upward over m6 and m1. It is added to what was
    // already selected: m1 to m4 stay, which makes five.
    list->selectRangeTo(QStringLiteral("m6"));
    QCOMPARE(std::get<MessageListLoaded>(list->state()).selectedIds, idSet({"m6", "m1", "m2", "m3", "m4"}));
    // An id that is not listed gives no range, and the five rows stay selected.
    list->selectRangeTo(QStringLiteral("nowhere"));
    QCOMPARE(std::get<MessageListLoaded>(list->state()).selectionCount(), 5);

    // Takes the ordinary rows and leaves the pinned ones out, even m6, which was selected a moment
    // ago: the selection is replaced, not extended.
    list->selectAll();
    QCOMPARE(std::get<MessageListLoaded>(list->state()).selectedIds, idSet({"m1", "m2", "m3", "m4", "m5"}));
    list->clearSelection();
    QVERIFY(!std::get<MessageListLoaded>(list->state()).selectionActive());
}

void MessageListCubitTest::pinAndUnpinKeepNewestFirst()
{
    seedInbox(5, [](int i, localsuite::NewMessage &m) { m.isPinned = i == 2 || i == 5; });
    auto list = makeList();
    await(list->load());
    QVERIFY(await(list->pinOne(QStringLiteral("m3"))));
    auto s = std::get<MessageListLoaded>(list->state());
    // m3 is placed between m2 and m5 by its date rather than at the top. It also leaves the
    // ordinary rows, or it would be shown twice.
    QCOMPARE(idsOf(s.pinned), QStringList({QStringLiteral("m2"), QStringLiteral("m3"), QStringLiteral("m5")}));
    QVERIFY(s.pinned.at(1).isPinned);
    QVERIFY(!idsOf(s.messages).contains(QStringLiteral("m3")));

    QVERIFY(await(list->unpinOne(QStringLiteral("m2"))));
    s = std::get<MessageListLoaded>(list->state());
    QCOMPARE(idsOf(s.pinned), QStringList({QStringLiteral("m3"), QStringLiteral("m5")}));
    // Back among the ordinary rows, m2 must stand directly after the newer m1 and not at the end.
    QCOMPARE(idsOf(s.messages).indexOf(QStringLiteral("m2")),
             idsOf(s.messages).indexOf(QStringLiteral("m1")) + 1);
    QVERIFY(!await(list->unpinOne(QStringLiteral("m1")))); // not pinned
}

void MessageListCubitTest::singleActionsReportUnread()
{
    seedInbox(3, [](int i, localsuite::NewMessage &m) { m.isRead = i == 3; });
    QList<int> deltas;
    MessageListOptions options;
    options.onUnreadDelta = [&](int d) { deltas << d; };
    auto list = makeList(options);
    await(list->load());
    fx_->suite.clearRequests();

    // Asking for the state the row already has returns false, sends nothing and reports no unread
    // change.
    QVERIFY(!await(list->setRead(QStringLiteral("m3"), true))); // already read
    QVERIFY(fx_->suite.requests().isEmpty());
    QVERIFY(await(list->setRead(QStringLiteral("m1"), true)));
    QVERIFY(await(list->setRead(QStringLiteral("m1"), false)));
    QVERIFY(await(list->trashOne(QStringLiteral("m2"))));
    QVERIFY(await(list->trashOne(QStringLiteral("m3"))));
    // Reading m1 gives -1, making it unread again +1, and trashing the unread m2 -1. Trashing m3,
    // which was already read, adds no entry.
    QCOMPARE(deltas, QList<int>({-1, 1, -1}));
    QCOMPARE(idsOf(std::get<MessageListLoaded>(list->state()).messages), QStringList({QStringLiteral("m1")}));

    FaultRule refused;
    refused.method = QStringLiteral("PATCH");
    refused.path = QStringLiteral("/api/v1/accounts/acc-1/messages/m1/flags");
    refused.status = 403;
    fx_->suite.addFault(refused);
    // The refusal gives false, and the row must end without the flag the call asked for.
    QVERIFY(!await(list->setFlagged(QStringLiteral("m1"), true)));
    QVERIFY(!std::get<MessageListLoaded>(list->state()).messages.first().isFlagged);
}

// A move the server refuses hands its error on (for the notice to name it) and leaves the row;
// one of a message no longer listed is refused with no error and sends nothing.
void MessageListCubitTest::refusedMoveCarriesTheCause()
{
    seedInbox(2);
    auto list = makeList();
    await(list->load());
    fx_->suite.clearRequests();

    const MessageMove unknown = await(list->moveOneChange(QStringLiteral("nowhere"), MailFixture::archive));
    QVERIFY(!unknown.ok);
    QVERIFY(!unknown.error);
    QVERIFY(fx_->suite.requests().isEmpty());

    FaultRule refused;
    refused.method = QStringLiteral("POST");
    refused.path = QStringLiteral("/api/v1/accounts/acc-1/messages/m1/move");
    refused.status = 500;
    fx_->suite.addFault(refused);
    const MessageMove failed = await(list->moveOneChange(QStringLiteral("m1"), MailFixture::archive));
    QVERIFY(!failed.ok);
    QVERIFY(failed.error);
    QCOMPARE(failed.error->kind(), AppErrorKind::server);
    QVERIFY(idsOf(std::get<MessageListLoaded>(list->state()).messages).contains(QStringLiteral("m1")));
}

void MessageListCubitTest::cachedListRecordsOfflineChanges()
{
    seedInbox(3);
    auto list = makeList(cached());
    await(list->load());
    // Stopped between two loads: the first has filled the cache, the second falls back on it. That
    // puts the list in the cached state, in which the single actions below are recorded instead of
    // sent.
    fx_->suite.stop();
    await(list->load());
    QVERIFY(std::get<MessageListLoaded>(list->state()).fromCache);

    QVERIFY(await(list->trashOne(QStringLiteral("m1"))));
    QVERIFY(await(list->setFlagged(QStringLiteral("m2"), true)));
    // Pinning, snoozing and the bulk trash are refused on a cached list and leave no record. The
    // store therefore holds two changes, the trash of m1 and the flag of m2, while m3 stays
    // listed.
    QVERIFY(!await(list->pinOne(QStringLiteral("m2"))));
    QVERIFY(!await(list->snoozeOne(QStringLiteral("m2"), QDateTime::currentDateTimeUtc().addDays(1))));
    list->selectAll();
    QCOMPARE(await(list->bulkTrash()), 0);
    const auto &s = std::get<MessageListLoaded>(list->state());
    QCOMPARE(idsOf(s.messages), QStringList({QStringLiteral("m2"), QStringLiteral("m3")}));
    QVERIFY(s.messages.first().isFlagged);
    QCOMPARE(await(desired_->forAccount(MailFixture::account)).size(), 2);

    // Without a place to record it, the change is refused and the row stays as it was.
    MessageListOptions bare = cached();
    bare.desiredStates = nullptr;
    auto other = makeList(bare);
    await(other->load());
    QVERIFY(!await(other->setFlagged(QStringLiteral("m3"), true)));
    QVERIFY(!std::get<MessageListLoaded>(other->state()).messages.last().isFlagged);

    // The server is back: the replay applies what was recorded.
    QVERIFY(fx_->server().resumeListening());
    // The replay sends both changes without the list's help. The server's rows prove that they
    // arrived, and the empty store that they will not be sent again.
    await(desired_->drain());
    QCOMPARE(fx_->serverDb()
                 .scalar(QStringLiteral("SELECT folder_id FROM messages WHERE id = 'm1'"))
                 .toString(),
             MailFixture::trash);
    QCOMPARE(fx_->serverDb().scalar(QStringLiteral("SELECT is_flagged FROM messages WHERE id = 'm2'")).toInt(),
             1);
    QVERIFY(await(desired_->forAccount(MailFixture::account)).isEmpty());
}

void MessageListCubitTest::categorizeIsOptimistic()
{
    seedInbox(1, [](int, localsuite::NewMessage &m) { m.categories = {QStringLiteral("Old")}; });
    auto list = makeList();
    await(list->load());
    FaultRule slowRefusal;
    slowRefusal.method = QStringLiteral("PUT");
    slowRefusal.path = QStringLiteral("/api/v1/accounts/acc-1/messages/m1/categories");
    slowRefusal.status = 409;
    slowRefusal.delayMs = 100;
    fx_->suite.addFault(slowRefusal);

    // The call has run up to its request and the row already shows "New", while the 409 is 100 ms
    // away. When it comes, the old categories must be put back and the error handed to the caller.
    QCoro::Task<std::optional<AppError>> task = list->categorizeOne(QStringLiteral("m1"),
                                                                    {kit::OutsideText(
                                                                        QStringLiteral("New"))});
    QCOMPARE(std::get<MessageListLoaded>(list->state()).messages.first().categories,
             QList{kit::OutsideText(QStringLiteral("New"))});
    // The refusal is told, for the dialog the categories were typed in.
    const std::optional<AppError> refused = await(std::move(task));
    QVERIFY(refused);
    QCOMPARE(std::get<MessageListLoaded>(list->state()).messages.first().categories,
             QList{kit::OutsideText(QStringLiteral("Old"))});
}

void MessageListCubitTest::listActions_data()
{
    QTest::addColumn<ActionCase>("c");
    const QDateTime tomorrow = QDateTime::currentDateTimeUtc().addDays(1);
    const auto inTrash = [](int, localsuite::NewMessage &m) { m.folderId = MailFixture::trash; };

    // The three messages are unread, yet emptying the trash is expected to report no unread
    // change: the deltas stay unset.
    ActionCase emptyTrash{.list = ActionCase::trash, .shape = inTrash};
    emptyTrash.act = [](MessageListCubit &l) { return l.emptyTrash(); };
    emptyTrash.result = 3;
    emptyTrash.serverQuery = QStringLiteral("SELECT COUNT(*) FROM messages WHERE folder_id = 'acc-1-trash'");
    emptyTrash.serverValue = 0;
    QTest::newRow("emptyTrash") << emptyTrash;

    // The pinned row is left as it is; the count the server gives is reported.
    ActionCase markAll{.shape = [](int i, localsuite::NewMessage &m) { m.isPinned = i == 3; }};
    markAll.act = [](MessageListCubit &l) { return l.markAllRead(); };
    markAll.result = 3;
    // The holder still shows the pinned m3 as unread while the server has marked all three as
    // read, hence a change of -3 beside a remaining "u".
    markAll.rowsAfter = QStringLiteral("m1 m2 m3up");
    markAll.deltas = {-3};
    markAll.serverQuery = QStringLiteral("SELECT COUNT(*) FROM messages WHERE is_read = 0");
    markAll.serverValue = 0;
    QTest::newRow("markAllRead") << markAll;

    ActionCase followUp{.shape = [tomorrow](int i, localsuite::NewMessage &m) {
        m.isRead = true;
        if (i == 1) {
            m.isFlagged = true;
            m.followUpAt = tomorrow;
        }
    }};
    followUp.act = [](MessageListCubit &l) -> QCoro::Task<int> {
        l.applyFollowUp(QStringLiteral("m1"), std::nullopt);
        co_return 0;
    };
    // Both marks go together: m1 starts flagged with a follow-up date and ends with neither "f"
    // nor "l", as the missing date stands for no follow-up.
    followUp.rowsAfter = QStringLiteral("m1 m2 m3");
    followUp.serverQuery = QStringLiteral("SELECT is_flagged FROM messages WHERE id = 'm1'");
    followUp.serverValue = 1; // a local update: the reading pane made the call
    QTest::newRow("applyFollowUp without a date clears the flag") << followUp;

    // Both selected rows are unread, so their leaving the inbox is reported as a single -2.
    ActionCase move{.select = {QStringLiteral("m1"), QStringLiteral("m2")}};
    move.act = [](MessageListCubit &l) { return l.bulkMove(MailFixture::archive); };
    move.result = 2;
    move.rowsAfter = QStringLiteral("m3u");
    move.deltas = {-2};
    move.serverQuery = QStringLiteral("SELECT COUNT(*) FROM messages WHERE folder_id = 'acc-1-archive'");
    move.serverValue = 2;
    QTest::newRow("bulkMove") << move;

    // The rows leave the list on show, so restoring two unread messages reports -2 just as moving
    // them out of the inbox does.
    ActionCase restore{.list = ActionCase::trash,
                       .shape = inTrash,
                       .select = {QStringLiteral("m1"), QStringLiteral("m3")}};
    restore.act = [](MessageListCubit &l) { return l.bulkRestore(); };
    restore.result = 2;
    restore.rowsAfter = QStringLiteral("m2u");
    restore.deltas = {-2};
    restore.serverQuery = QStringLiteral("SELECT COUNT(*) FROM messages WHERE folder_id = 'acc-1-inbox'");
    restore.serverValue = 2;
    QTest::newRow("bulkRestore") << restore;

    // Snoozing takes the message out of the inbox list, and its unread mark goes out of the count
    // with it.
    ActionCase snooze{.select = {QStringLiteral("m2")}};
    snooze.act = [tomorrow](MessageListCubit &l) { return l.bulkSnooze(tomorrow); };
    snooze.result = 1;
    snooze.rowsAfter = QStringLiteral("m1u m3u");
    snooze.deltas = {-1};
    snooze.serverQuery = QStringLiteral("SELECT snoozed_until IS NOT NULL FROM messages WHERE id = 'm2'");
    snooze.serverValue = 1;
    QTest::newRow("bulkSnooze") << snooze;

    // Only the row not flagged yet is sent.
    ActionCase flag{.shape = [](int i, localsuite::NewMessage &m) { m.isFlagged = i == 1; },
                    .select = {QStringLiteral("m1"), QStringLiteral("m2")}};
    flag.act = [](MessageListCubit &l) { return l.bulkSetFlagged(); };
    flag.result = 1;
    flag.rowsAfter = QStringLiteral("m1uf m2uf m3u");
    // m1 was flagged from the start, so the server holds 2 flagged messages while the result
    // counts the one that changed.
    flag.serverQuery = QStringLiteral("SELECT COUNT(*) FROM messages WHERE is_flagged = 1");
    flag.serverValue = 2;
    QTest::newRow("bulkSetFlagged") << flag;

    // m2 is the one message with a snooze time and so the one row listed. Waking it leaves the
    // list empty, which is why no rows are given, and no unread change is expected.
    ActionCase wake{.list = ActionCase::snoozed, .shape = [tomorrow](int i, localsuite::NewMessage &m) {
                        if (i == 2)
                            m.snoozedUntil = tomorrow;
                    }};
    wake.act = [](MessageListCubit &l) -> QCoro::Task<int> {
        co_return co_await l.wakeUpOne(QStringLiteral("m2"));
    };
    wake.result = 1;
    wake.serverQuery = QStringLiteral("SELECT snoozed_until IS NULL FROM messages WHERE id = 'm2'");
    wake.serverValue = 1;
    QTest::newRow("wakeUpOne") << wake;

    // The row stays in the list without its time.
    ActionCase cancel{.list = ActionCase::outbox, .shape = [tomorrow](int i, localsuite::NewMessage &m) {
                          // A draft, outbound and with a send time, which the outbox list shows;
                          // m2 and m3 have none of this and do not appear in it.
                          if (i == 1) {
                              m.isDraft = true;
                              m.direction = QStringLiteral("OUTBOUND");
                              m.scheduledAt = tomorrow;
                          }
                      }};
    cancel.act = [](MessageListCubit &l) -> QCoro::Task<int> {
        co_return co_await l.cancelScheduleOne(QStringLiteral("m1"));
    };
    cancel.result = 1;
    cancel.rowsAfter = QStringLiteral("m1u");
    cancel.serverQuery = QStringLiteral("SELECT scheduled_at IS NULL FROM messages WHERE id = 'm1'");
    cancel.serverValue = 1;
    QTest::newRow("cancelScheduleOne") << cancel;
}

void MessageListCubitTest::listActions()
{
    QFETCH(ActionCase, c);
    seedInbox(3, c.shape);
    QList<int> deltas;
    MessageListOptions options;
    options.onUnreadDelta = [&](int d) { deltas << d; };
    options.isTrash = c.list == ActionCase::trash;
    options.isSnoozed = c.list == ActionCase::snoozed;
    options.isOutbox = c.list == ActionCase::outbox;
    // Built here rather than with makeList, which fixes the folder to the inbox: the trash cases
    // need the trash folder's id.
    auto list = std::make_unique<MessageListCubit>(fx_->repository, MailFixture::account,
                                                   c.list == ActionCase::trash ? MailFixture::trash
                                                                               : MailFixture::inbox,
                                                   std::move(options));
    await(list->load());
    QVERIFY(std::holds_alternative<MessageListLoaded>(list->state()));
    for (const QString &id : std::as_const(c.select))
        list->toggleSelection(id);

    QCOMPARE(await(c.act(*list)), c.result);

    const auto &s = std::get<MessageListLoaded>(list->state());
    QCOMPARE(describeRows(s), c.rowsAfter);
    // Holds for each case in the table, single action or bulk: no row stays selected and the busy
    // mark is taken off again.
    QVERIFY(s.selectedIds.isEmpty());
    QVERIFY(!s.bulkBusy);
    QCOMPARE(deltas, c.deltas);
    // Read from the database and not from the list, so an action that changed the rows on screen
    // without reaching the server is caught. Both sides are compared as integers, which lets the
    // SQL tests for NULL count as 0 or 1.
    QCOMPARE(fx_->serverDb().scalar(c.serverQuery).toInt(), c.serverValue.toInt());
}

RZ_TEST_CLASS(MessageListCubitTest)
#include "message_list_cubit_test.moc"
