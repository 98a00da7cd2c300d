// The calendar page through the running window: reached from the module rail, its views and
// steps by mouse and keyboard, an event created through the new-event dialog by keyboard,
// another opened and deleted, the route's flags, and back to mail; no text is cut on its
// views, in both themes, narrow and wide.
#include "app/rezadazed_app.h"
#include "app/shell/module_page_frame.h"
#include "app/shell/module_rail.h"
#include "app/shell/title_bar.h"
#include "core/widgets/dialog_page.h"
#include "core/widgets/notice_host.h"
#include "core/widgets/sideways_band.h"
#include "core/widgets/wrap_layout.h"
#include "features/calendar/application/calendar_cubit.h"
#include "features/calendar/domain/calendar_models.h"
#include "features/calendar/presentation/calendar_list_model.h"
#include "features/calendar/presentation/calendar_list_view.h"
#include "features/calendar/presentation/calendar_screen.h"
#include "features/calendar/presentation/calendar_sidebar.h"
#include "features/calendar/presentation/calendar_texts.h"
#include "features/calendar/presentation/month_grid_view.h"
#include "features/calendar/presentation/time_grid_view.h"
#include "journeys/calendar/calendar_journey.h"
#include "kit/dialogs/app_dialog_route.h"
#include "kit/router.h"
#include "localsuite/database.h"
#include "localsuite/dates.h"
#include "support/journey_harness.h"
#include "support/test_group.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <memory>

using namespace calendar_journey;

namespace {

// Reads the view from the loaded state and not from the buttons, and answers false while nothing
// is loaded. A wait on it therefore also waits out the load that a click on a view may start.
bool calendarShowsView(CalendarView view)
{
    const CalendarLoaded *loaded = calendarLoaded();
    return loaded && loaded->view == view;
}

// The date in the machine's own time zone, read anew at each call and not kept for the run.
QDate calendarToday()
{
    return QDate::currentDate();
}

// The loaded state names its month by its first day, so expected months are built the same way: 17
// March gives 1 March, and addMonths() on that never has to shorten a day, as it would from the
// 31st.
QDate firstOfMonth(const QDate &day)
{
    return QDate(day.year(), day.month(), 1);
}

// The month grid's chip of an event, when one is shown (a repeated event has one a day).
QWidget *calendarChip(const QString &eventId)
{
    CalendarScreen *screen = calendarScreen();
    if (!screen)
        return nullptr;
    // The object name is shared by the chips of a repeated event, so a lookup by name alone could
    // return one that is hidden or has no height. Only a chip that can be clicked is returned, and
    // nullptr otherwise, which lets callers poll until one appears.
    for (QWidget *chip :
         screen->monthGrid()->findChildren<QWidget *>(QStringLiteral("calendarEvent-") + eventId))
        if (chip->isVisible() && chip->height() > 0)
            return chip;
    return nullptr;
}

// Brings the ribbon's control into sight with the band's own arrows, as a person scrolls a
// narrow ribbon; true once the control is wholly in sight.
bool scrollRibbonTo(const QString &key)
{
    auto *band = JourneyHarness::find<SidewaysBand>(QStringLiteral("calendarRibbon"));
    if (!band)
        return false;
    // The first pass goes right and the second left, with at most eight presses each. A control to
    // the left of the present position is never met while going right, so the second pass comes
    // back over the band. If the first pass found the control, the second loop's condition is
    // false at once and nothing moves.
    for (const QString &arrow : {QStringLiteral("ScrollRight"), QStringLiteral("ScrollLeft")}) {
        for (int step = 0; step < 8 && !band->isInSight(JourneyHarness::find<QWidget>(key)); ++step) {
            QAbstractButton *shown = nullptr;
            // The arrows are matched by the end of their object name, so "ribbonScrollRight"
            // answers to "ScrollRight". A hidden arrow means that this end of the band is reached,
            // and the pass stops there instead of using up its presses.
            for (QAbstractButton *button : band->findChildren<QAbstractButton *>())
                if (button->objectName().endsWith(arrow) && button->isVisible())
                    shown = button;
            if (!shown || !JourneyHarness::click(shown))
                break;
        }
    }
    return band->isInSight(JourneyHarness::find<QWidget>(key));
}

// The first occurrence of the loaded month that has a chip in the month grid.
std::optional<CalendarOccurrence> calendarChipShown()
{
    CalendarScreen *screen = calendarScreen();
    const CalendarLoaded *loaded = calendarLoaded();
    if (!screen || !loaded)
        return std::nullopt;
    // Goes through the loaded days in their order and returns a copy of the occurrence. The copy
    // stays valid after a reload has replaced the loaded state, which callers rely on when they
    // compare the event before and after an edit or a deletion.
    for (const QDate &day : loaded->byDay.days()) {
        for (const CalendarOccurrence &o : loaded->byDay.at(day)) {
            if (calendarChip(o.eventId))
                return o;
        }
    }
    return std::nullopt;
}

// The block of an event in the time grid when at least 8 px of it are in sight.
QWidget *blockInSightOf(TimeGridView *grid, const QString &eventId)
{
    // isVisible() stays true for a block that has been scrolled out of the hours area, so the
    // height of the visible region is measured as well. A sliver under 8 px counts as out of
    // sight, since a click on it could miss.
    for (QWidget *block : grid->findChildren<QWidget *>(QStringLiteral("timeGridEvent-") + eventId))
        if (block->isVisible() && block->visibleRegion().boundingRect().height() >= 8)
            return block;
    return nullptr;
}

// Looks at the focus before each press, so nothing is pressed when the widget already has it. The
// check after the loop is for the last press: with the limit of 80 there are 80 presses and up to
// 81 looks. A widget that Tab cannot reach gives false instead of looping for ever.
bool pressTabUntil(const QString &objectName, int limit = 80)
{
    for (int i = 0; i < limit; ++i) {
        QWidget *focus = JourneyHarness::focusWidget();
        if (focus && focus->objectName() == objectName)
            return true;
        JourneyHarness::press(Qt::Key_Tab);
    }
    QWidget *focus = JourneyHarness::focusWidget();
    return focus && focus->objectName() == objectName;
}

bool calendarRibbonShowsAScrollBar(QWidget *band)
{
    // A scroll area keeps its scroll bars as child widgets even when they are not shown, so
    // finding one proves nothing; only a visible one counts.
    for (QScrollBar *bar : band->findChildren<QScrollBar *>())
        if (bar->isVisible())
            return true;
    return false;
}

// A timed, one-off occurrence of the loaded month with a chip, starting early enough in its
// day that an hour later is still the same day: one whose edit touches that event alone.
std::optional<CalendarOccurrence> calendarEditableChip()
{
    CalendarScreen *screen = calendarScreen();
    const CalendarLoaded *loaded = calendarLoaded();
    if (!screen || !loaded)
        return std::nullopt;
    // Counts under how many day entries each event stands in the whole loaded period. A repeated
    // event, or one listed on several days, gets more than one and is refused below, because its
    // edit would show in more than one place. The count has to be complete before the second pass
    // starts choosing.
    QHash<QString, int> seen;
    for (const QDate &day : loaded->byDay.days())
        for (const CalendarOccurrence &o : loaded->byDay.at(day))
            ++seen[o.eventId];
    for (const QDate &day : loaded->byDay.days()) {
        for (const CalendarOccurrence &o : loaded->byDay.at(day)) {
            const QDateTime start = o.startAt.toLocalTime();
            // Days are compared in local time, as the grid draws them. A start before 20:00 leaves
            // room for the hour the edit adds: 19:30 becomes 20:30 on the same day. Cancelled and
            // all-day events are left out, and so is one without a chip, since the tests open the
            // event by clicking it.
            if (!o.allDay && !o.isCancelled() && seen.value(o.eventId) == 1 && start.time().hour() < 20
                && start.date() == o.endAt.toLocalTime().date() && calendarChip(o.eventId))
                return o;
        }
    }
    return std::nullopt;
}

// The requests the server has answered with that method on a path starting with `path`.
QList<localsuite::LoggedRequest> calendarRequests(JourneyHarness &journey, const QString &method,
                                                  const QString &path)
{
    QList<localsuite::LoggedRequest> found;
    // A request still waiting for its answer stands in the log with status 0 and is skipped, so
    // polling until this list is no longer empty also waits for the answer. The path is matched as
    // a prefix: "/api/v1/calendar/events" also takes in the requests on a single event below it.
    for (const localsuite::LoggedRequest &request : journey.server().requests())
        if (request.method == method && request.path.startsWith(path) && request.status != 0)
            found << request;
    return found;
}

// The dialog layers standing in the window, shown or not yet gone.
QList<kit::AppDialogRoute *> calendarRoutes(QWidget *window)
{
    QList<kit::AppDialogRoute *> routes;
    // Only direct children of the window are taken, in the order in which they stand there. With a
    // question open over a detail, the question's layer is therefore the last one, which the
    // delete-question slot relies on when it reads routes.last().
    for (kit::AppDialogRoute *route : window->findChildren<kit::AppDialogRoute *>(Qt::FindDirectChildrenOnly))
        if (route->isVisible())
            routes << route;
    return routes;
}

// What the window shows on screen (its backing store), with the pointer parked on its top-left
// corner (a hovered control would differ between two pictures).
QImage calendarScreenPicture(QWidget *window)
{
    QTest::mouseMove(window->windowHandle(), QPoint(2, 2));
    // Lets the control that the pointer has just left repaint without its hover look before the
    // screen is read. The picture is then brought to RGB32, the format the widgets' own picture
    // gets too, because QImage counts images of different formats as unequal.
    QCoreApplication::processEvents();
    return window->screen()->grabWindow(window->winId()).toImage().convertToFormat(QImage::Format_RGB32);
}

// True when the screen shows what the widgets paint now: nothing stale (a frame, a barrier)
// stays where no widget paints it.
bool calendarScreenIsFresh(QWidget *window)
{
    // window->grab() has the widgets paint themselves anew, while the other picture is read from
    // the screen. The two may differ for a moment while a repaint is under way, so the comparison
    // is polled; only a difference that stays is a failure.
    return JourneyHarness::waitFor([window] {
        return calendarScreenPicture(window)
               == window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    });
}

std::optional<CalendarOccurrence> calendarLoadedOccurrence(const QString &eventId)
{
    const CalendarLoaded *loaded = calendarLoaded();
    if (!loaded)
        return std::nullopt;
    // Returns the first occurrence in day order, which is enough for a one-off event. No value has
    // two meanings, nothing loaded or the event not in the loaded period, so a caller that must
    // tell them apart has to check calendarLoaded() as well.
    for (const QDate &day : loaded->byDay.days())
        for (const CalendarOccurrence &o : loaded->byDay.at(day))
            if (o.eventId == eventId)
                return o;
    return std::nullopt;
}

// The second field of statm is the number of resident pages, counted here as 4096 bytes each: a
// line starting "5000 1200" gives 1200 * 4096 = 4915200. Where the file cannot be opened the
// result is 0, which the caller takes as "not known" and skips its check.
qint64 residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    return statm.readAll().split(' ').value(1).toLongLong() * 4096;
}

// A click on the event's chip, until its detail shows.
bool openEventDetail(const CalendarOccurrence &shown)
{
    return JourneyHarness::click(calendarChip(shown.eventId)) && JourneyHarness::waitFor([] {
               return JourneyHarness::find(QStringLiteral("calendarEventDialog"));
           });
}

// Delete in the shown event's detail, then Delete in the question that follows.
bool deleteFromTheDetail()
{
    // Returns as soon as the confirming button has been pressed and does not wait for the server.
    // That lets one slot watch the detail while the answer is held back; the others add their own
    // wait for the detail to close.
    return JourneyHarness::click(QStringLiteral("calendarEventDelete")) && JourneyHarness::waitFor([] {
               return JourneyHarness::find(QStringLiteral("calendarDeleteConfirm"));
           })
           && JourneyHarness::click(QStringLiteral("calendarDeleteConfirmButton"));
}

} // namespace

// Each slot builds its own harness, opens the calendar from the rail or by a route, and acts
// through object names. Results are read from three places: the loaded state through
// calendarLoaded(), the widgets themselves, and the local server's request log or database. Slots
// that count requests clear the log first, and slots that look at a waiting state hold the
// server's answer back with a shared flag, released once the state has been seen.
class CalendarJourneyTest : public QObject {
    Q_OBJECT

    std::unique_ptr<JourneyHarness> journey;

    // The namespace has to be written out: inside the class the bare name finds this member, which
    // takes no argument, and the call would not compile.
    bool openCalendar() { return calendar_journey::openCalendar(*journey); }

    // Goes straight to a location through the application's router, for routes with flags that no
    // click in the window leads to.
    void go(const QString &location) { journey->app()->router()->go(location); }

private Q_SLOTS:
    void cleanup()
    {
        // The picture is taken before the harness goes, since it needs the window. QtTest runs
        // this after each slot and data row, so a slot left early by a failed check gives up its
        // harness here too.
        JourneyHarness::saveScreenshotIfFailed();
        journey.reset();
    }

