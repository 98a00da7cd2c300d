// The calendar holder against the local server: which calendars show, how loads end, how the
// selection moves, and the day lists the views read.
#include "calendar_test_support.h"
#include "features/calendar/application/calendar_cubit.h"
#include "support/api_client_for.h"
#include "support/hang_guard.h"
#include "support/task_outcome.h"
#include "support/test_group.h"

#include <QCoroTask>
#include <QScopeGuard>
#include <QtTest>

#include <atomic>
#include <memory>

namespace {

// Builds a half-hour occurrence (1800 s) whose title equals its id, for tests that need a day list
// without the server. Without a status the field stays absent, which the filter rows rely on.
CalendarOccurrence at(const QString &id, const QDateTime &start, bool allDay = false,
                      std::optional<QString> status = std::nullopt)
{
    CalendarOccurrence o;
    o.eventId = id;
    o.title = kit::OutsideText(id);
    o.startAt = start;
    o.endAt = start.addSecs(1800);
    o.allDay = allDay;
    o.status = std::move(status);
    return o;
}

// Keeps the order of the list, so comparing the result checks the sorting as well as the content.
QStringList ids(const QList<CalendarOccurrence> &list)
{
    QStringList out;
    for (const CalendarOccurrence &o : list)
        out << o.eventId;
    return out;
}

// Reads the day through forDay(), the same way as the views, so its order and its filter are part
// of what is compared.
QStringList titlesOn(const CalendarLoaded &loaded, const QDate &day)
{
    QStringList out;
    for (const CalendarOccurrence &o : loaded.forDay(day))
        out << o.title.rawForWire();
    return out;
}

} // namespace

