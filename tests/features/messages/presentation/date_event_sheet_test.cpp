// The date-event sheet as the message body opens it: a modal sheet standing on the window's
// bottom edge, and, once the event exists on the local server, a notice whose "View" opens the
// calendar through the router of the window (a plain passing notice without one).
#include "core/widgets/notice_host.h"
#include "features/calendar/data/calendar_repository.h"
#include "features/messages/presentation/reading/date_event_sheet.h"
#include "kit/dialogs/app_dialog_route.h"
#include "kit/dialogs/motion.h"
#include "kit/router.h"
#include "kit/router_view.h"
#include "kit/service_registry.h"
#include "l10n/l10n.h"
#include "support/api_client_for.h"
#include "support/hang_guard.h"
#include "support/local_suite_fixture.h"
#include "support/notices_seen.h"
#include "support/test_group.h"

#include <QCoroTask>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// Counted from today, so the date lies ahead whenever the test runs. A date without a time is held
// at midnight, and only hasTime tells it from a real 00:00.
DetectedDate inThreeDays(bool hasTime)
{
    DetectedDate date;
    date.date = QDateTime(QDate::currentDate().addDays(3), hasTime ? QTime(9, 5) : QTime(0, 0));
    date.hasTime = hasTime;
    date.text = QStringLiteral("jeudi");
    return date;
}

// A window showing a router's page, as the program's root view does; the body of a message
// is a widget inside that page.
struct Window {
    QWidget top;
    kit::Router router;
    // Set by the route's builder when there is a router, directly otherwise. The widget tree under
    // top owns it.
    QWidget *context = nullptr;

    explicit Window(bool withRouter, int width)
    {
        // Parented to the window, so it lives as long as the window does. The language is fixed
        // because the tests compare English words such as "View".
        new L10n([] { return QStringList{QStringLiteral("en")}; }, &top);
        auto *column = new QVBoxLayout(&top);
        column->setContentsMargins(0, 0, 0, 0);
        if (withRouter) {
            router.addRoute({.path = QStringLiteral("/mail/INBOX"),
                             .name = QStringLiteral("mail"),
                             .builder = [this](const kit::RouteMatch &) {
                                 // The builder keeps this and writes context through it, so a
                                 // Window has to stay where it was constructed.
                                 auto *page = new QWidget;
                                 context = new QWidget(page);
                                 return page;
                             }});
            // No builder here: the test reads the router's location and depth, not a calendar
            // page.
            router.addRoute({.path = QStringLiteral("/calendar"), .name = QStringLiteral("calendar")});
            column->addWidget(new kit::RouterView(&router));
            router.go(QStringLiteral("/mail/INBOX"));
            // The page may be built later than go() returns, so this waits until the builder has
            // set context, which the tests hand to the sheet.
            QTRY_VERIFY(context);
        } else {
            context = new QWidget;
            column->addWidget(context);
        }
        top.resize(width, 700);
        top.show();
    }
};

} // namespace

class DateEventSheetTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        // A setting shared by the whole process, put back in cleanup(). Without animations the
        // sheet's geometry can be compared at once, not halfway through a movement.
        kit::Motion::setAnimationsEnabled(false);
        suite_ = std::make_unique<LocalSuiteFixture>();
        // showDateEventSheet is given no repository, so one goes into the shared registry, with a
        // client made for this test's own suite.
        kit::ServiceRegistry::instance().registerSingleton(
            std::make_shared<CalendarRepository>(apiClientFor(*suite_)));
    }
    void cleanup()
    {
        // The registry lets go of the repository before the suite its client was made for is
        // destroyed.
        kit::ServiceRegistry::instance().reset();
        suite_.reset();
        kit::Motion::setAnimationsEnabled(true);
    }

    void sheetStandsOnTheBottomEdge_data();
    void sheetStandsOnTheBottomEdge();
    void createdNoticeOffersTheCalendar_data();
    void createdNoticeOffersTheCalendar();

private:
    std::unique_ptr<LocalSuiteFixture> suite_;
};

void DateEventSheetTest::sheetStandsOnTheBottomEdge_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("sheetWidth");
    // At 1400 px the window is wider than the sheet may be, so the sheet stops at kSheetMaxWidth.
    // At 500 px the window is the tighter limit, and the sheet takes all of it.
    QTest::newRow("wide window: a centred sheet") << 1400 << int(kit::AppDialogRoute::kSheetMaxWidth);
    QTest::newRow("narrow window: the whole width") << 500 << 500;
}

