// The calendar repository against the local server: what it sends, in which order, what it
// refuses before sending, and how it reads answers.
#include "calendar_test_support.h"
#include "core/error/app_error.h"
#include "features/calendar/data/calendar_argument_error.h"
#include "features/calendar/data/calendar_repository.h"
#include "support/api_client_for.h"
#include "support/task_outcome.h"
#include "support/test_group.h"

#include <QCoroTask>
#include <QtTest>

namespace {

// 1 March 2025, 12:00 in Paris: the March 2025 seeds lie ahead.
template<class T>
T wait(QCoro::Task<T> task)
{
    // The task is handed over by move. An exception thrown inside it has to come out of this call,
    // since messageOf and the checks for refused calls catch it here.
    return awaitResult(std::move(task));
}

// Fills only what the tests need in common. Optional members keep their defaults, as does the
// source service, which the expected bodies show as "mail".
NewCalendarEvent draftEvent(const QDateTime &start, const QDateTime &end, bool allDay = false)
{
    NewCalendarEvent e;
    e.calendarId = QStringLiteral("cal-2");
    e.title = QStringLiteral("Planning");
    e.startAt = start;
    e.endAt = end;
    e.allDay = allDay;
    return e;
}

// Turns a refusal into its message so that a table can compare it. Only CalendarArgumentError is
// caught: any other failure, such as an error answer from the server, escapes and fails the test
// instead of passing for a refusal.
QString messageOf(const std::function<void()> &call)
{
    try {
        call();
    } catch (const CalendarArgumentError &error) {
        return error.message();
    }
    // Reached only when the call returned normally, so a row with this text expects the server to
    // have accepted the event too.
    return QStringLiteral("(accepted)");
}

} // namespace

