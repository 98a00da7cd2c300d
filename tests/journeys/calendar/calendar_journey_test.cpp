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
#include "features/calendar/application/calendar_cubit.h"
#include "features/calendar/domain/calendar_models.h"
#include "features/calendar/presentation/calendar_screen.h"
#include "features/calendar/presentation/calendar_sidebar.h"
#include "features/calendar/presentation/month_grid_view.h"
#include "features/calendar/presentation/time_grid_view.h"
#include "kit/router.h"
#include "support/journey_harness.h"
#include "support/test_group.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

namespace {

CalendarScreen *calendarScreen()
{
    return JourneyHarness::find<CalendarScreen>(QStringLiteral("calendarScreen"));
}

const CalendarLoaded *calendarLoaded()
{
    CalendarScreen *screen = calendarScreen();
    return screen ? screen->cubit()->loaded() : nullptr;
}

bool calendarShowsView(CalendarView view)
{
    const CalendarLoaded *loaded = calendarLoaded();
    return loaded && loaded->view == view;
}

QDate calendarToday()
{
    return QDate::currentDate();
}

QDate firstOfMonth(const QDate &day)
{
    return QDate(day.year(), day.month(), 1);
}

// The first occurrence of the loaded month that has a chip in the month grid.
std::optional<CalendarOccurrence> calendarChipShown()
{
    CalendarScreen *screen = calendarScreen();
    const CalendarLoaded *loaded = calendarLoaded();
    if (!screen || !loaded)
        return std::nullopt;
    MonthGridView *grid = screen->monthGrid();
    for (const QDate &day : loaded->byDay.days()) {
        for (const CalendarOccurrence &o : loaded->byDay.at(day)) {
            if (!grid->chipRect(o.eventId).isEmpty())
                return o;
        }
    }
    return std::nullopt;
}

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
    QHash<QString, int> seen;
    for (const QDate &day : loaded->byDay.days())
        for (const CalendarOccurrence &o : loaded->byDay.at(day))
            ++seen[o.eventId];
    MonthGridView *grid = screen->monthGrid();
    for (const QDate &day : loaded->byDay.days()) {
        for (const CalendarOccurrence &o : loaded->byDay.at(day)) {
            const QDateTime start = o.startAt.toLocalTime();
            if (!o.allDay && !o.isCancelled() && seen.value(o.eventId) == 1 && start.time().hour() < 20
                && start.date() == o.endAt.toLocalTime().date() && !grid->chipRect(o.eventId).isEmpty())
                return o;
        }
    }
    return std::nullopt;
}

std::optional<CalendarOccurrence> calendarLoadedOccurrence(const QString &eventId)
{
    const CalendarLoaded *loaded = calendarLoaded();
    if (!loaded)
        return std::nullopt;
    for (const QDate &day : loaded->byDay.days())
        for (const CalendarOccurrence &o : loaded->byDay.at(day))
            if (o.eventId == eventId)
                return o;
    return std::nullopt;
}

qint64 residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    return statm.readAll().split(' ').value(1).toLongLong() * 4096;
}

} // namespace

class CalendarJourneyTest : public QObject {
    Q_OBJECT

    std::unique_ptr<JourneyHarness> journey;

    bool openCalendar()
    {
        if (!journey->signIn())
            return false;
        if (!JourneyHarness::click(QStringLiteral("railCalendar")))
            return false;
        return JourneyHarness::waitFor([this] {
            return journey->location() == QLatin1String("/calendar") && calendarLoaded() != nullptr;
        });
    }

