// The modules of the real window, driven as a person does (clicks through the window system's
// queue) against the local server with the demo data, with the time zone as a user has it
// (TZ unset). Each row is the median of [runs] (5 by default) beside its floor, measured in
// the same run; a time to a painted view runs to the end of the event loop's pass that painted
// it (the end of the window's frame that painted it is printed on stderr beside it):
//   calendar         rail click to the painted month of 600 occurrences; floor: the same
//                    occurrence requests the window sent, sent together, with their JSON parse
//   contacts         rail click to the painted list of 2,000 contacts; floor: the same GETs + parse
//   return-to-mail   rail click from another module to the painted message list; floor: one
//                    repaint of the whole window with the mail shown, every widget in it
//   newsletter       click on the row of a 200 KB HTML newsletter to the painted body; floor:
//                    the safe document alone cleaned, laid out once and painted at the body's width
//   settings-dialog  the window's frames during the settings dialog's entry (median frame);
//                    floor: one frame of the whole window under the dialog
// It prints `<row>: <median> ms, floor <median> ms, ratio <r> (goal <g>)` per row and exits 0
// only when every ratio meets its goal.
//   QT_QPA_PLATFORM=offscreen bench_module_switch [runs]
// With RZ_BENCH_TRACE set, each module visit lists the requests it made (* marks the replayed ones).
// The local server runs on a thread of its own (its work overlaps the window's frames, as a
// remote server's does); with RZ_BENCH_SERVER_INLINE set it runs on the window's thread.
#include "bench_newsletter.h"

#include "app/shell/mail_shell.h"
#include "features/account/presentation/contacts_screen.h"
#include "features/calendar/application/calendar_cubit.h"
#include "features/calendar/presentation/calendar_screen.h"
#include "features/messages/presentation/list/message_list_model.h"
#include "features/messages/presentation/list/message_rows_view.h"
#include "kit/safe_html/safe_text_browser.h"
#include "kit/safe_html/safe_text_document.h"
#include "localsuite/dates.h"
#include "localsuite/mailbox_store.h"
#include "support/journey_harness.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

using J = JourneyHarness;

constexpr int kOccurrences = 600;
constexpr int kContacts = 2000;

double switchMedian(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double msSince(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

// Notes the paints of the widgets `match` accepts once `ready` holds (checked as the paint
// begins, so the paint shows what was ready), and times the window's frames.
class PaintWatch : public QObject {
public:
    std::function<bool(QObject *)> match;
    std::function<bool()> ready;
    bool hit = false;
    QWidget *window = nullptr;
    bool timeFrames = false;
    std::vector<double> frames;
    int listPaints = 0;

    // Starts watching; `clock` runs from the click and is read when the painted frame ends.
    void arm(std::function<bool(QObject *)> m, std::function<bool()> r, const QElapsedTimer *clock = nullptr)
    {
        match = std::move(m);
        ready = std::move(r);
        hit = false;
        clock_ = clock;
        paintedMs_ = -1;
    }

    // From the click to the end of the window's frame that painted the awaited widget (to the
    // paint itself when it was not part of a window frame).
    double paintedMs() const { return paintedMs_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            if (timeFrames && qobject_cast<MessageRowsView *>(watched->parent()) && dialogShown())
                ++listPaints;
            if (!hit && match && match(watched) && (!ready || ready())) {
                hit = true;
                if (clock_ && !inside_)
                    paintedMs_ = msSince(*clock_);
            }
        }
        const bool awaited = match && !hit && clock_;
        if ((timeFrames || awaited) && !inside_ && watched == window
            && event->type() == QEvent::UpdateRequest) {
            // The whole frame: the window's repaint of what changed, timed around its handling.
            const bool timed = timeFrames && (!onlyUnderDialog || dialogShown());
            inside_ = true;
            QElapsedTimer t;
            t.start();
            QCoreApplication::sendEvent(watched, event);
            if (timed)
                frames.push_back(msSince(t));
            if (awaited && hit)
                paintedMs_ = msSince(*clock_);
            inside_ = false;
            return true;
        }
        return false;
    }

public:
    // Frames and list paints count only while the dialog layer is over the window.
    bool onlyUnderDialog = false;

private:
    bool dialogShown() const
    {
        auto *route = window ? window->findChild<QWidget *>(QStringLiteral("appDialogRoute")) : nullptr;
        return route && route->isVisible();
    }

    bool inside_ = false;
    const QElapsedTimer *clock_ = nullptr;
    double paintedMs_ = -1;
};

bool spinUntil(const std::function<bool()> &done, int timeoutMs = 30000)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    return true;
}

