// Lists and values whose size the server decides, in the real window signed in against the local
// server on a thread of its own, each case with a harness of its own:
//   accounts   `count` mail accounts (10,000 by default): the sign-in from the Enter on the password
//              to the first frame of the Inbox's rows, then a click on the account switcher until
//              its menu is drawn, then a click on the Sent folder until its rows show;
//   categories one message with `count` categories: the click on its row until its category chips
//              are drawn;
//   address    the default account's address of 1,000,000 characters: the Organisation page from
//              the rail's click until its banner is drawn, then Settings > Accounts from the click
//              on its entry until the account's address is drawn.
// Per step it prints
//   `<step>: shown in <ms> ms, longest pause <ms> ms[, <width check>]`
// the longest pause being the longest time the window went without answering (a 5 ms tick) from
// the input until it showed, plus 300 ms of the frames after. The width checks say whether the
// view stayed within the window. Exits 1 when a pause reaches 1 s or a view is wider than its
// window.
//   QT_QPA_PLATFORM=offscreen bench_server_sizes [all|accounts|categories|address] [count] [step
//   time-out in s]
#include "bench_measure.h"

#include "localsuite/local_suite_server.h"
#include "localsuite/mailbox_store.h"
#include "support/journey_harness.h"
#include "tests/journeys/shell/shell_journey_support.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonDocument>
#include <QMenu>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QSet>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <memory>

