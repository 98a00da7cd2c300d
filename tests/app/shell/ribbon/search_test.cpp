// The title bar's search pieces that hold no view: the search history in the local
// preferences, the locations a search navigates to, and the typing debounce (on a clock the
// test moves by hand, never sleeping).
#include "app/shell/ribbon/search_debouncer.h"
#include "app/shell/ribbon/search_history_store.h"
#include "app/shell/ribbon/search_location.h"
#include "kit/preferences/memory_preferences.h"
#include "kit/route_match.h"
#include "kit/router.h"
#include "support/test_group.h"

#include <QCoroSignal>
#include <QtTest>

namespace {

// Time moves only through advance(); a sleep ends once the time has passed its deadline.
class ManualClock : public QObject, public kit::Clock {
    Q_OBJECT
public:
    qint64 monotonicMs() const override { return now_; }
    // The task starts running at the call, so the deadline counts from the time of the call. A
    // duration of zero returns without suspending.
    QCoro::Task<> sleep(std::chrono::milliseconds duration) override
    {
        const qint64 deadline = now_ + duration.count();
        // A loop and not a single wait, since any advance() wakes the sleeper. For a sleep of 350
        // begun at 0, advance(349) wakes it and it waits again; advance(1) then ends it.
        while (now_ < deadline)
            co_await qCoro(this, &ManualClock::advanced);
    }
    void advance(int ms)
    {
        // Moved before the signal, as the woken sleepers read now_ to decide whether they are
        // done.
        now_ += ms;
        Q_EMIT advanced();
        // Lets work that the wake-up queued run before returning, so a test can compare results
        // straight after advance().
        QCoreApplication::processEvents();
    }

Q_SIGNALS:
    // Carries no time: it only tells sleepers to look at now_ again.
    void advanced();

private:
    qint64 now_ = 0;
};

} // namespace

// There is no init() here: each test makes its own preferences, router or clock, so the tests can
// run in any order.
class SearchTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void historyRecords_data();
    void historyRecords();
    void historyRemove();
    void locations_data();
    void locations();
    void locationDecodesBack();
    void debounce();
};

void SearchTest::historyRecords_data()
{
    // Both lists run from the newest query to the oldest.
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("after");
    // Eight entries fill the history, so one more query has to push one out.
    const QStringList eight{QStringLiteral("q1"), QStringLiteral("q2"), QStringLiteral("q3"),
                            QStringLiteral("q4"), QStringLiteral("q5"), QStringLiteral("q6"),
                            QStringLiteral("q7"), QStringLiteral("q8")};
    QTest::newRow("trimmed, at the head") << QStringList{QStringLiteral("old")} << QStringLiteral("  hello ")
                                          << QStringList{QStringLiteral("hello"), QStringLiteral("old")};
    QTest::newRow("known query moves to the head, one copy")
        << QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")} << QStringLiteral("c")
        << QStringList{QStringLiteral("c"), QStringLiteral("a"), QStringLiteral("b")};
    // Queries are compared exactly, so neither spelling replaces the other.
    QTest::newRow("letter case makes another entry")
        << QStringList{QStringLiteral("hello")} << QStringLiteral("Hello")
        << QStringList{QStringLiteral("Hello"), QStringLiteral("hello")};
    // mid(0, 7) keeps q1 to q7 behind q9; q8 stood last and is therefore the oldest.
    QTest::newRow("a ninth query drops the oldest")
        << eight << QStringLiteral("q9") << (QStringList{QStringLiteral("q9")} + eight.mid(0, 7));
    // Three spaces trim to nothing, and the list must come back as it was, with no empty entry at
    // its head.
    QTest::newRow("blank query keeps nothing")
        << QStringList{QStringLiteral("a")} << QStringLiteral("   ") << QStringList{QStringLiteral("a")};
}

void SearchTest::historyRecords()
{
    QFETCH(QStringList, stored);
    QFETCH(QString, query);
    QFETCH(QStringList, after);
    auto prefs = std::make_shared<kit::MemoryPreferences>();
    // Written straight to the preferences, so the store starts from a list it did not record
    // itself.
    prefs->setTextList(SearchHistoryStore::kKey, stored);
    SearchHistoryStore store(prefs);
    // record() is a coroutine; waitFor() runs it to its end, so the reads below see the finished
    // write.
    QCoro::waitFor(store.record(query));
    QCOMPARE(store.load(), after);
    // The key is spelled out here on purpose of the stored data: changing kKey would leave
    // searches already saved on a device out of reach, and this line would fail.
    QCOMPARE(prefs->textList(QStringLiteral("mail.search.history")).value_or(QStringList{}), after);
}