// The requests the window made for a module, sent again together with the same headers, each
// answer read as JSON: what the data costs without the window.
double replay(const QUrl &origin, const QList<localsuite::LoggedRequest> &requests, QNetworkAccessManager &nam)
{
    QElapsedTimer t;
    t.start();
    QList<QNetworkReply *> replies;
    for (const auto &r : requests) {
        QUrl url = origin;
        url.setPath(r.path, QUrl::TolerantMode);
        url.setQuery(r.query, QUrl::TolerantMode);
        QNetworkRequest request(url);
        for (const auto &[name, value] : r.headers)
            if (name == "authorization" || name == "accept")
                request.setRawHeader(name, value);
        replies << nam.get(request);
    }
    qsizetype items = 0;
    for (QNetworkReply *reply : replies) {
        while (!reply->isFinished())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        const QJsonDocument doc = QJsonDocument::fromJson(reply->readAll());
        items += doc.object().value(QStringLiteral("data")).toArray().size();
        reply->deleteLater();
    }
    Q_UNUSED(items);
    return msSince(t);
}

QList<localsuite::LoggedRequest> gets(const QList<localsuite::LoggedRequest> &all, const QString &part)
{
    QList<localsuite::LoggedRequest> out;
    for (const auto &r : all)
        if (r.method == QLatin1String("GET") && r.path.contains(part))
            out << r;
    return out;
}

struct Row {
    const char *name;
    std::vector<double> measured;
    std::vector<double> floor;
    double goal;
    // From the click to the end of the window's frame that painted the view (the row's own
    // figure runs on to the end of the event loop's pass that painted it).
    std::vector<double> frame = {};
};

void seed(localsuite::LocalSuiteServer &server, const QString &newsletterHtml, QString &newsletterId,
          QString &smallId)
{
    auto &db = server.db();
    const QString userId = db.scalar(QStringLiteral("SELECT id FROM users WHERE email = ?"),
                                     {QStringLiteral("demo@example.test")})
                               .toString();
    const QString accountId
        = db.scalar(QStringLiteral("SELECT id FROM accounts WHERE user_id = ? LIMIT 1"), {userId}).toString();
    const QDate today = QDate::currentDate();
    const QDate first(today.year(), today.month(), 1);
    const QString calendarId
        = db.scalar(QStringLiteral("SELECT id FROM calendars WHERE user_id = ? ORDER BY is_default DESC, "
                                   "position LIMIT 1"),
                    {userId})
              .toString();
    db.transaction([&] {
        for (int i = 0; i < kOccurrences; ++i) {
            const QDate day = first.addDays(i % first.daysInMonth());
            const QDateTime start(day, QTime(8 + i % 10, (i * 7) % 60));
            db.exec(QStringLiteral(
                        "INSERT INTO calendar_events (id, calendar_id, title, start_at, end_at, "
                        "all_day, description, location, status) VALUES (?, ?, ?, ?, ?, 0, '', '', "
                        "'CONFIRMED')"),
                    {QStringLiteral("bench-%1").arg(i), calendarId, QStringLiteral("Meeting %1").arg(i),
                     localsuite::instantText(start), localsuite::instantText(start.addSecs(1800))});
        }
        for (int i = 0; i < kContacts; ++i) {
            const QString address = QStringLiteral("person%1@bench.example").arg(i, 4, 10, QLatin1Char('0'));
            QJsonObject card{{QStringLiteral("displayName"), QStringLiteral("Person %1").arg(i)},
                             {QStringLiteral("givenName"), QStringLiteral("Person")},
                             {QStringLiteral("surname"), QString::number(i)},
                             {QStringLiteral("emailAddress"), address}};
            db.exec(QStringLiteral(
                        "INSERT INTO contacts (id, account_id, email_lower, deleted, favorite, card, "
                        "position) VALUES (?, ?, ?, 0, 0, ?, ?)"),
                    {QStringLiteral("ct-bench-%1").arg(i), accountId, address,
                     QJsonDocument(card).toJson(QJsonDocument::Compact), 100000 + i});
        }
    });
    localsuite::MailboxStore store(server);
    localsuite::NewMessage small;
    small.accountId = accountId;
    small.folderId = store.folderOf(accountId, QStringLiteral("INBOX"));
    small.subject = QStringLiteral("Short note");
    small.fromAddress = QStringLiteral("note@bench.example");
    small.bodyText = QStringLiteral("A short note.");
    small.receivedAt = QDateTime::currentDateTimeUtc().addSecs(-60);
    small.category = QStringLiteral("DIRECT"); // in the focused inbox's first tab
    smallId = store.insert(small);
    localsuite::NewMessage letter = small;
    letter.subject = QStringLiteral("Bench newsletter");
    letter.fromAddress = QStringLiteral("news@bench.example");
    letter.bodyText.clear();
    letter.bodyHtml = newsletterHtml;
    letter.receivedAt = QDateTime::currentDateTimeUtc();
    newsletterId = store.insert(letter);
    store.refreshCounts(accountId, {small.folderId});
}

