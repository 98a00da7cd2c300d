// Pictures of the calendar's dialogs, time grid and side pane for a person to look at (not a
// test), on the local server's March 2025 seeds; light and dark.
//   QT_QPA_PLATFORM=offscreen TZ=Europe/Paris calendar_pieces_shots <output folder>
#include "../calendar_test_support.h"
#include "app/theme/mail_theme.h"
#include "features/calendar/application/calendar_cubit.h"
#include "features/calendar/presentation/add_calendar_dialog.h"
#include "features/calendar/presentation/calendar_sidebar.h"
#include "features/calendar/presentation/event_detail_dialog.h"
#include "features/calendar/presentation/new_event_dialog.h"
#include "features/calendar/presentation/time_grid_view.h"
#include "kit/dialogs/motion.h"
#include "kit/icons.h"
#include "l10n/l10n.h"
#include "support/api_client_for.h"
#include "support/task_outcome.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Runs the event loop for at least the given time, so that layouts, repaints and dialogs which are
// finished through events are in place before a picture is taken. Each round handles events for
// about 20 ms at most, so the total can run slightly over.
void pump(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Looks for a child by object name under each top-level widget and returns the first match, or
// null if there is none. The search covers dialogs whether they are windows of their own or
// children of the main one. A top-level widget's own name is not compared.
template<class T = QWidget>
T *find(const QString &name)
{
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (auto *found = top->findChild<T *>(name))
            return found;
    }
    return nullptr;
}

} // namespace

// Prepares one cubit with sample events, then takes the same series of pictures for each theme:
// week, day, narrow week and three dialogs. The cubit's state is shared by both rounds, so the
// dialogs are closed without saving.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    kit::Icons::ensureLoaded();
    // Without animations a picture can't catch a dialog halfway through opening.
    kit::Motion::setAnimationsEnabled(false);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("shots");
    QDir().mkpath(out);
    LocalSuiteFixture suite;
    ScopedNow now(paris(2025, 3, 12, 10));
    CalendarCubit cubit(std::make_shared<CalendarRepository>(apiClientFor(suite)));
    awaitResult(cubit.load(paris(2025, 3, 12)));
    // Overlapping events to show the cascade.
    for (const auto &[title, h1, m1, h2, m2] :
         std::vector<std::tuple<QString, int, int, int, int>>{{QStringLiteral("Workshop on the roadmap"), 9,
                                                               0, 12, 0},
                                                              {QStringLiteral("Interview"), 10, 0, 11, 0},
                                                              {QStringLiteral("Sync"), 11, 30, 12, 30},
                                                              {QStringLiteral("Quick chat"), 12, 30, 13, 0}}) {
        NewCalendarEvent e;
        e.title = title;
        e.startAt = paris(2025, 3, 14, h1, m1);
        e.endAt = paris(2025, 3, 14, h2, m2);
        // Waits for each event to be stored before the next is sent, so the state is complete when
        // the pictures start.
        awaitResult(cubit.createEvent(e));
    }
    awaitResult(cubit.showAllCalendars());
    // Friday the 14th holds the sample events; selecting it makes both the week and the day view
    // show the cascade.
    cubit.selectDay(paris(2025, 3, 14));

    for (const char *themeName : {"light", "dark"}) {
        const QString theme = QString::fromLatin1(themeName);
        // Applied before the window is built, so its widgets are created under the right theme.
        MailTheme::apply(theme == u"dark" ? MailTheme::dark() : MailTheme::light());
        QWidget window;
        new L10n([] { return QStringList{QStringLiteral("en")}; }, &window);
        auto *row = new QHBoxLayout(&window);
        row->setContentsMargins(0, 0, 0, 0);
        auto *sidebar = new CalendarSidebar(&cubit, &window);
        auto *grid = new TimeGridView(&window);
        row->addWidget(sidebar);
        row->addWidget(grid, 1);
        window.resize(1400, 800);
        window.show();
        grid->setState(*cubit.loaded(), 7);
        pump(300);
        window.grab().save(out + QStringLiteral("/week-") + theme + QStringLiteral(".png"));
        grid->setState(*cubit.loaded(), 1);
        pump(200);
        window.grab().save(out + QStringLiteral("/day-") + theme + QStringLiteral(".png"));
        window.resize(800, 700);
        grid->setState(*cubit.loaded(), 7);
        pump(300);
        window.grab().save(out + QStringLiteral("/week-800-") + theme + QStringLiteral(".png"));
        window.resize(1400, 800);
        pump(100);

        // The task is kept and not awaited: it would finish only when the dialog closes, and main
        // has to fill in and picture the dialog while it is open.
        QCoro::Task<> dialog = showNewEventDialog(&window, &cubit, paris(2025, 3, 14));
        pump(300);
        if (auto *title = find<QLineEdit>(QStringLiteral("newEventTitle")))
            title->setText(QStringLiteral("Planning"));
        window.grab().save(out + QStringLiteral("/new-event-") + theme + QStringLiteral(".png"));
        // Closes the dialog before the next one opens; the pump after it lets the closing finish.
        if (auto *cancel = find<QPushButton>(QStringLiteral("newEventCancel")))
            cancel->click();
        pump(200);
        CalendarOccurrence cancelled;
        // Each pass overwrites the last, so the final event of the 17th is the one shown in
        // detail; a day without events would leave a default one.
        for (const CalendarOccurrence &o : cubit.loaded()->forDay(QDate(2025, 3, 17)))
            cancelled = o;
        QCoro::Task<> detail = showEventDetailDialog(&window, &cubit, cancelled);
        pump(300);
        window.grab().save(out + QStringLiteral("/detail-") + theme + QStringLiteral(".png"));
        if (auto *close = find<QPushButton>(QStringLiteral("calendarEventDialogClose")))
            close->click();
        pump(200);
        QCoro::Task<> add = showAddCalendarDialog(&window, &cubit);
        pump(300);
        window.grab().save(out + QStringLiteral("/add-calendar-") + theme + QStringLiteral(".png"));
        if (auto *cancel = find<QPushButton>(QStringLiteral("addCalendarCancel")))
            cancel->click();
        pump(200);
    }
    return 0;
}