    void railOpensCalendarViewsAndStepsByMouse()
    {
        journey = std::make_unique<JourneyHarness>();
        QVERIFY(openCalendar());
        auto *page = JourneyHarness::find<QWidget>(QStringLiteral("calendarPage"));
        QVERIFY(page);
        QVERIFY(page->findChild<MailTitleBar *>());
        auto *rail = page->findChild<ModuleRail *>();
        QVERIFY(rail && rail->target() == ModuleRailTarget::calendar);
        QVERIFY(calendarScreen()->sidebar()->isVisible());
        // The page opens on the current month, named by its first day; the steps below count
        // forward and back from there.
        QCOMPARE(calendarLoaded()->month.date(), firstOfMonth(calendarToday()));

        // The order matters at both ends. The page starts in the month view, so Week comes first
        // and its click has something to change; Month comes last because the steps after the loop
        // need the month view.
        const QList<QPair<QString, CalendarView>>
            views{{QStringLiteral("calendarViewWeek"), CalendarView::week},
                  {QStringLiteral("calendarViewDay"), CalendarView::day},
                  {QStringLiteral("calendarViewWorkWeek"), CalendarView::workWeek},
                  {QStringLiteral("calendarViewSplit"), CalendarView::split},
                  {QStringLiteral("calendarViewMonth"), CalendarView::month}};
        for (const auto &[key, view] : views) {
            QVERIFY(JourneyHarness::click(key));
            // The view is captured under a new name because a lambda could not capture a
            // structured binding directly before C++20. The button's name is printed on failure,
            // since the loop would otherwise not tell which view did not come.
            QVERIFY2(JourneyHarness::waitFor([v = view] { return calendarShowsView(v); }), qPrintable(key));
            // The time grid is shown in each view but Month and the month grid in Month and Split,
            // so Split is the one case where both are up.
            QCOMPARE(calendarScreen()->timeGrid()->isVisible(), view != CalendarView::month);
            QCOMPARE(calendarScreen()->monthGrid()->isVisible(),
                     view == CalendarView::month || view == CalendarView::split);
        }

        // Next and Previous move a month in the month view; Today comes back.
        const QDate month = firstOfMonth(calendarToday());
        // Goes from the current month M to M+1, M+2, back to M+1, then to M by Today. Each click
        // waits for its month before the next, so each step is judged alone, and Today is pressed
        // from another month, where it has something to undo.
        QVERIFY(JourneyHarness::click(QStringLiteral("calendarNextMonth")));
        QVERIFY(JourneyHarness::waitFor(
            [&] { return calendarLoaded() && calendarLoaded()->month.date() == month.addMonths(1); }));
        QVERIFY(JourneyHarness::click(QStringLiteral("calendarNextMonth")));
        QVERIFY(JourneyHarness::waitFor(
            [&] { return calendarLoaded() && calendarLoaded()->month.date() == month.addMonths(2); }));
        QVERIFY(JourneyHarness::click(QStringLiteral("calendarPrevMonth")));
        QVERIFY(JourneyHarness::waitFor(
            [&] { return calendarLoaded() && calendarLoaded()->month.date() == month.addMonths(1); }));
        QVERIFY(JourneyHarness::click(QStringLiteral("calendarToday")));
        QVERIFY(JourneyHarness::waitFor([&] {
            return calendarLoaded() && calendarLoaded()->month.date() == month
                   && calendarLoaded()->selectedDay.date() == calendarToday();
        }));
        // In the day view they move a day.
        QVERIFY(JourneyHarness::click(QStringLiteral("calendarViewDay")));
        QVERIFY(JourneyHarness::waitFor([] { return calendarShowsView(CalendarView::day); }));
        QVERIFY(JourneyHarness::click(QStringLiteral("calendarNextMonth")));
        QVERIFY(JourneyHarness::waitFor([] {
            return calendarLoaded() && calendarLoaded()->selectedDay.date() == calendarToday().addDays(1);
        }));
        auto *label = JourneyHarness::find<QLabel>(QStringLiteral("calendarMonthLabel"));
        QVERIFY(label);
        // The label is first compared with the text the page's own function builds for this state,
        // then checked on its own to start with tomorrow's day number and a space, such as "18 "
        // for the 18th. The second check does not depend on that function.
        QCOMPARE(label->text(), calendarPeriodLabel(*calendarLoaded(), viewTexts(calendarScreen())));
        QVERIFY(
            label->text().startsWith(QString::number(calendarToday().addDays(1).day()) + QLatin1Char(' ')));

        // A quick add in today's cell opens the new-event dialog; Escape closes it.
        QVERIFY(JourneyHarness::click(QStringLiteral("calendarViewMonth")));
        // The day view left tomorrow selected, so Today is needed again for the grid to stand on
        // today, whose quick add is used next. The wait asks for the view, the day and the visible
        // grid together, because the button has to be there before the click.
        QVERIFY(JourneyHarness::click(QStringLiteral("calendarToday")));
        QVERIFY(JourneyHarness::waitFor([] {
            return calendarShowsView(CalendarView::month)
                   && calendarLoaded()->selectedDay.date() == calendarToday()
                   && calendarScreen()->monthGrid()->isVisible();
        }));
        QVERIFY(JourneyHarness::click(QStringLiteral("calendarQuickAdd-") + dayKey(calendarToday())));
        QVERIFY(
            JourneyHarness::waitFor([] { return JourneyHarness::find(QStringLiteral("newEventDialog")); }));
        JourneyHarness::press(Qt::Key_Escape);
        QVERIFY(
            JourneyHarness::waitFor([] { return !JourneyHarness::find(QStringLiteral("newEventDialog")); }));

        // Back to mail through the rail, with its list.
        // The dialog's layer leaves with its closing motion.
        QVERIFY(
            JourneyHarness::waitFor([] { return !JourneyHarness::find(QStringLiteral("appDialogRoute")); }));
        QVERIFY(JourneyHarness::click(QStringLiteral("railMail")));
        const bool backToMail = JourneyHarness::waitFor(
            [this] { return journey->location() == QLatin1String("/mail/INBOX"); });
        QVERIFY2(backToMail, qPrintable(journey->location()));
        // The route changes before the list need have its rows, so the list is waited for
        // separately.
        QVERIFY(JourneyHarness::waitFor([] {
            auto *list = JourneyHarness::find<QAbstractItemView>(QStringLiteral("messageRows"));
            return list && list->model() && list->model()->rowCount() > 0;
        }));
    }

    // A trip to mail and back through the rail finds the calendar as it was left (the view, the
    // period) with what changed on the server meanwhile; My Day from mail then opens the kept
    // page on today's day view.
    void keptAcrossModulesAndReadAgain()
    {
        journey = std::make_unique<JourneyHarness>();
        QVERIFY(openCalendar());
        // The pointer is kept only to be compared later: the same address after a trip to mail
        // shows that the page was kept and not built again.
        CalendarScreen *screen = calendarScreen();
        QVERIFY(JourneyHarness::click(QStringLiteral("calendarViewWeek")));
        QVERIFY(JourneyHarness::waitFor([] { return calendarShowsView(CalendarView::week); }));
        QVERIFY(JourneyHarness::click(QStringLiteral("calendarNextMonth")));
        // In the week view Next moves the selected day by seven days.
        const QDate nextWeek = calendarToday().addDays(7);
        QVERIFY(JourneyHarness::waitFor(
            [&] { return calendarLoaded() && calendarLoaded()->selectedDay.date() == nextWeek; }));

        QVERIFY(JourneyHarness::click(QStringLiteral("railMail")));
        QVERIFY(
            JourneyHarness::waitFor([this] { return journey->location() == QLatin1String("/mail/INBOX"); }));
        QVERIFY(JourneyHarness::waitFor([] {
            auto *list = JourneyHarness::find<QAbstractItemView>(QStringLiteral("messageRows"));
            return list && list->model() && list->model()->rowCount() > 0;
        }));
        // Meanwhile someone else puts an event on the day the calendar showed.
        auto &db = journey->server().server().db();
        // The event goes into the demo user's default calendar if there is one, else the first by
        // position; an event in a calendar that is not ticked would not come back with the period.
        const QString calendarId
            = db.scalar(QStringLiteral("SELECT c.id FROM calendars c JOIN users u ON u.id = c.user_id WHERE "
                                       "u.email = 'demo@example.test' ORDER BY c.is_default DESC, c.position "
                                       "LIMIT 1"))
                  .toString();
        QVERIFY(!calendarId.isEmpty());
        const QDateTime start(nextWeek, QTime(10, 0));
        // The event is written straight into the database, behind the application's back, so only
        // a fresh read of the period can bring it onto the page. It runs from 10:00 to 11:00 local
        // time on the day left selected.
        db.exec(QStringLiteral(
                    "INSERT INTO calendar_events (id, calendar_id, title, start_at, end_at, all_day, "
                    "description, location, status) VALUES ('ev-away', ?, 'Set while away', ?, ?, 0, "
                    "'', '', 'CONFIRMED')"),
                {calendarId, localsuite::instantText(start), localsuite::instantText(start.addSecs(3600))});
        // Cleared just before the return, so that the count of calendar reads below covers the
        // return alone.
        journey->server().clearRequests();

        QVERIFY(JourneyHarness::click(QStringLiteral("railCalendar")));
        // Waiting for the new event, and not merely for a loaded state, matters here: the kept
        // page already has its old period and would satisfy the weaker wait at once.
        QVERIFY(JourneyHarness::waitFor(
            [] { return calendarLoadedOccurrence(QStringLiteral("ev-away")).has_value(); }));
        QCOMPARE(calendarScreen(), screen);
        QVERIFY(calendarShowsView(CalendarView::week));
        QCOMPARE(calendarLoaded()->selectedDay.date(), nextWeek);
        QVERIFY(!calendarScreen()
                     ->timeGrid()
                     ->findChildren<QWidget *>(QStringLiteral("timeGridEvent-ev-away"))
                     .isEmpty());
        // The period is read again, and the calendars once beside it (one may be new).
        QCOMPARE(calendarRequests(*journey, QStringLiteral("GET"),
                                  QStringLiteral("/api/v1/calendar/calendars"))
                     .size(),
                 1);

        // My Day, from mail's View tab, opens the kept page on today in the day view.
        QVERIFY(JourneyHarness::click(QStringLiteral("railMail")));
        QVERIFY(
            JourneyHarness::waitFor([this] { return journey->location() == QLatin1String("/mail/INBOX"); }));
        QVERIFY(JourneyHarness::openRibbonTabHolding(QStringLiteral("viewMyDayButton")));
        QVERIFY(JourneyHarness::click(QStringLiteral("viewMyDayButton")));
        // Three things have to hold together: the location, the day view, and today as the
        // selected day. The page was left in the week view a week ahead, so none of the last two
        // is true by chance unless My Day set it.
        QVERIFY(JourneyHarness::waitFor([this] {
            return journey->location() == QLatin1String("/calendar") && calendarShowsView(CalendarView::day)
                   && calendarLoaded()->selectedDay.date() == calendarToday();
        }));
        QCOMPARE(calendarScreen(), screen);
    }

    // Changes views with Tab and Space, then makes an event for tomorrow from the focused title
    // field, and checks that exactly one accepted POST carries the title and the day.
    void viewsAndNewEventByKeyboard()
    {
        journey = std::make_unique<JourneyHarness>();
        QVERIFY(openCalendar());
        QVERIFY(pressTabUntil(QStringLiteral("calendarViewWeek")));
        JourneyHarness::press(Qt::Key_Space);
        QVERIFY(JourneyHarness::waitFor([] { return calendarShowsView(CalendarView::week); }));
        QVERIFY(pressTabUntil(QStringLiteral("calendarViewMonth")));
        JourneyHarness::press(Qt::Key_Space);
        QVERIFY(JourneyHarness::waitFor([] { return calendarShowsView(CalendarView::month); }));

        // The server refuses events in the past: pick tomorrow first (by mouse).
        const QDate tomorrow = calendarToday().addDays(1);
        // On the last day of a month tomorrow lies in the next one: from 31 March the page first
        // goes on to April, so that the cell clicked below belongs to the month shown.
        if (tomorrow.month() != calendarToday().month()) {
            QVERIFY(JourneyHarness::click(QStringLiteral("calendarNextMonth")));
            QVERIFY(JourneyHarness::waitFor([&] {
                return calendarLoaded() && calendarLoaded()->month.date() == firstOfMonth(tomorrow);
            }));
        }
        QWidget *cell = JourneyHarness::find(QStringLiteral("calendarDay-") + dayKey(tomorrow));
        QVERIFY(cell);
        // The click lands 6 px in from the cell's lower left corner, on the cell's own ground; its
        // middle may be covered by an event chip, which would open that event instead of selecting
        // the day.
        QVERIFY(JourneyHarness::click(cell, {}, cell->rect().bottomLeft() + QPoint(6, -6)));
        QVERIFY(JourneyHarness::waitFor(
            [&] { return calendarLoaded() && calendarLoaded()->selectedDay.date() == tomorrow; }));
        journey->server().clearRequests();
        QVERIFY(pressTabUntil(QStringLiteral("calendarNewEvent")));
        JourneyHarness::press(Qt::Key_Space);
        QVERIFY(
            JourneyHarness::waitFor([] { return JourneyHarness::find(QStringLiteral("newEventDialog")); }));
        // The result is kept in a variable so that the message on failure can name the widget that
        // has the focus. Typing before the title field has it would send the text elsewhere.
        const bool titleFocused = JourneyHarness::waitFor([] {
            return JourneyHarness::focusWidget()
                   && JourneyHarness::focusWidget()->objectName() == QLatin1String("newEventTitle");
        });
        QVERIFY2(titleFocused, qPrintable(JourneyHarness::focusWidget()
                                              ? JourneyHarness::focusWidget()->objectName() + QLatin1Char(' ')
                                                    + JourneyHarness::focusWidget()->metaObject()->className()
                                              : QStringLiteral("none")));
        JourneyHarness::type(QStringLiteral("Keyboard planning"));
        QVERIFY(pressTabUntil(QStringLiteral("newEventSave")));
        JourneyHarness::press(Qt::Key_Space);
        QVERIFY(
            JourneyHarness::waitFor([] { return !JourneyHarness::find(QStringLiteral("newEventDialog")); }));
        // Saved into the default calendar, on the chosen day.
        int posts = 0;
        // Other requests may stand in the log, so only POSTs to an events path are looked at. Each
        // must have been accepted and must hold the title and tomorrow's date in ISO form, such as
        // 2025-03-18. The count after the loop has to be exactly one: a second press or a repeated
        // send would show there.
        for (const auto &request : journey->server().requests()) {
            if (request.method != u"POST" || !request.path.contains(QLatin1String("/events")))
                continue;
            ++posts;
            QVERIFY(request.status >= 200 && request.status < 300);
            QVERIFY(request.body.contains("Keyboard planning"));
            QVERIFY(request.body.contains(tomorrow.toString(Qt::ISODate).toLatin1()));
        }
        QCOMPARE(posts, 1);
    }