// Most tests make a call and then read the fixture's request log, so they check the bytes sent as
// well as the result.
class CalendarRepositoryTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        suite_ = std::make_unique<LocalSuiteFixture>();
        repository_ = std::make_shared<CalendarRepository>(apiClientFor(*suite_));
        now_ = std::make_unique<ScopedNow>(kNow);
        // The log starts empty for each test, so the counts and first entries below belong to the
        // test's own calls.
        suite_->clearRequests();
    }
    // The repository's client was made from the suite, so the suite is released last.
    void cleanup()
    {
        now_.reset();
        repository_.reset();
        suite_.reset();
    }

    void createEventSendsMembersInOrder()
    {
        // 09:00 in Paris is 08:00 UTC on 10 March, before the clock change. The body carries the
        // UTC time with milliseconds.
        NewCalendarEvent e = draftEvent(paris(2025, 3, 10, 9), paris(2025, 3, 10, 10));
        // A description of spaces only is left out of the body, not sent as an empty text.
        e.description = QStringLiteral("   ");
        // The spaces around the location are removed before sending: the body has "Room 4".
        e.location = QStringLiteral(" Room 4 ");
        e.categories = QStringLiteral("a, b");
        e.recurrenceRule = QStringLiteral("FREQ=WEEKLY");
        e.visibility = QStringLiteral("DEFAULT");
        e.transparency = QStringLiteral("OPAQUE");
        e.attendees = {EventAttendeeDraft{QStringLiteral("a@x.test")}};
        e.reminders = {EventReminderDraft{15, QStringLiteral("DISPLAY")}};
        wait(repository_->createEvent(e));
        const auto posts = loggedCalendarRequests(*suite_, QStringLiteral("POST"));
        QCOMPARE(posts.size(), 1);
        QCOMPARE(posts.first().status, 201);
        // Comparing raw bytes fixes the order of the members as well as their values, which a
        // comparison of parsed objects would not do.
        QCOMPARE(posts.first().body,
                 QByteArray(R"({"calendarId":"cal-2","title":"Planning","startAt":"2025-03-10T08:00:00.000Z",)"
                            R"("endAt":"2025-03-10T09:00:00.000Z","allDay":false,"sourceService":"mail",)"
                            R"("location":"Room 4","categories":"a, b","recurrenceRule":"FREQ=WEEKLY",)"
                            R"("visibility":"DEFAULT","transparency":"OPAQUE",)"
                            R"("attendees":[{"email":"a@x.test","rsvpExpected":true}],)"
                            R"("reminders":[{"triggerMinutesBefore":15,"method":"DISPLAY"}]})"));
    }

    // Unset members are absent from the body, neither null nor empty. The source reference is the
    // one optional member set, and it follows the source service.
    void bareEventLeavesOptionalMembersOut()
    {
        NewCalendarEvent e = draftEvent(paris(2025, 3, 10, 9), paris(2025, 3, 10, 10));
        e.sourceRef = QStringLiteral("m-7");
        wait(repository_->createEvent(e));
        QCOMPARE(loggedCalendarRequests(*suite_, QStringLiteral("POST")).first().body,
                 QByteArray(R"({"calendarId":"cal-2","title":"Planning","startAt":"2025-03-10T08:00:00.000Z",)"
                            R"("endAt":"2025-03-10T09:00:00.000Z","allDay":false,"sourceService":"mail",)"
                            R"("sourceRef":"m-7"})"));
    }

    void dateChecks_data()
    {
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<QDateTime>("end");
        QTest::addColumn<bool>("allDay");
        QTest::addColumn<QString>("message");
        const QString past = CalendarRepository::kPastStartMessage;
        const QString order = CalendarRepository::kEndBeforeStartMessage;
        // The limit is exact: one second before now is refused, while now itself, in the next row,
        // is accepted.
        QTest::newRow("timed, one second past") << kNow.addSecs(-1) << kNow.addSecs(3600) << false << past;
        QTest::newRow("timed, now") << kNow << kNow.addSecs(60) << false << "(accepted)";
        // Now is noon, so this start is already twelve hours old. An all-day event is measured
        // against the start of today instead, which makes today valid and yesterday, in the next
        // row, too early.
        QTest::newRow("all day from today's midnight")
            << paris(2025, 3, 1) << paris(2025, 3, 2) << true << "(accepted)";
        QTest::newRow("all day from yesterday") << paris(2025, 2, 28) << paris(2025, 3, 1) << true << past;
        // The end must be strictly after the start, so a length of zero is refused like a negative
        // one.
        QTest::newRow("end equal to start") << kNow.addDays(1) << kNow.addDays(1) << false << order;
        QTest::newRow("end before start")
            << kNow.addDays(1) << kNow.addDays(1).addSecs(-60) << false << order;
        // Both rules are broken here. The past start is reported, so that check has to stay ahead
        // of the order check.
        QTest::newRow("past and equal: past wins") << kNow.addSecs(-60) << kNow.addSecs(-60) << false << past;
    }
    void dateChecks()
    {
        QFETCH(QDateTime, start);
        QFETCH(QDateTime, end);
        QFETCH(bool, allDay);
        QFETCH(QString, message);
        QCOMPARE(messageOf([&] { wait(repository_->createEvent(draftEvent(start, end, allDay))); }), message);
        // A refused event must not reach the server at all, so the number of POST requests is
        // checked along with the message.
        const int sent = message == QLatin1String("(accepted)") ? 1 : 0;
        QCOMPARE(loggedCalendarRequests(*suite_, QStringLiteral("POST")).size(), sent);
    }

    void idsArePercentEncodedInPaths()
    {
        // Sent raw, the slash would split the id into two path segments, and the question mark in
        // the next call would begin a query. Both calls throw because the server answers with an
        // error, but the requests are logged all the same.
        QVERIFY_THROWS_EXCEPTION(std::exception, wait(repository_->deleteEvent(QStringLiteral("e/1"))));
        QVERIFY_THROWS_EXCEPTION(std::exception,
                                 wait(repository_->updateEvent(QStringLiteral("a?b"), QStringLiteral("T"),
                                                               kNow, kNow.addSecs(60), false)));
        // The whole log is read here, without a filter on the method, because the two calls are a
        // deletion and an update.
        const auto requests = suite_->requests();
        QCOMPARE(requests.size(), 2);
        QCOMPARE(requests.at(0).path, QStringLiteral("/api/v1/calendar/events/e%2F1"));
        QCOMPARE(requests.at(0).status, 404);
        QCOMPARE(requests.at(1).path, QStringLiteral("/api/v1/calendar/events/a%3Fb"));
    }

    // No date check on update: an event may be moved into the past.
    void updateSendsAllFourMembers()
    {
        // This start is five years before the test's now and would be refused by createEvent.
        wait(repository_->updateEvent(QStringLiteral("evt-3"), QStringLiteral("Moved"), paris(2020, 1, 2, 9),
                                      paris(2020, 1, 2, 10), false));
        const auto patches = loggedCalendarRequests(*suite_, QStringLiteral("PATCH"));
        QCOMPARE(patches.size(), 1);
        QCOMPARE(patches.first().status, 204);
        QCOMPARE(patches.first().body, QByteArray(R"({"title":"Moved","startAt":"2020-01-02T08:00:00.000Z",)"
                                                  R"("endAt":"2020-01-02T09:00:00.000Z","allDay":false})"));
    }

    void calendarsAndCreation()
    {
        const QList<CalendarRef> calendars = wait(repository_->loadCalendars());
        QCOMPARE(calendars.size(), 2);
        QCOMPARE(calendars.at(1).isDefault, true);
        const CalendarRef created = wait(
            repository_->createCalendar(QStringLiteral("Team"), QStringLiteral("#0F6CBD")));
        QCOMPARE(created.name.rawForWire(), QStringLiteral("Team"));
        // createCalendar is the only call here that posts, so the first POST is its request.
        QCOMPARE(loggedCalendarRequests(*suite_, QStringLiteral("POST")).first().body,
                 QByteArray(R"({"name":"Team","color":"#0F6CBD"})"));
        // The server keeps the new calendar: two before, three after.
        QCOMPARE(wait(repository_->loadCalendars()).size(), 3);
    }

    void answerShapes_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("count"); // -1: malformed
        // A null "data" and, in the next row, a missing one both count as an empty list, not as an
        // error.
        QTest::newRow("data null") << QByteArray(R"({"data":null})") << 0;
        QTest::newRow("empty object") << QByteArray("{}") << 0;
        // An object where a list is expected is malformed, even when it is empty.
        QTest::newRow("data object") << QByteArray(R"({"data":{}})") << -1;
        // The first element is complete and only the second lacks its id. The whole answer is
        // refused; the good element is not returned alone.
        QTest::newRow("one element without id") << QByteArray(
            R"({"data":[{"eventId":"a","startAt":"2025-03-10T08:00:00Z","endAt":"2025-03-10T09:00:00Z"},)"
            R"({"startAt":"2025-03-10T08:00:00Z","endAt":"2025-03-10T09:00:00Z"}]})")
                                                << -1;
        QTest::newRow("element not an object") << QByteArray(R"({"data":[3]})") << -1;
    }
    void answerShapes()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, count);
        localsuite::FaultRule rule;
        // The wildcard covers the calendars and the occurrences, so both loads below get the same
        // body.
        rule.path = QStringLiteral("/api/v1/calendar/*");
        rule.status = 200;
        rule.body = body;
        // The rule has to last beyond one request, since a readable row makes two calls.
        rule.count = -1;
        suite_->addFault(rule);
        if (count >= 0) {
            QCOMPARE(wait(repository_->loadCalendars()).size(), count);
            QCOMPARE(wait(repository_->loadOccurrences(QStringLiteral("cal-2"), kNow, kNow.addDays(42))).size(),
                     count);
            return;
        }
        // Malformed rows are tried on occurrences only. The elements of the two-element row are
        // shaped as occurrences, so as calendars even the first would fail for want of an "id".
        QVERIFY_THROWS_EXCEPTION(std::exception, wait(repository_->loadOccurrences(QStringLiteral("cal-2"),
                                                                                   kNow, kNow.addDays(42))));
    }

    void occurrencesAreExpandedWithTheirCancelledDay()
    {
        // 1 March 2025 is a Saturday, so the range runs from Monday 24 February to 7 April,
        // exclusive.
        const auto [from, to] = monthGridRange(QDate(2025, 3, 1));
        const QList<CalendarOccurrence> all = wait(
            repository_->loadOccurrences(QStringLiteral("cal-2"), from, to));
        const auto requests = loggedCalendarRequests(*suite_, QStringLiteral("GET"));
        // Both bounds are midnights in Paris, but the clock change lies between them: 24 February
        // at 00:00 is 23:00 UTC the day before, and 7 April at 00:00 is 22:00 UTC the day before.
        // The colons are percent-encoded in the query.
        QCOMPARE(requests.last().query,
                 QStringLiteral(
                     "calendarId=cal-2&from=2025-02-23T23%3A00%3A00.000Z&to=2025-04-06T22%3A00%3A00.000Z"));
        QList<CalendarOccurrence> weekly;
        for (const CalendarOccurrence &o : all) {
            if (o.title.rawForWire() == QLatin1String("Team meeting"))
                weekly.append(o);
        }
        // Mondays from 3 March to 31 March, always 10:00 in Paris (the clock changes on the 30th).
        QCOMPARE(weekly.size(), 5);
        // After the clock change 10:00 in Paris is 08:00 UTC, an hour earlier than for the other
        // four. The series therefore has to be expanded on the local clock, not by adding seven
        // times 24 hours.
        QCOMPARE(weekly.at(4).startAt, paris(2025, 3, 31, 10));
        // Index 2 is 17 March. The cancelled day stays in the list with its mark, which is why the
        // count above is five and not four.
        QCOMPARE(weekly.at(2).isCancelled(), true);
        QCOMPARE(weekly.at(1).isCancelled(), false);
        // The whole list is in order of start, not just the weekly series. Equal starts are
        // allowed.
        for (int i = 1; i < all.size(); ++i)
            QVERIFY(all.at(i - 1).startAt <= all.at(i).startAt);
    }

private:
    std::unique_ptr<LocalSuiteFixture> suite_;
    std::shared_ptr<CalendarRepository> repository_;
    std::unique_ptr<ScopedNow> now_;
};

RZ_TEST_CLASS(CalendarRepositoryTest)
#include "calendar_repository_test.moc"