namespace {

using J = JourneyHarness;

constexpr double kGoalMs = 1000;
constexpr int kHuge = 1000000;

int stepTimeoutMs = 300000;
bool met = true;

void settle(int ms)
{
    J::waitFor([] { return false; }, ms);
}

struct Figures {
    double shownMs = -1;
    double pauseMs = 0;
};

// Notes every widget that paints while it lives, whenever that widget is first looked for: a
// view may well paint in the same turn of the event loop that makes it.
class Paints : public QObject {
public:
    Paints() { qApp->installEventFilter(this); }
    ~Paints() override { qApp->removeEventFilter(this); }
    bool painted(const QWidget *widget) const { return painted_.contains(widget); }

protected:
    bool eventFilter(QObject *object, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            painted_.insert(object);
        return false;
    }

private:
    QSet<const QObject *> painted_;
};

// Gives the input (`act`), then waits until `shown` names a widget and that widget has painted
// since the input (or, `painted` false, until it names one).
Figures measure(const std::function<bool()> &act, const std::function<QWidget *()> &shown, bool painted = true)
{
    Figures figures;
    Paints paints;
    bench::PauseWatch pauses;
    pauses.start();
    QElapsedTimer clock;
    clock.start();
    const bool ok = act()
                    && J::waitFor(
                        [&] {
                            QWidget *widget = shown();
                            return widget && (!painted || paints.painted(widget));
                        },
                        stepTimeoutMs);
    if (ok)
        figures.shownMs = bench::elapsedMs(clock);
    settle(300);
    pauses.stop();
    figures.pauseMs = pauses.longest();
    return figures;
}

void report(const char *step, const Figures &f, const QString &widths = {})
{
    if (f.shownMs < 0) {
        std::printf("%s: not shown within %d s, longest pause %.0f ms\n", step, stepTimeoutMs / 1000,
                    f.pauseMs);
        met = false;
    } else {
        std::printf("%s: shown in %.0f ms, longest pause %.0f ms%s%s\n", step, f.shownMs, f.pauseMs,
                    widths.isEmpty() ? "" : ", ", qPrintable(widths));
        met = met && f.pauseMs < kGoalMs;
    }
    std::fflush(stdout);
}

// "<name> <width> px in a <window> px window": whether the widget's right edge stays inside its
// window (and the window kept the size the harness gave it).
QString widthCheck(const char *name, QWidget *widget, int windowWidthBefore)
{
    if (!widget)
        return QStringLiteral("%1 not found").arg(QLatin1String(name));
    QWidget *window = widget->window();
    const int right = widget->mapTo(window, QPoint(widget->width(), 0)).x();
    const bool inside = right <= window->width() && window->width() <= windowWidthBefore;
    met = met && inside;
    return QStringLiteral("%1 %2 px wide, right edge at %3 px in a %4 px window (%5 px before): %6")
        .arg(QLatin1String(name))
        .arg(widget->width())
        .arg(right)
        .arg(window->width())
        .arg(windowWidthBefore)
        .arg(inside ? QStringLiteral("within") : QStringLiteral("WIDER"));
}

QWidget *visible(const QString &name)
{
    QWidget *found = J::find(name);
    return found && found->isVisible() ? found : nullptr;
}

QWidget *inboxRows()
{
    auto *rows = J::find<QAbstractItemView>(QStringLiteral("messageRows"));
    return rows && rows->model() && rows->model()->rowCount() > 0 ? rows->viewport() : nullptr;
}

QString defaultAccountOf(JourneyHarness &journey)
{
    return journey.server().onServer([](localsuite::LocalSuiteServer &server) {
        return server.db()
            .scalar(QStringLiteral("SELECT id FROM accounts WHERE is_default = 1 AND email_address = ?"),
                    {QStringLiteral("demo@example.test")})
            .toString();
    });
}

// RZ_BENCH_THEME ("light", "dark") and RZ_BENCH_WIDTH (px) change the window's look and width;
// with RZ_BENCH_SHOTS naming a folder, the windows are saved there after each step, to be looked
// at.
JourneyHarness::Options options()
{
    JourneyHarness::Options o;
    o.serverOnItsOwnThread = true;
    if (qEnvironmentVariableIsSet("RZ_BENCH_THEME"))
        o.theme = qEnvironmentVariable("RZ_BENCH_THEME");
    if (const int width = qEnvironmentVariableIntValue("RZ_BENCH_WIDTH"); width > 0)
        o.size.setWidth(width);
    return o;
}

void shoot(const char *step)
{
    if (qEnvironmentVariableIsSet("RZ_BENCH_SHOTS"))
        J::saveScreenshot(QStringLiteral("bench-server-sizes-%1").arg(QLatin1String(step)),
                          qEnvironmentVariable("RZ_BENCH_SHOTS"));
}

// The median time of a GET of the account list with its JSON parse, in the window's thread.
double accountListMs(JourneyHarness &journey)
{
    QNetworkAccessManager nam;
    const QString token = journey.server().accessTokenFor();
    return bench::medianMs(3, [&] {
        QNetworkRequest request(journey.server().origin().resolved(QUrl(QStringLiteral("/api/v1/accounts"))));
        request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
        QNetworkReply *reply = nam.get(request);
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        if (QJsonDocument::fromJson(reply->readAll()).isNull())
            std::fprintf(stderr, "accounts: no JSON\n");
        reply->deleteLater();
    });
}

// The sign-in page's steps up to the password typed; the Enter is the measured input.
bool upToThePassword(JourneyHarness &journey)
{
    return journey.start() && J::waitFor([] { return visible(QStringLiteral("loginEmailField")); }, 15000)
           && J::click(QStringLiteral("loginEmailField"))
           && (J::type(QStringLiteral("demo@example.test")), true)
           && J::click(QStringLiteral("loginContinueButton"))
           && J::waitFor([] { return visible(QStringLiteral("loginPasswordField")); })
           && J::click(QStringLiteral("loginPasswordField")) && (J::type(QStringLiteral("demo1234")), true);
}

bool accounts(int count)
{
    JourneyHarness journey(options());
    journey.server().onServer([count](localsuite::LocalSuiteServer &server) {
        localsuite::Database &db = server.db();
        const QString userId = db.scalar(QStringLiteral("SELECT id FROM users WHERE email = ?"),
                                         {QStringLiteral("demo@example.test")})
                                   .toString();
        const int existing
            = db.scalar(QStringLiteral("SELECT COUNT(*) FROM accounts WHERE user_id = ?"), {userId}).toInt();
        db.exec(QStringLiteral("BEGIN"));
        for (int i = existing; i < count; ++i)
            db.exec(QStringLiteral(
                        "INSERT INTO accounts (id, user_id, account_type, transport_type, auth_type, "
                        "email_address, display_name, status, has_submission_server, "
                        "has_credentials, quota_bytes, used_bytes, position) "
                        "VALUES (?, ?, 'IMAP', 'IMAP', 'PASSWORD', ?, ?, 'CONNECTED', 1, 1, 0, 0, ?)"),
                    {QStringLiteral("acc-many-%1").arg(i), userId,
                     QStringLiteral("mailbox%1@many-accounts.test").arg(i),
                     QStringLiteral("Mailbox %1").arg(i), 100 + i});
        db.exec(QStringLiteral("COMMIT"));
    });
    if (!upToThePassword(journey)) {
        std::fprintf(stderr, "accounts: the sign-in page did not come\n");
        return false;
    }
    const int windowWidth = journey.window()->width();
    report("accounts: sign-in to the Inbox's first frame", measure(
                                                               [] {
                                                                   J::press(Qt::Key_Return);
                                                                   return true;
                                                               },
                                                               inboxRows));
    settle(500);
    // The server's own share of that wait: its answer to the account list, beside how often the
    // window asked for it.
    int asked = 0;
    for (const localsuite::LoggedRequest &request : journey.server().requests())
        asked += request.method == u"GET" && request.path == u"/api/v1/accounts";
    std::printf(
        "accounts: the server answers GET /api/v1/accounts (with its parse) in %.0f ms; asked %d times "
        "while signing in\n",
        accountListMs(journey), asked);

    // The switcher opens its menu from the press and holds the click there until the menu
    // closes: a watch closes it once drawn.
    Paints menuPaints;
    auto menuDrawn = std::make_shared<bool>(false);
    QTimer closer;
    closer.setInterval(5);
    QObject::connect(&closer, &QTimer::timeout, [&menuPaints, menuDrawn, &closer] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu || !menu->isVisible() || !menuPaints.painted(menu))
            return;
        *menuDrawn = true;
        closer.stop();
        shoot("account-menu");
        menu->close();
    });
    const Figures opened = measure(
        [&] {
            closer.start();
            return J::click(QStringLiteral("accountSwitcher"));
        },
        [&]() -> QWidget * { return *menuDrawn ? journey.window() : nullptr; }, false);
    report("accounts: click on the account switcher to its menu drawn", opened);
    closer.stop();
    settle(500);

    const FolderListLoaded *loaded = shelljourney::folders();
    const std::optional<Folder> sent = loaded ? loaded->folderByType(QStringLiteral("SENT")) : std::nullopt;
    if (!sent) {
        std::fprintf(stderr, "accounts: no Sent folder\n");
        return false;
    }
    const QString sentId = sent->id;
    report("accounts: click on the Sent folder to its rows",
           measure([&sentId] { return shelljourney::clickFolder(sentId); },
                   [&sentId]() -> QWidget * {
                       const MessageListLoaded *list = shelljourney::shownList();
                       return list && shelljourney::openList()->folderId() == sentId
                                      && !list->messages.isEmpty()
                                  ? inboxRows()
                                  : nullptr;
                   }),
           widthCheck("folder pane", J::find(QStringLiteral("accountSwitcher")), windowWidth));
    shoot("accounts");
    return true;
}