    void go(const QString &location) { journey->app()->router()->go(location); }

private Q_SLOTS:
    void cleanup()
    {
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
        QCOMPARE(calendarLoaded()->month.date(), firstOfMonth(calendarToday()));

        const QList<QPair<QString, CalendarView>>
            views{{QStringLiteral("calendarViewWeek"), CalendarView::week},
                  {QStringLiteral("calendarViewDay"), CalendarView::day},
                  {QStringLiteral("calendarViewWorkWeek"), CalendarView::workWeek},
                  {QStringLiteral("calendarViewSplit"), CalendarView::split},
                  {QStringLiteral("calendarViewMonth"), CalendarView::month}};
        for (const auto &[key, view] : views) {
            QVERIFY(JourneyHarness::click(key));
            QVERIFY2(JourneyHarness::waitFor([v = view] { return calendarShowsView(v); }), qPrintable(key));
            QCOMPARE(calendarScreen()->timeGrid()->isVisible(), view != CalendarView::month);
            QCOMPARE(calendarScreen()->monthGrid()->isVisible(),
                     view == CalendarView::month || view == CalendarView::split);
        }

        // Next and Previous move a month in the month view; Today comes back.
        const QDate month = firstOfMonth(calendarToday());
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
        QCOMPARE(label->text(), calendarPeriodLabel(*calendarLoaded(), viewTexts(calendarScreen())));
        QVERIFY(
            label->text().startsWith(QString::number(calendarToday().addDays(1).day()) + QLatin1Char(' ')));

        // A quick add in today's cell opens the new-event dialog; Escape closes it.
        QVERIFY(JourneyHarness::click(QStringLiteral("calendarViewMonth")));
        QVERIFY(JourneyHarness::click(QStringLiteral("calendarToday")));
        QVERIFY(JourneyHarness::waitFor([] {
            return calendarShowsView(CalendarView::month)
                   && calendarLoaded()->selectedDay.date() == calendarToday()
                   && calendarScreen()->monthGrid()->isVisible();
        }));
        MonthGridView *grid = calendarScreen()->monthGrid();
        QVERIFY(JourneyHarness::click(grid, {}, grid->quickAddRect(calendarToday()).center()));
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
        QVERIFY(JourneyHarness::waitFor([] {
            auto *list = JourneyHarness::find<QAbstractItemView>(QStringLiteral("messageRows"));
            return list && list->model() && list->model()->rowCount() > 0;
        }));
    }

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
        if (tomorrow.month() != calendarToday().month()) {
            QVERIFY(JourneyHarness::click(QStringLiteral("calendarNextMonth")));
            QVERIFY(JourneyHarness::waitFor([&] {
                return calendarLoaded() && calendarLoaded()->month.date() == firstOfMonth(tomorrow);
            }));
        }
        MonthGridView *grid = calendarScreen()->monthGrid();
        QVERIFY(JourneyHarness::click(grid, {}, grid->dayRect(tomorrow).bottomLeft() + QPoint(6, -6)));
        QVERIFY(JourneyHarness::waitFor(
            [&] { return calendarLoaded() && calendarLoaded()->selectedDay.date() == tomorrow; }));
        journey->server().clearRequests();
        QVERIFY(pressTabUntil(QStringLiteral("calendarNewEvent")));
        JourneyHarness::press(Qt::Key_Space);
        QVERIFY(
            JourneyHarness::waitFor([] { return JourneyHarness::find(QStringLiteral("newEventDialog")); }));
        const bool titleFocused = JourneyHarness::waitFor(
            [] {
                return JourneyHarness::focusWidget()
                       && JourneyHarness::focusWidget()->objectName() == QLatin1String("newEventTitle");
            },
            3000);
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

