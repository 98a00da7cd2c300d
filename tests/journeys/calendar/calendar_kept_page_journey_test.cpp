// The kept calendar page stays true through the running window: its month grid writes dates as
// the person's language does, and the pane shows every calendar the server holds, after a
// retry of a failed read and on the way back from another module.
#include "features/calendar/application/calendar_cubit.h"
#include "features/calendar/domain/calendar_models.h"
#include "features/calendar/presentation/calendar_list_model.h"
#include "features/calendar/presentation/calendar_list_view.h"
#include "features/calendar/presentation/calendar_screen.h"
#include "features/calendar/presentation/calendar_sidebar.h"
#include "features/calendar/presentation/month_day_cell.h"
#include "features/calendar/presentation/month_grid_view.h"
#include "journeys/calendar/calendar_journey.h"
#include "localsuite/database.h"
#include "support/hang_guard.h"
#include "support/journey_harness.h"
#include "support/test_group.h"

#include <QAbstractItemView>
#include <QtTest>

#include <atomic>
#include <memory>

using namespace calendar_journey;

namespace {

// The loaded calendar of that name, when the page knows one.
std::optional<CalendarRef> loadedCalendarNamed(const QString &name)
{
    if (const CalendarLoaded *loaded = calendarLoaded())
        for (const CalendarRef &calendar : loaded->calendars)
            if (calendar.name.rawForWire() == name)
                return calendar;
    return std::nullopt;
}

// Whether the side pane lists the calendar, and whether its row is ticked.
struct PaneRow {
    bool listed = false;
    bool ticked = false;
};

PaneRow paneRow(const QString &calendarId)
{
    CalendarScreen *screen = calendarScreen();
    if (!screen || !screen->sidebar())
        return {};
    CalendarListView *list = screen->sidebar()->calendarList();
    const QModelIndex row = list->calendars()->indexOfKey(QStringLiteral("calendarPick-") + calendarId);
    return {row.isValid(), row.isValid() && row.data(Qt::CheckStateRole).toInt() == Qt::Checked};
}

bool mailListShown(JourneyHarness &journey)
{
    if (journey.location() != QLatin1String("/mail/INBOX"))
        return false;
    auto *list = JourneyHarness::find<QAbstractItemView>(QStringLiteral("messageRows"));
    return list && list->model() && list->model()->rowCount() > 0;
}

// The requests the server has logged with that method on exactly that path.
QList<localsuite::LoggedRequest> requestsTo(JourneyHarness &journey, const QString &method,
                                            const QString &path)
{
    QList<localsuite::LoggedRequest> found;
    for (const localsuite::LoggedRequest &request : journey.server().requests())
        if (request.method == method && request.path == path)
            found << request;
    return found;
}

const QString kCalendarsPath = QStringLiteral("/api/v1/calendar/calendars");
const QString kOccurrencesPath = QStringLiteral("/api/v1/calendar/events/occurrences");

} // namespace

class CalendarKeptPageJourneyTest : public QObject {
    Q_OBJECT

    std::unique_ptr<JourneyHarness> journey;

    bool openCalendar() { return calendar_journey::openCalendar(*journey); }

private Q_SLOTS:
    void cleanup()
    {
        JourneyHarness::saveScreenshotIfFailed();
        journey.reset();
    }

    // In French the first cell and each 1st show the French abbreviation of its month, then
    // the day ("Nov 30", "Déc 1", "Jan 1"), this month and the next one.
    void frenchMonthGridWritesItsMonthsInFrench()
    {
        JourneyHarness::Options options;
        options.language = QStringLiteral("fr");
        journey = std::make_unique<JourneyHarness>(options);
        QVERIFY(openCalendar());
        const QStringList months{QStringLiteral("Jan"),  QStringLiteral("Fév"),  QStringLiteral("Mar"),
                                 QStringLiteral("Avr"),  QStringLiteral("Mai"),  QStringLiteral("Juin"),
                                 QStringLiteral("Juil"), QStringLiteral("Août"), QStringLiteral("Sep"),
                                 QStringLiteral("Oct"),  QStringLiteral("Nov"),  QStringLiteral("Déc")};
        const auto expected = [&](const QDate &day) {
            return months.at(day.month() - 1) + QLatin1Char(' ') + QString::number(day.day());
        };
        for (int step = 0; step < 2; ++step) {
            if (step == 1) {
                const QDate shown = calendarLoaded()->month.date();
                QVERIFY(JourneyHarness::click(QStringLiteral("calendarNextMonth")));
                QVERIFY(JourneyHarness::waitFor([&] {
                    return calendarLoaded() && calendarLoaded()->month.date() == shown.addMonths(1);
                }));
            }
            MonthGridView *grid = calendarScreen()->monthGrid();
            QVERIFY(grid->isVisible());
            const QDate month = calendarLoaded()->month.date();
            const auto [from, to] = monthGridRange(calendarLoaded()->month);
            QList<QDate> labelled{from.date(), month, month.addMonths(1)};
            for (const QDate &day : labelled) {
                MonthDayCell *cell = grid->cell(day);
                if (!cell)
                    continue; // the next month's 1st may lie beyond the grid
                QTRY_COMPARE(cell->label(), expected(day));
            }
        }
    }