bool categories(int count)
{
    JourneyHarness journey(options());
    if (!journey.signIn()) {
        std::fprintf(stderr, "categories: sign-in failed\n");
        return false;
    }
    const FolderListLoaded *loaded = shelljourney::folders();
    const std::optional<Folder> archive = loaded ? loaded->folderByType(QStringLiteral("ARCHIVE"))
                                                 : std::nullopt;
    if (!loaded || !loaded->accountId || !archive) {
        std::fprintf(stderr, "categories: no archive folder\n");
        return false;
    }
    const QString accountId = *loaded->accountId;
    const QString archiveId = archive->id;
    const QString id = journey.server().onServer([&](localsuite::LocalSuiteServer &server) {
        localsuite::MailboxStore store(server);
        localsuite::NewMessage m;
        m.accountId = accountId;
        m.folderId = archiveId;
        m.subject = QStringLiteral("Many categories");
        m.fromAddress = QStringLiteral("sorter@example.test");
        m.bodyHtml = QStringLiteral("<p>Sorted many ways.</p>");
        m.receivedAt = QDateTime::currentDateTimeUtc();
        for (int i = 0; i < count; ++i)
            m.categories << QStringLiteral("Category %1").arg(i);
        const QString inserted = store.insert(m);
        store.refreshCounts(accountId);
        return inserted;
    });
    if (!shelljourney::clickFolder(archiveId) || !J::waitFor([&] {
            auto *rows = J::find<MessageRowsView>(QStringLiteral("messageRows"));
            return rows && shelljourney::rowOf(rows, id) >= 0;
        })) {
        std::fprintf(stderr, "categories: the archive does not list the message\n");
        return false;
    }
    settle(500);
    const int windowWidth = journey.window()->width();
    const Figures f = measure([&id] { return shelljourney::clickMessage(id); },
                              [] { return visible(QStringLiteral("readingCategoryChips")); });
    shoot("categories");
    report("categories: click on the message to its chips drawn", f,
           widthCheck("chip row", visible(QStringLiteral("readingCategoryChips")), windowWidth)
               + QStringLiteral("; ")
               + widthCheck("reading pane", visible(QStringLiteral("messageDetailView")), windowWidth));
    return true;
}