    // A click beside the event's detail and Escape while a slow server refuses the delete: the
    // detail stays, shown busy; the refusal is then said in it with its cause, the event stays
    // in the grid, and the next Delete removes it with one request.
    void eventDeleteHoldsTheDetailUntilTheAnswer()
    {
        journey = std::make_unique<JourneyHarness>();
        QVERIFY(openCalendar());
        QVERIFY(JourneyHarness::waitFor([] { return calendarChipShown().has_value(); }));
        // Copied out of the loaded state, because the state may be replaced while the event is
        // being deleted.
        const CalendarOccurrence shown = *calendarChipShown();
        QVERIFY(openEventDetail(shown));
        // The refusal is held back until the detail has been seen staying while it waits.
        auto held = std::make_shared<std::atomic<bool>>(true);
        // Matches the deletion of any event, holds it while the flag is up and then refuses it
        // with 500. No count is given, and the second Delete further down goes through, so the
        // rule serves one request only. The flag is shared with the predicate and atomic, so it
        // outlives this slot's own pointer and may be read from another thread.
        localsuite::FaultRule slow;
        slow.method = QStringLiteral("DELETE");
        slow.path = QStringLiteral("/api/v1/calendar/events/*");
        slow.status = 500;
        slow.holdWhile = [held] { return held->load(); };
        journey->server().addFault(slow);
        journey->server().clearRequests();
        QVERIFY(deleteFromTheDetail());
        QVERIFY(JourneyHarness::waitFor([] {
            QWidget *detail = JourneyHarness::find(QStringLiteral("calendarEventDialog"));
            return detail && kit::AppDialogRoute::of(detail)->isBusy();
        }));
        QWidget *detail = JourneyHarness::find(QStringLiteral("calendarEventDialog"));
        QWidget *window = detail->window();
        // Four pixels in from the left edge at half height is beside the dialog, on the layer
        // around it, where a click would otherwise close the detail.
        QVERIFY(JourneyHarness::click(window, {}, QPoint(4, window->height() / 2)));
        JourneyHarness::press(Qt::Key_Escape);
        // Looked up at once and without a wait: the answer is still held back, so if the detail
        // were gone, the click or Escape would have closed it.
        QVERIFY(JourneyHarness::find(QStringLiteral("calendarEventDialog")));
        QWidget *busy = JourneyHarness::find(QStringLiteral("appDialogBusy"));
        QVERIFY(busy && busy->isVisible());
        held->store(false);

        const AppL10n t = viewTexts(window);
        // The expected notice is put together from the application's own texts, the failure first,
        // then a space and the cause. It therefore follows the language in use and would not match
        // a notice that leaves the cause out.
        const QString said = t.calendarSuppressionEchouee() + QLatin1Char(' ') + t.errorServer();
        QVERIFY2(JourneyHarness::waitFor([this, &said] { return journey->notices().saw(said); }),
                 qPrintable(journey->notices().texts().join('|')));
        QVERIFY(JourneyHarness::find(QStringLiteral("calendarEventDialog")));
        QVERIFY(
            !kit::AppDialogRoute::of(JourneyHarness::find(QStringLiteral("calendarEventDialog")))->isBusy());
        QVERIFY(calendarChipShown().has_value());

        // The same two clicks again, now with the fault used up, so this deletion reaches the
        // server's ordinary answer and the detail closes.
        QVERIFY(deleteFromTheDetail());
        QVERIFY(JourneyHarness::waitFor(
            [] { return !JourneyHarness::find(QStringLiteral("calendarEventDialog")); }));
        int deletes = 0;
        // Only answers below 300 are counted, so the deletion refused with 500 at the start does
        // not add to the sum. Each comparison that holds adds 1.
        for (const auto &request : journey->server().requests())
            deletes += request.method == u"DELETE" && request.status < 300;
        QCOMPARE(deletes, 1);
    }

    // The plain deletion: the detail closes, the event leaves the loaded period on each of its
    // days, and a single DELETE has been sent, whatever its status.
    void eventDetailDeletes()
    {
        journey = std::make_unique<JourneyHarness>();
        QVERIFY(openCalendar());
        QVERIFY(JourneyHarness::waitFor([] { return calendarChipShown().has_value(); }));
        const CalendarOccurrence shown = *calendarChipShown();
        QVERIFY(openEventDetail(shown));
        journey->server().clearRequests();
        QVERIFY(deleteFromTheDetail());
        QVERIFY(JourneyHarness::waitFor(
            [] { return !JourneyHarness::find(QStringLiteral("calendarEventDialog")); }));
        // While nothing is loaded the lambda answers false, so a moment without a state during the
        // reload is not mistaken for the event being gone. All days are searched, since a repeated
        // event stands on several.
        QVERIFY(JourneyHarness::waitFor([&] {
            const CalendarLoaded *loaded = calendarLoaded();
            if (!loaded)
                return false;
            for (const QDate &day : loaded->byDay.days())
                for (const CalendarOccurrence &o : loaded->byDay.at(day))
                    if (o.eventId == shown.eventId)
                        return false;
            return true;
        }));
        int deletes = 0;
        for (const auto &request : journey->server().requests())
            deletes += request.method == u"DELETE";
        QCOMPARE(deletes, 1);
    }

    // The detail opens on Close: a Space pressed at once closes it and deletes nothing.
    void eventDetailOpensOnClose()
    {
        journey = std::make_unique<JourneyHarness>();
        QVERIFY(openCalendar());
        QVERIFY(JourneyHarness::waitFor([] { return calendarChipShown().has_value(); }));
        const CalendarOccurrence shown = *calendarChipShown();
        QVERIFY(JourneyHarness::click(calendarChip(shown.eventId)));
        // Space goes to whatever has the focus, so the dialog being there is not enough; the wait
        // also asks for the focus to have reached Close.
        QVERIFY(JourneyHarness::waitFor([] {
            QWidget *focus = JourneyHarness::focusWidget();
            return JourneyHarness::find(QStringLiteral("calendarEventDialog")) && focus
                   && focus->objectName() == QLatin1String("calendarEventDialogClose");
        }));
        journey->server().clearRequests();
        JourneyHarness::press(Qt::Key_Space);
        QVERIFY(JourneyHarness::waitFor(
            [] { return !JourneyHarness::find(QStringLiteral("calendarEventDialog")); }));
        QVERIFY(!JourneyHarness::find(QStringLiteral("calendarDeleteConfirm")));
        // The loop has to find no DELETE at all, and the path is printed if one is there. The chip
        // still standing in the grid afterwards shows the same from the page's side.
        for (const auto &request : journey->server().requests())
            QVERIFY2(request.method != u"DELETE", qPrintable(request.path));
        QVERIFY(calendarChip(shown.eventId));
    }

    // An event's detail opened from its month chip, Edit, a new title and a start an hour
    // later by keyboard, Save: one change request carries them, and the chip shows the title.
    void eventEditedByKeyboard()
    {
        journey = std::make_unique<JourneyHarness>();
        QVERIFY(openCalendar());
        QVERIFY(JourneyHarness::waitFor([] { return calendarEditableChip().has_value(); }));
        // This copy is what the result is measured against: the expected start and length are
        // computed from it after the edit has changed the loaded state.
        const CalendarOccurrence shown = *calendarEditableChip();
        QVERIFY(openEventDetail(shown));
        QVERIFY(JourneyHarness::click(QStringLiteral("calendarEventEdit")));
        QVERIFY(
            JourneyHarness::waitFor([] { return JourneyHarness::find(QStringLiteral("newEventDialog")); }));
        QVERIFY(JourneyHarness::waitFor([] {
            return JourneyHarness::focusWidget()
                   && JourneyHarness::focusWidget()->objectName() == QLatin1String("newEventTitle");
        }));
        // From here on only the edit's own requests are in the log; those made while opening the
        // page and the detail would disturb the count of changes.
        journey->server().clearRequests();
        // The field is filled with the event's present title, so it is selected whole first;
        // typing alone would add to it.
        JourneyHarness::press(Qt::Key_A, Qt::ControlModifier);
        JourneyHarness::type(QStringLiteral("Renamed review"));
        // The start, an hour later: the picker's hour goes up by one.
        QVERIFY(pressTabUntil(QStringLiteral("newEventStart")));
        JourneyHarness::press(Qt::Key_Space);
        QVERIFY(JourneyHarness::waitFor(
            [] { return JourneyHarness::find(QStringLiteral("calendarTimePickerTime")); }));
        QVERIFY(JourneyHarness::waitFor([] {
            return JourneyHarness::focusWidget()
                   && JourneyHarness::focusWidget()->objectName() == QLatin1String("calendarTimePickerTime");
        }));
        JourneyHarness::press(Qt::Key_Up);
        QVERIFY(pressTabUntil(QStringLiteral("calendarTimePickerOk")));
        JourneyHarness::press(Qt::Key_Space);
        QVERIFY(JourneyHarness::waitFor(
            [] { return !JourneyHarness::find(QStringLiteral("calendarTimePickerTime")); }));
        // Back in the dialog, on the start it opened the picker from.
        const bool backOnStart = JourneyHarness::waitFor([] {
            QWidget *focus = JourneyHarness::focusWidget();
            return focus && focus->objectName() == QLatin1String("newEventStart");
        });
        // The focus returning to the start button matters for what follows, since the next Tab
        // presses walk on from there to Save.
        QVERIFY2(backOnStart,
                 qPrintable(JourneyHarness::focusWidget() ? JourneyHarness::focusWidget()->objectName()
                                                          : QStringLiteral("none")));
        QVERIFY(pressTabUntil(QStringLiteral("newEventSave")));
        JourneyHarness::press(Qt::Key_Space);
        QVERIFY(
            JourneyHarness::waitFor([] { return !JourneyHarness::find(QStringLiteral("newEventDialog")); }));

        // Start and length are worked out from the copy: an event from 10:00 to 11:30 has a length
        // of 5400 seconds and must end up at 11:00 to 12:30. Moving the start therefore has to
        // carry the end along and not shorten the event.
        const QDateTime start = shown.startAt.toLocalTime().addSecs(3600);
        const qint64 length = shown.startAt.secsTo(shown.endAt);
        // Waits for the new title in the loaded period and for a chip to stand again. The dialog
        // closes before the page need have read the event back, and a lookup right away could
        // still give the old values.
        QVERIFY(JourneyHarness::waitFor([&] {
            const std::optional<CalendarOccurrence> now = calendarLoadedOccurrence(shown.eventId);
            return now && now->title.rawForWire() == u"Renamed review" && calendarChip(shown.eventId);
        }));
        const CalendarOccurrence edited = *calendarLoadedOccurrence(shown.eventId);
        QCOMPARE(edited.startAt.toLocalTime(), start);
        QCOMPARE(edited.startAt.secsTo(edited.endAt), length);
        int changes = 0;
        // PATCH and PUT are both counted, so a second write by the other method would break the
        // count of one as well.
        for (const auto &request : journey->server().requests()) {
            if (request.method != u"PATCH" && request.method != u"PUT")
                continue;
            ++changes;
            QCOMPARE(request.path, QStringLiteral("/api/v1/calendar/events/") + shown.eventId);
            const QJsonObject body = QJsonDocument::fromJson(request.body).object();
            QCOMPARE(body.value(QStringLiteral("title")).toString(), QStringLiteral("Renamed review"));
            // The times are parsed and compared as moments, not as text, so the request may write
            // them in UTC or with an offset without failing here.
            QCOMPARE(QDateTime::fromString(body.value(QStringLiteral("startAt")).toString(), Qt::ISODate),
                     start);
            QCOMPARE(QDateTime::fromString(body.value(QStringLiteral("endAt")).toString(), Qt::ISODate),
                     start.addSecs(length));
        }
        QCOMPARE(changes, 1);
    }

    // An event opened by mouse from its block in the week's time grid shows its detail.
    void weekGridOpensAnEventByMouse()
    {
        journey = std::make_unique<JourneyHarness>();
        QVERIFY(openCalendar());
        QVERIFY(JourneyHarness::click(QStringLiteral("calendarViewWeek")));
        QVERIFY(JourneyHarness::waitFor([] { return calendarShowsView(CalendarView::week); }));
        TimeGridView *week = calendarScreen()->timeGrid();
        // A block in sight: a timed event of the shown week, within the scrolled hours.
        const auto blockInSight = [week]() -> std::optional<CalendarOccurrence> {
            const CalendarLoaded *loaded = calendarLoaded();
            if (!loaded || !week->isVisible())
                return std::nullopt;
            // Goes through the days the grid shows and not through all loaded days, which may
            // reach beyond the week. All-day events are passed over, since the slot is after a
            // block among the hours.
            for (const QDate &day : week->days())
                for (const CalendarOccurrence &o : loaded->byDay.at(day))
                    if (!o.allDay && blockInSightOf(week, o.eventId))
                        return o;
            return std::nullopt;
        };
        // The blocks and the scroll position settle after the view has changed, so the search is
        // repeated until a block is in sight; the next line then searches once more to take it.
        QVERIFY(JourneyHarness::waitFor([&] { return blockInSight().has_value(); }));
        const CalendarOccurrence target = *blockInSight();
        QWidget *block = blockInSightOf(week, target.eventId);
        // Aims at the middle of the part in sight. A long event may reach above or below the
        // scrolled hours, and the middle of the whole block could then lie outside the visible
        // area.
        QVERIFY(JourneyHarness::click(block, {}, block->visibleRegion().boundingRect().center()));
        QVERIFY(JourneyHarness::waitFor(
            [] { return JourneyHarness::find(QStringLiteral("calendarEventDialog")); }));
        auto *title = JourneyHarness::find<QLabel>(QStringLiteral("calendarEventTitle"));
        QVERIFY(title);
        QCOMPARE(title->text(), target.title.oneLine());
        QVERIFY(JourneyHarness::click(QStringLiteral("calendarEventDialogClose")));
        QVERIFY(JourneyHarness::waitFor(
            [] { return !JourneyHarness::find(QStringLiteral("calendarEventDialog")); }));
    }