    // "Add a calendar" whose list read fails closes into the error view; Retry shows the
    // new calendar in the pane, ticked, as a successful save would have.
    void retryAfterAFailedReadShowsTheAddedCalendar()
    {
        journey = std::make_unique<JourneyHarness>();
        QVERIFY(openCalendar());
        QVERIFY(JourneyHarness::click(QStringLiteral("calendarAddCalendar")));
        QVERIFY(JourneyHarness::waitFor([] {
            return JourneyHarness::focusWidget()
                   && JourneyHarness::focusWidget()->objectName() == QLatin1String("addCalendarName");
        }));
        JourneyHarness::type(QStringLiteral("Garden"));
        journey->server().addFault({.method = QStringLiteral("GET"), .path = kCalendarsPath, .status = 500});
        JourneyHarness::press(Qt::Key_Return);
        QVERIFY(JourneyHarness::waitFor([] { return JourneyHarness::find(QStringLiteral("calendarRetry")); }));
        QVERIFY(!JourneyHarness::find(QStringLiteral("addCalendarDialog")));

        QVERIFY(JourneyHarness::click(QStringLiteral("calendarRetry")));
        QVERIFY(JourneyHarness::waitFor(
            [] { return loadedCalendarNamed(QStringLiteral("Garden")).has_value(); }));
        const CalendarRef garden = *loadedCalendarNamed(QStringLiteral("Garden"));
        QVERIFY(JourneyHarness::waitFor([&] { return paneRow(garden.id).listed; }));
        QVERIFY(paneRow(garden.id).ticked);
        QVERIFY(calendarLoaded()->visibleCalendarIds.contains(garden.id));
        // One calendar made, not two.
        QCOMPARE(requestsTo(*journey, QStringLiteral("POST"), kCalendarsPath).size(), 1);
    }

    // A calendar made elsewhere while the person is in mail is in the pane when they come back
    // by the rail (listed, not ticked: they did not choose to show it); the list is read beside
    // the period's occurrences, not before them.
    void aCalendarMadeElsewhereShowsOnTheWayBack()
    {
        journey = std::make_unique<JourneyHarness>();
        QVERIFY(openCalendar());
        QVERIFY(JourneyHarness::click(QStringLiteral("railMail")));
        QVERIFY(JourneyHarness::waitFor([this] { return mailListShown(*journey); }));

        auto &db = journey->server().server().db();
        const QVariant userId = db.scalar(
            QStringLiteral("SELECT id FROM users WHERE email = 'demo@example.test'"));
        db.exec(QStringLiteral("INSERT INTO calendars (id, user_id, name, is_default, color, position) "
                               "VALUES ('cal-elsewhere', ?, 'Made elsewhere', 0, '#107C10', 99)"),
                {userId});
        journey->server().clearRequests();
        // The list answers late, held back until the occurrences have come: they must not wait
        // for it.
        auto held = std::make_shared<std::atomic<bool>>(true);
        journey->server().addFault({.method = QStringLiteral("GET"),
                                    .path = kCalendarsPath,
                                    .holdWhile = [held] { return held->load(); }});

        QVERIFY(JourneyHarness::click(QStringLiteral("railCalendar")));
        QVERIFY(JourneyHarness::waitFor([this] {
            const QList<localsuite::LoggedRequest> occurrences = requestsTo(*journey, QStringLiteral("GET"),
                                                                            kOccurrencesPath);
            return !occurrences.isEmpty() && occurrences.first().status != 0;
        }));
        const QList<localsuite::LoggedRequest> lists = requestsTo(*journey, QStringLiteral("GET"),
                                                                  kCalendarsPath);
        QCOMPARE(lists.size(), 1);
        QCOMPARE(lists.first().status, 0); // still on its way while the occurrences came back
        held->store(false);

        QVERIFY(JourneyHarness::waitFor([] { return paneRow(QStringLiteral("cal-elsewhere")).listed; }));
        QVERIFY(!paneRow(QStringLiteral("cal-elsewhere")).ticked);
        QVERIFY(loadedCalendarNamed(QStringLiteral("Made elsewhere")).has_value());
    }
};

RZ_TEST_CLASS(CalendarKeptPageJourneyTest)
#include "calendar_kept_page_journey_test.moc"
