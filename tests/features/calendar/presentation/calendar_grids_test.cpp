// The time grid's geometry and the side pane's mini month, on states built in the test or
// loaded from the local server.
#include "../calendar_test_support.h"
#include "features/calendar/application/calendar_cubit.h"
#include "features/calendar/presentation/calendar_sidebar.h"
#include "features/calendar/presentation/month_grid_view.h"
#include "features/calendar/presentation/time_grid_view.h"
#include "l10n/l10n.h"
#include "support/api_client_for.h"
#include "support/task_outcome.h"
#include "support/test_group.h"

#include <QAbstractButton>
#include <QLabel>
#include <QVBoxLayout>
#include <QtTest>

namespace {

CalendarOccurrence timed(const QString &id, const QDate &day, QTime start, QTime end)
{
    CalendarOccurrence o;
    o.eventId = id;
    o.title = id;
    o.startAt = QDateTime(day, start);
    o.endAt = QDateTime(day, end);
    return o;
}

} // namespace

class CalendarGridsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void visibleDays_data()
    {
        QTest::addColumn<QDate>("day");
        QTest::addColumn<int>("count");
        QTest::addColumn<QDate>("first");
        QTest::addColumn<QDate>("last");
        QTest::newRow("week of a Wednesday")
            << QDate(2025, 3, 12) << 7 << QDate(2025, 3, 10) << QDate(2025, 3, 16);
        QTest::newRow("work week of a Sunday")
            << QDate(2025, 3, 16) << 5 << QDate(2025, 3, 10) << QDate(2025, 3, 14);
        QTest::newRow("one day") << QDate(2025, 3, 16) << 1 << QDate(2025, 3, 16) << QDate(2025, 3, 16);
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
        QCOMPARE(days.size(), count);
        QCOMPARE(days.first(), first);
        QCOMPARE(days.last(), last);
    }

    void cascade_data()
    {
        QTest::addColumn<QList<CalendarOccurrence>>("events");
        QTest::addColumn<QList<int>>("depths");
        QTest::addColumn<QList<int>>("lefts");
        const QDate d(2025, 3, 10);
        QTest::newRow("overlaps then free")
            << QList<CalendarOccurrence>{timed("a", d, {9, 0}, {12, 0}), timed("b", d, {10, 0}, {11, 0}),
                                         timed("c", d, {11, 30}, {12, 30}), timed("d", d, {12, 30}, {13, 0})}
            << QList<int>{0, 1, 2, 0} << QList<int>{2, 16, 30, 2};
        QTest::newRow("touching events")
            << QList<CalendarOccurrence>{timed("a", d, {9, 0}, {10, 0}), timed("b", d, {10, 0}, {11, 0})}
            << QList<int>{0, 0} << QList<int>{2, 2};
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
        for (int i = 0; i < blocks.size(); ++i) {
            QCOMPARE(blocks.at(i).depth, depths.at(i));
            const QRect r = TimeGrid::blockRect(blocks.at(i), 120);
            QCOMPARE(r.left(), lefts.at(i));
            QVERIFY(r.width() >= TimeGrid::kMinBlockWidth);
            QVERIFY(r.right() < 120);
        }
    }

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
        const TimeGrid::Block block = TimeGrid::layoutDay({timed("e", QDate(2025, 3, 10), start, end)}).first();
        QCOMPARE(block.top, top);
        QCOMPARE(block.height, height);
    }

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
        QTRY_COMPARE(grid->scrollOffset(), 420);
        QVERIFY(grid->hasAllDayStrip()); // the offsite on Wednesday 12
        QCOMPARE(grid->days().first(), QDate(2025, 3, 10));
        QVERIFY(!grid->headRect(QDate(2025, 3, 16)).isEmpty());
        const QString meeting = cubit.loaded()->forDay(QDate(2025, 3, 10)).first().eventId;
        QCOMPARE(grid->block(meeting)->top, 600);
        QVERIFY(!grid->eventRect(meeting).isEmpty());
        QVERIFY(!grid->isCompact());
        CalendarLoaded day = *cubit.loaded();
        day.selectedDay = paris(2025, 3, 11);
        grid->setState(day, 1);
        QVERIFY(!grid->hasAllDayStrip());
        top.resize(380, 700);
        grid->setState(*cubit.loaded(), 7);
        QTRY_VERIFY(grid->isCompact());

        QSignalSpy opened(grid, &TimeGridView::eventActivated);
        grid->setState(*cubit.loaded(), 7);
        top.resize(1000, 700);
        QTRY_VERIFY(!grid->isCompact());
        const QRect r = grid->eventRect(meeting);
        QWidget *under = grid->childAt(r.center());
        QVERIFY(under);
        QTest::mouseClick(under, Qt::LeftButton, {}, under->mapFrom(grid, r.center()));
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened.first().first().value<CalendarOccurrence>().eventId, meeting);
    }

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
        QCOMPARE(grid->chips(three).size(), 2);
        QCOMPARE(grid->hiddenCount(three), 1);
        QCOMPARE(MonthGridView::timePrefix(grid->chips(three).first()), QStringLiteral("8:05 "));
        const QList<CalendarOccurrence> all = cubit.loaded()->forDay(three);
        QCOMPARE(MonthGridView::timePrefix(all.at(2)), QStringLiteral("14:30 "));
        QCOMPARE(all.at(1).status, QStringLiteral("tentative"));
        QVERIFY(!MonthGridView::isTentative(all.at(1)));
        QCOMPARE(grid->dayLabel(0), QStringLiteral("Feb 24"));
        QCOMPARE(grid->dayLabel(5), QStringLiteral("Mar 1"));
        QCOMPARE(grid->dayLabel(6), QStringLiteral("02"));
        QCOMPARE(grid->dayLabel(36), QStringLiteral("Apr 1"));

        // The filter keeps confirmed and cancelled events.
        cubit.setStatusFilter(QStringLiteral("CONFIRMED"));
        grid->setState(*cubit.loaded());
        QVERIFY(grid->chips(QDate(2025, 3, 13)).isEmpty());
        QCOMPARE(grid->chips(QDate(2025, 3, 17)).size(), 1);
        cubit.setStatusFilter(std::nullopt);
        grid->setState(*cubit.loaded());

        // A chip opens its event, the selected cell offers quick add, elsewhere a click selects.
        QSignalSpy opened(grid, &MonthGridView::eventActivated);
        QSignalSpy added(grid, &MonthGridView::quickAdd);
        QSignalSpy selected(grid, &MonthGridView::daySelected);
        const QString breakfast = grid->chips(three).first().eventId;
        QTest::mouseClick(grid, Qt::LeftButton, {}, grid->chipRect(breakfast).center());
        QCOMPARE(opened.size(), 1);
        QVERIFY(grid->quickAddRect(three).isEmpty());
        QTest::mouseClick(grid, Qt::LeftButton, {}, grid->dayRect(three).bottomRight() - QPoint(6, 6));
        QCOMPARE(selected.size(), 1);
        QCOMPARE(selected.first().first().toDate(), three);
        QTest::mouseClick(grid, Qt::LeftButton, {}, grid->quickAddRect(QDate(2025, 3, 1)).center());
        QCOMPARE(added.size(), 1);
        // Narrow cells show the 1st as two digits.
        top.resize(560, 600);
        QTRY_COMPARE(grid->dayLabel(5), QStringLiteral("01"));
    }

    void miniMonth()
    {
        LocalSuiteFixture suite;
        ScopedNow now(kNow);
        CalendarCubit cubit(std::make_shared<CalendarRepository>(apiClientFor(suite)));
        awaitResult(cubit.load(paris(2025, 12, 5)));
        QWidget top;
        new L10n([] { return QStringList{QStringLiteral("en")}; }, &top);
        auto *column = new QVBoxLayout(&top);
        auto *sidebar = new CalendarSidebar(&cubit, &top);
        column->addWidget(sidebar);
        top.resize(232, 700);
        top.show();
        auto *label = sidebar->findChild<QLabel *>(QStringLiteral("calendarMiniMonthLabel"));
        QCOMPARE(label->text(), QStringLiteral("December 2025"));
        const CalendarRef work = cubit.loaded()->calendars.at(1);
        QVERIFY(sidebar->findChild<QAbstractButton *>(QStringLiteral("calendarPick-") + work.id)->isChecked());
        QVERIFY(!sidebar
                     ->findChild<QAbstractButton *>(QStringLiteral("calendarPick-")
                                                    + cubit.loaded()->calendars.at(0).id)
                     ->isChecked());
        // The days of the next month at the end of the grid are picked without moving the month.
        MiniMonthDays *days = sidebar->miniDays();
        const QRect fourth = days->dayRect(QDate(2026, 1, 4));
        QVERIFY(!fourth.isEmpty());
        QTest::mouseClick(days, Qt::LeftButton, {}, fourth.center());
        QCOMPARE(cubit.loaded()->selectedDay, paris(2026, 1, 4));
        QCOMPARE(cubit.loaded()->month, paris(2025, 12, 1));
        // Next month in December shows January of the next year, also while collapsed.
        QTest::mouseClick(sidebar->findChild<QAbstractButton *>(QStringLiteral("calendarMiniCollapse")),
                          Qt::LeftButton);
        QVERIFY(sidebar->isMiniCollapsed());
        QVERIFY(!days->isVisible());
        QTest::mouseClick(sidebar->findChild<QAbstractButton *>(QStringLiteral("calendarMiniNext")),
                          Qt::LeftButton);
        QTRY_COMPARE(label->text(), QStringLiteral("January 2026"));
        QTRY_VERIFY(cubit.loaded());
        QCOMPARE(cubit.loaded()->month, paris(2026, 1, 1));
        // Unticking the only shown calendar empties the month; "Show all" ticks both.
        QTest::mouseClick(sidebar->findChild<QAbstractButton *>(QStringLiteral("calendarPick-") + work.id),
                          Qt::LeftButton);
        QTRY_VERIFY(cubit.loaded() && cubit.loaded()->visibleCalendarIds.isEmpty());
        QTest::mouseClick(sidebar->findChild<QAbstractButton *>(QStringLiteral("calendarShowAll")),
                          Qt::LeftButton);
        QTRY_VERIFY(cubit.loaded() && cubit.loaded()->visibleCalendarIds.size() == 2);
        QVERIFY(sidebar->findChild<QAbstractButton *>(QStringLiteral("calendarPick-") + work.id)->isChecked());
    }
};

RZ_TEST_CLASS(CalendarGridsTest)
#include "calendar_grids_test.moc"