bool address()
{
    JourneyHarness journey(options());
    const QString accountId = defaultAccountOf(journey);
    journey.server().onServer([&accountId](localsuite::LocalSuiteServer &server) {
        server.db().exec(QStringLiteral(
                             "UPDATE accounts SET email_address = ? || '@example.test' WHERE id = ?"),
                         {QString(kHuge, QLatin1Char('w')), accountId});
    });
    if (!upToThePassword(journey)) {
        std::fprintf(stderr, "address: the sign-in page did not come\n");
        return false;
    }
    const int windowWidth = journey.window()->width();
    report("address: sign-in to the Inbox's first frame", measure(
                                                              [] {
                                                                  J::press(Qt::Key_Return);
                                                                  return true;
                                                              },
                                                              inboxRows));
    shoot("address-signed-in");
    settle(500);

    const Figures org = measure([] { return J::click(QStringLiteral("railOrganisation")); },
                                [] { return visible(QStringLiteral("orgChartUnavailableBanner")); });
    shoot("organisation");
    report("address: Organisation page, click to banner drawn", org,
           widthCheck("banner", visible(QStringLiteral("orgChartUnavailableBanner")), windowWidth));
    settle(300);

    if (!J::click(QStringLiteral("railMail")) || !J::waitFor(inboxRows)
        || !J::click(QStringLiteral("headerSettingsButton"))
        || !J::waitFor([] { return visible(QStringLiteral("settingsDialogCategory-3")); })
        || !J::click(QStringLiteral("settingsDialogCategory-3"))) {
        std::fprintf(stderr, "address: no settings dialog\n");
        return false;
    }
    settle(300);
    const QString addressKey = QStringLiteral("settingsAccountAddress-") + accountId;
    const Figures settings = measure(
        [] {
            return J::click(QStringLiteral("settingsDialogCategory-0"))
                   && J::waitFor([] { return visible(QStringLiteral("settingsDialogSub-0")); })
                   && J::click(QStringLiteral("settingsDialogSub-0"));
        },
        [&addressKey] { return visible(addressKey); });
    shoot("settings-accounts");
    QWidget *dialog = visible(QStringLiteral("settingsDialog"));
    report("address: Settings > Accounts, click to the address drawn", settings,
           widthCheck("address", visible(addressKey), windowWidth) + QStringLiteral("; ")
               + QStringLiteral("dialog %1 px wide in a %2 px window")
                     .arg(dialog ? dialog->width() : -1)
                     .arg(journey.window()->width()));
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    bench::zoneAsAUserHasIt();
    qputenv("REZADAZED_AUTOMATED_TEST", "1");
    QApplication app(argc, argv);
    const QString which = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("all");
    const int count = argc > 2 ? std::max(2, QString::fromLocal8Bit(argv[2]).toInt()) : 10000;
    if (argc > 3)
        stepTimeoutMs = std::max(1, QString::fromLocal8Bit(argv[3]).toInt()) * 1000;
    const bool all = which == u"all";
    bool ran = true;
    if (all || which == u"accounts")
        ran = accounts(count) && ran;
    if (all || which == u"categories")
        ran = categories(count) && ran;
    if (all || which == u"address")
        ran = address() && ran;
    if (!ran)
        return 2;
    return met ? 0 : 1;
}
