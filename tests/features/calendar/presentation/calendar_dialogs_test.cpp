// The calendar dialogs driven by their controls, with a holder against the local server: what
// each save or delete sends, what is refused before sending, and when a dialog stays open.
#include "../calendar_test_support.h"
#include "core/widgets/notice_host.h"
#include "features/calendar/application/calendar_cubit.h"
#include "features/calendar/presentation/add_calendar_dialog.h"
#include "features/calendar/presentation/event_detail_dialog.h"
#include "features/calendar/presentation/new_event_dialog.h"
#include "kit/dialogs/app_dialog_route.h"
#include "kit/dialogs/motion.h"
#include "l10n/l10n.h"
#include "support/api_client_for.h"
#include "support/hang_guard.h"
#include "support/notices_seen.h"
#include "support/task_outcome.h"
#include "support/test_group.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// Drives the new-event, event-detail and add-calendar dialogs as a user would and checks the
// requests that reach a local server. A test opens a dialog on the window's context widget and
// keeps the returned task, finds the controls by object name, clicks, and then waits for the task
// to be ready, which means the dialog has finished. The dialogs act through one CalendarCubit
// loaded with March 2025, and the server's request log shows what was sent. Clock, server, cubit
// and window are made anew around each run, in an order that matters.
struct Window {
    QWidget top;
    QWidget *context = nullptr;
    Window()
    {
        new L10n([] { return QStringList{QStringLiteral("en")}; }, &top);
        auto *column = new QVBoxLayout(&top);
        context = new QWidget;
        column->addWidget(context);
        top.resize(1000, 800);
        top.show();
    }
};

// Dialogs may live outside the test window, so the descendants of each top-level widget are
// searched and the first match is returned. The top-level widget's own name is not compared. Null
// means not there yet or already gone, which is what the waiting checks rely on; other callers
// dereference the result at once, so they must wait for the dialog first.
template<class T = QWidget>
T *child(const QString &name)
{
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (auto *found = top->findChild<T *>(name))
            return found;
    }
    return nullptr;
}

// A failed check here records the failure and returns from this helper only; the calling test
// carries on with its next line.
void click(QWidget *widget)
{
    QVERIFY2(widget, "widget not found");
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

// Triggers the action directly without opening the menu, so no popup has to be handled. The text
// must match exactly, and a missing entry fails the test.
void chooseMenuEntry(const QString &button, const QString &text)
{
    auto *tool = child<QToolButton>(button);
    QVERIFY(tool);
    for (QAction *action : tool->menu()->actions()) {
        if (action->text() == text) {
            action->trigger();
            return;
        }
    }
    QFAIL(qPrintable(QStringLiteral("no entry ") + text));
}

// Waits for the picker to appear before setting the time, and for it to vanish after OK. Without
// the second wait, a following lookup could still find the old picker or a button text not yet
// updated.
void pickTime(const QString &button, const QTime &time)
{
    click(child<QPushButton>(button));
    QTRY_VERIFY(child<QTimeEdit>(QStringLiteral("calendarTimePickerTime")));
    child<QTimeEdit>(QStringLiteral("calendarTimePickerTime"))->setTime(time);
    click(child<QPushButton>(QStringLiteral("calendarTimePickerOk")));
    QTRY_VERIFY(!child<QTimeEdit>(QStringLiteral("calendarTimePickerTime")));
}

// Returns a default occurrence when no title matches on that day, so a caller that depends on the
// match should check it, as renamingKeepsTheTimes does with the event id.
CalendarOccurrence findOccurrence(const CalendarLoaded &loaded, const QString &title, const QDate &day)
{
    for (const CalendarOccurrence &o : loaded.forDay(day)) {
        if (o.title.rawForWire() == title)
            return o;
    }
    return {};
}

} // namespace

class CalendarDialogsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs this before each test and each data row. The fixed clock is in place before the
    // cubit is built and loads, so no step sees the real date. The log is cleared after the load,
    // which leaves only the requests of the dialog under test.
    void init()
    {
        kit::Motion::setAnimationsEnabled(false);
        suite_ = std::make_unique<LocalSuiteFixture>();
        now_ = std::make_unique<ScopedNow>(kNow);
        cubit_ = std::make_unique<CalendarCubit>(std::make_shared<CalendarRepository>(apiClientFor(*suite_)));
        awaitResult(cubit_->load(paris(2025, 3, 1)));
        suite_->clearRequests();
        window_ = std::make_unique<Window>();
    }
    // Takes things down in the reverse order of init: the dialogs were handed a raw pointer to the
    // cubit, so the window goes before it, and the server goes after the client that talks to it.
    // The previous clock and the animations are put back for later tests.
    void cleanup()
    {
        window_.reset();
        cubit_.reset();
        now_.reset();
        suite_.reset();
        kit::Motion::setAnimationsEnabled(true);
    }

    void newEventSendsWhatWasChosen()
    {
        // The task must be kept: it becomes ready when the dialog is done, and the checks below
        // depend on that. The day passed in is at midnight, yet the dialog proposes 09:00 to
        // 09:30.
        QCoro::Task<> shown = showNewEventDialog(window_->context, cubit_.get(), paris(2025, 3, 10));
        QTRY_VERIFY(child(QStringLiteral("newEventDialog")));
        QCOMPARE(child<QPushButton>(QStringLiteral("newEventDay"))->text(), QStringLiteral("10/03/2025"));
        QCOMPARE(child<QPushButton>(QStringLiteral("newEventStart"))->text(), QStringLiteral("09:00"));
        QCOMPARE(child<QPushButton>(QStringLiteral("newEventEnd"))->text(), QStringLiteral("09:30"));
        QCOMPARE(child<QToolButton>(QStringLiteral("newEventRepetition"))->text(), QStringLiteral("Event"));
        child<QLineEdit>(QStringLiteral("newEventTitle"))->setText(QStringLiteral("Planning"));
        // Both separators, an entry of one space and a trailing comma: only the two addresses may
        // reach the request.
        child<QLineEdit>(QStringLiteral("newEventAttendees"))->setText(QStringLiteral("a@x.test; ;b@y.test,"));
        chooseMenuEntry(QStringLiteral("newEventRappel"), QStringLiteral("1 jour avant"));
        QCOMPARE(child<QToolButton>(QStringLiteral("newEventRappel"))->text(),
                 QStringLiteral("1 jour avant"));
        // Picking a start moves the end to half an hour later, so 17:40 gives 18:10 without the
        // end being touched.
        pickTime(QStringLiteral("newEventStart"), QTime(17, 40));
        QCOMPARE(child<QPushButton>(QStringLiteral("newEventEnd"))->text(), QStringLiteral("18:10"));
        click(child<QPushButton>(QStringLiteral("newEventSave")));
        QTRY_VERIFY(shown.isReady());
        const auto posts = loggedCalendarRequests(*suite_, QStringLiteral("POST"));
        QCOMPARE(posts.size(), 1);
        // The body is compared byte for byte, so the order of the keys counts too. 17:40 local is
        // 16:40 UTC on that day, and the reminder of one day is sent as 1440 minutes.
        QCOMPARE(posts.first().body,
                 QByteArray(R"({"calendarId":"cal-2","title":"Planning","startAt":"2025-03-10T16:40:00.000Z",)"
                            R"("endAt":"2025-03-10T17:10:00.000Z","allDay":false,"sourceService":"mail",)"
                            R"("visibility":"DEFAULT","transparency":"OPAQUE",)"
                            R"("attendees":[{"email":"a@x.test","rsvpExpected":true},)"
                            R"({"email":"b@y.test","rsvpExpected":true}],)"
                            R"("reminders":[{"triggerMinutesBefore":1440,"method":"DISPLAY"}]})"));
    }

    void refusalsStayInTheDialog_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("attendees");
        QTest::addColumn<QTime>("end");
        QTest::addColumn<QString>("error");
        // An invalid QTime means that the row leaves the proposed end of 09:30 alone.
        QTest::newRow("title of spaces") << "   "
                                         << "" << QTime() << "Give the event a title.";
        // The first address is accepted, so the message has to name the second one.
        QTest::newRow("address without at sign")
            << "T"
            << "a@x.test, bob" << QTime() << "Invalid attendee address: “bob”.";
        QTest::newRow("address ending with at sign")
            << "T"
            << "bob@" << QTime() << "Invalid attendee address: “bob@”.";
        // An address with two at signs passes, so the refusal comes from the end: 08:00 is before
        // the proposed start of 09:00.
        QTest::newRow("end before start")
            << "T"
            << "a@b@c" << QTime(8, 0) << CalendarRepository::kEndBeforeStartMessage;
    }
    void refusalsStayInTheDialog()
    {
        QFETCH(QString, title);
        QFETCH(QString, attendees);
        QFETCH(QTime, end);
        QFETCH(QString, error);
        QCoro::Task<> shown = showNewEventDialog(window_->context, cubit_.get(), paris(2025, 3, 10));
        QTRY_VERIFY(child(QStringLiteral("newEventDialog")));
        child<QLineEdit>(QStringLiteral("newEventTitle"))->setText(title);
        child<QLineEdit>(QStringLiteral("newEventAttendees"))->setText(attendees);
        if (end.isValid())
            pickTime(QStringLiteral("newEventEnd"), end);
        click(child<QPushButton>(QStringLiteral("newEventSave")));
        // The message has to show while the task is unfinished and Save is enabled, so the entry
        // can be corrected and sent again.
        QTRY_COMPARE(child<QLabel>(QStringLiteral("newEventError"))->text(), error);
        QVERIFY(!shown.isReady());
        QVERIFY(child<QPushButton>(QStringLiteral("newEventSave"))->isEnabled());
        QVERIFY(loggedCalendarRequests(*suite_, QStringLiteral("POST")).isEmpty());
        // Cancelling lets the task finish before cleanup destroys the window and the cubit.
        click(child<QPushButton>(QStringLiteral("newEventCancel")));
        QTRY_VERIFY(shown.isReady());
    }

    void pastDayOpensOnToday()
    {
        // 10 February is before the fixed now of 1 March, so the dialog falls back to that day.
        QCoro::Task<> shown = showNewEventDialog(window_->context, cubit_.get(), paris(2025, 2, 10));
        QTRY_VERIFY(child(QStringLiteral("newEventDialog")));
        QCOMPARE(child<QPushButton>(QStringLiteral("newEventDay"))->text(), QStringLiteral("01/03/2025"));
        child<QCheckBox>(QStringLiteral("newEventAllDay"))->setChecked(true);
        QVERIFY(!child<QPushButton>(QStringLiteral("newEventStart"))->isVisible());
        child<QLineEdit>(QStringLiteral("newEventTitle"))->setText(QStringLiteral("Today"));
        click(child<QPushButton>(QStringLiteral("newEventSave")));
        QTRY_VERIFY(shown.isReady());
        // An all-day event runs from local midnight to the next one. With local time an hour ahead
        // of UTC, 1 March starts at 23:00 UTC on 28 February and ends at 23:00 UTC on 1 March.
        QVERIFY(
            loggedCalendarRequests(*suite_, QStringLiteral("POST"))
                .first()
                .body.contains(
                    R"("startAt":"2025-02-28T23:00:00.000Z","endAt":"2025-03-01T23:00:00.000Z","allDay":true)"));
    }

    // An edit that leaves the day and times alone sends the times as loaded: the overnight
    // event keeps its end on the next day, a weekly series keeps its first loaded Monday.
    void renamingKeepsTheTimes_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QByteArray>("times");
        // 21:00 UTC is 22:00 local on the 21st, and midnight UTC is 01:00 local on the 22nd.
        // Rebuilding the end from the start's day and the shown time would put it before the
        // start.
        QTest::newRow("overnight")
            << "Release night" << QDate(2025, 3, 21)
            << QByteArray(R"("startAt":"2025-03-21T21:00:00.000Z","endAt":"2025-03-22T00:00:00.000Z")");
        // The Mondays are 3, 10, 17 and 24 March. The dialog is opened on the 24th, but the times
        // sent are those of the 3rd, 10:00 to 10:30 local, so renaming does not shift the series.
        QTest::newRow("fourth Monday of a weekly series")
            << "Team meeting" << QDate(2025, 3, 24)
            << QByteArray(R"("startAt":"2025-03-03T09:00:00.000Z","endAt":"2025-03-03T09:30:00.000Z")");
    }
    void renamingKeepsTheTimes()
    {
        QFETCH(QString, title);
        QFETCH(QDate, day);
        QFETCH(QByteArray, times);
        const CalendarOccurrence occurrence = findOccurrence(*cubit_->loaded(), title, day);
        // Stops here if the occurrence was not found; otherwise the dialog would be opened with an
        // empty one.
        QVERIFY(!occurrence.eventId.isEmpty());
        // Passing an occurrence as the last argument turns the dialog into an editor, which saves
        // with PATCH instead of POST.
        QCoro::Task<> shown = showNewEventDialog(window_->context, cubit_.get(), occurrence.startAt,
                                                 occurrence);
        QTRY_VERIFY(child(QStringLiteral("newEventDialog")));
        child<QLineEdit>(QStringLiteral("newEventTitle"))->setText(QStringLiteral("Renamed"));
        click(child<QPushButton>(QStringLiteral("newEventSave")));
        QTRY_VERIFY(shown.isReady());
        const auto patches = loggedCalendarRequests(*suite_, QStringLiteral("PATCH"));
        QCOMPARE(patches.size(), 1);
        QCOMPARE(patches.first().path, QStringLiteral("/api/v1/calendar/events/") + occurrence.eventId);
        // Only the title, the times and the all-day flag are sent; attendees, reminders and
        // calendar do not appear in the body.
        QCOMPARE(patches.first().body, QByteArray(R"({"title":"Renamed",)") + times + R"(,"allDay":false})");
    }

    void detailDeletesAfterTheQuestion()
    {
        const CalendarOccurrence occurrence = findOccurrence(*cubit_->loaded(),
                                                             QStringLiteral("Budget review"),
                                                             QDate(2025, 3, 13));
        QCoro::Task<> shown = showEventDetailDialog(window_->context, cubit_.get(), occurrence);
        QTRY_VERIFY(child(QStringLiteral("calendarEventDialog")));
        // Cancel leaves everything as it was.
        click(child<QPushButton>(QStringLiteral("calendarEventDelete")));
        QTRY_VERIFY(child(QStringLiteral("calendarDeleteConfirm")));
        click(child<QPushButton>(QStringLiteral("calendarDeleteConfirmCancel")));
        QTRY_VERIFY(!child(QStringLiteral("calendarDeleteConfirm")));
        QVERIFY(!shown.isReady());
        // A failed deletion keeps the dialog.
        localsuite::FaultRule fault;
        // The rule is expected to answer one deletion only: the first DELETE meets the 500, and
        // the second one further down gets its 204 with no change to the rule.
        fault.method = QStringLiteral("DELETE");
        fault.path = QStringLiteral("/api/v1/calendar/events/*");
        fault.status = 500;
        fault.body = R"({"error":"boom"})";
        suite_->addFault(fault);
        // Has to exist before the click, so that the notice of the failure is not missed.
        NoticesSeen seen;
        click(child<QPushButton>(QStringLiteral("calendarEventDelete")));
        QTRY_VERIFY(child(QStringLiteral("calendarDeleteConfirmButton")));
        click(child<QPushButton>(QStringLiteral("calendarDeleteConfirmButton")));
        QTRY_COMPARE(loggedCalendarRequests(*suite_, QStringLiteral("DELETE")).size(), 1);
        // The failure said is the end of the failed deletion: the dialog has decided by then.
        QTRY_VERIFY(!seen.texts().isEmpty());
        QVERIFY(!shown.isReady());
        QVERIFY(child(QStringLiteral("calendarEventDialog")));
        // Yes deletes the event and closes.
        click(child<QPushButton>(QStringLiteral("calendarEventDelete")));
        QTRY_VERIFY(child(QStringLiteral("calendarDeleteConfirmButton")));
        click(child<QPushButton>(QStringLiteral("calendarDeleteConfirmButton")));
        QTRY_VERIFY(shown.isReady());
        const auto deletes = loggedCalendarRequests(*suite_, QStringLiteral("DELETE"));
        // The failed attempt is in the log as well, while the cancelled question sent nothing.
        QCOMPARE(deletes.size(), 2);
        QCOMPARE(deletes.last().status, 204);
        QCOMPARE(deletes.last().path, QStringLiteral("/api/v1/calendar/events/") + occurrence.eventId);
    }

    void detailShowsTheOccurrence()
    {
        // The occurrence of 17 March is the cancelled one of the weekly series, hence the
        // struck-out title and the extra line checked below.
        CalendarOccurrence occurrence = findOccurrence(*cubit_->loaded(), QStringLiteral("Team meeting"),
                                                       QDate(2025, 3, 17));
        QVERIFY(occurrence.isCancelled());
        QCOMPARE(eventDetailWhen(occurrence, QStringLiteral("All day")),
                 QStringLiteral("17/03/2025 · 10:00 – 10:30"));
        // Changes the local copy to try the other form of the text; it is set back before the
        // dialog opens.
        occurrence.allDay = true;
        QCOMPARE(eventDetailWhen(occurrence, QStringLiteral("All day")),
                 QStringLiteral("17/03/2025 · All day"));
        occurrence.allDay = false;
        QCoro::Task<> shown = showEventDetailDialog(window_->context, cubit_.get(), occurrence);
        QTRY_VERIFY(child(QStringLiteral("calendarEventDialog")));
        QVERIFY(child<QLabel>(QStringLiteral("calendarEventTitle"))->font().strikeOut());
        QCOMPARE(child<QLabel>(QStringLiteral("calendarEventCancelled"))->text(),
                 QStringLiteral("Occurrence cancelled."));
        click(child<QPushButton>(QStringLiteral("calendarEventEdit")));
        QTRY_VERIFY(child(QStringLiteral("newEventDialog")));
        // The detail may still fade out as a picture, its page gone.
        QWidget *detail = child(QStringLiteral("calendarEventDialog"));
        QVERIFY(!detail || !detail->isVisible());
        QCOMPARE(child<QLineEdit>(QStringLiteral("newEventTitle"))->text(), QStringLiteral("Team meeting"));
        // The detail's task is awaited after the editor it opened is cancelled, so neither dialog
        // is left running at cleanup.
        click(child<QPushButton>(QStringLiteral("newEventCancel")));
        QTRY_VERIFY(shown.isReady());
    }

    void addCalendar()
    {
        QCoro::Task<> shown = showAddCalendarDialog(window_->context, cubit_.get());
        QTRY_VERIFY(child(QStringLiteral("addCalendarDialog")));
        QVERIFY(child(QStringLiteral("addCalendarColor-#038387")));
        child<QLineEdit>(QStringLiteral("addCalendarName"))->setText(QStringLiteral("   "));
        click(child<QPushButton>(QStringLiteral("addCalendarSave")));
        // Compared without waiting, so the refusal of a blank name must be shown within the click
        // itself.
        QCOMPARE(child<QLabel>(QStringLiteral("addCalendarError"))->text(),
                 QStringLiteral("Give the calendar a name."));
        QVERIFY(loggedCalendarRequests(*suite_, QStringLiteral("POST")).isEmpty());
        child<QLineEdit>(QStringLiteral("addCalendarName"))->setText(QStringLiteral("  Team  "));
        click(child<QPushButton>(QStringLiteral("addCalendarSave")));
        QTRY_VERIFY(shown.isReady());
        // The name is trimmed before it is sent, and the colour is the one proposed when no swatch
        // has been clicked.
        QCOMPARE(loggedCalendarRequests(*suite_, QStringLiteral("POST")).first().body,
                 QByteArray(R"({"name":"Team","color":"#0F6CBD"})"));
        QCOMPARE(cubit_->loaded()->calendars.size(), 3);
        // The new calendar comes last in the list and is visible at once, without a separate step
        // to show it.
        QVERIFY(cubit_->loaded()->visibleCalendarIds.contains(cubit_->loaded()->calendars.last().id));
    }

    // Once the calendar exists, a failing list read is the screen's failed load: the dialog
    // closes instead of inviting a retry that would create it twice.
    void addCalendarWhoseReloadFails()
    {
        // Added after init has loaded the calendars, so the fault meets the list read that follows
        // the creation. The POST itself is not affected.
        localsuite::FaultRule fault;
        fault.method = QStringLiteral("GET");
        fault.path = QStringLiteral("/api/v1/calendar/calendars");
        fault.status = 500;
        fault.body = R"({"error":"boom"})";
        suite_->addFault(fault);
        QCoro::Task<> shown = showAddCalendarDialog(window_->context, cubit_.get());
        QTRY_VERIFY(child(QStringLiteral("addCalendarDialog")));
        child<QLineEdit>(QStringLiteral("addCalendarName"))->setText(QStringLiteral("Team"));
        click(child<QAbstractButton>(QStringLiteral("addCalendarColor-#C50F1F")));
        click(child<QPushButton>(QStringLiteral("addCalendarSave")));
        QTRY_VERIFY(shown.isReady());
        // The failure ends up in the cubit's state, while the dialog's task has finished normally.
        QVERIFY(std::holds_alternative<CalendarError>(cubit_->state()));
        QCOMPARE(loggedCalendarRequests(*suite_, QStringLiteral("POST")).first().body,
                 QByteArray(R"({"name":"Team","color":"#C50F1F"})"));
    }

    void helpers()
    {
        const QList<EventAttendeeDraft> attendees = participantsSaisis(
            QStringLiteral(" a@x.test; ;b@y.test, "));
        QCOMPARE(attendees.size(), 2);
        QCOMPARE(attendees.at(1).email, QStringLiteral("b@y.test"));
        // An at sign with text on both sides is enough here, even with a second one; "@y" fails
        // because nothing stands before the sign.
        QCOMPARE(premierParticipantInvalide(participantsSaisis(QStringLiteral("a@b@c"))), std::nullopt);
        QCOMPARE(premierParticipantInvalide(participantsSaisis(QStringLiteral("x@y, @y"))),
                 QStringLiteral("@y"));
        // The half hour wraps past midnight: 23:45 gives 00:15. A QTime holds no date, so the move
        // to the next day is not part of the result.
        QCOMPARE(endAfterPickedStart(QTime(23, 45)), QTime(0, 15));
    }

private:
    // Declared in the order init fills them. Members are destroyed in reverse, so the window still
    // goes first and the server last if cleanup has not reset them.
    std::unique_ptr<LocalSuiteFixture> suite_;
    std::unique_ptr<ScopedNow> now_;
    std::unique_ptr<CalendarCubit> cubit_;
    std::unique_ptr<Window> window_;
};

RZ_TEST_CLASS(CalendarDialogsTest)
#include "calendar_dialogs_test.moc"