MessageRowsView *rowsView()
{
    return J::find<MessageRowsView>(QStringLiteral("messageRows"));
}

bool clickRow(const QString &messageId)
{
    MessageRowsView *rows = rowsView();
    if (!rows)
        return false;
    for (int row = 0; row < rows->model()->rowCount(); ++row) {
        if (rows->model()->index(row, 0).data(MessageListModel::MessageIdRole).toString() != messageId)
            continue;
        rows->scrollTo(rows->model()->index(row, 0));
        const QRect rect = rows->rowRect(row);
        return J::click(rows->viewport(), {}, QPoint(rect.left() + rect.width() / 3, rect.center().y()));
    }
    return false;
}

bool isMailList(QObject *o)
{
    auto *rows = qobject_cast<MessageRowsView *>(o->parent());
    return rows && rows->isVisible() && rows->model()->rowCount() > 0;
}

} // namespace

int main(int argc, char **argv)
{
    // The zone as a user's session has it: the C library then looks at the zone file itself.
    qunsetenv("TZ");
    qputenv("REZADAZED_AUTOMATED_TEST", "1");
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 5;
    const bool trace = qEnvironmentVariableIsSet("RZ_BENCH_TRACE");

    const QString html = benchNewsletter(200 * 1024, 7);
    // The server answers from a thread of its own, as a real one answers from elsewhere while
    // the window paints; RZ_BENCH_SERVER_INLINE keeps it between the window's frames instead.
    JourneyHarness::Options options;
    options.serverOnItsOwnThread = !qEnvironmentVariableIsSet("RZ_BENCH_SERVER_INLINE");
    JourneyHarness journey(options);
    QString newsletterId;
    QString smallId;
    journey.server().onServer(
        [&](localsuite::LocalSuiteServer &server) { seed(server, html, newsletterId, smallId); });
    if (!journey.signIn()) {
        std::fprintf(stderr, "sign-in failed\n");
        return 2;
    }
    QWidget *window = journey.window();
    PaintWatch watch;
    watch.window = window;
    app.installEventFilter(&watch);
    QNetworkAccessManager nam;
    const QUrl origin = journey.server().origin();
    // The holders of the pages shown now (each page makes its own).
    const auto shownCalendar = [window]() -> CalendarCubit * {
        for (auto *screen : window->findChildren<CalendarScreen *>())
            if (screen->isVisible())
                return screen->cubit();
        return nullptr;
    };
    const auto shownContacts = [window]() -> ContactsCubit * {
        for (auto *screen : window->findChildren<ContactsScreen *>())
            if (screen->isVisible())
                return screen->cubit();
        return nullptr;
    };
    const auto occurrencesShown = [&] {
        CalendarCubit *calendar = shownCalendar();
        const CalendarLoaded *loaded = calendar ? calendar->loaded() : nullptr;
        if (!loaded)
            return false;
        int n = 0;
        for (const QDate &day : loaded->byDay.days())
            n += int(loaded->byDay.at(day).size());
        return n >= kOccurrences;
    };
    const auto contactsShown = [&] {
        ContactsCubit *contacts = shownContacts();
        const auto *loaded = contacts ? std::get_if<ContactsLoaded>(&contacts->state()) : nullptr;
        return loaded && loaded->contacts.size() >= kContacts;
    };
    const auto isMonthGrid = [](QObject *o) {
        return o->inherits("MonthGridView") || (o->parent() && o->parent()->inherits("MonthGridView"));
    };
    const auto isContactsList = [](QObject *o) {
        return o->parent() && o->parent()->inherits("ContactsListView");
    };

    Row calendarRow{"calendar", {}, {}, 2.0};
    Row contactsRow{"contacts", {}, {}, 2.0};
    Row returnRow{"return-to-mail", {}, {}, 2.0};
    Row newsletterRow{"newsletter", {}, {}, 1.5};
    Row dialogRow{"settings-dialog", {}, {}, 1.0};
    int listPaintsDuringEntry = 0;
    const char *step = "start";

    // A visit to a module and back; the first of each is a warm-up, outside the figures.
    const auto visit = [&](const char *rail, const std::function<bool(QObject *)> &painted,
                           const std::function<bool()> &shown, const QString &dataPath, Row *row) {
        spinUntil([] { return false; }, 50);
        step = "closing the message";
        if (J::find(QStringLiteral("readingCloseButton"))
            && (!J::click(QStringLiteral("readingCloseButton"))
                || !spinUntil([&] { return journey.location() == QLatin1String("/mail/INBOX"); })))
            return false;
        spinUntil([] { return false; }, 50);
        step = rail;
        journey.server().clearRequests();
        QElapsedTimer t;
        watch.arm(painted, shown, &t);
        t.start();
        if (!J::click(QString::fromLatin1(rail)) || !spinUntil([&] { return watch.hit; }))
            return false;
        const double ms = msSince(t);
        const double frame = watch.paintedMs();
        const auto data = gets(journey.server().requests(), dataPath);
        if (trace) {
            // Every request made on the way in, with the ones the floor replays marked.
            for (const auto &r : journey.server().requests())
                std::fprintf(stderr, "%s %s %s %s\n", rail, r.path.contains(dataPath) ? "*" : " ",
                             qPrintable(r.method), qPrintable(r.path));
        }
        spinUntil([] { return false; }, 100);
        if (row) {
            row->measured.push_back(ms);
            row->frame.push_back(frame);
            row->floor.push_back(replay(origin, data, nam));
        }
        // Back to mail: the message list painted again.
        spinUntil([] { return false; }, 50);
        step = "back to mail";
        watch.arm(
            isMailList, [] { return J::find(QStringLiteral("mailShell")) != nullptr; }, &t);
        t.restart();
        if (!J::click(QStringLiteral("railMail")) || !spinUntil([&] { return watch.hit; }))
            return false;
        const double back = msSince(t);
        const double backFrame = watch.paintedMs();
        spinUntil([] { return false; }, 200);
        if (row) {
            returnRow.measured.push_back(back);
            returnRow.frame.push_back(backFrame);
            // The whole window painted once, as its showing paints it. A repaint() of the window
            // alone would leave out the widgets that paint all of their own area (the rows of
            // the list, the ribbon): the window's repaint only covers what they do not.
            for (QWidget *w : window->findChildren<QWidget *>())
                if (w->isVisible())
                    w->update();
            QElapsedTimer r;
            r.start();
            window->repaint();
            returnRow.floor.push_back(msSince(r));
        }
        return true;
    };

    const auto openNewsletter = [&](bool measured) {
        step = "short note";
        if (!clickRow(smallId) || !spinUntil([&] { return journey.location().endsWith(smallId); }))
            return false;
        spinUntil([] { return false; }, 150);
        const auto isLetterBody = [](QObject *o) {
            auto *browser = o->parent() ? qobject_cast<kit::SafeTextBrowser *>(o->parent()->parent())
                                        : nullptr;
            if (!browser)
                browser = qobject_cast<kit::SafeTextBrowser *>(o->parent());
            return browser && browser->isVisible() && browser->document()->characterCount() > 10000;
        };
        step = "newsletter";
        QElapsedTimer t;
        watch.arm(isLetterBody, nullptr, &t);
        t.start();
        if (!clickRow(newsletterId) || !spinUntil([&] { return watch.hit; }))
            return false;
        const double ms = msSince(t);
        const double frame = watch.paintedMs();
        if (!measured)
            return true;
        newsletterRow.measured.push_back(ms);
        newsletterRow.frame.push_back(frame);
        // The reference: the same body alone, laid out once at the width it was shown at.
        kit::SafeTextBrowser *browser = nullptr;
        for (auto *b : window->findChildren<kit::SafeTextBrowser *>())
            if (b->isVisible() && b->document()->characterCount() > 10000)
                browser = b;
        const int width = browser ? browser->viewport()->width() : 760;
        const int height = browser ? std::min(browser->viewport()->height(), window->height()) : 800;
        t.restart();
        kit::SafeTextDocument document;
        document.setUntrustedHtml(html);
        document.setTextWidth(width);
        QImage canvas(width, height, QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&canvas);
        document.drawContents(&painter, QRectF(0, 0, width, height));
        painter.end();
        newsletterRow.floor.push_back(msSince(t));
        return true;
    };

    const auto openSettings = [&](bool measured) {
        spinUntil([] { return false; }, 100);
        // The floor: one frame of the whole window as it stands under the dialog.
        watch.frames.clear();
        watch.timeFrames = true;
        step = "window frame";
        window->update();
        spinUntil([&] { return !watch.frames.empty(); });
        const double floor = watch.frames.front();
        watch.frames.clear();
        watch.listPaints = 0;
        watch.onlyUnderDialog = true;
        step = "settings";
        if (!J::click(QStringLiteral("headerSettingsButton")))
            return false;
        // The entry: until the page itself shows (its snapshot is dropped as the motion ends).
        const bool entered = spinUntil(
            [] { return J::find(QStringLiteral("settingsDialogClose")) != nullptr; });
        watch.timeFrames = false;
        watch.onlyUnderDialog = false;
        if (!entered)
            return false;
        if (measured) {
            dialogRow.measured.push_back(switchMedian(watch.frames));
            dialogRow.floor.push_back(floor);
            listPaintsDuringEntry = std::max(listPaintsDuringEntry, watch.listPaints);
        }
        spinUntil([] { return false; }, 100);
        step = "settings closing";
        if (!J::click(QStringLiteral("settingsDialogClose")))
            return false;
        const bool closed = spinUntil(
            [] { return J::find(QStringLiteral("settingsDialogClose")) == nullptr; });
        spinUntil([] { return false; }, 400); // the exit's motion
        return closed;
    };

    bool ok = visit("railCalendar", isMonthGrid, occurrencesShown, QStringLiteral("occurrences"), nullptr)
              && visit("railContacts", isContactsList, contactsShown, QStringLiteral("contacts"), nullptr)
              && openNewsletter(false) && openSettings(false);
    for (int i = 0; ok && i < runs; ++i) {
        ok = visit("railCalendar", isMonthGrid, occurrencesShown, QStringLiteral("occurrences"), &calendarRow)
             && visit("railContacts", isContactsList, contactsShown, QStringLiteral("contacts"), &contactsRow)
             && openNewsletter(true) && openSettings(true);
    }
    if (!ok) {
        std::fprintf(stderr, "a step did not happen: %s (location %s)\n", step,
                     qPrintable(journey.location()));
        J::saveScreenshot(QStringLiteral("bench-module-switch-stuck"));
        return 2;
    }

    bool met = true;
    for (const Row *row : {&calendarRow, &contactsRow, &returnRow, &newsletterRow, &dialogRow}) {
        const double m = switchMedian(row->measured);
        const double f = switchMedian(row->floor);
        const double ratio = f > 0 ? m / f : 0;
        bool rowMet = ratio <= row->goal;
        if (row == &dialogRow)
            rowMet = rowMet && listPaintsDuringEntry <= 2;
        met = met && rowMet;
        std::printf("%s: %.1f ms, floor %.1f ms, ratio %.2f (goal %.1f)\n", row->name, m, f, ratio, row->goal);
        if (!row->frame.empty())
            std::fprintf(stderr, "%s: %.1f ms to the end of the frame that painted it\n", row->name,
                         switchMedian(row->frame));
    }
    std::fprintf(stderr, "message list painted %d times during the dialog's entry\n", listPaintsDuringEntry);
    std::fflush(stdout);
    app.removeEventFilter(&watch);
    return met ? 0 : 1;
}