void DateEventSheetTest::sheetStandsOnTheBottomEdge()
{
    QFETCH(int, width);
    QFETCH(int, sheetWidth);
    Window w(false, width);
    // A QCoro task starts running when it is called, so the route can be looked up on the next
    // line. The task is kept because its completion tells that the sheet has closed.
    QCoro::Task<> shown = showDateEventSheet(w.context, inThreeDays(true), QStringLiteral("m-42"),
                                             QStringLiteral("Budget"));
    auto *route = w.top.findChild<kit::AppDialogRoute *>();
    QVERIFY(route);
    QCOMPARE(route->placement(), kit::AppDialogRoute::Placement::bottomSheet);
    QCOMPARE(route->geometry(), w.top.rect()); // modal: the barrier covers the window
    QWidget *sheet = route->page();
    QCOMPARE(sheet->objectName(), QStringLiteral("dateEventSheet"));
    QTRY_VERIFY(sheet->isVisible());
    QCOMPARE(sheet->geometry().bottom(), w.top.rect().bottom());
    QCOMPARE(sheet->width(), sheetWidth);
    QCOMPARE(sheet->geometry().center().x(), w.top.rect().center().x());
    // The window is 700 px high, so the sheet stays under 350 px. That also leaves the point
    // clicked below, 10 px from the top, on the barrier.
    QVERIFY(sheet->height() < w.top.height() / 2);

    // A click on the barrier above dismisses it, and nothing is created.
    QTest::mouseClick(route, Qt::LeftButton, {}, QPoint(width / 2, 10));
    QTRY_VERIFY(shown.isReady());
    // Other requests are allowed here; a POST is what would create the event.
    for (const auto &r : suite_->requests())
        QVERIFY(r.method != QLatin1String("POST"));
    QVERIFY(!NoticeHost::ofWindow(&w.top)->isShowingNotice());
}

void DateEventSheetTest::createdNoticeOffersTheCalendar_data()
{
    QTest::addColumn<bool>("withRouter");
    QTest::newRow("router: View opens the calendar and the notice stays") << true;
    QTest::newRow("no router: a plain notice") << false;
}

void DateEventSheetTest::createdNoticeOffersTheCalendar()
{
    QFETCH(bool, withRouter);
    Window w(withRouter, 1000);
    QCoro::Task<> shown = showDateEventSheet(w.context, inThreeDays(false), QStringLiteral("m-42"),
                                             QStringLiteral("Budget"));
    auto *route = w.top.findChild<kit::AppDialogRoute *>();
    QVERIFY(route);
    NoticeHost *notices = NoticeHost::ofWindow(&w.top);
    // Set up before the click, so that a plain notice is recorded even if it has passed by the
    // time the task is ready.
    NoticesSeen seen;
    QTest::mouseClick(route->page()->findChild<QPushButton *>(QStringLiteral("dateEventSheetCreate")),
                      Qt::LeftButton);
    QTRY_VERIFY(shown.isReady());
    // With the action it waits for the person in a bar of its own; a plain one is read as shown.
    const QString said = withRouter ? notices->stayingTexts().value(0) : seen.last();
    // value(0) gives an empty string when no bar is standing, so a missing notice fails here with
    // a message instead of reading past the end of the list.
    QVERIFY2(said.startsWith(QStringLiteral("Event created: ")), qPrintable(said));
    // Built directly, with "x" in place of the real text, to read the persistent flag: it is set
    // exactly when a router is given.
    const Notice notice = dateEventCreatedNotice(L10n().current(), QStringLiteral("x"),
                                                 withRouter ? &w.router : nullptr);
    QCOMPARE(notice.persistent, withRouter);
    // A notice that stays has a NoticeBar of its own, found by name, while a plain one is shown by
    // the host itself. The button is therefore looked for in a different widget in each case.
    QWidget *bar = withRouter
                       ? static_cast<QWidget *>(w.top.findChild<NoticeBar *>(QStringLiteral("noticeStaying")))
                       : notices;
    QVERIFY(bar);
    auto *view = bar->findChild<QPushButton *>(QStringLiteral("noticeAction"));
    QVERIFY(view);
    // The button is found in both cases. Without a router it exists but is hidden, so visibility
    // is what has to be compared.
    QCOMPARE(view->isVisible(), withRouter);
    if (!withRouter)
        return;
    QCOMPARE(view->text(), QStringLiteral("View"));
    view->click();
    QTRY_COMPARE(w.router.currentLocation(), QStringLiteral("/calendar"));
    QCOMPARE(w.router.depth(), 2); // pushed: going back returns to the message
}

RZ_TEST_CLASS(DateEventSheetTest)
#include "date_event_sheet_test.moc"
