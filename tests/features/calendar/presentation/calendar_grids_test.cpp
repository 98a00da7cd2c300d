// The time grid's geometry and the side pane's mini month, on states built in the test or
// loaded from the local server.
#include "../calendar_test_support.h"
#include "features/calendar/application/calendar_cubit.h"
#include "features/calendar/presentation/calendar_list_model.h"
#include "features/calendar/presentation/calendar_list_view.h"
#include "features/calendar/presentation/calendar_screen.h"
#include "features/calendar/presentation/calendar_sidebar.h"
#include "features/calendar/presentation/mini_month_days.h"
#include "features/calendar/presentation/month_day_cell.h"
#include "features/calendar/presentation/month_grid_view.h"
#include "features/calendar/presentation/time_grid_block.h"
#include "features/calendar/presentation/time_grid_head_cell.h"
#include "features/calendar/presentation/time_grid_view.h"
#include "kit/clock.h"
#include "l10n/app_l10n_lookup.h"
#include "l10n/l10n.h"
#include "support/api_client_for.h"
#include "support/hang_guard.h"
#include "support/task_outcome.h"
#include "support/test_group.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// Builds an event whose id doubles as its title, so a test row needs only a name, a day and two
// times. The times are local wall-clock times on the same day; calendar, status and the other
// fields keep their defaults.
CalendarOccurrence timed(const QString &id, const QDate &day, QTime start, QTime end)
{
    CalendarOccurrence o;
    o.eventId = id;
    o.title = kit::OutsideText(id);
    o.startAt = QDateTime(day, start);
    o.endAt = QDateTime(day, end);
    return o;
}

// Whether the side pane's row of that calendar is ticked.
bool calendarRowTicked(CalendarSidebar *sidebar, const QString &calendarId)
{
    CalendarListView *list = sidebar->calendarList();
    // The model finds rows by key, which is the prefix "calendarPick-" followed by the calendar's
    // id; the same key serves for the row's rectangle below.
    const QModelIndex row = list->calendars()->indexOfKey(QStringLiteral("calendarPick-") + calendarId);
    // An id without a row gives an invalid index and so answers false, the same as an unticked
    // row. A negative check therefore doesn't prove that the row exists.
    return row.isValid() && row.data(Qt::CheckStateRole).toInt() == Qt::Checked;
}

// A click in the middle of the side pane's row of that calendar.
void clickCalendarRow(CalendarSidebar *sidebar, const QString &calendarId)
{
    CalendarListView *list = sidebar->calendarList();
    const QRect row = list->rowRect(QStringLiteral("calendarPick-") + calendarId);
    // An empty rectangle means that the list has no such row to click. QVERIFY returns from this
    // helper only: the failure is recorded, but the calling test goes on.
    QVERIFY(!row.isEmpty());
    // Item views take mouse events on their viewport, so the click goes there and not to the list
    // widget itself.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row.center());
}

// The side pane alone in a window, over the local server's calendars loaded on `day`.
struct SidePane {
    // Waits for the load before building the sidebar, so the pane is created over a loaded state
    // and tests can read cubit.loaded() as soon as the constructor returns.
    explicit SidePane(const QDateTime &day)
    {
        awaitResult(cubit.load(day));
        // Owned by the window through its Qt parent. It fixes the language to English, which the
        // label and accessible-name checks depend on.
        new L10n([] { return QStringList{QStringLiteral("en")}; }, &top);
        auto *column = new QVBoxLayout(&top);
        sidebar = new CalendarSidebar(&cubit, &top);
        column->addWidget(sidebar);
        top.resize(232, 700);
        top.show();
    }

    // The order of these members matters. The server and the fixed time exist before the cubit
    // that uses them, and destruction runs backwards: the window goes first and takes the sidebar
    // with it, while the cubit the sidebar points to is still alive.
    LocalSuiteFixture suite;
    ScopedNow now{kNow};
    CalendarCubit cubit{std::make_shared<CalendarRepository>(apiClientFor(suite))};
    QWidget top;
    CalendarSidebar *sidebar = nullptr;
};

} // namespace