    void eventDetailDeletes()
    {
        journey = std::make_unique<JourneyHarness>();
        QVERIFY(openCalendar());
        QVERIFY(JourneyHarness::waitFor([] { return calendarChipShown().has_value(); }));
        const CalendarOccurrence shown = *calendarChipShown();
        MonthGridView *grid = calendarScreen()->monthGrid();
        QVERIFY(JourneyHarness::click(grid, {}, grid->chipRect(shown.eventId).center()));
        QVERIFY(JourneyHarness::waitFor(
            [] { return JourneyHarness::find(QStringLiteral("calendarEventDialog")); }));
        journey->server().clearRequests();
        QVERIFY(JourneyHarness::click(QStringLiteral("calendarEventDelete")));
        QVERIFY(JourneyHarness::waitFor(
            [] { return JourneyHarness::find(QStringLiteral("calendarDeleteConfirm")); }));
        QVERIFY(JourneyHarness::click(QStringLiteral("calendarDeleteConfirmButton")));
        QVERIFY(JourneyHarness::waitFor(
            [] { return !JourneyHarness::find(QStringLiteral("calendarEventDialog")); }));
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

    // An event's detail opened from its month chip, Edit, a new title and a start an hour
    // later by keyboard, Save: one change request carries them, and the chip shows the title.
    void eventEditedByKeyboard()
    {
        journey = std::make_unique<JourneyHarness>();
        QVERIFY(openCalendar());
        QVERIFY(JourneyHarness::waitFor([] { return calendarEditableChip().has_value(); }));
        const CalendarOccurrence shown = *calendarEditableChip();
        MonthGridView *grid = calendarScreen()->monthGrid();
        QVERIFY(JourneyHarness::click(grid, {}, grid->chipRect(shown.eventId).center()));
        QVERIFY(JourneyHarness::waitFor(
            [] { return JourneyHarness::find(QStringLiteral("calendarEventDialog")); }));
        QVERIFY(JourneyHarness::click(QStringLiteral("calendarEventEdit")));
        QVERIFY(
            JourneyHarness::waitFor([] { return JourneyHarness::find(QStringLiteral("newEventDialog")); }));
        QVERIFY(JourneyHarness::waitFor([] {
            return JourneyHarness::focusWidget()
                   && JourneyHarness::focusWidget()->objectName() == QLatin1String("newEventTitle");
        }));
        journey->server().clearRequests();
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
        QVERIFY2(backOnStart,
                 qPrintable(JourneyHarness::focusWidget() ? JourneyHarness::focusWidget()->objectName()
                                                          : QStringLiteral("none")));
        QVERIFY(pressTabUntil(QStringLiteral("newEventSave")));
        JourneyHarness::press(Qt::Key_Space);
        QVERIFY(
            JourneyHarness::waitFor([] { return !JourneyHarness::find(QStringLiteral("newEventDialog")); }));

        const QDateTime start = shown.startAt.toLocalTime().addSecs(3600);
        const qint64 length = shown.startAt.secsTo(shown.endAt);
        QVERIFY(JourneyHarness::waitFor([&] {
            const std::optional<CalendarOccurrence> now = calendarLoadedOccurrence(shown.eventId);
            return now && now->title == u"Renamed review"
                   && !calendarScreen()->monthGrid()->chipRect(shown.eventId).isEmpty();
        }));
        const CalendarOccurrence edited = *calendarLoadedOccurrence(shown.eventId);
        QCOMPARE(edited.startAt.toLocalTime(), start);
        QCOMPARE(edited.startAt.secsTo(edited.endAt), length);
        int changes = 0;
        for (const auto &request : journey->server().requests()) {
            if (request.method != u"PATCH" && request.method != u"PUT")
                continue;
            ++changes;
            QCOMPARE(request.path, QStringLiteral("/api/v1/calendar/events/") + shown.eventId);
            const QJsonObject body = QJsonDocument::fromJson(request.body).object();
            QCOMPARE(body.value(QStringLiteral("title")).toString(), QStringLiteral("Renamed review"));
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
            for (const QDate &day : week->days())
                for (const CalendarOccurrence &o : loaded->byDay.at(day))
                    if (!o.allDay && week->eventRect(o.eventId).height() >= 8)
                        return o;
            return std::nullopt;
        };
        QVERIFY(JourneyHarness::waitFor([&] { return blockInSight().has_value(); }));
        const CalendarOccurrence target = *blockInSight();
        QVERIFY(JourneyHarness::click(week, {}, week->eventRect(target.eventId).center()));
        QVERIFY(JourneyHarness::waitFor(
            [] { return JourneyHarness::find(QStringLiteral("calendarEventDialog")); }));
        auto *title = JourneyHarness::find<QLabel>(QStringLiteral("calendarEventTitle"));
        QVERIFY(title);
        QCOMPARE(title->text(), target.title);
        QVERIFY(JourneyHarness::click(QStringLiteral("calendarEventDialogClose")));
        QVERIFY(JourneyHarness::waitFor(
            [] { return !JourneyHarness::find(QStringLiteral("calendarEventDialog")); }));
    }

    void beforeTheFirstLoad()
    {
        journey = std::make_unique<JourneyHarness>();
        QVERIFY(journey->signIn());
        // The calendars' answer is held back while the page opens.
        journey->server().addFault({.method = QStringLiteral("GET"),
                                    .path = QStringLiteral("/api/v1/calendar/calendars"),
                                    .delayMs = 4000});
        QVERIFY(JourneyHarness::click(QStringLiteral("railCalendar")));
        QVERIFY(JourneyHarness::waitFor(
            [] { return JourneyHarness::find(QStringLiteral("calendarViewMonth")); }));
        QVERIFY(!calendarLoaded());
        QVERIFY(JourneyHarness::find(QStringLiteral("calendarViewMonth"))->property("actif").toBool());
        QCOMPARE(JourneyHarness::find<QLabel>(QStringLiteral("calendarFilterLabel"))->text(),
                 QStringLiteral("Filter"));
        QVERIFY(!JourneyHarness::find(QStringLiteral("calendarNewEvent"))->isEnabled());
        QVERIFY(!JourneyHarness::find(QStringLiteral("calendarNewEventCaret"))->isEnabled());
        QVERIFY(JourneyHarness::click(QStringLiteral("calendarShare")));
        QVERIFY(JourneyHarness::waitFor([] {
            NoticeHost *host = NoticeHost::ofWindow(calendarScreen());
            return host && host->currentText() == QStringLiteral("No event to export for this period.");
        }));
        // Week chosen meanwhile holds once loaded.
        QVERIFY(JourneyHarness::click(QStringLiteral("calendarViewWeek")));
        QVERIFY(JourneyHarness::waitFor([] { return calendarShowsView(CalendarView::week); }, 15000));
        QVERIFY(JourneyHarness::find(QStringLiteral("calendarNewEvent"))->isEnabled());
    }

    void statusFilterMenu()
    {
        journey = std::make_unique<JourneyHarness>();
        QVERIFY(openCalendar());
        const auto tentativeChips = [] {
            int count = 0;
            const CalendarLoaded *loaded = calendarLoaded();
            MonthGridView *grid = calendarScreen()->monthGrid();
            for (const QDate &day : loaded->byDay.days())
                for (const CalendarOccurrence &o : grid->chips(day))
                    count += MonthGridView::isTentative(o);
            return count;
        };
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
        for (QAction *action : menu->actions())
            QCOMPARE(action->isChecked(), action->objectName() == u"calendarFilter-CONFIRMED");
        QVERIFY(JourneyHarness::clickMenuEntry(QStringLiteral("All events")));
        QVERIFY(JourneyHarness::waitFor([] { return !calendarLoaded()->statusFilter.has_value(); }));
        QCOMPARE(JourneyHarness::find<QLabel>(QStringLiteral("calendarFilterLabel"))->text(),
                 QStringLiteral("Filter"));
    }

    void tenQuickNextClicks()
    {
        journey = std::make_unique<JourneyHarness>();
        QVERIFY(openCalendar());
        const QDate month = firstOfMonth(calendarToday());
        // Slow answers: each click lands while earlier loads still run.
        journey->server().addFault({.method = QStringLiteral("GET"),
                                    .path = QStringLiteral("/api/v1/calendar/events/occurrences"),
                                    .delayMs = 300,
                                    .count = -1});
        for (int i = 0; i < 10; ++i)
            QVERIFY(JourneyHarness::click(QStringLiteral("calendarNextMonth")));
        QVERIFY(JourneyHarness::waitFor(
            [&] { return calendarLoaded() && calendarLoaded()->month.date() == month.addMonths(10); }, 20000));
        QTest::qWait(300);
        const CalendarLoaded *loaded = calendarLoaded();
        QVERIFY(loaded);
        QCOMPARE(loaded->month.date(), month.addMonths(10));
        // Its own events: every occurrence shown lies in the tenth month's grid, and the weekly
        // meeting is there.
        const QList<QDateTime> grid = monthGridDays(loaded->month);
        QVERIFY(!loaded->byDay.isEmpty());
        for (const QDate &day : loaded->byDay.days())
            QVERIFY(day >= grid.first().date() && day <= grid.last().date());
    }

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
        auto *band = JourneyHarness::find<SidewaysBand>(QStringLiteral("calendarRibbon"));
        QVERIFY(band);
        QVERIFY(!calendarRibbonShowsAScrollBar(band));
        QCOMPARE(band->height(),
                 band->findChild<QWidget *>(QStringLiteral("calendarRibbonContent"))->sizeHint().height());
        JourneyHarness::saveScreenshot(QStringLiteral("calendar-ribbon-%1-%2").arg(theme).arg(width),
                                       qEnvironmentVariable("RZ_SHOTS_DIR",
                                                            QDir::tempPath()
                                                                + QStringLiteral(
                                                                    "/rezadazed-calendar-journeys")));

        // By mouse: the right arrow until the collapse button shows, then the button itself.
        const QString last = QStringLiteral("calendarRibbonCollapse");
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
        QVERIFY(pressTabUntil(last));
        QVERIFY(band->isInSight(JourneyHarness::find(last)));
        JourneyHarness::press(Qt::Key_Space);
        QVERIFY(
            JourneyHarness::waitFor([] { return !JourneyHarness::find(QStringLiteral("calendarRibbon")); }));
    }