    // The page while its first answer is still out: Month is marked, the filter is at rest,
    // creating is disabled, and Share answers with a notice instead of a file. A view chosen in
    // that time is kept and holds when the load arrives.
    void beforeTheFirstLoad()
    {
        journey = std::make_unique<JourneyHarness>();
        QVERIFY(journey->signIn());
        // The calendars' answer is held back while the page opens, until Week has been chosen.
        auto held = std::make_shared<std::atomic<bool>>(true);
        // No status is set, so the calendars come as usual once the flag drops. The rule is added
        // after signing in and before the rail is clicked, because it has to be there when the
        // page sends its first read.
        journey->server().addFault({.method = QStringLiteral("GET"),
                                    .path = QStringLiteral("/api/v1/calendar/calendars"),
                                    .holdWhile = [held] { return held->load(); }});
        QVERIFY(JourneyHarness::click(QStringLiteral("railCalendar")));
        QVERIFY(JourneyHarness::waitFor(
            [] { return JourneyHarness::find(QStringLiteral("calendarViewMonth")); }));
        QVERIFY(!calendarLoaded());
        // The dynamic property "actif" marks the chosen view's button. It is read here because
        // there is no loaded state yet from which calendarShowsView() could tell.
        QVERIFY(JourneyHarness::find(QStringLiteral("calendarViewMonth"))->property("actif").toBool());
        QCOMPARE(JourneyHarness::find<QLabel>(QStringLiteral("calendarFilterLabel"))->text(),
                 QStringLiteral("Filter"));
        QVERIFY(!JourneyHarness::find(QStringLiteral("calendarNewEvent"))->isEnabled());
        QVERIFY(!JourneyHarness::find(QStringLiteral("calendarNewEventCaret"))->isEnabled());
        QVERIFY(JourneyHarness::click(QStringLiteral("calendarShare")));
        QVERIFY(JourneyHarness::waitFor([this] {
            return journey->notices().saw(QStringLiteral("No event to export for this period."));
        }));
        // Week chosen meanwhile holds once loaded.
        QVERIFY(!calendarLoaded());
        // The click has to come while the answer is still held, otherwise it would only repeat the
        // ordinary change of view. The flag drops straight after, and the first loaded state must
        // already have the week view.
        QVERIFY(JourneyHarness::click(QStringLiteral("calendarViewWeek")));
        held->store(false);
        QVERIFY(JourneyHarness::waitFor([] { return calendarShowsView(CalendarView::week); }));
        QVERIFY(JourneyHarness::find(QStringLiteral("calendarNewEvent"))->isEnabled());
    }

    // Follows the filter from all events to confirmed ones and back, and checks each time that the
    // label, the button's mark, the menu's ticks and the grid's chips agree with the loaded state.
    void statusFilterMenu()
    {
        journey = std::make_unique<JourneyHarness>();
        QVERIFY(openCalendar());
        const auto tentativeChips = [] {
            int count = 0;
            const CalendarLoaded *loaded = calendarLoaded();
            MonthGridView *grid = calendarScreen()->monthGrid();
            // Asks the grid for its chips of each loaded day and not the state for its
            // occurrences, so the count tells what the filter leaves on show. It reads the loaded
            // state without a check and may only be called once a period is there.
            for (const QDate &day : loaded->byDay.days())
                for (const CalendarOccurrence &o : grid->chips(day))
                    count += MonthGridView::isTentative(o);
            return count;
        };
        // Without at least one tentative event to begin with, the count of 0 after filtering would
        // prove nothing.
        QVERIFY(tentativeChips() > 0);
        QVERIFY(JourneyHarness::click(QStringLiteral("calendarFilter")));
        QVERIFY(JourneyHarness::waitFor(
            [] { return JourneyHarness::find(QStringLiteral("calendarFilterMenu")); }));
        QVERIFY(JourneyHarness::clickMenuEntry(QStringLiteral("Confirmed")));
        QVERIFY(JourneyHarness::waitFor([] {
            const CalendarLoaded *loaded = calendarLoaded();
            return loaded && loaded->statusFilter == QStringLiteral("CONFIRMED");
        }));
        QCOMPARE(JourneyHarness::find<QLabel>(QStringLiteral("calendarFilterLabel"))->text(),
                 QStringLiteral("Filter applied"));
        QVERIFY(JourneyHarness::find(QStringLiteral("calendarFilter"))->property("actif").toBool());
        QCOMPARE(tentativeChips(), 0);
        QVERIFY(JourneyHarness::click(QStringLiteral("calendarFilter")));
        QVERIFY(JourneyHarness::waitFor(
            [] { return JourneyHarness::find(QStringLiteral("calendarFilterMenu")); }));
        auto *menu = JourneyHarness::find<QMenu>(QStringLiteral("calendarFilterMenu"));
        // Compares each entry's tick with whether it is the confirmed one, so the loop fails both
        // when the chosen entry is not ticked and when any other is.
        for (QAction *action : menu->actions())
            QCOMPARE(action->isChecked(), action->objectName() == u"calendarFilter-CONFIRMED");
        QVERIFY(JourneyHarness::clickMenuEntry(QStringLiteral("All events")));
        QVERIFY(JourneyHarness::waitFor([] { return !calendarLoaded()->statusFilter.has_value(); }));
        QCOMPARE(JourneyHarness::find<QLabel>(QStringLiteral("calendarFilterLabel"))->text(),
                 QStringLiteral("Filter"));
    }

    // Ten presses of Next without waiting must end ten months on, whatever order the answers come
    // in, and the page has to hold the events of that month and not those of one passed on the
    // way.
    void tenQuickNextClicks()
    {
        journey = std::make_unique<JourneyHarness>();
        QVERIFY(openCalendar());
        const QDate month = firstOfMonth(calendarToday());
        // Slow answers: each click lands while every earlier load still runs; they are all let
        // go together after the last click, in whatever order the server takes them.
        auto held = std::make_shared<std::atomic<bool>>(true);
        // A count of -1 keeps the rule in force for all the loads and not just the first, so none
        // of the ten is answered before the flag drops.
        journey->server().addFault({.method = QStringLiteral("GET"),
                                    .path = QStringLiteral("/api/v1/calendar/events/occurrences"),
                                    .count = -1,
                                    .holdWhile = [held] { return held->load(); }});
        for (int i = 0; i < 10; ++i)
            QVERIFY(JourneyHarness::click(QStringLiteral("calendarNextMonth")));
        held->store(false);
        QVERIFY(JourneyHarness::waitFor(
            [&] { return calendarLoaded() && calendarLoaded()->month.date() == month.addMonths(10); }));
        // Every load asked for has had its answer: a late one for an earlier month does not
        // take the page back.
        QVERIFY(JourneyHarness::waitFor([this] {
            // A request with status 0 has not been answered yet. Waiting until none is left
            // matters because the right month may show before the answers of the earlier ones have
            // arrived, and those are the ones that could turn the page back.
            const QList<localsuite::LoggedRequest> log = journey->server().requests();
            return std::none_of(log.begin(), log.end(), [](const localsuite::LoggedRequest &r) {
                return r.path.startsWith(QLatin1String("/api/v1/calendar/events/occurrences"))
                       && r.status == 0;
            });
        }));
        // An answer logged by the server need not have been read by the page yet; this lets it
        // take them all in before the month is checked a second time.
        QVERIFY(journey->settleWithServer());
        const CalendarLoaded *loaded = calendarLoaded();
        QVERIFY(loaded);
        QCOMPARE(loaded->month.date(), month.addMonths(10));
        // Its own events: every occurrence shown lies in the tenth month's grid, and the weekly
        // meeting is there.
        const QList<QDateTime> grid = monthGridDays(loaded->month);
        // An empty period would let the loop below pass without looking at a single day.
        QVERIFY(!loaded->byDay.isEmpty());
        for (const QDate &day : loaded->byDay.days())
            QVERIFY(day >= grid.first().date() && day <= grid.last().date());
    }

    // The Mail entry of the new-event button's menu opens the composer over the calendar. Either
    // form of it is accepted, the dialog or the window, and the location has to stay on the
    // calendar.
    void newMenuWritesMail()
    {
        journey = std::make_unique<JourneyHarness>();
        QVERIFY(openCalendar());
        QVERIFY(JourneyHarness::click(QStringLiteral("calendarNewEventCaret")));
        QVERIFY(
            JourneyHarness::waitFor([] { return JourneyHarness::find(QStringLiteral("calendarNewMenu")); }));
        QVERIFY(JourneyHarness::clickMenuEntry(QStringLiteral("Mail")));
        QVERIFY(JourneyHarness::waitFor([] {
            return JourneyHarness::find(QStringLiteral("composeDialog"))
                   || JourneyHarness::find(QStringLiteral("composeWindow"));
        }));
        QCOMPARE(journey->location(), QStringLiteral("/calendar"));
    }

    // The ribbon and the side pane are each hidden by their own button and brought back by a tab,
    // the ribbon by Home and the pane by Display.
    void ribbonCollapseAndPane()
    {
        journey = std::make_unique<JourneyHarness>();
        QVERIFY(openCalendar());
        QVERIFY(JourneyHarness::click(QStringLiteral("calendarRibbonCollapse")));
        QVERIFY(
            JourneyHarness::waitFor([] { return !JourneyHarness::find(QStringLiteral("calendarRibbon")); }));
        QVERIFY(!calendarScreen()->isRibbonShown());
        QVERIFY(JourneyHarness::click(QStringLiteral("calendarTabHome")));
        QVERIFY(
            JourneyHarness::waitFor([] { return JourneyHarness::find(QStringLiteral("calendarRibbon")); }));
        QVERIFY(JourneyHarness::click(QStringLiteral("calendarSidebarToggle")));
        QVERIFY(
            JourneyHarness::waitFor([] { return !JourneyHarness::find(QStringLiteral("calendarSidebar")); }));
        QVERIFY(JourneyHarness::click(QStringLiteral("calendarTabDisplay")));
        QVERIFY(
            JourneyHarness::waitFor([] { return JourneyHarness::find(QStringLiteral("calendarSidebar")); }));
    }

    // Narrower than its groups, the ribbon keeps its height and shows no scroll bar: the arrow
    // at its edge, or the keyboard focus, brings the last command into sight.
    void narrowRibbonScrollsSideways_data()
    {
        // Both widths are below 840, where the other slots find the side pane gone from the page,
        // so the ribbon is measured in a window that is narrow in any case; 839 is the widest of
        // that kind.
        QTest::addColumn<QString>("theme");
        QTest::addColumn<int>("width");
        QTest::newRow("light 800") << QStringLiteral("light") << 800;
        QTest::newRow("dark 839") << QStringLiteral("dark") << 839;
    }

    void narrowRibbonScrollsSideways()
    {
        QFETCH(QString, theme);
        QFETCH(int, width);
        JourneyHarness::Options options;
        options.theme = theme;
        options.size = QSize(width, 900);
        journey = std::make_unique<JourneyHarness>(options);
        QVERIFY(openCalendar());
        // The pointer is used again after the ribbon has been collapsed and brought back, so the
        // slot also depends on the band being hidden and shown and not built anew.
        auto *band = JourneyHarness::find<SidewaysBand>(QStringLiteral("calendarRibbon"));
        QVERIFY(band);
        QVERIFY(!calendarRibbonShowsAScrollBar(band));
        // The band is exactly as high as its content asks for, which leaves no strip for a
        // horizontal scroll bar and cuts nothing off.
        QCOMPARE(band->height(),
                 band->findChild<QWidget *>(QStringLiteral("calendarRibbonContent"))->sizeHint().height());
        JourneyHarness::saveScreenshot(QStringLiteral("calendar-ribbon-%1-%2").arg(theme).arg(width),
                                       qEnvironmentVariable("RZ_SHOTS_DIR",
                                                            QDir::tempPath()
                                                                + QStringLiteral(
                                                                    "/rezadazed-calendar-journeys")));

        // By mouse: the right arrow until the collapse button shows, then the button itself.
        const QString last = QStringLiteral("calendarRibbonCollapse");
        // The starting point has to be a button out of sight, or the arrow presses that follow
        // would have nothing to bring in. At the far end the right arrow itself must go.
        QVERIFY(!band->isInSight(JourneyHarness::find(last)));
        QVERIFY(JourneyHarness::clickUntil(QStringLiteral("ribbonScrollRight"),
                                           [&] { return band->isInSight(JourneyHarness::find(last)); }));
        QVERIFY(!JourneyHarness::find(QStringLiteral("ribbonScrollRight")));
        QVERIFY(JourneyHarness::click(last));
        QVERIFY(
            JourneyHarness::waitFor([] { return !JourneyHarness::find(QStringLiteral("calendarRibbon")); }));
        QVERIFY(JourneyHarness::click(QStringLiteral("calendarTabHome")));
        QVERIFY(
            JourneyHarness::waitFor([] { return JourneyHarness::find(QStringLiteral("calendarRibbon")); }));

        // By keyboard: back at the start, Tab walks onto the collapse button and brings it into sight.
        for (int i = 0; i < 10 && JourneyHarness::find(QStringLiteral("ribbonScrollLeft")); ++i)
            QVERIFY(JourneyHarness::click(QStringLiteral("ribbonScrollLeft")));
        QVERIFY(!band->isInSight(JourneyHarness::find(last)));
        // Nothing but Tab is pressed here: the focus landing on the button has to make the band
        // scroll, which the next line checks, and Space then works the button.
        QVERIFY(pressTabUntil(last));
        QVERIFY(band->isInSight(JourneyHarness::find(last)));
        JourneyHarness::press(Qt::Key_Space);
        QVERIFY(
            JourneyHarness::waitFor([] { return !JourneyHarness::find(QStringLiteral("calendarRibbon")); }));
    }