// Checks the calendar views at three levels: the static geometry functions on hand-made events,
// single views fed through setState, and the whole side pane driven by a cubit. Qt Test runs a
// slot once per row of the slot with the same name plus "_data". Views given a state by hand show
// a cubit's change only after the next setState, whereas the side pane holds the cubit and follows
// it by itself. Widgets are found by object names that carry dates without zero padding, such as
// "calendarDay-2025-3-1". Being a Q_OBJECT class in a .cpp file, it needs the .moc include at the
// end.
class CalendarGridsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Weeks start on Monday: Wednesday 12 March gives the 10th to the 16th.
    void visibleDays_data()
    {
        QTest::addColumn<QDate>("day");
        QTest::addColumn<int>("count");
        QTest::addColumn<QDate>("first");
        QTest::addColumn<QDate>("last");
        QTest::newRow("week of a Wednesday")
            << QDate(2025, 3, 12) << 7 << QDate(2025, 3, 10) << QDate(2025, 3, 16);
        // Five days run from Monday to Friday of the week that holds the day. For Sunday the 16th
        // that is the 10th to the 14th, so the day asked for is not itself among the days shown.
        QTest::newRow("work week of a Sunday")
            << QDate(2025, 3, 16) << 5 << QDate(2025, 3, 10) << QDate(2025, 3, 14);
        QTest::newRow("one day") << QDate(2025, 3, 16) << 1 << QDate(2025, 3, 16) << QDate(2025, 3, 16);
        // European clocks go forward on 30 March 2025, so that day has 23 hours. The week must
        // still end on the 30th, which stepping by 24-hour spans could miss.
        QTest::newRow("over the spring change")
            << QDate(2025, 3, 30) << 7 << QDate(2025, 3, 24) << QDate(2025, 3, 30);
    }
    void visibleDays()
    {
        QFETCH(QDate, day);
        QFETCH(int, count);
        QFETCH(QDate, first);
        QFETCH(QDate, last);
        const QList<QDate> days = TimeGrid::visibleDays(day, count);
        // Checked before first() and last(), which must not be called on an empty list.
        QCOMPARE(days.size(), count);
        QCOMPARE(days.first(), first);
        QCOMPARE(days.last(), last);
    }

    // Rows give the events of one day with the expected depth and left edge of their blocks. The
    // left edge is 2 px plus 14 px per depth, so depths 0, 1 and 2 start at 2, 16 and 30.
    void cascade_data()
    {
        QTest::addColumn<QList<CalendarOccurrence>>("events");
        QTest::addColumn<QList<int>>("depths");
        QTest::addColumn<QList<int>>("lefts");
        const QDate d(2025, 3, 10);
        // Event c (11:30 to 12:30) overlaps only a, since b ended at 11:00, yet it gets depth 2: a
        // depth is not reused while the overlapping run lasts. Event d starts at 12:30, just as c
        // ends, so the run is over and d is back at depth 0.
        QTest::newRow("overlaps then free")
            << QList<CalendarOccurrence>{timed("a", d, {9, 0}, {12, 0}), timed("b", d, {10, 0}, {11, 0}),
                                         timed("c", d, {11, 30}, {12, 30}), timed("d", d, {12, 30}, {13, 0})}
            << QList<int>{0, 1, 2, 0} << QList<int>{2, 16, 30, 2};
        // An end time is exclusive: an event that starts at 10:00 doesn't overlap one that ends at
        // 10:00, so both stay at depth 0.
        QTest::newRow("touching events")
            << QList<CalendarOccurrence>{timed("a", d, {9, 0}, {10, 0}), timed("b", d, {10, 0}, {11, 0})}
            << QList<int>{0, 0} << QList<int>{2, 2};
        // Twelve events start a minute apart, from 9:00 to 9:11, and all end at 12:00, so each
        // overlaps those before it and the depth climbs from 0 to 11. Depth 6 still fits at 2 + 6
        // * 14 = 86; depth 7 would start at 100 and is held at 98, as are the deeper ones.
        QList<CalendarOccurrence> many;
        for (int i = 0; i < 12; ++i)
            many << timed(QString::number(i), d, QTime(9, i), QTime(12, 0));
        // A 120 px column leaves no room at depth 11 (156 px): the block keeps 16 px in its column.
        QTest::newRow("crowded narrow column") << many << QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}
                                               << QList<int>{2, 16, 30, 44, 58, 72, 86, 98, 98, 98, 98, 98};
    }
    void cascade()
    {
        QFETCH(QList<CalendarOccurrence>, events);
        QFETCH(QList<int>, depths);
        QFETCH(QList<int>, lefts);
        const QList<TimeGrid::Block> blocks = TimeGrid::layoutDay(events);
        // Blocks are matched to the expected values by position, so the rows list their events in
        // the order in which layoutDay returns the blocks.
        for (int i = 0; i < blocks.size(); ++i) {
            QCOMPARE(blocks.at(i).depth, depths.at(i));
            // 120 is the column's width in pixels, the one for which the crowded row's 98 px limit
            // is worked out.
            const QRect r = TimeGrid::blockRect(blocks.at(i), 120);
            QCOMPARE(r.left(), lefts.at(i));
            QVERIFY(r.width() >= TimeGrid::kMinBlockWidth);
            // QRect::right() is left + width - 1, the last pixel covered, so a value below 120
            // keeps the block within pixels 0 to 119 of its column.
            QVERIFY(r.right() < 120);
        }
    }

    // The scale is one pixel per minute from midnight: 9:00 is at 540, and 10:00 to 11:30 is 90 px
    // high. Ten minutes would be only 10 px, so the height is raised to the minimum of 28. The
    // last row starts at 1380 and ends at 1439, inside the 1440 px of a day.
    void blockHeights_data()
    {
        QTest::addColumn<QTime>("start");
        QTest::addColumn<QTime>("end");
        QTest::addColumn<int>("top");
        QTest::addColumn<int>("height");
        QTest::newRow("ten minutes") << QTime(9, 0) << QTime(9, 10) << 540 << 28;
        QTest::newRow("ninety minutes") << QTime(10, 0) << QTime(11, 30) << 600 << 90;
        QTest::newRow("cut at midnight") << QTime(23, 0) << QTime(23, 59) << 1380 << 59;
    }
    void blockHeights()
    {
        QFETCH(QTime, start);
        QFETCH(QTime, end);
        QFETCH(int, top);
        QFETCH(int, height);
        // A single event gives a single block, so depth plays no part and first() is that block.
        const TimeGrid::Block block = TimeGrid::layoutDay({timed("e", QDate(2025, 3, 10), start, end)}).first();
        QCOMPARE(block.top, top);
        QCOMPARE(block.height, height);
    }

    // Takes one TimeGridView through a week, a single day, a narrow window and back to a wide one,
    // then checks what it signals for mouse and keyboard. The steps build on each other: the
    // clicks at the end need the wide week again.
    void gridViewShowsStripAndScroll()
    {
        LocalSuiteFixture suite;
        ScopedNow now(kNow);
        CalendarCubit cubit(std::make_shared<CalendarRepository>(apiClientFor(suite)));
        awaitResult(cubit.load(paris(2025, 3, 12)));
        QWidget top;
        new L10n([] { return QStringList{QStringLiteral("en")}; }, &top);
        auto *grid = new TimeGridView(&top);
        auto *column = new QVBoxLayout(&top);
        column->addWidget(grid);
        top.resize(1000, 700);
        top.show();
        grid->setState(*cubit.loaded(), 7);
        // 420 px at one pixel per minute puts 7:00 at the top. The check retries because the
        // scroll position may settle only once the window has been laid out.
        QTRY_COMPARE(grid->scrollOffset(), 420);
        QVERIFY(grid->hasAllDayStrip()); // the offsite on Wednesday 12
        QCOMPARE(grid->days().first(), QDate(2025, 3, 10));
        auto *sunday = grid->findChild<TimeGridHeadCell *>(QStringLiteral("timeGridHead-2025-3-16"));
        QVERIFY(sunday && sunday->isVisible());
        // The meeting is taken from the loaded state, as Monday's first event, because its id
        // comes from the server. A top of 600 below means that it starts at 10:00.
        const QString meeting = cubit.loaded()->forDay(QDate(2025, 3, 10)).first().eventId;
        QCOMPARE(grid->block(meeting)->top, 600);
        auto *meetingBlock = grid->findChild<TimeGridBlock *>(QStringLiteral("timeGridEvent-") + meeting);
        QVERIFY(meetingBlock && meetingBlock->isVisible());
        QVERIFY(!grid->isCompact());
        // The header's columns stand over the hour area's, which leaves room for its scroll bar.
        auto *hours = grid->findChild<QWidget *>(QStringLiteral("timeGridHours"));
        QVERIFY(grid->findChild<QScrollArea *>()->verticalScrollBar()->isVisible());
        QVERIFY(hours->width() < grid->width());
        // The hour labels take a fixed strip on the left and the seven days share the rest in
        // whole pixels, so up to 6 px can remain at the right edge.
        const int columnWidth = (hours->width() - TimeGrid::kLabelWidth) / 7;
        for (int i = 0; i < 7; ++i) {
            auto *head = grid->findChild<TimeGridHeadCell *>(QStringLiteral("timeGridHead-2025-3-")
                                                             + QString::number(10 + i));
            QVERIFY(head);
            // Both positions are mapped into the grid's coordinates, since x values relative to
            // different parent widgets can't be compared.
            QCOMPARE(head->mapTo(grid, QPoint(0, 0)).x(),
                     hours->mapTo(grid, QPoint(TimeGrid::kLabelWidth + i * columnWidth, 0)).x());
            QCOMPARE(head->width(), columnWidth);
        }
        // The meeting is on Monday, the first column, and has depth 0, so it starts 2 px into that
        // column, the same inset as in the cascade rows.
        QCOMPARE(meetingBlock->mapTo(grid, QPoint(0, 0)).x(),
                 hours->mapTo(grid, QPoint(TimeGrid::kLabelWidth + 2, 0)).x());
        // Works on a copy, so the cubit's own state keeps Wednesday selected for the week views
        // that follow. Tuesday the 11th alone has no all-day event, so the strip must go away.
        CalendarLoaded day = *cubit.loaded();
        day.selectedDay = paris(2025, 3, 11);
        grid->setState(day, 1);
        QVERIFY(!grid->hasAllDayStrip());
        // Seven days in 380 px are too narrow for the normal layout. The check retries because the
        // resize may reach the grid only through the event loop.
        top.resize(380, 700);
        grid->setState(*cubit.loaded(), 7);
        QTRY_VERIFY(grid->isCompact());

        QSignalSpy opened(grid, &TimeGridView::eventActivated);
        grid->setState(*cubit.loaded(), 7);
        top.resize(1000, 700);
        QTRY_VERIFY(!grid->isCompact());
        // Looked up again instead of reusing meetingBlock: setState has run several times since,
        // and nothing here guarantees that the earlier widget is still the one shown.
        QWidget *block = grid->findChild<TimeGridBlock *>(QStringLiteral("timeGridEvent-") + meeting);
        // Part of the block can be scrolled out of view, so the test waits until more than 8 px of
        // it show and clicks the middle of that visible part; the middle of the whole block might
        // be hidden.
        QTRY_VERIFY(block->visibleRegion().boundingRect().height() > 8);
        QTest::mouseClick(block, Qt::LeftButton, {}, block->visibleRegion().boundingRect().center());
        QCOMPARE(opened.size(), 1);
        // The first index picks the emission, the second its first argument.
        QCOMPARE(opened.first().first().value<CalendarOccurrence>().eventId, meeting);
        // By keyboard: the block takes the focus and Enter opens it; a day's header selects it.
        block->setFocus();
        QTest::keyClick(block, Qt::Key_Return);
        QCOMPARE(opened.size(), 2);
        QSignalSpy selected(grid, &TimeGridView::daySelected);
        QWidget *tuesday = grid->findChild<TimeGridHeadCell *>(QStringLiteral("timeGridHead-2025-3-11"));
        QTest::mouseClick(tuesday, Qt::LeftButton);
        QCOMPARE(selected.size(), 1);
        QCOMPARE(selected.first().first().toDate(), QDate(2025, 3, 11));
    }

    // Walks through a MonthGridView on March 2025: chips and labels, the status filter, mouse
    // clicks, then the keyboard. The cubit was loaded on 1 March, so that is the selected cell.
    // The signals are only recorded and no new selection is fed back, so the 1st stays selected
    // and keeps its quick-add to the end.
    void monthGrid()
    {
        LocalSuiteFixture suite;
        ScopedNow now(kNow);
        CalendarCubit cubit(std::make_shared<CalendarRepository>(apiClientFor(suite)));
        awaitResult(cubit.load(paris(2025, 3, 1)));
        QWidget top;
        new L10n([] { return QStringList{QStringLiteral("en")}; }, &top);
        auto *grid = new MonthGridView(&top);
        auto *column = new QVBoxLayout(&top);
        column->addWidget(grid);
        top.resize(1200, 800);
        top.show();
        grid->setState(*cubit.loaded());
        const QDate three(2025, 3, 20);
        // The 20th holds three events, and at this window size a cell shows two of them and counts
        // the third as hidden.
        QCOMPARE(grid->chips(three).size(), 2);
        QCOMPARE(grid->hiddenCount(three), 1);
        // The hour has no leading zero but the minutes do, and the trailing space separates the
        // time from the title.
        QCOMPARE(MonthGridView::timePrefix(grid->chips(three).first()), QStringLiteral("8:05 "));
        const QList<CalendarOccurrence> all = cubit.loaded()->forDay(three);
        QCOMPARE(MonthGridView::timePrefix(all.at(2)), QStringLiteral("14:30 "));
        QCOMPARE(all.at(1).status, QStringLiteral("tentative"));
        // The event carries the lower-case status "tentative", and isTentative must answer false
        // for that spelling.
        QVERIFY(!MonthGridView::isTentative(all.at(1)));
        // 1 March 2025 is a Saturday, so the Monday-based grid starts on 24 February. Cell 5 is
        // then 1 March, cell 6 the 2nd, and cell 36, 31 days after cell 5, is 1 April. Only the
        // first cell and the first of a month name the month here; other days show two digits.
        QCOMPARE(grid->dayLabel(0), QStringLiteral("Feb 24"));
        QCOMPARE(grid->dayLabel(5), QStringLiteral("Mar 1"));
        QCOMPARE(grid->dayLabel(6), QStringLiteral("02"));
        QCOMPARE(grid->dayLabel(36), QStringLiteral("Apr 1"));

        // The filter keeps confirmed and cancelled events.
        cubit.setStatusFilter(QStringLiteral("CONFIRMED"));
        // The grid doesn't watch the cubit in this test, so the filtered state has to be handed
        // over before the chips are read.
        grid->setState(*cubit.loaded());
        QVERIFY(grid->chips(QDate(2025, 3, 13)).isEmpty());
        QCOMPARE(grid->chips(QDate(2025, 3, 17)).size(), 1);
        // Lifts the filter again, as the steps below need the chips of the 20th back.
        cubit.setStatusFilter(std::nullopt);
        grid->setState(*cubit.loaded());

        // A chip opens its event, the selected cell offers quick add, elsewhere a click selects.
        QSignalSpy opened(grid, &MonthGridView::eventActivated);
        QSignalSpy added(grid, &MonthGridView::quickAdd);
        QSignalSpy selected(grid, &MonthGridView::daySelected);
        const QString breakfast = grid->chips(three).first().eventId;
        auto *chip = grid->findChild<QAbstractButton *>(QStringLiteral("calendarEvent-") + breakfast);
        QVERIFY(chip && chip->isVisible());
        QTest::mouseClick(chip, Qt::LeftButton);
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened.first().first().value<CalendarOccurrence>().eventId, breakfast);
        // The 20th isn't the selected day, so its quick-add exists but stays hidden.
        QVERIFY(!grid->findChild<QWidget *>(QStringLiteral("calendarQuickAdd-2025-3-20"))->isVisible());
        auto *cell = grid->findChild<MonthDayCell *>(QStringLiteral("calendarDay-2025-3-20"));
        QVERIFY(cell);
        // Clicks 6 px in from the bottom right corner, to hit the cell's own area and not one of
        // its chips.
        QTest::mouseClick(cell, Qt::LeftButton, {}, cell->rect().bottomRight() - QPoint(6, 6));
        // The spy has been listening since before the chip was clicked, so a count of one also
        // shows that opening an event doesn't select its day.
        QCOMPARE(selected.size(), 1);
        QCOMPARE(selected.first().first().toDate(), three);
        auto *quick = grid->findChild<QAbstractButton *>(QStringLiteral("calendarQuickAdd-2025-3-1"));
        QVERIFY(quick && quick->isVisible());
        QTest::mouseClick(quick, Qt::LeftButton);
        QCOMPARE(added.size(), 1);
        QCOMPARE(added.first().first().toDate(), QDate(2025, 3, 1));
        // Still one: the quick-add keeps its click to itself and doesn't also select the cell
        // beneath it.
        QCOMPARE(selected.size(), 1);
        // The quick-add is announced as a button that creates an event on that day.
        QAccessibleInterface *announced = QAccessible::queryAccessibleInterface(quick);
        QVERIFY(announced);
        QCOMPARE(announced->role(), QAccessible::Button);
        QCOMPARE(announced->text(QAccessible::Name), QStringLiteral("Create an event on this day"));
        // By keyboard: the selected day is the grid's stop; the arrows move along the days and
        // Space selects, Tab reaches the quick-add and Space creates.
        auto *first = grid->findChild<MonthDayCell *>(QStringLiteral("calendarDay-2025-3-1"));
        // StrongFocus takes focus by Tab as well as by click, which makes the selected day the
        // place where Tab enters the grid.
        QCOMPARE(first->focusPolicy(), Qt::StrongFocus);
        first->setFocus(Qt::TabFocusReason);
        QTest::keyClick(first, Qt::Key_Tab);
        // Asks the window for its focus widget, not the application, so the check doesn't depend
        // on the window being active.
        QCOMPARE(top.focusWidget(), static_cast<QWidget *>(quick));
        QTest::keyClick(quick, Qt::Key_Space);
        QCOMPARE(added.size(), 2);
        first->setFocus(Qt::TabFocusReason);
        QTest::keyClick(first, Qt::Key_Down);
        // Down moves by a week, from the 1st to the 8th, and Right by a day, to the 9th. The
        // arrows move only the focus: the selection count goes from one to two with the Space key
        // alone.
        QCOMPARE(top.focusWidget(), grid->findChild<QWidget *>(QStringLiteral("calendarDay-2025-3-8")));
        QTest::keyClick(top.focusWidget(), Qt::Key_Right);
        QTest::keyClick(top.focusWidget(), Qt::Key_Space);
        QCOMPARE(selected.size(), 2);
        QCOMPARE(selected.last().first().toDate(), QDate(2025, 3, 9));
        // Narrow cells show the 1st as two digits.
        top.resize(560, 600);
        // The same cell read "Mar 1" in the wide window; the label is worked out anew once the
        // resize has narrowed the cells.
        QTRY_COMPARE(grid->dayLabel(5), QStringLiteral("01"));
    }

    // The month's first days carry their month's abbreviation, then the day, in the language
    // shown: "Feb 24" in English, "F\u00e9v 24" in French.
    void monthLabelsFollowTheLanguage_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QStringList>("labels");
        QTest::newRow("en") << QStringLiteral(
            "en") << QStringList{QStringLiteral("Feb 24"), QStringLiteral("Mar 1"), QStringLiteral("Apr 1")};
        QTest::newRow("fr") << QStringLiteral("fr")
                            << QStringList{QStringLiteral("F\u00e9v 24"), QStringLiteral("Mar 1"),
                                           QStringLiteral("Avr 1")};
    }

    void monthLabelsFollowTheLanguage()
    {
        QFETCH(QString, language);
        QFETCH(QStringList, labels);
        LocalSuiteFixture suite;
        ScopedNow now(kNow);
        CalendarCubit cubit(std::make_shared<CalendarRepository>(apiClientFor(suite)));
        awaitResult(cubit.load(paris(2025, 3, 1)));
        QWidget top;
        // Captures the language by value, so the callback keeps its own copy for as long as the
        // L10n object uses it.
        new L10n([language] { return QStringList{language}; }, &top);
        auto *grid = new MonthGridView(&top);
        auto *column = new QVBoxLayout(&top);
        column->addWidget(grid);
        top.resize(1200, 800);
        top.show();
        grid->setState(*cubit.loaded());
        // The extra parentheses are needed because the preprocessor would otherwise split the
        // braced list at its commas into further macro arguments. Cells 0, 5 and 36 are 24
        // February, 1 March and 1 April.
        QCOMPARE((QStringList{grid->dayLabel(0), grid->dayLabel(5), grid->dayLabel(36)}), labels);
        QCOMPARE(grid->dayLabel(6), QStringLiteral("02"));
    }

    // A week across two months names each month by its abbreviation after its day; within one
    // month the full name comes once, at the end.
    void periodLabelOfAWeek_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QString>("label");
        // 30 December 2026 is a Wednesday, so its week runs from Monday the 28th to Sunday 3
        // January. The year appears once, at the end, and is that of the last day: 2027.
        QTest::newRow("fr, across the year")
            << QStringLiteral("fr") << QDate(2026, 12, 30) << QStringLiteral("28 D\u00e9c \u2013 3 Jan 2027");
        QTest::newRow("en, across the year")
            << QStringLiteral("en") << QDate(2026, 12, 30) << QStringLiteral("28 Dec \u2013 3 Jan 2027");
        QTest::newRow("fr, across two months") << QStringLiteral("fr") << QDate(2025, 7, 30)
                                               << QStringLiteral("28 Juil \u2013 3 Ao\u00fbt 2025");
        // Within one month the dash has no spaces around it; between two months it does.
        QTest::newRow("fr, one month")
            << QStringLiteral("fr") << QDate(2025, 3, 12) << QStringLiteral("10\u201316 mars 2025");
    }

    void periodLabelOfAWeek()
    {
        QFETCH(QString, language);
        QFETCH(QDate, day);
        QFETCH(QString, label);
        // The label needs only the month, the selected day and the view, so a state filled in by
        // hand does without server, cubit or widget.
        CalendarLoaded loaded;
        loaded.month = QDateTime(QDate(day.year(), day.month(), 1), QTime(0, 0));
        loaded.selectedDay = QDateTime(day, QTime(0, 0));
        loaded.view = CalendarView::week;
        QCOMPARE(calendarPeriodLabel(loaded, lookupAppL10n(L10nLocale(language))), label);
    }

    // Drives the side pane through the mini month's days, collapsing, paging and the calendar
    // list, reading the results from the cubit. Later steps rely on earlier ones: the list part
    // starts with only the second calendar shown.
    void miniMonth()
    {
        SidePane pane(paris(2025, 12, 5));
        CalendarCubit &cubit = pane.cubit;
        QWidget &top = pane.top;
        CalendarSidebar *sidebar = pane.sidebar;
        auto *label = sidebar->findChild<QLabel *>(QStringLiteral("calendarMiniMonthLabel"));
        QCOMPARE(label->text(), QStringLiteral("December 2025"));
        const CalendarRef work = cubit.loaded()->calendars.at(1);
        QVERIFY(calendarRowTicked(sidebar, work.id));
        QVERIFY(!calendarRowTicked(sidebar, cubit.loaded()->calendars.at(0).id));
        // The days of the next month at the end of the grid are picked without moving the month.
        auto *fourth = sidebar->findChild<QAbstractButton *>(QStringLiteral("miniDay-2026-1-4"));
        QVERIFY(fourth && fourth->isVisible());
        QCOMPARE(fourth->accessibleName(), QStringLiteral("4 January 2026"));
        QTest::mouseClick(fourth, Qt::LeftButton);
        // December's grid ends with the week of 29 December to 4 January, so the 4th can be
        // clicked here. The selection moves into the next year while the month shown stays
        // December.
        QCOMPARE(cubit.loaded()->selectedDay, paris(2026, 1, 4));
        QCOMPARE(cubit.loaded()->month, paris(2025, 12, 1));
        // The selected day is the days' one stop of the Tab chain; the arrows move along them.
        QCOMPARE(fourth->focusPolicy(), Qt::StrongFocus);
        // The day selected at the start has lost its place in the Tab chain. ClickFocus still
        // takes the focus from the mouse, but Tab passes it by.
        QCOMPARE(sidebar->findChild<QWidget *>(QStringLiteral("miniDay-2025-12-5"))->focusPolicy(),
                 Qt::ClickFocus);
        fourth->setFocus(Qt::TabFocusReason);
        QTest::keyClick(fourth, Qt::Key_Up);
        // Up goes back a week across the year's end, from 4 January to 28 December; Left then
        // gives the 27th, and Space selects it.
        QCOMPARE(top.focusWidget()->objectName(), QStringLiteral("miniDay-2025-12-28"));
        QTest::keyClick(top.focusWidget(), Qt::Key_Left);
        QTest::keyClick(top.focusWidget(), Qt::Key_Space);
        QCOMPARE(cubit.loaded()->selectedDay, paris(2025, 12, 27));
        // Next month in December shows January of the next year, also while collapsed.
        QTest::mouseClick(sidebar->findChild<QAbstractButton *>(QStringLiteral("calendarMiniCollapse")),
                          Qt::LeftButton);
        QVERIFY(sidebar->isMiniCollapsed());
        QVERIFY(!sidebar->miniDays()->isVisible());
        QTest::mouseClick(sidebar->findChild<QAbstractButton *>(QStringLiteral("calendarMiniNext")),
                          Qt::LeftButton);
        QTRY_COMPARE(label->text(), QStringLiteral("January 2026"));
        // loaded() can be null while a new month is on its way, so the test waits for it before
        // reading through it. The waits below guard against null in the same condition.
        QTRY_VERIFY(cubit.loaded());
        QCOMPARE(cubit.loaded()->month, paris(2026, 1, 1));
        // Unticking the only shown calendar empties the month; "Show all" ticks both.
        clickCalendarRow(sidebar, work.id);
        QTRY_VERIFY(cubit.loaded() && cubit.loaded()->visibleCalendarIds.isEmpty());
        QVERIFY(!calendarRowTicked(sidebar, work.id));
        QTest::mouseClick(sidebar->findChild<QAbstractButton *>(QStringLiteral("calendarShowAll")),
                          Qt::LeftButton);
        QTRY_VERIFY(cubit.loaded() && cubit.loaded()->visibleCalendarIds.size() == 2);
        QVERIFY(calendarRowTicked(sidebar, work.id));
        // By keyboard: the list takes the focus, Down moves to the next row, Space unticks it.
        CalendarListView *list = sidebar->calendarList();
        list->setFocus(Qt::TabFocusReason);
        // Starts on row 0 so that Down lands on row 1, the work calendar. The number of shown
        // calendars then falls from two to one, and Return on the same row brings it back.
        list->setCurrentIndex(list->model()->index(0, 0));
        QTest::keyClick(list, Qt::Key_Down);
        QTest::keyClick(list, Qt::Key_Space);
        QTRY_VERIFY(cubit.loaded() && cubit.loaded()->visibleCalendarIds.size() == 1);
        QVERIFY(!calendarRowTicked(sidebar, work.id));
        QTest::keyClick(list, Qt::Key_Return);
        QTRY_VERIFY(cubit.loaded() && cubit.loaded()->visibleCalendarIds.size() == 2);
    }

    // A collapsed mini month lasts while the pane shows; a pane shown again opens it.
    void miniMonthOpensInAPaneShownAgain()
    {
        SidePane pane(paris(2025, 3, 5));
        CalendarCubit &cubit = pane.cubit;
        QWidget &top = pane.top;
        CalendarSidebar *sidebar = pane.sidebar;
        // Waits until the window is really on screen, so that the later hide and show act on a
        // pane that has been shown.
        QVERIFY(QTest::qWaitForWindowExposed(&top));
        auto *collapse = sidebar->findChild<QAbstractButton *>(QStringLiteral("calendarMiniCollapse"));
        // The accessible name tells what a press will do next, so it changes with the state:
        // "Collapse" while open, "Expand" once collapsed.
        QCOMPARE(collapse->accessibleName(), QStringLiteral("Collapse the mini-calendar"));
        QTest::mouseClick(collapse, Qt::LeftButton);
        QVERIFY(sidebar->isMiniCollapsed());
        QCOMPARE(collapse->accessibleName(), QStringLiteral("Expand the mini-calendar"));
        // A new state keeps it.
        cubit.selectDay(paris(2025, 3, 6));
        QVERIFY(sidebar->isMiniCollapsed());
        // The same sidebar object is hidden and shown again, so it is being shown that opens the
        // mini month, not its construction.
        sidebar->hide();
        sidebar->show();
        QVERIFY(!sidebar->isMiniCollapsed());
        QVERIFY(sidebar->miniDays()->isVisible());
        QCOMPARE(collapse->accessibleName(), QStringLiteral("Collapse the mini-calendar"));
    }

    // The heading row carries its two icons; the add command cuts its text when the pane is too
    // narrow for it, and keeps the whole text for assistive technology.
    void headingAndAddCommand()
    {
        SidePane pane(paris(2025, 3, 5));
        CalendarSidebar *sidebar = pane.sidebar;
        auto *heading = sidebar->findChild<QWidget *>(QStringLiteral("calendarHeading"));
        QVERIFY(heading);
        int icons = 0;
        for (QLabel *label : heading->findChildren<QLabel *>())
            icons += !label->pixmap().isNull();
        QCOMPARE(icons, 2);
        auto *add = sidebar->findChild<QAbstractButton *>(QStringLiteral("calendarAddCalendar"));
        QVERIFY(add);
        QCOMPARE(add->text(), QStringLiteral("Add a calendar"));
        QVERIFY(add->property("elidesText").toBool());
        // The minimum width has to be below the present one, or the layout could not make the
        // button narrower than its text and there would be no room to cut it.
        QVERIFY(add->minimumSizeHint().width() < add->width());
    }

    // Today is read again at midnight: a grid left open overnight marks the new day.
    void todayFollowsMidnight()
    {
        // Starts one second before midnight. The clock is replaced before the views are built, so
        // they read the fake time from their first state on.
        auto clock = std::make_shared<kit::FakeClock>(paris(2025, 3, 12, 23, 59).addSecs(59));
        const std::shared_ptr<kit::Clock> previous = kit::Clock::current();
        kit::Clock::setCurrent(clock);
        CalendarLoaded loaded;
        loaded.month = paris(2025, 3, 1);
        // The month has the 5th selected, so a quick-add on the 12th can only be there because
        // that day is today.
        loaded.selectedDay = paris(2025, 3, 5);
        QWidget top;
        new L10n([] { return QStringList{QStringLiteral("en")}; }, &top);
        auto *column = new QVBoxLayout(&top);
        auto *month = new MonthGridView(&top);
        auto *week = new TimeGridView(&top);
        column->addWidget(month);
        column->addWidget(week);
        top.resize(1000, 900);
        top.show();
        month->setState(loaded);
        // The week view needs another selected day: the week of the 5th ends on the 9th, while
        // that of the 12th holds both the 12th and the 13th.
        loaded.selectedDay = paris(2025, 3, 12);
        week->setState(loaded, 7);
        auto *wednesday = month->findChild<MonthDayCell *>(QStringLiteral("calendarDay-2025-3-12"));
        auto *thursday = month->findChild<MonthDayCell *>(QStringLiteral("calendarDay-2025-3-13"));
        QVERIFY(wednesday->day().today);
        QVERIFY(month->findChild<QWidget *>(QStringLiteral("calendarQuickAdd-2025-3-12"))->isVisible());
        QVERIFY(week->findChild<TimeGridHeadCell *>(QStringLiteral("timeGridHead-2025-3-12"))->isToday());
        // One second past midnight. No setState follows, so the new mark must come from the views
        // themselves, and the waits below give them time in the event loop. The month's cells are
        // the same objects as before, updated in place.
        clock->setNow(paris(2025, 3, 13, 0, 0).addSecs(1));
        QTRY_VERIFY(thursday->day().today);
        QVERIFY(!wednesday->day().today);
        QVERIFY(month->findChild<QWidget *>(QStringLiteral("calendarQuickAdd-2025-3-13"))->isVisible());
        QVERIFY(!month->findChild<QWidget *>(QStringLiteral("calendarQuickAdd-2025-3-12"))->isVisible());
        QTRY_VERIFY(week->findChild<TimeGridHeadCell *>(QStringLiteral("timeGridHead-2025-3-13"))->isToday());
        QVERIFY(!week->findChild<TimeGridHeadCell *>(QStringLiteral("timeGridHead-2025-3-12"))->isToday());
        kit::Clock::setCurrent(previous);
    }

    // Ten thousand calendars are rows of one view, not a widget each.
    void manyCalendarsAreRowsOfOneView()
    {
        // Declared before the scroll area, so that on the way out the list view is destroyed
        // before the model it shows.
        CalendarListModel model;
        QList<CalendarRef> calendars;
        for (int i = 0; i < 10000; ++i)
            calendars.append({.id = QStringLiteral("c%1").arg(i),
                              .name = kit::OutsideText(QStringLiteral("Calendar %1").arg(i))});
        // In a scroll area, as the side pane holds it.
        QScrollArea top;
        top.setWidgetResizable(true);
        auto *content = new QWidget;
        auto *column = new QVBoxLayout(content);
        auto *list = new CalendarListView(&model, content);
        column->addWidget(list);
        top.setWidget(content);
        // The second argument holds the ids of the ticked calendars, here only the last one.
        model.setCalendars(calendars, {QStringLiteral("c9999")});
        top.resize(232, 600);
        top.show();
        QCOMPARE(model.rowCount(), 10000);
        // The bound is fixed and far below the row count, so making a widget for each row would
        // fail it.
        QVERIFY(content->findChildren<QWidget *>().size() < 10);
        // The list is as tall as all its rows together, which leaves the scrolling to the area
        // around it. Every row must have the height of row 0 for this to hold.
        QCOMPARE(list->height(), 10000 * list->sizeHintForRow(0));
        QCOMPARE(model.indexOfKey(QStringLiteral("calendarPick-c9999")).data(Qt::CheckStateRole).toInt(),
                 int(Qt::Checked));
        QVERIFY(!list->rowRect(QStringLiteral("calendarPick-c9999")).isEmpty());
        QSignalSpy asked(&model, &CalendarListModel::toggleRequested);
        // Row 0 is at the top of the unscrolled area, so it can be clicked without scrolling
        // first.
        const QRect first = list->rowRect(QStringLiteral("calendarPick-c0"));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, first.center());
        // A click only asks: the model emits the calendar's id, and nothing is connected here to
        // carry out the change.
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked.first().first().toString(), QStringLiteral("c0"));
        // A name's bidi controls are not shown.
        calendars[0].name = kit::OutsideText(QStringLiteral("gnp\u202E.exe"));
        model.setCalendars(calendars, {});
        // U+202E is the right-to-left override, which would make the end of the name display
        // reversed. The model's text drops the character and keeps the rest.
        QCOMPARE(model.index(0).data().toString(), QStringLiteral("gnp.exe"));
    }
};

RZ_TEST_CLASS(CalendarGridsTest)
#include "calendar_grids_test.moc"