// Drives one holder per test through real requests to the local server, with the clock fixed. Most
// tests await a call, look at the resulting state and then at the request log, because much of the
// behaviour lies in what is not asked again. The state is one of loading, loaded or error, and
// loaded() gives null unless it is the second.
class CalendarCubitTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        // The order matters: the holder needs the server for its client, and the clock is fixed
        // before the holder exists so that it never sees the real date. The log is emptied last,
        // leaving out whatever the set-up sent.
        suite_ = std::make_unique<LocalSuiteFixture>();
        now_ = std::make_unique<ScopedNow>(kNow);
        cubit_ = std::make_unique<CalendarCubit>(std::make_shared<CalendarRepository>(apiClientFor(*suite_)));
        suite_->clearRequests();
    }
    void cleanup()
    {
        // Taken down in the reverse order of init(), so the holder is gone before the server its
        // client talks to.
        cubit_.reset();
        now_.reset();
        suite_.reset();
    }

    void firstLoadShowsTheDefaultCalendarOnly()
    {
        // No date is given, so the month comes from the fixed clock: March 2025.
        awaitResult(cubit_->load());
        const CalendarLoaded *loaded = cubit_->loaded();
        QVERIFY(loaded);
        QCOMPARE(loaded->calendars.size(), 2);
        // The default calendar is the second in the list, so a holder that simply showed the first
        // one would fail here.
        QCOMPARE(loaded->defaultCalendarId, loaded->calendars.at(1).id);
        QCOMPARE(loaded->visibleCalendarIds, QStringList{loaded->calendars.at(1).id});
        QCOMPARE(loaded->month, paris(2025, 3, 1));
        QCOMPARE(loaded->selectedDay, paris(2025, 3, 1));
        QCOMPARE(titlesOn(*loaded, QDate(2025, 3, 20)),
                 (QStringList{"Breakfast", "Design sync", "Call with Camille"}));
        QVERIFY(titlesOn(*loaded, QDate(2025, 3, 18)).isEmpty()); // the dentist is in the other calendar
        // Occurrences are asked for per shown calendar, so one shown calendar means one request.
        QCOMPARE(loggedCalendarRequests(*suite_, QStringLiteral("GET"), ".*/occurrences").size(), 1);

        awaitResult(cubit_->showAllCalendars());
        // The reload has replaced the state, so the pointer is fetched again instead of reading
        // the earlier one.
        loaded = cubit_->loaded();
        QCOMPARE(loaded->visibleCalendarIds,
                 (QStringList{loaded->calendars.at(0).id, loaded->calendars.at(1).id}));
        QCOMPARE(titlesOn(*loaded, QDate(2025, 3, 18)), QStringList{"Dentist"});
        // The calendar list is read once per holder.
        QCOMPARE(loggedCalendarRequests(*suite_, QStringLiteral("GET"), ".*/calendars").size(), 1);

        // Hides both calendars one after the other. The second call reads the list from the
        // current state, since the first has already reloaded it.
        awaitResult(cubit_->toggleCalendar(loaded->calendars.at(0).id));
        awaitResult(cubit_->toggleCalendar(cubit_->loaded()->calendars.at(1).id));
        suite_->clearRequests();
        awaitResult(cubit_->load());
        // Hiding all calendars is a valid choice: the load ends as loaded with no days and no
        // request, and does not fall back to the default calendar.
        QVERIFY(cubit_->loaded()->byDay.isEmpty());
        QVERIFY(loggedCalendarRequests(*suite_, QStringLiteral("GET")).isEmpty());
    }

    void oneFailingCalendarFailsTheLoad()
    {
        awaitResult(cubit_->load());
        // The rule is spent after one request. With two calendars shown, one read gets the 500 and
        // the other its normal answer, and the load further down passes without the rule being
        // taken away.
        localsuite::FaultRule rule;
        rule.path = QStringLiteral("/api/v1/calendar/events/occurrences");
        rule.status = 500;
        rule.body = R"({"error":"boom"})";
        suite_->addFault(rule);
        awaitResult(cubit_->showAllCalendars());
        // Half a month must not be shown as if it were complete, so the single failure turns the
        // whole load into an error.
        QVERIFY(std::holds_alternative<CalendarError>(cubit_->state()));
        awaitResult(cubit_->load(paris(2025, 3, 5)));
        QVERIFY(cubit_->loaded());
        // The choice of showing both calendars was made before the failure and has to survive it.
        QCOMPARE(cubit_->loaded()->visibleCalendarIds.size(), 2);
    }

    // Read again (as a retry does), the list brings what changed elsewhere: a new calendar joins
    // the list without being shown, one deleted leaves the list and the shown ones, and its
    // occurrences' failure does not fail the period.
    void theListReadAgainFollowsTheServer()
    {
        awaitResult(cubit_->load());
        awaitResult(cubit_->showAllCalendars());
        // A copy, because later loads replace the state it came from. Entry 0 is the calendar
        // about to be deleted, entry 1 the default one that stays.
        const QList<CalendarRef> before = cubit_->loaded()->calendars;
        QCOMPARE(before.size(), 2);
        auto &db = suite_->server().db();
        // The new calendar has to belong to the same user, or the server would not list it.
        const QVariant userId = db.scalar(QStringLiteral("SELECT user_id FROM calendars WHERE id = ?"),
                                          {before.at(1).id});
        // Position 99 places it after the remaining calendar, which fixes the order of the names
        // expected below.
        db.exec(QStringLiteral("INSERT INTO calendars (id, user_id, name, is_default, color, position) "
                               "VALUES ('cal-new', ?, 'New', 0, '#107C10', 99)"),
                {userId});
        // The events go before the calendar they refer to.
        db.exec(QStringLiteral("DELETE FROM calendar_events WHERE calendar_id = ?"), {before.at(0).id});
        db.exec(QStringLiteral("DELETE FROM calendars WHERE id = ?"), {before.at(0).id});
        suite_->clearRequests();

        // Without reading the list, the gone calendar's occurrences fail the period.
        awaitResult(cubit_->load(paris(2025, 3, 5)));
        // The holder still counts the deleted calendar among the shown ones and asks for its
        // occurrences, which the server refuses.
        QVERIFY(std::holds_alternative<CalendarError>(cubit_->state()));
        QVERIFY(loggedCalendarRequests(*suite_, QStringLiteral("GET"), ".*/calendars").isEmpty());

        // The failed load's own date is used, so the retry aims at the period the user wanted.
        // Reading the list in the same load is what removes the calendar that caused the error.
        awaitResult(cubit_->load(cubit_->failedAnchor(), CalendarListRead::again));
        const CalendarLoaded *loaded = cubit_->loaded();
        QVERIFY(loaded);
        QStringList names;
        for (const CalendarRef &calendar : loaded->calendars)
            names << calendar.name.rawForWire();
        QCOMPARE(names, (QStringList{before.at(1).name.rawForWire(), QStringLiteral("New")}));
        // The new calendar is in the list but not here: only the user's choice makes a calendar
        // visible.
        QCOMPARE(loaded->visibleCalendarIds, QStringList{before.at(1).id});
        QVERIFY(titlesOn(*loaded, QDate(2025, 3, 18)).isEmpty()); // the dentist went with its calendar
        QCOMPARE(titlesOn(*loaded, QDate(2025, 3, 20)),
                 (QStringList{"Breakfast", "Design sync", "Call with Camille"}));
        // The log was emptied before the two loads, so this one read belongs to the second; the
        // first made none.
        QCOMPARE(loggedCalendarRequests(*suite_, QStringLiteral("GET"), ".*/calendars").size(), 1);

        // A failed list read fails the load; the retry reads it again.
        localsuite::FaultRule rule;
        // The method is given as well as the path, so that only the reading of the list is hit.
        rule.method = QStringLiteral("GET");
        rule.path = QStringLiteral("/api/v1/calendar/calendars");
        rule.status = 500;
        suite_->addFault(rule);
        awaitResult(cubit_->load(paris(2025, 3, 5), CalendarListRead::again));
        QVERIFY(std::holds_alternative<CalendarError>(cubit_->state()));
        awaitResult(cubit_->load(cubit_->failedAnchor(), CalendarListRead::again));
        QVERIFY(cubit_->loaded());
    }

    // A user without calendars still gets a loaded state with empty days, not an error, but has no
    // default calendar to create an event in.
    void userWithoutCalendars()
    {
        suite_->server().db().exec(QStringLiteral("DELETE FROM calendars"));
        awaitResult(cubit_->load());
        awaitResult(cubit_->load());
        const CalendarLoaded *loaded = cubit_->loaded();
        QVERIFY(loaded);
        QVERIFY(loaded->byDay.isEmpty());
        QCOMPARE(loaded->defaultCalendarId, std::nullopt);
        // An empty list is not kept as an answer: both loads ask for it, whereas a filled one is
        // read once.
        QCOMPARE(loggedCalendarRequests(*suite_, QStringLiteral("GET"), ".*/calendars").size(), 2);
        NewCalendarEvent e;
        e.title = QStringLiteral("Planning");
        e.startAt = paris(2025, 3, 15, 9);
        e.endAt = paris(2025, 3, 15, 10);
        // Stays empty if nothing is thrown, so the comparison below also fails when the creation
        // wrongly goes through.
        QString message;
        try {
            awaitResult(cubit_->createEvent(e));
        } catch (const CalendarStateError &error) {
            message = QString::fromUtf8(error.what());
        }
        QCOMPARE(message, QStringLiteral("Aucun calendrier : creation impossible."));
        // The refusal comes from the holder itself, before any request is sent.
        QVERIFY(loggedCalendarRequests(*suite_, QStringLiteral("POST")).isEmpty());
    }

    // The first move's answer comes late; the second move's month must be the one shown,
    // with its own events, and the late answer must not replace it.
    void quickMovesEndOnTheLastMonth()
    {
        awaitResult(cubit_->load());
        localsuite::FaultRule slow;
        slow.path = QStringLiteral("/api/v1/calendar/events/occurrences");
        // Kept back until the second move's month is in; the first move's request reaches the
        // server before the second leaves, so that the held rule takes it.
        const auto held = std::make_shared<std::atomic<bool>>(true);
        // If a check below fails, the function returns early and the server would go on holding
        // the request. The guard lets it go on every way out.
        const auto release = qScopeGuard([held] { held->store(false); });
        // The rule keeps its own share of the flag, so the flag stays valid even if the server
        // asks once more after this function has ended. It is atomic so that it can be read while
        // the test writes it.
        slow.holdWhile = [held] { return held->load(); };
        suite_->addFault(slow);
        const auto occurrenceReads = [&] {
            return loggedCalendarRequests(*suite_, QStringLiteral("GET"), slow.path).size();
        };
        // The first load has already made reads, so the wait below looks for an increase and not
        // for a fixed number.
        const qsizetype readsBefore = occurrenceReads();
        int loadedStates = 0;
        // Connected after the first load, so only the states produced by the two moves are
        // counted.
        connect(cubit_.get(), &kit::CubitBase::changed, this,
                [&] { loadedStates += cubit_->loaded() ? 1 : 0; });
        QCoro::Task<> first = cubit_->shiftMonth(1);
        // Runs the event loop until the server has logged the first move's read. Starting the
        // second move earlier could let the held rule catch the wrong request.
        QTRY_VERIFY(occurrenceReads() > readsBefore);
        // Counts from the month asked for, not the one shown: March plus 1 is April, still
        // loading, and plus 1 again is May.
        QCoro::Task<> second = cubit_->shiftMonth(1);
        awaitResult(std::move(second));
        held->store(false);
        // The held answer is let go and the first move runs to its end, so the late arrival really
        // happens before the state is looked at.
        awaitResult(std::move(first));
        // Leaves time for a late change signal, which would otherwise come after the checks and go
        // unseen.
        QTest::qWait(50);
        const CalendarLoaded *loaded = cubit_->loaded();
        QVERIFY(loaded);
        QCOMPARE(loaded->month, paris(2025, 5, 1));
        // May is announced once; the late answer for April must not produce a loaded state even
        // for a moment.
        QCOMPARE(loadedStates, 1);
        // The grid for May 2025 starts on Monday 28 April and runs for six weeks, 42 days, so its
        // first day outside is 9 June. An April event from before the 28th would give the wrong
        // month away.
        for (const QDate &day : loaded->byDay.days())
            QVERIFY2(day >= QDate(2025, 4, 28) && day < QDate(2025, 6, 9), qPrintable(day.toString()));
        QVERIFY(!loaded->byDay.isEmpty());
    }

    void monthSteps_data()
    {
        QTest::addColumn<QDateTime>("anchor");
        QTest::addColumn<int>("step");
        QTest::addColumn<QDateTime>("month");
        QTest::newRow("back from January") << paris(2026, 1, 10) << -1 << paris(2025, 12, 1);
        // The anchor is the 31st on purpose: the step goes from month to month and lands on the
        // first, so the length of the months plays no part.
        QTest::newRow("on from December") << paris(2025, 12, 31) << 1 << paris(2026, 1, 1);
    }
    void monthSteps()
    {
        QFETCH(QDateTime, anchor);
        QFETCH(int, step);
        QFETCH(QDateTime, month);
        awaitResult(cubit_->load(anchor));
        awaitResult(cubit_->shiftMonth(step));
        QCOMPARE(cubit_->loaded()->month, month);
        // Moving to another month selects its first day and does not carry over the day number.
        QCOMPARE(cubit_->loaded()->selectedDay, month);
    }

    // Whole calendar days over both clock changes; a day outside the grid reloads.
    void selectedDaySteps_data()
    {
        QTest::addColumn<QDateTime>("month");
        QTest::addColumn<QDateTime>("anchor");
        QTest::addColumn<int>("step");
        QTest::addColumn<QDateTime>("day");
        QTest::addColumn<bool>("reloads");
        const QDateTime march = paris(2025, 3, 1);
        // The clocks go forward on 30 March 2025, so these seven days last 167 hours. Adding 168
        // hours would end on 3 April at 01:00 instead of midnight.
        QTest::newRow("into spring change") << march << paris(2025, 3, 27) << 7 << paris(2025, 4, 3) << false;
        // The clocks go back on 26 October 2025, which makes this week 169 hours long. Taking off
        // 168 would give 23 October at 01:00.
        QTest::newRow("back over autumn change")
            << paris(2025, 10, 1) << paris(2025, 10, 30) << -7 << paris(2025, 10, 23) << false;
        // The grid for March 2025 runs from 24 February to 6 April. The first of April is already
        // loaded in it, so selecting that day needs no request.
        QTest::newRow("into the next month's cells")
            << march << paris(2025, 3, 31) << 1 << paris(2025, 4, 1) << false;
        // 7 April is the first day after that grid, so the step has to load April.
        QTest::newRow("past the grid's last day")
            << march << paris(2025, 4, 6) << 1 << paris(2025, 4, 7) << true;
    }
    void selectedDaySteps()
    {
        QFETCH(QDateTime, month);
        QFETCH(QDateTime, anchor);
        QFETCH(int, step);
        QFETCH(QDateTime, day);
        QFETCH(bool, reloads);
        awaitResult(cubit_->load(month));
        cubit_->selectDay(anchor);
        // Emptied after the first load and the selection, so that any request found below comes
        // from the step itself.
        suite_->clearRequests();
        awaitResult(cubit_->shiftSelectedDay(step));
        QCOMPARE(cubit_->loaded()->selectedDay, day);
        // Midnight is checked separately, as this is what an hour-based step over a clock change
        // would get wrong.
        QCOMPARE(cubit_->loaded()->selectedDay.time(), QTime(0, 0));
        QCOMPARE(!suite_->requests().isEmpty(), reloads);
        // Stepping onto a day of a neighbouring month inside the grid keeps the shown month; only
        // the reload changes it.
        QCOMPARE(cubit_->loaded()->month == month, !reloads);
    }

    void forDayOrderAndFilter_data()
    {
        QTest::addColumn<QList<CalendarOccurrence>>("occurrences");
        QTest::addColumn<std::optional<QString>>("filter");
        QTest::addColumn<QStringList>("expected");
        const QDate d(2025, 3, 10);
        const auto time = [d](int h) { return QDateTime(d, QTime(h, 0)); };
        // The input is deliberately out of order: t8, all, t7 has to come out as all, t7, t8.
        QTest::newRow("all-day first")
            << QList<CalendarOccurrence>{at("t8", time(8)), at("all", time(0), true), at("t7", time(7))}
            << std::optional<QString>() << QStringList{"all", "t7", "t8"};
        // One entry for each case the filter has to decide: the two exact statuses, a lower-case
        // variant, no status and a cancelled event.
        const QList<CalendarOccurrence> mixed{at("conf", time(8), false, "CONFIRMED"),
                                              at("tent", time(9), false, "TENTATIVE"),
                                              at("lower", time(10), false, "tentative"), at("none", time(11)),
                                              at("canc", time(12), false, "cancelled")};
        // The match is exact, so lower is left out, and so is none, which has no status. The
        // cancelled event passes under both filters.
        QTest::newRow("tentative filter")
            << mixed << std::optional<QString>("TENTATIVE") << QStringList{"tent", "canc"};
        QTest::newRow("confirmed filter")
            << mixed << std::optional<QString>("CONFIRMED") << QStringList{"conf", "canc"};
        QTest::newRow("no filter") << mixed << std::optional<QString>()
                                   << QStringList{"conf", "tent", "lower", "none", "canc"};
        QTest::newRow("spanning event listed on its first day only")
            << QList<CalendarOccurrence>{at("long", time(20).addDays(-1))} << std::optional<QString>()
            << QStringList{};
    }
    void forDayOrderAndFilter()
    {
        QFETCH(QList<CalendarOccurrence>, occurrences);
        QFETCH(std::optional<QString>, filter);
        QFETCH(QStringList, expected);
        CalendarLoaded loaded;
        // The state is put together by hand, so the row tests the day list alone without a load or
        // a server.
        loaded.byDay = indexByDay(occurrences);
        loaded.statusFilter = filter;
        // Asked with a time of 17:00 although no event is at that hour: only the date part may
        // count.
        QCOMPARE(ids(loaded.forDay(QDateTime(QDate(2025, 3, 10), QTime(17, 0)))), expected);
    }

    void copyWithTellsOmittedFromAbsent()
    {
        CalendarLoaded loaded;
        loaded.view = CalendarView::week;
        loaded.statusFilter = QStringLiteral("TENTATIVE");
        // An argument left out keeps the current value.
        QCOMPARE(loaded.copyWith().statusFilter, QStringLiteral("TENTATIVE"));
        // The third argument is given but holds nothing, which means clearing the filter. Passing
        // a bare nullopt in its place would mean leaving it as it is, as the first two arguments
        // do.
        QCOMPARE(loaded.copyWith(std::nullopt, std::nullopt, std::optional<QString>()).statusFilter,
                 std::nullopt);
        QCOMPARE(loaded.copyWith(std::nullopt, std::nullopt).view, CalendarView::week);
    }

    void actionsReloadTheMonth()
    {
        // The date only picks the month: the selected day is still the first when it is checked
        // below.
        awaitResult(cubit_->load(paris(2025, 3, 15)));
        NewCalendarEvent e;
        e.title = QStringLiteral("Planning");
        e.startAt = paris(2025, 3, 15, 9);
        e.endAt = paris(2025, 3, 15, 10);
        // Creating an event reloads the month by itself, so the test calls no load before looking
        // for the event.
        awaitResult(cubit_->createEvent(e));
        const CalendarLoaded *loaded = cubit_->loaded();
        QCOMPARE(loaded->selectedDay, paris(2025, 3, 1));
        const QList<CalendarOccurrence> onDay = loaded->forDay(QDate(2025, 3, 15));
        // The event is alone on its day, so its id can be taken from the first entry for the
        // deletion.
        QCOMPARE(onDay.size(), 1);
        const auto posts = loggedCalendarRequests(*suite_, QStringLiteral("POST"));
        // The event was given no calendar, so the id in the body must be the default one filled in
        // by the holder.
        const QByteArray expectedStart = "{\"calendarId\":\"" + loaded->defaultCalendarId->toUtf8() + "\"";
        QVERIFY(posts.first().body.startsWith(expectedStart));
        // The day's list is a copy and remains valid while the deletion reloads the state; the
        // next line therefore asks the holder again.
        awaitResult(cubit_->deleteEvent(onDay.first().eventId));
        QVERIFY(cubit_->loaded()->forDay(QDate(2025, 3, 15)).isEmpty());
    }

    void viewAndFilterOutliveReloads()
    {
        // Both are set before anything is loaded. The state must stay at loading, and the holder
        // has to remember the values for the first load.
        cubit_->setView(CalendarView::week);
        cubit_->setStatusFilter(QStringLiteral("CONFIRMED"));
        QVERIFY(std::holds_alternative<CalendarLoading>(cubit_->state()));
        awaitResult(cubit_->load());
        QCOMPARE(cubit_->loaded()->view, CalendarView::week);
        QCOMPARE(cubit_->loaded()->statusFilter, QStringLiteral("CONFIRMED"));
        // On a loaded state the filter changes at once, without a new load.
        cubit_->setStatusFilter(std::nullopt);
        QCOMPARE(cubit_->loaded()->statusFilter, std::nullopt);
    }

private:
    // Members are destroyed in reverse order of declaration, so keeping the holder last makes it
    // go first even where cleanup() did not run.
    std::unique_ptr<LocalSuiteFixture> suite_;
    std::unique_ptr<ScopedNow> now_;
    std::unique_ptr<CalendarCubit> cubit_;
};

RZ_TEST_CLASS(CalendarCubitTest)
#include "calendar_cubit_test.moc"