void SearchTest::historyRemove()
{
    auto prefs = std::make_shared<kit::MemoryPreferences>();
    SearchHistoryStore store(prefs);
    // With no key stored yet, load() gives an empty list and not an error.
    QCOMPARE(store.load(), QStringList{});
    // Stored behind the back of a store that has already loaded once: the checks below hold only
    // if it reads the preferences again and keeps no stale copy.
    prefs->setTextList(SearchHistoryStore::kKey, {QStringLiteral("a"), QStringLiteral("b")});
    QCoro::waitFor(store.remove(QStringLiteral("zzz")));
    QCOMPARE(store.load(), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    // Unlike record(), which trims, remove() takes the text as it is, so " a" does not match "a".
    QCoro::waitFor(store.remove(QStringLiteral(" a"))); // compared untrimmed
    QCOMPARE(store.load(), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    QCoro::waitFor(store.remove(QStringLiteral("a")));
    QCOMPARE(store.load(), QStringList{QStringLiteral("b")});
}

void SearchTest::locations_data()
{
    // The first three columns are optional because an absent value is a case of its own, apart
    // from an empty string.
    QTest::addColumn<std::optional<QString>>("folder");
    QTest::addColumn<std::optional<QString>>("query");
    QTest::addColumn<std::optional<QString>>("scope");
    QTest::addColumn<QString>("location");
    using O = std::optional<QString>;
    // In the query part a space is written as a plus sign.
    QTest::newRow("query and scope") << O(QStringLiteral("SENT")) << O(QStringLiteral("hello world"))
                                     << O(QStringLiteral("f-9"))
                                     << QStringLiteral("/mail/SENT?q=hello+world&scope=f-9");
    // Without a folder the search goes to INBOX, and without a scope the parameter is left out
    // altogether.
    QTest::newRow("no folder token") << O() << O(QStringLiteral("x")) << O()
                                     << QStringLiteral("/mail/INBOX?q=x");
    // A scope means nothing without a query, so f-9 does not appear in the location.
    QTest::newRow("no query: the folder alone")
        << O(QStringLiteral("SENT")) << O() << O(QStringLiteral("f-9")) << QStringLiteral("/mail/SENT");
    // The characters with a meaning in a query string are escaped. A typed plus must become %2B,
    // or it would be read back as a space; é becomes its two UTF-8 bytes, %C3%A9.
    QTest::newRow("kept and encoded characters")
        << O(QStringLiteral("INBOX")) << O(QStringLiteral("a-b_c.d!e~f*g'h(i)j&k=l+m/n?é")) << O()
        << QStringLiteral("/mail/INBOX?q=a-b_c.d!e~f*g'h(i)j%26k%3Dl%2Bm%2Fn%3F%C3%A9");
    QTest::newRow("operators") << O(QStringLiteral("INBOX"))
                               << O(QStringLiteral("from:alice received:>2026-01-01")) << O()
                               << QStringLiteral("/mail/INBOX?q=from%3Aalice+received%3A%3E2026-01-01");
    // The slash becomes %2F and the question mark %3F, so the dots stay part of one segment
    // instead of climbing out of /mail, and no query begins early.
    QTest::newRow("a folder id cannot leave its segment")
        << O(QStringLiteral("../x?y")) << O() << O() << QStringLiteral("/mail/..%2Fx%3Fy");
}

void SearchTest::locations()
{
    QFETCH(std::optional<QString>, folder);
    QFETCH(std::optional<QString>, query);
    QFETCH(std::optional<QString>, scope);
    QFETCH(QString, location);
    QCOMPARE(search::mailLocation(folder, query, scope), location);
}

void SearchTest::locationDecodesBack()
{
    // What the router gives the mail shell is what was typed.
    kit::Router router;
    // The :folder part of the pattern is what match() returns under the name folder in pathParams.
    router.addRoute({.path = QStringLiteral("/mail/:folder"), .name = QStringLiteral("mail")});
    // Holds a space, an ampersand, a plus and a letter outside ASCII, the characters that come
    // back changed if encoding and decoding disagree.
    const QString typed = QStringLiteral("hello world & more+é");
    const kit::RouteMatch m = router.match(
        search::mailLocation(QStringLiteral("SENT"), typed, QStringLiteral("f 9")));
    QCOMPARE(m.pathParams.value(QStringLiteral("folder")), QStringLiteral("SENT"));
    QCOMPARE(m.queryParams.value(QStringLiteral("q")), typed);
    QCOMPARE(m.queryParams.value(QStringLiteral("scope")), QStringLiteral("f 9"));
}

void SearchTest::debounce()
{
    auto clock = std::make_shared<ManualClock>();
    QStringList submitted;
    // The callback writes to submitted, which is declared first and so outlives the debouncer. The
    // clock is shared, so the test moves the very time the debouncer waits on.
    SearchDebouncer debouncer([&](const QString &q) { submitted << q; }, clock);

    debouncer.textChanged(QStringLiteral("he"));
    clock->advance(1000);
    QCOMPARE(submitted, QStringList{}); // two characters submit nothing

    debouncer.textChanged(QStringLiteral("hel"));
    // 349 ms and then 1 ms more pin the wait to exactly 350 ms.
    clock->advance(349);
    QCOMPARE(submitted, QStringList{});
    clock->advance(1);
    QCOMPARE(submitted, QStringList{QStringLiteral("hel")});

    // A fourth character within the wait starts it again.
    debouncer.textChanged(QStringLiteral(" hell"));
    clock->advance(200);
    debouncer.textChanged(QStringLiteral(" hello "));
    // 400 ms have now passed since " hell" but only 200 since " hello ", so nothing is sent: the
    // one submission counted is still "hel".
    clock->advance(200);
    QCOMPARE(submitted.size(), 1);
    // 200 + 150 makes 350 ms since the last text. It arrives trimmed, and " hell" never arrives.
    clock->advance(150);
    QCOMPARE(submitted.last(), QStringLiteral("hello"));
    QCOMPARE(submitted.size(), 2);

    // Deleting everything leaves search at once; a pending wait is dropped.
    debouncer.textChanged(QStringLiteral("hello w"));
    // The empty text is checked without moving the clock, so it has to be submitted inside this
    // call.
    debouncer.textChanged(QString());
    QCOMPARE(submitted.last(), QString());
    clock->advance(1000);
    // Three in all: "hel", "hello" and the empty text. A fourth would be "hello w", whose wait
    // should have been dropped.
    QCOMPARE(submitted.size(), 3);

    // An immediate submit cancels the wait.
    debouncer.textChanged(QStringLiteral("abcd"));
    // Cancelling submits nothing itself, so the count is still three after a full second.
    debouncer.cancel();
    clock->advance(1000);
    QCOMPARE(submitted.size(), 3);
}

RZ_TEST_CLASS(SearchTest)
#include "search_test.moc"