    void newEventDialogFitsInEitherLanguage_data()
    {
        // Gives the columns language and width that the slot fetches, with English and French at
        // the harness's widths.
        JourneyHarness::addRowsAtWidths("language", {QStringLiteral("en"), QStringLiteral("fr")});
    }
    // The new-event dialog opened by mouse from the ribbon: its commands wrap rather than cut
    // the Save button's label, in the longer French words too.
    void newEventDialogFitsInEitherLanguage()
    {
        QFETCH(QString, language);
        QFETCH(int, width);
        JourneyHarness::Options options;
        options.language = language;
        options.size = QSize(width, 900);
        journey = std::make_unique<JourneyHarness>(options);
        QVERIFY(openCalendar());
        QVERIFY(JourneyHarness::click(QStringLiteral("calendarNewEvent")));
        QVERIFY(
            JourneyHarness::waitFor([] { return JourneyHarness::find(QStringLiteral("newEventDialog")); }));
        QWidget *dialog = JourneyHarness::find(QStringLiteral("newEventDialog"));
        const QStringList cuts = JourneyHarness::cutTexts(dialog);
        QVERIFY2(cuts.isEmpty(), qPrintable(cuts.join(QLatin1Char('\n'))));
        // With the room of a 900 px window the whole dialog shows, two lines of commands or one.
        auto *scroll = JourneyHarness::find<QScrollArea>(QStringLiteral("newEventScroll"));
        QVERIFY(scroll);
        // A vertical scroll bar would mean that the wrapped commands have made the content higher
        // than the room it has.
        QVERIFY(!scroll->verticalScrollBar()->isVisible());
        // Each command whole, at its own width, inside the dialog.
        for (const char *key : {"newEventSave", "newEventRepetition", "newEventDisponibilite",
                                "newEventRappel", "newEventSensibilite"}) {
            // Three separate failures are looked for: a command that is missing or hidden, one
            // squeezed below the width its label asks for, and one that reaches past the dialog's
            // edge. The position is mapped into the dialog first, because a widget's own geometry
            // is relative to its parent. The command's name is printed on failure.
            QWidget *control = JourneyHarness::find(QString::fromLatin1(key));
            QVERIFY2(control && control->isVisible(), key);
            QVERIFY2(control->width() >= control->sizeHint().width(), key);
            const QRect inDialog(control->mapTo(dialog, QPoint(0, 0)), control->size());
            QVERIFY2(dialog->rect().contains(inDialog), key);
        }
        JourneyHarness::saveScreenshot(QStringLiteral("new-event-%1-%2").arg(language).arg(width),
                                       qEnvironmentVariable("RZ_SHOTS_DIR",
                                                            QDir::tempPath()
                                                                + QStringLiteral(
                                                                    "/rezadazed-calendar-journeys")));
        JourneyHarness::press(Qt::Key_Escape);
        QVERIFY(
            JourneyHarness::waitFor([] { return !JourneyHarness::find(QStringLiteral("newEventDialog")); }));
    }

    // One row for each theme and no column for the width, because the slot itself sizes the window
    // to either side of each limit.
    void splitStacksBelow720AndDrawerBelow840_data()
    {
        QTest::addColumn<QString>("theme");
        QTest::newRow("light") << QStringLiteral("light");
        QTest::newRow("dark") << QStringLiteral("dark");
    }

    void splitStacksBelow720AndDrawerBelow840()
    {
        QFETCH(QString, theme);
        JourneyHarness::Options options;
        options.theme = theme;
        journey = std::make_unique<JourneyHarness>(options);
        QVERIFY(openCalendar());
        const QString shots = qEnvironmentVariable("RZ_SHOTS_DIR",
                                                   QDir::tempPath()
                                                       + QStringLiteral("/rezadazed-calendar-journeys"));
        QVERIFY(JourneyHarness::click(QStringLiteral("calendarViewSplit")));
        QVERIFY(JourneyHarness::waitFor([] { return calendarShowsView(CalendarView::split); }));
        JourneyHarness::saveScreenshot(theme + QStringLiteral("-1400-split"), shots);
        auto *area = calendarScreen()->findChild<CalendarViewArea *>();
        QVERIFY(area);
        // One pixel below and one exactly on the limit. The body's width is what counts, not the
        // window's, so the body has to be brought to those widths.
        for (int body : {719, 720}) {
            // The difference is what rail, pane and margins take. With a window of 1400 and a body
            // of 1100, for instance, it is 300, and a window of 719 + 300 = 1019 gives a body of
            // 719. It is measured anew for each width, and the wait confirms that it held.
            const int offset = journey->window()->width() - area->width();
            journey->resize(QSize(body + offset, 900));
            QVERIFY(JourneyHarness::waitFor([&] { return area->width() == body; }));
            QCOMPARE(area->isSplitRow(), body >= CalendarViewArea::kSplitRowFrom);
            const QStringList cuts = JourneyHarness::cutTexts(
                JourneyHarness::find(QStringLiteral("calendarPage")));
            QVERIFY2(cuts.isEmpty(), qPrintable(cuts.join(QLatin1Char('\n'))));
            JourneyHarness::saveScreenshot(QStringLiteral("%1-split-body-%2").arg(theme).arg(body), shots);
        }
        // The widest window in which the pane is not inline; the same toggle then opens it as a
        // drawer of the pane's own width.
        journey->resize(QSize(839, 900));
        QVERIFY(JourneyHarness::waitFor([] { return !calendarScreen()->sidePane()->isVisible(); }));
        QVERIFY(JourneyHarness::click(QStringLiteral("calendarSidebarToggle")));
        QVERIFY(JourneyHarness::waitFor([] { return JourneyHarness::find(QStringLiteral("moduleDrawer")); }));
        QCOMPARE(JourneyHarness::find(QStringLiteral("moduleDrawer"))->width(), CalendarSidebar::kWidth);
        JourneyHarness::saveScreenshot(theme + QStringLiteral("-839-drawer"), shots);
        // From 840 px the pane stands inline again.
        JourneyHarness::press(Qt::Key_Escape);
        journey->resize(QSize(840, 900));
        QVERIFY(JourneyHarness::waitFor([] { return calendarScreen()->sidePane()->isVisible(); }));
        // Growing past the limit must leave a single pane: the inline one is back, so the drawer
        // may not still be there beside it.
        QVERIFY(!JourneyHarness::find(QStringLiteral("moduleDrawer")));
        // Inline, a 1 px line stands between the pane and the body; it goes with the pane.
        auto *frame = JourneyHarness::find<ModulePageFrame>(QStringLiteral("calendarPage"));
        QVERIFY(frame);
        QWidget *pane = calendarScreen()->sidePane();
        QVERIFY(JourneyHarness::waitFor([frame] { return frame->sideDivider()->isVisible(); }));
        // QRect::topRight() is the last pixel inside the pane, hence the step of 1: a pane at x 50
        // and 200 px wide ends at 249, and the line has to stand at 250, as high as the pane.
        QCOMPARE(frame->sideDivider()->geometry(),
                 QRect(pane->geometry().topRight() + QPoint(1, 0), QSize(1, pane->height())));
        QVERIFY(JourneyHarness::click(QStringLiteral("calendarSidebarToggle")));
        QVERIFY(JourneyHarness::waitFor([pane] { return !pane->isVisible(); }));
        QVERIFY(JourneyHarness::waitFor([frame] { return !frame->sideDivider()->isVisible(); }));
        QVERIFY(JourneyHarness::click(QStringLiteral("calendarTabDisplay")));
        QVERIFY(JourneyHarness::waitFor([frame] { return frame->sideDivider()->isVisible(); }));
    }