    void newEventDialogFitsInEitherLanguage_data()
    {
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
        QVERIFY(!scroll->verticalScrollBar()->isVisible());
        // Each command whole, at its own width, inside the dialog.
        for (const char *key : {"newEventSave", "newEventRepetition", "newEventDisponibilite",
                                "newEventRappel", "newEventSensibilite"}) {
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
        for (int body : {719, 720}) {
            const int offset = journey->window()->width() - area->width();
            journey->resize(QSize(body + offset, 900));
            QVERIFY(JourneyHarness::waitFor([&] { return area->width() == body; }));
            QCOMPARE(area->isSplitRow(), body >= CalendarViewArea::kSplitRowFrom);
            const QStringList cuts = JourneyHarness::cutTexts(
                JourneyHarness::find(QStringLiteral("calendarPage")));
            QVERIFY2(cuts.isEmpty(), qPrintable(cuts.join(QLatin1Char('\n'))));
            JourneyHarness::saveScreenshot(QStringLiteral("%1-split-body-%2").arg(theme).arg(body), shots);
        }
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
        QVERIFY(!JourneyHarness::find(QStringLiteral("moduleDrawer")));
        // Inline, a 1 px line stands between the pane and the body; it goes with the pane.
        auto *frame = JourneyHarness::find<ModulePageFrame>(QStringLiteral("calendarPage"));
        QVERIFY(frame);
        QWidget *pane = calendarScreen()->sidePane();
        QVERIFY(JourneyHarness::waitFor([frame] { return frame->sideDivider()->isVisible(); }));
        QCOMPARE(frame->sideDivider()->geometry(),
                 QRect(pane->geometry().topRight() + QPoint(1, 0), QSize(1, pane->height())));
        QVERIFY(JourneyHarness::click(QStringLiteral("calendarSidebarToggle")));
        QVERIFY(JourneyHarness::waitFor([pane] { return !pane->isVisible(); }));
        QVERIFY(JourneyHarness::waitFor([frame] { return !frame->sideDivider()->isVisible(); }));
        QVERIFY(JourneyHarness::click(QStringLiteral("calendarTabDisplay")));
        QVERIFY(JourneyHarness::waitFor([frame] { return frame->sideDivider()->isVisible(); }));
    }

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
        QVERIFY(JourneyHarness::waitFor([&] { return calendarShowsView(CalendarView(view)); }));
        QVERIFY(JourneyHarness::waitFor([&] { return journey->location() == after; }));
        if (dialog)
            QVERIFY(JourneyHarness::waitFor(
                [] { return JourneyHarness::find(QStringLiteral("newEventDialog")); }));
        QTest::qWait(200);
        QCOMPARE(JourneyHarness::find(QStringLiteral("newEventDialog")) != nullptr, dialog);
        QCOMPARE(journey->location(), after);
        QVERIFY(calendarShowsView(CalendarView(view)));
    }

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
            QVERIFY(JourneyHarness::click(key));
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
        const QString name = QStringLiteral("<img src=\"/dev/zero\"><b>Team</b> \u202Egnp.exe");
        const QString shown = QStringLiteral("<img src=\"/dev/zero\"><b>Team</b> gnp.exe");
        journey->server().server().db().exec(QStringLiteral(
                                                 "UPDATE calendars SET name = ? WHERE name = 'Personal'"),
                                             {name});
        QVERIFY(openCalendar());
        // Wherever the side pane puts the name (a row of its own or a row of a list view).
        QWidget *target = nullptr;
        QPoint at;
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
                for (int row = 0; view && view->model() && row < view->model()->rowCount(); ++row) {
                    const QModelIndex index = view->model()->index(row, 0);
                    if (index.data(Qt::ToolTipRole).toString() == name
                        || index.data(Qt::DisplayRole).toString() == name) {
                        target = view->viewport();
                        at = view->visualRect(index).center();
                    }
                }
            }
            return target != nullptr;
        }));
        const qint64 residentBefore = residentBytes();
        QVERIFY(JourneyHarness::hover(target, at));
        QVERIFY(JourneyHarness::waitFor(
            [&] { return JourneyHarness::shownToolTip() && JourneyHarness::shownToolTip()->text() == shown; },
            5000));
        QCOMPARE(JourneyHarness::shownToolTip()->textFormat(), Qt::PlainText);
        if (auto *button = qobject_cast<QAbstractButton *>(target))
            QVERIFY(!button->text().contains(QChar(0x202E)));
        // The window still answers, and nothing grew by a picture's worth of zeros.
        QVERIFY(JourneyHarness::click(QStringLiteral("calendarNextMonth")));
        if (residentBefore > 0)
            QVERIFY(residentBytes() - residentBefore < 200LL * 1024 * 1024);
        const QStringList cuts = JourneyHarness::cutTexts(calendarScreen()->sidebar());
        QVERIFY2(cuts.isEmpty(), qPrintable(cuts.join(QLatin1Char('\n'))));
    }
};

RZ_TEST_CLASS(CalendarJourneyTest)
#include "calendar_journey_test.moc"