    // The side pane by mouse and keyboard: a day of the next month picked in the mini month,
    // a calendar shown and hidden from its row, and a collapsed mini month that a pane shown
    // again (inline, then in the drawer) opens.
    void sidePaneByMouseAndKeyboard()
    {
        journey = std::make_unique<JourneyHarness>();
        QVERIFY(openCalendar());
        CalendarSidebar *sidebar = calendarScreen()->sidebar();
        // Kept to show that picking a day in the mini month moves the selected day only. The day
        // taken next is the last one of the month's grid, and the month shown has to stay as it
        // was.
        const QDate month = calendarLoaded()->month.date();
        const QDate last = monthGridDays(calendarLoaded()->month).last().date();
        QVERIFY(JourneyHarness::click(QStringLiteral("miniDay-") + dayKey(last)));
        QVERIFY(JourneyHarness::waitFor(
            [&] { return calendarLoaded() && calendarLoaded()->selectedDay.date() == last; }));
        QCOMPARE(calendarLoaded()->month.date(), month);

        // A calendar's row by mouse: the second calendar shows, then hides again.
        const QString other = calendarLoaded()->calendars.at(1).id == calendarLoaded()->defaultCalendarId
                                  ? calendarLoaded()->calendars.at(0).id
                                  : calendarLoaded()->calendars.at(1).id;
        // Also false while nothing is loaded. A wait for the calendar to show can use it as it is,
        // but a wait for it to hide has to ask for a loaded state besides, as the one after Space
        // does.
        const auto shown = [&] {
            return calendarLoaded() && calendarLoaded()->visibleCalendarIds.contains(other);
        };
        // Tells that the calendar starts hidden, so the click on its row has something to change.
        // It is the one of the first two that is not the default calendar.
        QVERIFY(!shown());
        CalendarListView *list = sidebar->calendarList();
        const QString key = QStringLiteral("calendarPick-") + other;
        // The rows are drawn by a list view and are no widgets of their own, so the click goes to
        // the viewport at the place the view gives for the row's key.
        QVERIFY(JourneyHarness::click(list->viewport(), {}, list->rowRect(key).center()));
        QVERIFY(JourneyHarness::waitFor(shown));
        QCOMPARE(list->calendars()->indexOfKey(key).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
        // By keyboard: Tab onto the list, the current row moves with the arrows, Space unticks.
        QVERIFY(pressTabUntil(QStringLiteral("calendarList")));
        // Home puts the current row at the top, so the number of Down presses equals the row's
        // index: for a calendar in row 1, one press.
        JourneyHarness::press(Qt::Key_Home);
        for (int row = 0; row < list->calendars()->indexOfKey(key).row(); ++row)
            JourneyHarness::press(Qt::Key_Down);
        JourneyHarness::press(Qt::Key_Space);
        QVERIFY(JourneyHarness::waitFor([&] { return calendarLoaded() && !shown(); }));

        // Collapsed, the mini month stays so while the pane shows; hidden and shown again, the
        // pane opens it.
        QVERIFY(JourneyHarness::click(QStringLiteral("calendarMiniCollapse")));
        QVERIFY(JourneyHarness::waitFor([&] { return sidebar->isMiniCollapsed(); }));
        // With the mini month collapsed, the day picked earlier must no longer be found in it.
        QVERIFY(!JourneyHarness::find(QStringLiteral("miniDay-") + dayKey(last)));
        // Showing or hiding a calendar reloaded around the selected day, in the next month.
        const QDate shownMonth = calendarLoaded()->month.date();
        QVERIFY(JourneyHarness::click(QStringLiteral("calendarMiniNext")));
        QVERIFY(JourneyHarness::waitFor(
            [&] { return calendarLoaded() && calendarLoaded()->month.date() == shownMonth.addMonths(1); }));
        // Changing the month is no reason to open the mini month; only showing the pane again is.
        QVERIFY(sidebar->isMiniCollapsed());
        QVERIFY(JourneyHarness::click(QStringLiteral("calendarSidebarToggle")));
        QVERIFY(
            JourneyHarness::waitFor([] { return !JourneyHarness::find(QStringLiteral("calendarSidebar")); }));
        QVERIFY(JourneyHarness::click(QStringLiteral("calendarTabDisplay")));
        QVERIFY(
            JourneyHarness::waitFor([] { return JourneyHarness::find(QStringLiteral("calendarSidebar")); }));
        // The pane went and came back through the Display tab, and the mini month has to be open
        // again without its own button having been pressed.
        QVERIFY(!sidebar->isMiniCollapsed());
        QVERIFY(JourneyHarness::find(QStringLiteral("calendarMiniDays")));

        // In the drawer: collapsed, closed, opened again: open.
        journey->resize(QSize(839, 900));
        QVERIFY(JourneyHarness::waitFor([] { return !calendarScreen()->sidePane()->isVisible(); }));
        QVERIFY(JourneyHarness::click(QStringLiteral("calendarSidebarToggle")));
        QVERIFY(JourneyHarness::waitFor([] { return JourneyHarness::find(QStringLiteral("moduleDrawer")); }));
        QVERIFY(JourneyHarness::click(QStringLiteral("calendarMiniCollapse")));
        QVERIFY(JourneyHarness::waitFor([&] { return sidebar->isMiniCollapsed(); }));
        // Escape closes the drawer while the mini month is collapsed, so that the next opening has
        // something to put right, as with the inline pane above.
        JourneyHarness::press(Qt::Key_Escape);
        QVERIFY(JourneyHarness::waitFor([] { return !JourneyHarness::find(QStringLiteral("moduleDrawer")); }));
        QVERIFY(JourneyHarness::click(QStringLiteral("calendarSidebarToggle")));
        QVERIFY(JourneyHarness::waitFor([] { return JourneyHarness::find(QStringLiteral("moduleDrawer")); }));
        QVERIFY(!sidebar->isMiniCollapsed());
        QVERIFY(JourneyHarness::find(QStringLiteral("calendarMiniDays")));
        const QStringList cuts = JourneyHarness::cutTexts(
            JourneyHarness::find(QStringLiteral("moduleDrawer")));
        QVERIFY2(cuts.isEmpty(), qPrintable(cuts.join(QLatin1Char('\n'))));
    }

    // Ten thousand calendars: the page opens with them all in the pane, the last one reached
    // by keyboard and shown.
    void tenThousandCalendarsInThePane()
    {
        journey = std::make_unique<JourneyHarness>();
        QVERIFY(journey->signIn());
        auto &db = journey->server().server().db();
        const QString userId = db.scalar(QStringLiteral("SELECT id FROM users WHERE email = ?"),
                                         {QStringLiteral("demo@example.test")})
                                   .toString();
        // The rows are added in one transaction and not in ten thousand, after signing in and
        // before the page first reads its calendars. The positions start at 100, so "many-9999"
        // gets 10099 and comes last, which is where the End key has to lead.
        db.transaction([&] {
            for (int i = 0; i < 10000; ++i)
                db.exec(QStringLiteral(
                            "INSERT INTO calendars (id, user_id, name, is_default, color, position) "
                            "VALUES (?, ?, ?, 0, '#0F6CBD', ?)"),
                        {QStringLiteral("many-%1").arg(i), userId, QStringLiteral("Calendar %1").arg(i),
                         100 + i});
        });
        QVERIFY(JourneyHarness::click(QStringLiteral("railCalendar")));
        QVERIFY(JourneyHarness::waitFor([] { return calendarLoaded() != nullptr; }));
        CalendarListView *list = calendarScreen()->sidebar()->calendarList();
        QVERIFY(list->calendars()->rowCount() > 10000);
        // More than ten thousand rows with fewer than 200 widgets in the pane: the rows have to be
        // painted by the view, since one widget for each calendar would be far beyond that.
        QVERIFY(calendarScreen()->sidebar()->findChildren<QWidget *>().size() < 200);
        QVERIFY(pressTabUntil(QStringLiteral("calendarList"), 200));
        JourneyHarness::press(Qt::Key_End);
        JourneyHarness::press(Qt::Key_Space);
        // Space ticks the current row, so this calendar becoming visible shows that End had
        // reached the last one.
        QVERIFY(JourneyHarness::waitFor([] {
            return calendarLoaded()
                   && calendarLoaded()->visibleCalendarIds.contains(QStringLiteral("many-9999"));
        }));
        // The pane scrolled to the row reached.
        const QRect row = list->rowRect(QStringLiteral("calendarPick-many-9999"));
        // The row's rectangle is compared with the visible part of the viewport, because a row has
        // a rectangle even when it is scrolled out of sight.
        QVERIFY(!list->viewport()->visibleRegion().intersected(row).isEmpty());
    }

    // The month grid by keyboard: the selected day is reached by Tab, the arrows move along the
    // days, Space selects, and the selected day's quick-add opens the new-event dialog.
    void monthGridByKeyboard()
    {
        journey = std::make_unique<JourneyHarness>();
        QVERIFY(openCalendar());
        const QDate today = calendarToday();
        // The limit is raised to 120 because the title bar, the rail, the ribbon and the pane all
        // come before the grid in the Tab order.
        QVERIFY(pressTabUntil(QStringLiteral("calendarDay-") + dayKey(today), 120));
        // A day one week off that is sure to lie in the same month: the 19th goes to the 26th,
        // which each month has, and the 20th back to the 13th. One row of the grid is one week, so
        // a single Down or Up gets there.
        const QDate target = today.day() < 20 ? today.addDays(7) : today.addDays(-7);
        JourneyHarness::press(target > today ? Qt::Key_Down : Qt::Key_Up);
        // The arrow moves only the focus; the day becomes the selected one with Space, which the
        // next wait looks for.
        QCOMPARE(JourneyHarness::focusWidget()->objectName(), QStringLiteral("calendarDay-") + dayKey(target));
        JourneyHarness::press(Qt::Key_Space);
        QVERIFY(JourneyHarness::waitFor(
            [&] { return calendarLoaded() && calendarLoaded()->selectedDay.date() == target; }));
        const QString quickAdd = QStringLiteral("calendarQuickAdd-") + dayKey(target);
        QVERIFY(JourneyHarness::find(quickAdd));
        QCOMPARE(JourneyHarness::find(quickAdd)->accessibleName(),
                 QStringLiteral("Create an event on this day"));
        // Ten presses are allowed and no more, so the button has to follow closely on its day and
        // not at the end of the page.
        QVERIFY(pressTabUntil(quickAdd, 10));
        JourneyHarness::press(Qt::Key_Space);
        QVERIFY(
            JourneyHarness::waitFor([] { return JourneyHarness::find(QStringLiteral("newEventDialog")); }));
        QVERIFY(JourneyHarness::click(QStringLiteral("newEventCancel")));
        QVERIFY(
            JourneyHarness::waitFor([] { return !JourneyHarness::find(QStringLiteral("newEventDialog")); }));
        const QStringList cuts = JourneyHarness::cutTexts(
            JourneyHarness::find(QStringLiteral("calendarPage")));
        QVERIFY2(cuts.isEmpty(), qPrintable(cuts.join(QLatin1Char('\n'))));
    }

    // The week's header stands over its columns; the hour area keeps its place between the day
    // and week views and starts again at 07:00 when it comes from the split view.
    void timeGridColumnsAndScroll()
    {
        journey = std::make_unique<JourneyHarness>(JourneyHarness::Options{.size = QSize(1000, 800)});
        QVERIFY(openCalendar());
        QVERIFY(JourneyHarness::click(QStringLiteral("calendarViewWeek")));
        QVERIFY(JourneyHarness::waitFor([] { return calendarShowsView(CalendarView::week); }));
        TimeGridView *grid = calendarScreen()->timeGrid();
        auto *hours = grid->findChild<QWidget *>(QStringLiteral("timeGridHours"));
        auto *scroll = grid->findChild<QScrollArea *>(QStringLiteral("timeGridScroll"));
        // The hours have to be higher than the area for the scrolling below to mean anything; the
        // window is only 800 px high for that reason.
        QVERIFY(JourneyHarness::waitFor([&] { return scroll->verticalScrollBar()->isVisible(); }));
        const QList<QDate> days = grid->days();
        // What is left beside the hour labels is divided by seven in whole pixels: 907 px give
        // columns of 129 and 4 px over. The header has to use the same rounding, otherwise its
        // days would drift away from the columns towards the right.
        const int column = (hours->width() - TimeGrid::kLabelWidth) / 7;
        for (int i = 0; i < days.size(); ++i) {
            QWidget *head = JourneyHarness::find(QStringLiteral("timeGridHead-") + dayKey(days.at(i)));
            QVERIFY(head);
            // The header and the hours have different parents, so their positions are compared in
            // screen coordinates.
            QCOMPARE(head->mapToGlobal(QPoint(0, 0)).x(),
                     hours->mapToGlobal(QPoint(TimeGrid::kLabelWidth + i * column, 0)).x());
            QCOMPARE(head->width(), column);
        }
        QVERIFY(JourneyHarness::waitFor([&] { return grid->scrollOffset() == TimeGrid::kInitialScroll; }));
        // A page down by a click on the scroll bar below its handle.
        QScrollBar *bar = scroll->verticalScrollBar();
        // Thirty pixels above the bar's lower end is below the handle, which stands near the top
        // at this point, so the click moves the area down by a page.
        QVERIFY(JourneyHarness::click(bar, {}, QPoint(bar->width() / 2, bar->height() - 30)));
        QVERIFY(JourneyHarness::waitFor([&] { return grid->scrollOffset() > TimeGrid::kInitialScroll; }));
        const int scrolled = grid->scrollOffset();
        QVERIFY(JourneyHarness::click(QStringLiteral("calendarViewDay")));
        QVERIFY(JourneyHarness::waitFor([] { return calendarShowsView(CalendarView::day); }));
        // The day keeps the hours in sight as far as it scrolls: its head may differ from the
        // week's (all-day events of other days), so its range may end sooner.
        QCOMPARE(grid->scrollOffset(), std::min(scrolled, bar->maximum()));
        // The range's end could have brought the offset back to the starting place, and then the
        // comparison before would not show that the place was kept.
        QVERIFY(grid->scrollOffset() > TimeGrid::kInitialScroll);
        QVERIFY(JourneyHarness::click(QStringLiteral("calendarViewSplit")));
        QVERIFY(JourneyHarness::waitFor([] { return calendarShowsView(CalendarView::split); }));
        QVERIFY(JourneyHarness::waitFor([&] { return grid->scrollOffset() == TimeGrid::kInitialScroll; }));
        // Scrolls away from the start again, now in the split view, so that the day view's return
        // to it can be seen.
        QVERIFY(JourneyHarness::click(bar, {}, QPoint(bar->width() / 2, bar->height() - 30)));
        QVERIFY(JourneyHarness::waitFor([&] { return grid->scrollOffset() > TimeGrid::kInitialScroll; }));
        QVERIFY(JourneyHarness::click(QStringLiteral("calendarViewDay")));
        QVERIFY(JourneyHarness::waitFor([] { return calendarShowsView(CalendarView::day); }));
        QVERIFY(JourneyHarness::waitFor([&] { return grid->scrollOffset() == TimeGrid::kInitialScroll; }));
        const QStringList cuts = JourneyHarness::cutTexts(
            JourneyHarness::find(QStringLiteral("calendarPage")));
        QVERIFY2(cuts.isEmpty(), qPrintable(cuts.join(QLatin1Char('\n'))));
    }

    // Each row gives the location entered, the view and dialog it should lead to, and the location
    // that should remain. A flag that has been acted on is taken out of the address; "vue=mois"
    // asks for the view the page already has and stays, and "nouveau=true" is not the recognised
    // value 1, so it opens nothing and stays too.
    void routeFlags_data()
    {
        QTest::addColumn<QString>("location");
        QTest::addColumn<int>("view");
        QTest::addColumn<bool>("dialog");
        QTest::addColumn<QString>("after");
        QTest::newRow("week") << "/calendar?vue=semaine" << int(CalendarView::week) << false << "/calendar";
        QTest::newRow("month kept") << "/calendar?vue=mois" << int(CalendarView::month) << false
                                    << "/calendar?vue=mois";
        QTest::newRow("new and day") << "/calendar?nouveau=1&vue=jour" << int(CalendarView::day) << true
                                     << "/calendar";
        QTest::newRow("new true") << "/calendar?nouveau=true" << int(CalendarView::month) << false
                                  << "/calendar?nouveau=true";
    }

    void routeFlags()
    {
        QFETCH(QString, location);
        QFETCH(int, view);
        QFETCH(bool, dialog);
        QFETCH(QString, after);
        journey = std::make_unique<JourneyHarness>();
        QVERIFY(journey->signIn());
        go(location);
        QVERIFY(JourneyHarness::waitFor([] { return calendarLoaded() != nullptr; }));
        // The view travels through the data table as an int and is turned back into the enum here,
        // which spares it from being declared as a metatype.
        QVERIFY(JourneyHarness::waitFor([&] { return calendarShowsView(CalendarView(view)); }));
        QVERIFY(JourneyHarness::waitFor([&] { return journey->location() == after; }));
        if (dialog)
            QVERIFY(JourneyHarness::waitFor(
                [] { return JourneyHarness::find(QStringLiteral("newEventDialog")); }));
        // The page's loads answered and read: nothing opens or moves after them.
        QVERIFY(journey->settleWithServer());
        // The state is checked a second time after all loads have been read: a flag acted on once
        // more by a late load would open the dialog again or change the view.
        QCOMPARE(JourneyHarness::find(QStringLiteral("newEventDialog")) != nullptr, dialog);
        QCOMPARE(journey->location(), after);
        QVERIFY(calendarShowsView(CalendarView(view)));
    }

    // Save pressed, a click outside the dialog while the request waits, the request failing
    // afterwards: the dialog stays until the answer and then holds what was typed, Save free
    // again. While it waits, Save keeps its label beside a progress ring; the menus' items are
    // 34 px high.
    void newEventStaysWhileItsSaveFails()
    {
        journey = std::make_unique<JourneyHarness>();
        QVERIFY(openCalendar());
        QVERIFY(JourneyHarness::click(QStringLiteral("calendarNewEvent")));
        QVERIFY(
            JourneyHarness::waitFor([] { return JourneyHarness::find(QStringLiteral("newEventDialog")); }));
        QVERIFY(JourneyHarness::waitFor([] {
            return JourneyHarness::focusWidget()
                   && JourneyHarness::focusWidget()->objectName() == QLatin1String("newEventTitle");
        }));
        JourneyHarness::type(QStringLiteral("Doomed review"));
        // All-day and a reminder are set so that the failed save has more than a title behind it.
        // The reminder goes through its button's menu, whose entries are then measured.
        QVERIFY(JourneyHarness::click(QStringLiteral("newEventAllDay")));
        QVERIFY(JourneyHarness::pickFromButtonMenu(QStringLiteral("newEventRappel"),
                                                   QStringLiteral("newEventRappel-6")));
        auto *reminder = JourneyHarness::find<QToolButton>(QStringLiteral("newEventRappel"));
        QVERIFY(reminder);
        QCOMPARE(reminder->text(), QStringLiteral("1 jour avant"));
        for (QAction *item : reminder->menu()->actions())
            QCOMPARE(reminder->menu()->actionGeometry(item).height(), 34);

        journey->server().clearRequests();
        // The refusal is held back until the dialog has been seen waiting for it.
        auto held = std::make_shared<std::atomic<bool>>(true);
        journey->server().addFault({.method = QStringLiteral("POST"),
                                    .path = QStringLiteral("/api/v1/calendar/events"),
                                    .status = 500,
                                    .holdWhile = [held] { return held->load(); }});
        QVERIFY(JourneyHarness::click(QStringLiteral("newEventSave")));
        QVERIFY(JourneyHarness::waitFor(
            [] { return JourneyHarness::find(QStringLiteral("newEventSaveProgress")) != nullptr; }));
        // During the wait the button stays in place but takes no second press, so the same event
        // cannot be sent twice.
        auto *save = JourneyHarness::find<QPushButton>(QStringLiteral("newEventSave"));
        QVERIFY(save && !save->isEnabled());
        QCOMPARE(save->text(), QStringLiteral("Save"));
        const QStringList cuts = JourneyHarness::cutTexts(
            JourneyHarness::find(QStringLiteral("newEventDialog")));
        QVERIFY2(cuts.isEmpty(), qPrintable(cuts.join(QLatin1Char('\n'))));

        // A click on the barrier, away from the dialog, while the request waits: nothing leaves.
        QWidget *route = JourneyHarness::find(QStringLiteral("appDialogRoute"));
        QVERIFY(route);
        // Eight pixels from the lower left corner of the layer lies on its barrier, well away from
        // the dialog in the middle.
        QVERIFY(JourneyHarness::click(route, {}, QPoint(8, route->height() - 8)));
        QVERIFY(JourneyHarness::find(QStringLiteral("newEventDialog")));
        held->store(false);
        // calendarRequests() leaves out requests without an answer, so the list stays empty until
        // the refusal has been given, and the first entry's status can then be read.
        QVERIFY(JourneyHarness::waitFor([this] {
            return !calendarRequests(*journey, QStringLiteral("POST"),
                                     QStringLiteral("/api/v1/calendar/events"))
                        .isEmpty();
        }));
        QCOMPARE(calendarRequests(*journey, QStringLiteral("POST"), QStringLiteral("/api/v1/calendar/events"))
                     .first()
                     .status,
                 500);
        // The answer came: the dialog holds the title typed, Save can be pressed again; Escape
        // then leaves it.
        QVERIFY(JourneyHarness::waitFor([] {
            auto *again = JourneyHarness::find<QPushButton>(QStringLiteral("newEventSave"));
            return again && again->isEnabled();
        }));
        auto *title = JourneyHarness::find<QLineEdit>(QStringLiteral("newEventTitle"));
        QVERIFY(title);
        QCOMPARE(title->text(), QStringLiteral("Doomed review"));
        // Sent to the native window and not to a widget, so Escape takes the way of a real key
        // press and has to find the dialog by itself.
        QTest::keyClick(journey->window()->windowHandle(), Qt::Key_Escape);
        // The dialog and its layer are both waited for: a layer left behind would swallow the
        // click on Next that follows.
        QVERIFY(JourneyHarness::waitFor([] {
            return !JourneyHarness::find(QStringLiteral("newEventDialog"))
                   && !JourneyHarness::find(QStringLiteral("appDialogRoute"));
        }));
        // The window goes on: the next month, asked for after the failure came back, shows.
        const QDate month = calendarLoaded()->month.date();
        QVERIFY(JourneyHarness::click(QStringLiteral("calendarNextMonth")));
        QVERIFY(JourneyHarness::waitFor(
            [&] { return calendarLoaded() && calendarLoaded()->month.date() == month.addMonths(1); }));
    }

    // In edit mode the fields the change request does not carry show the event's values but
    // take no typing, and their menus do not open: nothing typed there is dropped on "saved".
    void editShowsWhatItCannotChangeReadOnly()
    {
        journey = std::make_unique<JourneyHarness>();
        QVERIFY(openCalendar());
        QVERIFY(JourneyHarness::waitFor([] { return calendarEditableChip().has_value(); }));
        // One with a location when the month has one.
        std::optional<CalendarOccurrence> shown = calendarEditableChip();
        for (const QDate &day : calendarLoaded()->byDay.days())
            for (const CalendarOccurrence &o : calendarLoaded()->byDay.at(day))
                if (o.location && !o.location->isEmpty() && o.eventId == calendarEditableChip()->eventId)
                    shown = o;
        QVERIFY(JourneyHarness::click(calendarChip(shown->eventId)));
        QVERIFY(JourneyHarness::waitFor(
            [] { return JourneyHarness::find(QStringLiteral("calendarEventDialog")); }));
        QVERIFY(JourneyHarness::click(QStringLiteral("calendarEventEdit")));
        QVERIFY(
            JourneyHarness::waitFor([] { return JourneyHarness::find(QStringLiteral("newEventDialog")); }));
        auto *location = JourneyHarness::find<QLineEdit>(QStringLiteral("newEventLocation"));
        QVERIFY(location);
        // An event without a location counts as an empty text here, which is what the field then
        // has to show.
        const QString place = kit::rawForWire(shown->location).value_or(QString());
        QCOMPARE(location->text(), place);
        for (const char *key : {"newEventLocation", "newEventAttendees", "newEventCategories"})
            QVERIFY2(JourneyHarness::find<QLineEdit>(QString::fromLatin1(key))->isReadOnly(), key);
        QVERIFY(JourneyHarness::find<QPlainTextEdit>(QStringLiteral("newEventDescription"))->isReadOnly());
        for (const char *key :
             {"newEventRepetition", "newEventDisponibilite", "newEventRappel", "newEventSensibilite"})
            QVERIFY2(!JourneyHarness::find(QString::fromLatin1(key))->isEnabled(), key);
        // The title stays editable; typing into the location changes nothing.
        QVERIFY(!JourneyHarness::find<QLineEdit>(QStringLiteral("newEventTitle"))->isReadOnly());
        // The field is also tried by hand, since being marked read-only and refusing the keys are
        // two different things to the person typing.
        QVERIFY(JourneyHarness::click(location));
        JourneyHarness::type(QStringLiteral("Elsewhere"));
        QCOMPARE(location->text(), place);
        // A click on the disabled button is made on purpose; no popup may be active after it.
        QVERIFY(JourneyHarness::click(QStringLiteral("newEventRepetition")));
        QVERIFY(!QApplication::activePopupWidget());

        journey->server().clearRequests();
        QVERIFY(JourneyHarness::click(QStringLiteral("newEventSave")));
        QVERIFY(
            JourneyHarness::waitFor([] { return !JourneyHarness::find(QStringLiteral("newEventDialog")); }));
        QVERIFY(JourneyHarness::waitFor([this] {
            return !calendarRequests(*journey, QStringLiteral("PATCH"),
                                     QStringLiteral("/api/v1/calendar/events/"))
                        .isEmpty();
        }));
        const QJsonObject body = QJsonDocument::fromJson(
                                     calendarRequests(*journey, QStringLiteral("PATCH"),
                                                      QStringLiteral("/api/v1/calendar/events/"))
                                         .first()
                                         .body)
                                     .object();
        // The location is left out of the request altogether and not sent back unchanged, so
        // saving cannot overwrite what the server holds. The title, which can be edited, is sent
        // in its raw form.
        QVERIFY(!body.contains(QStringLiteral("location")));
        QCOMPARE(body.value(QStringLiteral("title")).toString(), shown->title.rawForWire());
    }

    // Titles holding a right-to-left override show without it in the dialog; Save with the
    // title untouched stores it back as it came, override included.
    void untouchedTitleIsStoredAsItCame()
    {
        journey = std::make_unique<JourneyHarness>();
        const QString crafted = QStringLiteral("Review ") + QChar(0x202E) + QStringLiteral("fdp.exe ");
        // Each event's title becomes the same text followed by its own id, so whichever event the
        // slot opens can be told by its title. This is done before the page is opened, so its
        // first read already brings the new titles.
        journey->server().server().db().exec(QStringLiteral("UPDATE calendar_events SET title = ? || id"),
                                             {crafted});
        QVERIFY(openCalendar());
        QVERIFY(JourneyHarness::waitFor([] { return calendarEditableChip().has_value(); }));
        const CalendarOccurrence shown = *calendarEditableChip();
        QCOMPARE(shown.title.rawForWire(), crafted + shown.eventId);
        QVERIFY(openEventDetail(shown));
        QVERIFY(JourneyHarness::click(QStringLiteral("calendarEventEdit")));
        QVERIFY(
            JourneyHarness::waitFor([] { return JourneyHarness::find(QStringLiteral("newEventDialog")); }));
        // The field shows the text without the override character U+202E, all else being equal.
        // The dialog therefore has to remember the raw title beside the shown one to be able to
        // store it unchanged.
        QCOMPARE(JourneyHarness::find<QLineEdit>(QStringLiteral("newEventTitle"))->text(),
                 QStringLiteral("Review fdp.exe ") + shown.eventId);
        journey->server().clearRequests();
        QVERIFY(JourneyHarness::click(QStringLiteral("newEventSave")));
        QVERIFY(
            JourneyHarness::waitFor([] { return !JourneyHarness::find(QStringLiteral("newEventDialog")); }));
        QVERIFY(JourneyHarness::waitFor([this] {
            return !calendarRequests(*journey, QStringLiteral("PATCH"),
                                     QStringLiteral("/api/v1/calendar/events/"))
                        .isEmpty();
        }));
        // Read from the database and not from the request, so the check covers the whole way the
        // title takes to where it is kept.
        const auto stored
            = journey->server().server().db().one(QStringLiteral(
                                                      "SELECT title FROM calendar_events WHERE id = ?"),
                                                  {shown.eventId});
        QVERIFY(stored);
        QCOMPARE(stored->value(QStringLiteral("title")).toString(), crafted + shown.eventId);
    }

    // "Next month" fails to load; Retry on the error view loads that month again, not the
    // current one.
    void retryLoadsTheMonthThatFailed()
    {
        journey = std::make_unique<JourneyHarness>();
        QVERIFY(openCalendar());
        const QDate month = calendarLoaded()->month.date();
        // No count is given and the rule serves one request, so Next fails and the Retry below
        // gets the ordinary answer.
        journey->server().addFault({.method = QStringLiteral("GET"),
                                    .path = QStringLiteral("/api/v1/calendar/events/occurrences"),
                                    .status = 500});
        QVERIFY(JourneyHarness::click(QStringLiteral("calendarNextMonth")));
        QVERIFY(JourneyHarness::waitFor([] { return JourneyHarness::find(QStringLiteral("calendarRetry")); }));
        // A failed load leaves no loaded state, so the month to retry cannot come from there; it
        // has to have been kept from the request.
        QVERIFY(!calendarLoaded());
        QVERIFY(JourneyHarness::click(QStringLiteral("calendarRetry")));
        QVERIFY(JourneyHarness::waitFor([] { return calendarLoaded() != nullptr; }));
        QCOMPARE(calendarLoaded()->month.date(), month.addMonths(1));
        // Coming to another month by Next selects its first day, and Retry has to end up with that
        // same day.
        QCOMPARE(calendarLoaded()->selectedDay.date(), month.addMonths(1));
        auto *label = JourneyHarness::find<QLabel>(QStringLiteral("calendarMonthLabel"));
        QVERIFY(label);
        QCOMPARE(label->text(), calendarPeriodLabel(*calendarLoaded(), viewTexts(calendarScreen())));
    }

    // The add-calendar dialog by keyboard: its name field is labelled, a swatch picked with
    // Space, Enter on that swatch saves; while it saves a ring stands in Save's place.
    void addCalendarByKeyboardFromASwatch()
    {
        journey = std::make_unique<JourneyHarness>();
        QVERIFY(openCalendar());
        QVERIFY(JourneyHarness::click(QStringLiteral("calendarAddCalendar")));
        QVERIFY(JourneyHarness::waitFor(
            [] { return JourneyHarness::find(QStringLiteral("addCalendarDialog")); }));
        auto *label = JourneyHarness::find<QLabel>(QStringLiteral("addCalendarNameLabel"));
        QVERIFY(label);
        QCOMPARE(label->text(), QStringLiteral("Calendar name"));
        QCOMPARE(label->buddy(), JourneyHarness::find(QStringLiteral("addCalendarName")));
        // The swatches wrap when the room is narrower than the palette.
        QWidget *palette = JourneyHarness::find(QStringLiteral("addCalendarPalette"));
        QVERIFY(palette && palette->layout());
        // The swatches are 26 px with gaps of 8. Six of them need 26 * 6 + 8 * 5 = 196 px, where
        // one line of 26 px has to be enough; at 26 * 3 + 8 * 2 = 94 px three fit on a line, and
        // two lines with a gap make 60 px.
        QCOMPARE(palette->layout()->heightForWidth(26 * 6 + 8 * 5), 26);
        QCOMPARE(palette->layout()->heightForWidth(26 * 3 + 8 * 2), 26 * 2 + 8);
        QVERIFY(JourneyHarness::waitFor([] {
            return JourneyHarness::focusWidget()
                   && JourneyHarness::focusWidget()->objectName() == QLatin1String("addCalendarName");
        }));
        // The blanks on either side are typed on purpose: the request has to carry "Garden"
        // without them.
        JourneyHarness::type(QStringLiteral("  Garden  "));
        QVERIFY(pressTabUntil(QStringLiteral("addCalendarColor-#C50F1F"), 12));
        JourneyHarness::press(Qt::Key_Space);
        journey->server().clearRequests();
        // The creation is held back until the dialog has been seen waiting for it.
        auto held = std::make_shared<std::atomic<bool>>(true);
        // No status is set, so the calendar is created normally after the hold. The rule is added
        // before Return is pressed and the log is cleared before that, so the one POST counted
        // below is this one.
        journey->server().addFault({.method = QStringLiteral("POST"),
                                    .path = QStringLiteral("/api/v1/calendar/calendars"),
                                    .holdWhile = [held] { return held->load(); }});
        JourneyHarness::press(Qt::Key_Return);
        QVERIFY(JourneyHarness::waitFor(
            [] { return JourneyHarness::find(QStringLiteral("addCalendarSaveProgress")) != nullptr; }));
        auto *save = JourneyHarness::find<QPushButton>(QStringLiteral("addCalendarSave"));
        // The label goes while the ring shows, unlike the new-event dialog, where it stays beside
        // the ring. Cancel is disabled too, since the creation is already under way.
        QVERIFY(save && !save->isEnabled() && save->text().isEmpty());
        QVERIFY(!JourneyHarness::find(QStringLiteral("addCalendarCancel"))->isEnabled());
        held->store(false);
        QVERIFY(JourneyHarness::waitFor(
            [] { return !JourneyHarness::find(QStringLiteral("addCalendarDialog")); }));
        const QList<localsuite::LoggedRequest> posts = calendarRequests(*journey, QStringLiteral("POST"),
                                                                        QStringLiteral(
                                                                            "/api/v1/calendar/calendars"));
        QCOMPARE(posts.size(), 1);
        const QJsonObject body = QJsonDocument::fromJson(posts.first().body).object();
        QCOMPARE(body.value(QStringLiteral("name")).toString(), QStringLiteral("Garden"));
        QCOMPARE(body.value(QStringLiteral("color")).toString(), QStringLiteral("#C50F1F"));
        // The new calendar has to be in the list and ticked as well. It is found by name, because
        // its id is given by the server.
        QVERIFY(JourneyHarness::waitFor([] {
            const CalendarLoaded *loaded = calendarLoaded();
            if (!loaded)
                return false;
            for (const CalendarRef &calendar : loaded->calendars)
                if (calendar.name.rawForWire() == u"Garden")
                    return loaded->visibleCalendarIds.contains(calendar.id);
            return false;
        }));
    }

    // A question over the event's detail goes without a trace: answered Cancel, the screen
    // shows the detail as before the question; answered Delete, no layer of either dialog
    // stays, and what the screen shows is what the page paints (no stale frame or barrier).
    void deleteQuestionOverTheDetailLeavesNoFrame()
    {
        journey = std::make_unique<JourneyHarness>();
        QVERIFY(openCalendar());
        QVERIFY(JourneyHarness::waitFor([] { return calendarChipShown().has_value(); }));
        QWidget *window = journey->window();
        const QString shots = qEnvironmentVariable("RZ_SHOTS_DIR",
                                                   QDir::tempPath()
                                                       + QStringLiteral("/rezadazed-calendar-journeys"));
        // The folder is made here because QImage::save() does not create one and would only return
        // false.
        QDir().mkpath(shots);
        const CalendarOccurrence shown = *calendarChipShown();
        QVERIFY(JourneyHarness::click(calendarChip(shown.eventId)));
        // A progress of 1.0 means that the opening motion has ended. A picture taken earlier would
        // catch the dialog half way and could not serve for comparison.
        QVERIFY(JourneyHarness::waitFor([window] {
            const QList<kit::AppDialogRoute *> routes = calendarRoutes(window);
            return routes.size() == 1 && routes.first()->progress() == 1.0
                   && JourneyHarness::find(QStringLiteral("calendarEventDialog"));
        }));
        QVERIFY(calendarScreenIsFresh(window));
        // The reference for the picture taken after Cancel. The pointer is parked in the same
        // corner each time, so a hovered button cannot make the two differ.
        const QImage detail = calendarScreenPicture(window);
        detail.save(shots + QStringLiteral("/delete-question-0-detail.png"));

        QVERIFY(JourneyHarness::click(QStringLiteral("calendarEventDelete")));
        QVERIFY(JourneyHarness::waitFor([window] {
            const QList<kit::AppDialogRoute *> routes = calendarRoutes(window);
            return routes.size() == 2 && routes.last()->progress() == 1.0
                   && JourneyHarness::find(QStringLiteral("calendarDeleteConfirm"));
        }));
        // The detail, nearly covered by the question, does not show as a frame around it.
        QVERIFY(!JourneyHarness::find(QStringLiteral("calendarEventDialog")));
        QVERIFY(calendarScreenIsFresh(window));
        calendarScreenPicture(window).save(shots + QStringLiteral("/delete-question-1-question.png"));
        QVERIFY(JourneyHarness::click(QStringLiteral("calendarDeleteConfirmCancel")));
        // The first count takes the layers on show, the second all that exist, hidden ones
        // included. Both have to be one, so the question's layer must have been destroyed and not
        // merely hidden.
        QVERIFY(JourneyHarness::waitFor([window] {
            return calendarRoutes(window).size() == 1
                   && window->findChildren<kit::AppDialogRoute *>().size() == 1;
        }));
        // The result is kept and checked only after the picture has been saved, so there is a
        // picture to look at when the check fails.
        const bool freshAfterCancel = calendarScreenIsFresh(window);
        const QImage afterCancel = calendarScreenPicture(window);
        afterCancel.save(shots + QStringLiteral("/delete-question-2-cancelled.png"));
        QVERIFY(freshAfterCancel);
        QVERIFY(JourneyHarness::find(QStringLiteral("calendarEventDialog")));
        QVERIFY2(afterCancel == detail, "the detail looks otherwise once the question is gone");

        QVERIFY(deleteFromTheDetail());
        // No layer of any kind may be left, and the event must be out of the period, before the
        // screen is compared; the reload repaints the grid and would otherwise fall into the
        // comparison.
        QVERIFY(JourneyHarness::waitFor([&] {
            return window->findChildren<kit::AppDialogRoute *>().isEmpty()
                   && !calendarLoadedOccurrence(shown.eventId).has_value();
        }));
        const bool freshAfterDelete = calendarScreenIsFresh(window);
        calendarScreenPicture(window).save(shots + QStringLiteral("/delete-question-3-deleted.png"));
        QVERIFY(freshAfterDelete);
    }

    // The export writes the file and says so; the help is a plain modal dialog, shown at once.
    void exportAndHelpFromTheRibbon()
    {
        journey = std::make_unique<JourneyHarness>();
        QVERIFY(openCalendar());
        QVERIFY(JourneyHarness::waitFor([] { return calendarChipShown().has_value(); }));
        const QString file = JourneyHarness::home() + QStringLiteral("/Downloads/rezadazed-calendrier.ics");
        // A file left by an earlier run would be found and read even if this export wrote none.
        QFile::remove(file);
        QVERIFY(JourneyHarness::click(QStringLiteral("calendarShare")));
        QVERIFY(JourneyHarness::waitFor([this] {
            return journey->notices().sawAny(
                [](const QString &text) { return text.contains(QStringLiteral("exported")); });
        }));
        QFile written(file);
        QVERIFY(written.open(QIODevice::ReadOnly));
        // An iCalendar file starts with this line and ends its lines with CR and LF, so the line
        // end is checked along with the word.
        QVERIFY(written.readAll().startsWith("BEGIN:VCALENDAR\r\n"));

        QVERIFY(JourneyHarness::click(QStringLiteral("calendarTabHelp")));
        QWidget *help = nullptr;
        QVERIFY(JourneyHarness::waitFor([&help] {
            help = JourneyHarness::find(QStringLiteral("calendarHelpDialog"));
            return help && help->isVisible();
        }));
        // The help has to stand in the same kind of dialog layer as the page's other dialogs,
        // which is what of() looks up.
        QVERIFY(kit::AppDialogRoute::of(help));
        const QStringList cuts = JourneyHarness::cutTexts(help);
        QVERIFY2(cuts.isEmpty(), qPrintable(cuts.join(QLatin1Char('\n'))));
        QVERIFY(JourneyHarness::click(QStringLiteral("calendarHelpClose")));
        QVERIFY(JourneyHarness::waitFor(
            [] { return !JourneyHarness::find(QStringLiteral("calendarHelpDialog")); }));
    }

    // Light and dark at the harness's widths, as for the shared-message journey; the slot goes
    // through all five views within each row.
    void noTextCut_data()
    {
        JourneyHarness::addRowsAtWidths("theme", {QStringLiteral("light"), QStringLiteral("dark")});
    }

    void noTextCut()
    {
        QFETCH(QString, theme);
        QFETCH(int, width);
        JourneyHarness::Options options;
        options.theme = theme;
        options.size = QSize(width, 900);
        journey = std::make_unique<JourneyHarness>(options);
        QVERIFY(openCalendar());
        const QStringList views{QStringLiteral("calendarViewMonth"), QStringLiteral("calendarViewWeek"),
                                QStringLiteral("calendarViewWorkWeek"), QStringLiteral("calendarViewDay"),
                                QStringLiteral("calendarViewSplit")};
        const QString shots = QDir::tempPath() + QStringLiteral("/rezadazed-calendar-journeys");
        for (const QString &key : views) {
            // At a narrow width the ribbon shows its controls a screen at a time.
            QVERIFY2(scrollRibbonTo(key), qPrintable(key));
            QVERIFY(JourneyHarness::click(key));
            // The month grid shows in Month and Split and is hidden in the other three views, so
            // its visibility tells that the change has happened. Going straight on could examine
            // the texts of the view before.
            QVERIFY(JourneyHarness::waitFor([&] {
                auto *button = JourneyHarness::find<QWidget>(key);
                return button && calendarLoaded()
                       && calendarScreen()->monthGrid()->isVisible()
                              == (key == u"calendarViewMonth" || key == u"calendarViewSplit");
            }));
            QWidget *page = JourneyHarness::find<QWidget>(QStringLiteral("calendarPage"));
            const QStringList cuts = JourneyHarness::cutTexts(page);
            QVERIFY2(cuts.isEmpty(), qPrintable(key + QLatin1Char('\n') + cuts.join(QLatin1Char('\n'))));
            JourneyHarness::saveScreenshot(QStringLiteral("%1-%2-%3").arg(theme).arg(width).arg(key),
                                           qEnvironmentVariable("RZ_SHOTS_DIR", shots));
        }
        // Below 840 px the pane is not part of the page, so its texts have not been covered by the
        // loop; it is opened as a drawer and looked at by itself.
        if (width < 840) {
            QVERIFY(JourneyHarness::click(QStringLiteral("calendarSidebarToggle")));
            QVERIFY(
                JourneyHarness::waitFor([] { return JourneyHarness::find(QStringLiteral("moduleDrawer")); }));
            QCOMPARE(JourneyHarness::find(QStringLiteral("moduleDrawer"))->width(), CalendarSidebar::kWidth);
            const QStringList cuts = JourneyHarness::cutTexts(
                JourneyHarness::find(QStringLiteral("moduleDrawer")));
            QVERIFY2(cuts.isEmpty(), qPrintable(cuts.join(QLatin1Char('\n'))));
            JourneyHarness::saveScreenshot(QStringLiteral("%1-%2-drawer").arg(theme).arg(width),
                                           qEnvironmentVariable("RZ_SHOTS_DIR", shots));
        }
    }
    // A calendar's name is the server's text: hovered with the mouse, it shows as that text in
    // its tooltip and in its row, without the bidirectional override; never as markup, whose
    // image of /dev/zero would read without end and stop the window.
    void hoveredCalendarNameShowsAsText()
    {
        journey = std::make_unique<JourneyHarness>();
        // The name as stored has markup and the override character U+202E; the text expected on
        // screen differs only by that one character. The tags have to be seen as typed.
        const QString name = QStringLiteral("<img src=\"/dev/zero\"><b>Team</b> \u202Egnp.exe");
        const QString shown = QStringLiteral("<img src=\"/dev/zero\"><b>Team</b> gnp.exe");
        journey->server().server().db().exec(QStringLiteral(
                                                 "UPDATE calendars SET name = ? WHERE name = 'Personal'"),
                                             {name});
        QVERIFY(openCalendar());
        // Wherever the side pane puts the name (a row of its own or a row of a list view).
        QWidget *target = nullptr;
        QPoint at;
        // The search starts over at each poll, so target and position come from the widgets as
        // they stand now. It fits both ways of building the pane: a widget whose tooltip is the
        // name, or a row of an item view, where the viewport is the target and the row's rectangle
        // gives the point.
        QVERIFY(JourneyHarness::waitFor([&] {
            target = nullptr;
            for (QWidget *w : calendarScreen()->sidebar()->findChildren<QWidget *>()) {
                if (!w->isVisible())
                    continue;
                if (w->toolTip() == name) {
                    target = w;
                    at = w->rect().center();
                }
                auto *view = qobject_cast<QAbstractItemView *>(w);
                // The conditions on the view are part of the loop, so a widget that is no item
                // view, or one without a model, is passed over without a separate branch.
                for (int row = 0; view && view->model() && row < view->model()->rowCount(); ++row) {
                    const QModelIndex index = view->model()->index(row, 0);
                    // A row gives its name already shown (without the override).
                    if (index.data(Qt::ToolTipRole).toString() == shown
                        || index.data(Qt::DisplayRole).toString() == shown) {
                        target = view->viewport();
                        at = view->visualRect(index).center();
                    }
                }
            }
            return target != nullptr;
        }));
        // Measured just before the hover, so that growth while the page was loading is not counted
        // against the tooltip.
        const qint64 residentBefore = residentBytes();
        QVERIFY(JourneyHarness::hover(target, at));
        QVERIFY(JourneyHarness::waitFor([&] {
            return JourneyHarness::shownToolTip() && JourneyHarness::shownToolTip()->text() == shown;
        }));
        // The text alone would not tell how the label treats it: with another format the same
        // string could be read as markup.
        QCOMPARE(JourneyHarness::shownToolTip()->textFormat(), Qt::PlainText);
        if (auto *button = qobject_cast<QAbstractButton *>(target))
            QVERIFY(!button->text().contains(QChar(0x202E)));
        // The window still answers, and nothing grew by a picture's worth of zeros.
        QVERIFY(JourneyHarness::click(QStringLiteral("calendarNextMonth")));
        // A start value of 0 means that the memory could not be read, and there is nothing to
        // compare. Otherwise up to 200 MiB of growth is allowed, far above what a tooltip and a
        // change of month need, yet far below what an endless read would fill.
        if (residentBefore > 0)
            QVERIFY(residentBytes() - residentBefore < 200LL * 1024 * 1024);
        const QStringList cuts = JourneyHarness::cutTexts(calendarScreen()->sidebar());
        QVERIFY2(cuts.isEmpty(), qPrintable(cuts.join(QLatin1Char('\n'))));
    }
};

// As the class is declared in this .cpp file, its moc output is included right after; the slots
// are found through the meta-object defined there.
RZ_TEST_CLASS(CalendarJourneyTest)
#include "calendar_journey_test.moc"
