/*
 * Exercises the router from matching a location to showing, stacking and ending pages. Each test
 * gets a fresh harness with a fixed route table and a scripted redirect, navigates with go, push,
 * pop or refresh, then reads the shown page, the location and the counters left by the builders. A
 * redirect can be held until the test releases it, which puts slow answers in a chosen order. A
 * page that navigation replaces may be deleted later, so tests flush deferred deletions before
 * checking that it is gone.
 */
#include "kit/change_notifier.h"
#include "kit/route_match.h"
#include "kit/router.h"
#include "kit/router_view.h"
#include "support/hang_guard.h"
#include "support/test_group.h"

#include <QCoroSignal>
#include <QCoroTask>
#include <QLabel>
#include <QSet>
#include <QSignalSpy>
#include <QtTest>

#include <memory>
#include <stdexcept>

using kit::RouteMatch;

namespace {

// A page that remembers the match it was built with, so that tests can read back what the router
// passed to its builder.
class Page : public QWidget {
public:
    RouteMatch match;
};

// Stands in for a page shared by several routes; input is replaced by the build and by each
// update, so it shows the latest match.
class ShellPage : public QWidget {
public:
    RouteMatch input;
    // Counts update calls only. Building sets input without touching it, so a new shell has 0.
    int updates = 0;
};

// Answers of the router's redirect, keyed by path, plus the means to hold an answer back
// until the test releases it (a slow redirect) or to make it fail.
struct ScriptedRedirect {
    // From path to answer. The key has no query, so an entry for /mail/INBOX also applies to
    // /mail/INBOX?parametres=1.
    QMap<QString, QString> targets;
    // Paths stay in here after a release, so a later check of the same path waits for the next
    // one.
    QSet<QString> held;
    // Paths for which the redirect throws instead of answering.
    QSet<QString> failing;
    // One notification wakes every check waiting at that moment, which lets two navigations answer
    // together.
    kit::ChangeNotifier release;
    // The locations checked, in order and with their query. A repeat means the redirect really ran
    // twice.
    QStringList seen;
};

// A route table shaped like the program's: plain pages, a shell over two mail routes, a
// route that only redirects, and an unknown-route page.
struct Harness {
    kit::Router router;
    ScriptedRedirect redirect;
    kit::ChangeNotifier authEvents;
    // How often each plain page was built, by route name. A name that was never built reads as 0;
    // shells are counted apart.
    QMap<QString, int> built;
    int shellsBuilt = 0;
    // The match last given to the unknown-route builder. Its error tells a failed navigation from
    // a location that simply has no route.
    RouteMatch lastUnknown;
    // The route names the shell waits hidden behind (none: it ends as it is left).
    QStringList keepShellFor;

    // Sets up the routes and callbacks but navigates nowhere, so a test's first go is also the
    // first redirect check and the first page.
    Harness()
    {
        router.setStartLocation(QStringLiteral("/mail/INBOX"));
        addPage(QStringLiteral("/login"), QStringLiteral("login"));
        // Both mail routes share one widget: the first visit builds it, and moving between them
        // only calls update with the new match.
        router.addShellRoute({
            .build =
                [this](const RouteMatch &m) {
                    ++shellsBuilt;
                    auto *shell = new ShellPage;
                    shell->setObjectName(QStringLiteral("shell"));
                    shell->input = m;
                    return shell;
                },
            .update =
                [](QWidget *w, const RouteMatch &m) {
                    // The cast holds because the router hands back the widget made by the build
                    // callback above, a ShellPage.
                    auto *shell = static_cast<ShellPage *>(w);
                    shell->input = m;
                    ++shell->updates;
                },
            .routes = {{.path = QStringLiteral("/mail/:folder"), .name = QStringLiteral("mail")},
                       {.path = QStringLiteral("/mail/:folder/:messageId"),
                        .name = QStringLiteral("mail-message")}},
            .keepAlive = [this](const RouteMatch &next) { return keepShellFor.contains(next.name); },
        });
        // It has no builder, so no page named settings exists; visiting it ends in the inbox with
        // a query that the shell can read.
        router.addRoute({.path = QStringLiteral("/settings"),
                         .name = QStringLiteral("settings"),
                         .redirect = [](const RouteMatch &) {
                             return std::optional<QString>(QStringLiteral("/mail/INBOX?parametres=1"));
                         }});
        addPage(QStringLiteral("/accounts/add"), QStringLiteral("accounts-add"));
        addPage(QStringLiteral("/calendar"), QStringLiteral("calendar"));
        // The slash at the end is deliberate: the pattern must still match /rules, as a matching
        // row checks.
        addPage(QStringLiteral("/rules/"), QStringLiteral("rules"));
        router.setUnknownRouteBuilder([this](const RouteMatch &m) {
            lastUnknown = m;
            auto *label = new QLabel(QStringLiteral("unknown: ") + m.location);
            label->setObjectName(QStringLiteral("unknown"));
            return label;
        });
        ScriptedRedirect *s = &redirect;
        router.setRedirect([s](const RouteMatch &m) -> QCoro::Task<std::optional<QString>> {
            // Noted before any wait, so a held check shows up in seen while its answer is still
            // outstanding.
            s->seen << m.location;
            // The wait comes before the lookup, so a target that the test adds while the check is
            // held still decides the answer.
            if (s->held.contains(m.path))
                co_await qCoro(&s->release, &kit::ChangeNotifier::notified);
            if (s->failing.contains(m.path))
                throw std::runtime_error("store locked");
            // A path without an entry answers nullopt, which lets the navigation stay where it is.
            const auto it = s->targets.constFind(m.path);
            if (it != s->targets.constEnd())
                co_return *it;
            co_return std::nullopt;
        });
        // From here on, a notified signal from authEvents makes the router check its current
        // location again.
        router.setRefreshSource(&authEvents, &kit::ChangeNotifier::notified);
    }

    void addPage(const QString &path, const QString &name)
    {
        // The name is captured by copy because the builder runs long after addPage has returned
        // and its reference argument may be gone.
        router.addRoute({.path = path, .name = name, .builder = [this, name](const RouteMatch &m) {
                             ++built[name];
                             auto *page = new Page;
                             page->setObjectName(name);
                             page->match = m;
                             return page;
                         }});
    }

    // An empty name means that no page is shown yet.
    QString pageName() const { return router.currentPage() ? router.currentPage()->objectName() : QString(); }
    // Valid only while a page made by addPage is on screen; the shell and the unknown-route label
    // are other types.
    RouteMatch pageMatch() const { return static_cast<Page *>(router.currentPage())->match; }
};

// deleteLater() only posts an event, and processEvents() does not deliver that kind. Sending it
// here, for all receivers, ends the waiting widgets at once so that a QPointer to them turns null.
void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Absent values read differently from empty ones in failure messages.
QString opt(const std::optional<QString> &value)
{
    return value ? *value : QStringLiteral("<absent>");
}

// Writes the map as "a=1;b=2". QMap iterates in key order, so the text does not depend on the
// order in the location: "from=&flag" gives "flag=;from=".
QString params(const QMap<QString, QString> &map)
{
    QStringList parts;
    for (auto it = map.begin(); it != map.end(); ++it)
        parts << it.key() + u'=' + it.value();
    return parts.join(u';');
}

} // namespace

class RouterTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before each test function and again for each data row, so counters and
    // scripted answers never carry over.
    void init() { h = std::make_unique<Harness>(); }
    void cleanup()
    {
        // The harness goes first because ending it can post deletions, which the flush then
        // delivers. A test that has already reset it does no harm here.
        h.reset();
        flushDeletes();
    }

    // An empty name means that no route matches. The last two columns use the text form made by
    // params().
    void matching_data()
    {
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("normalised");
        QTest::addColumn<QString>("pathParams");
        QTest::addColumn<QString>("queryParams");

        QTest::newRow("literal") << "/login"
                                 << "login"
                                 << "/login"
                                 << ""
                                 << "";
        QTest::newRow("trailing slash") << "/login/"
                                        << "login"
                                        << "/login"
                                        << ""
                                        << "";
        // The reverse of the row above: here the pattern has the slash and the location does not.
        QTest::newRow("pattern with trailing slash") << "/rules"
                                                     << "rules"
                                                     << "/rules"
                                                     << ""
                                                     << "";
        QTest::newRow("one param") << "/mail/INBOX"
                                   << "mail"
                                   << "/mail/INBOX"
                                   << "folder=INBOX"
                                   << "";
        QTest::newRow("two params") << "/mail/INBOX/m-42"
                                    << "mail-message"
                                    << "/mail/INBOX/m-42"
                                    << "folder=INBOX;messageId=m-42"
                                    << "";
        // Segments are split before they are decoded, so %2F puts a slash inside the folder
        // instead of starting a new segment. A plus stays a plus in a path.
        QTest::newRow("encoded segments") << "/mail/INBOX%2FArchive/a%20b+c"
                                          << "mail-message"
                                          << "/mail/INBOX%2FArchive/a%20b+c"
                                          << "folder=INBOX/Archive;messageId=a b+c"
                                          << "";
        // Only the query reads a plus as a space; the normalised location keeps the original
        // spelling.
        QTest::newRow("plus in query is a space") << "/mail/INBOX?q=hello+world&scope=all"
                                                  << "mail"
                                                  << "/mail/INBOX?q=hello+world&scope=all"
                                                  << "folder=INBOX"
                                                  << "q=hello world;scope=all";
        // A real plus in a query has to arrive as %2B, or it would turn into a space.
        QTest::newRow("encoded plus and at") << "/rules?from=a%2Bb%40x.fr"
                                             << "rules"
                                             << "/rules?from=a%2Bb%40x.fr"
                                             << ""
                                             << "from=a+b@x.fr";
        QTest::newRow("utf-8 value") << "/rules?from=%C3%A9t%C3%A9"
                                     << "rules"
                                     << "/rules?from=%C3%A9t%C3%A9"
                                     << ""
                                     << "from=été";
        // A key without "=" is kept with an empty value, just like one that ends in "=".
        QTest::newRow("empty and bare values") << "/rules?from=&flag"
                                               << "rules"
                                               << "/rules?from=&flag"
                                               << ""
                                               << "flag=;from=";
        QTest::newRow("repeated key: last wins") << "/rules?a=1&a=2"
                                                 << "rules"
                                                 << "/rules?a=1&a=2"
                                                 << ""
                                                 << "a=2";
        QTest::newRow("pair without key skipped") << "/rules?=x&b=1"
                                                  << "rules"
                                                  << "/rules?=x&b=1"
                                                  << ""
                                                  << "b=1";
        // A percent sign without two hex digits stays as text, so a badly typed query still
        // reaches its page.
        QTest::newRow("broken escape kept") << "/rules?p=100%&q=%zz"
                                            << "rules"
                                            << "/rules?p=100%&q=%zz"
                                            << ""
                                            << "p=100%;q=%zz";
        QTest::newRow("empty query dropped") << "/calendar?"
                                             << "calendar"
                                             << "/calendar"
                                             << ""
                                             << "";
        QTest::newRow("fragment dropped") << "/calendar#top"
                                          << "calendar"
                                          << "/calendar"
                                          << ""
                                          << "";
        // The match is the one for the start location itself, folder included, not a separate root
        // route.
        QTest::newRow("root is the start location") << "/"
                                                    << "mail"
                                                    << "/mail/INBOX"
                                                    << "folder=INBOX"
                                                    << "";
        QTest::newRow("empty is the start location") << ""
                                                     << "mail"
                                                     << "/mail/INBOX"
                                                     << "folder=INBOX"
                                                     << "";
        QTest::newRow("missing param") << "/mail"
                                       << ""
                                       << "/mail"
                                       << ""
                                       << "";
        // The empty segment is neither skipped nor accepted as a folder, so /mail//42 does not
        // turn into /mail/42.
        QTest::newRow("empty param") << "/mail//42"
                                     << ""
                                     << "/mail//42"
                                     << ""
                                     << "";
        QTest::newRow("too many segments") << "/calendar/2026"
                                           << ""
                                           << "/calendar/2026"
                                           << ""
                                           << "";
        QTest::newRow("case matters") << "/Login"
                                      << ""
                                      << "/Login"
                                      << ""
                                      << "";
        // The query is parsed even without a route, so the unknown page can read it.
        QTest::newRow("unknown keeps query") << "/nowhere?x=1"
                                             << ""
                                             << "/nowhere?x=1"
                                             << ""
                                             << "x=1";
    }

    void matching()
    {
        QFETCH(QString, location);
        QFETCH(QString, name);
        QFETCH(QString, normalised);
        QFETCH(QString, pathParams);
        QFETCH(QString, queryParams);

        // match() only looks up the location. No page is built and the scripted redirect plays no
        // part.
        const RouteMatch m = h->router.match(location);
        QCOMPARE(m.name, name);
        QCOMPARE(m.isUnknown(), name.isEmpty());
        QCOMPARE(m.location, normalised);
        QCOMPARE(params(m.pathParams), pathParams);
        QCOMPARE(params(m.queryParams), queryParams);
    }

    void optionalParams()
    {
        const RouteMatch m = h->router.match(QStringLiteral("/rules?from="));
        // A key with an empty value is present; opt() keeps it apart from a missing one, which
        // reads <absent>.
        QCOMPARE(opt(m.queryParam(QStringLiteral("from"))), QString());
        QCOMPARE(opt(m.queryParam(QStringLiteral("to"))), QStringLiteral("<absent>"));
        QCOMPARE(opt(m.pathParam(QStringLiteral("folder"))), QStringLiteral("<absent>"));
    }

    void encodedComponentsRoundTrip_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("plain") << "INBOX";
        // Holds each character that splits a location. If the encoder left one as it is, the
        // folder or the q value would be cut short.
        QTest::newRow("separators") << "a/b?c&d=e#f";
        QTest::newRow("plus and space") << "a+b c";
        QTest::newRow("percent") << "100%";
        QTest::newRow("accents") << "élève@exemple.fr";
    }

    void encodedComponentsRoundTrip()
    {
        QFETCH(QString, text);
        // The same text goes through both encoders, since a path segment and a query value treat
        // plus differently. The scope pair after it shows that the value ended where it should.
        const QString location = QStringLiteral("/mail/") + kit::encodeLocationSegment(text)
                                 + QStringLiteral("?q=") + kit::encodeQueryComponent(text)
                                 + QStringLiteral("&scope=x");
        const RouteMatch m = h->router.match(location);
        QCOMPARE(m.name, QStringLiteral("mail"));
        QCOMPARE(m.pathParams.value(QStringLiteral("folder")), text);
        QCOMPARE(m.queryParams.value(QStringLiteral("q")), text);
        QCOMPARE(m.queryParams.value(QStringLiteral("scope")), QStringLiteral("x"));
    }

    void goShowsThePageInTheView()
    {
        kit::RouterView view(&h->router);
        QSignalSpy pages(&h->router, &kit::Router::currentPageChanged);
        QSignalSpy locations(&h->router, &kit::Router::locationChanged);

        h->router.go(QStringLiteral("/calendar"));
        QCOMPARE(h->router.currentLocation(), QStringLiteral("/calendar"));
        QCOMPARE(h->pageName(), QStringLiteral("calendar"));
        QCOMPARE(view.currentWidget(), h->router.currentPage());
        // One go means one signal of each kind, even though this one also shows the first page.
        QCOMPARE(pages.count(), 1);
        QCOMPARE(locations.count(), 1);
        QCOMPARE(locations.at(0).at(0).toString(), QStringLiteral("/calendar"));

        // A QPointer turns null when its widget is deleted, so it can be checked after the page
        // has ended.
        QPointer<QWidget> calendar = h->router.currentPage();
        h->router.go(QStringLiteral("/rules?from=a%40b.fr"));
        QCOMPARE(h->router.currentLocation(), QStringLiteral("/rules?from=a%40b.fr"));
        QCOMPARE(view.currentWidget(), h->router.currentPage());
        // go replaces the stack instead of adding to it, which is why the calendar page ends.
        QCOMPARE(h->router.depth(), 1);
        flushDeletes();
        QVERIFY(calendar.isNull());
    }

    void redirects_data()
    {
        QTest::addColumn<QStringList>("targets"); // "from>to"
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("finalLocation");
        QTest::addColumn<QStringList>("seen");

        QTest::newRow("stay") << QStringList() << "/calendar"
                              << "/calendar" << QStringList{"/calendar"};
        // The target of a redirect is checked as well, so /login appears in seen although it
        // answers "stay".
        QTest::newRow("to login") << QStringList{"/mail/INBOX>/login"} << "/mail/INBOX"
                                  << "/login" << QStringList{"/mail/INBOX", "/login"};
        // The root is turned into the start location before the check, so the redirect never sees
        // "/".
        QTest::newRow("start location redirected") << QStringList{"/mail/INBOX>/login"} << "/"
                                                   << "/login" << QStringList{"/mail/INBOX", "/login"};
        QTest::newRow("chain") << QStringList{"/a>/b", "/b>/calendar"} << "/a"
                               << "/calendar" << QStringList{"/a", "/b", "/calendar"};
        // The answer is compared after normalising: /calendar/ equals /calendar, so this counts as
        // staying and is not checked a second time.
        QTest::newRow("same location means stay") << QStringList{"/calendar>/calendar/"} << "/calendar"
                                                  << "/calendar" << QStringList{"/calendar"};
        // The router's redirect is asked first and lets /settings pass, then the route's own
        // answer applies, and the router's redirect is asked again about the new location.
        QTest::newRow("route redirect then router redirect again")
            << QStringList() << "/settings"
            << "/mail/INBOX?parametres=1" << QStringList{"/settings", "/mail/INBOX?parametres=1"};
        // If the route's own redirect ran first, seen would hold the inbox location instead of
        // /login.
        QTest::newRow("router redirect before route redirect")
            << QStringList{"/settings>/login"} << "/settings"
            << "/login" << QStringList{"/settings", "/login"};
        // No route matches /welcome, so this ends on the unknown page, and the location is still
        // the one the redirect gave.
        QTest::newRow("route redirect result redirected too")
            << QStringList{"/mail/INBOX>/welcome"} << "/settings"
            << "/welcome" << QStringList{"/settings", "/mail/INBOX?parametres=1", "/welcome"};
    }

    void redirects()
    {
        QFETCH(QStringList, targets);
        QFETCH(QString, location);
        QFETCH(QString, finalLocation);
        QFETCH(QStringList, seen);
        // "/a>/b" is stored as key /a with target /b.
        for (const QString &t : targets)
            h->redirect.targets.insert(t.section(u'>', 0, 0), t.section(u'>', 1));

        // A redirect that doesn't wait finishes inside go, so the results can be compared straight
        // away.
        h->router.go(location);
        QCOMPARE(h->router.currentLocation(), finalLocation);
        QCOMPARE(h->redirect.seen, seen);
        // However many redirects it took, the chain leaves a single entry on the stack.
        QCOMPARE(h->router.depth(), 1);
    }

    void redirectLoopEndsOnTheUnknownPage()
    {
        h->redirect.targets.insert(QStringLiteral("/x"), QStringLiteral("/y"));
        h->redirect.targets.insert(QStringLiteral("/y"), QStringLiteral("/x"));
        h->router.go(QStringLiteral("/x"));
        QCOMPARE(h->pageName(), QStringLiteral("unknown"));
        QVERIFY(!h->lastUnknown.error.isEmpty());
        // The first check plus one for each followed redirect, up to the limit: x, y, x and so on,
        // then the router gives up.
        QCOMPARE(h->redirect.seen.size(), kit::Router::kRedirectLimit + 1);
    }

    void failingRedirectShowsTheUnknownPage()
    {
        h->redirect.failing.insert(QStringLiteral("/calendar"));
        h->router.go(QStringLiteral("/calendar"));
        QCOMPARE(h->pageName(), QStringLiteral("unknown"));
        // The failed location is kept as asked, not replaced by another address.
        QCOMPARE(h->lastUnknown.location, QStringLiteral("/calendar"));
        QVERIFY(!h->lastUnknown.error.isEmpty());
        // /calendar has a route, but after the failure the current match is unknown and the page's
        // builder has not run.
        QVERIFY(h->router.currentMatch().isUnknown());
        QCOMPARE(h->built.value(QStringLiteral("calendar")), 0);
    }

    void refreshRunsTheRedirectAgain()
    {
        h->router.go(QStringLiteral("/mail/INBOX"));
        QCOMPARE(h->shellsBuilt, 1);
        // Created after the first go, so that they count only what the refreshes cause.
        QSignalSpy pages(&h->router, &kit::Router::currentPageChanged);
        QSignalSpy locations(&h->router, &kit::Router::locationChanged);

        // Nothing changed for the redirect: the page stays as it is.
        Q_EMIT h->authEvents.notified();
        // The second entry proves that the redirect did run; without it, the unchanged page below
        // would say nothing.
        QCOMPARE(h->redirect.seen, (QStringList{"/mail/INBOX", "/mail/INBOX"}));
        QCOMPARE(h->shellsBuilt, 1);
        QCOMPARE(pages.count(), 0);
        QCOMPARE(locations.count(), 0);

        // The session went away: the same signal now moves to the login page.
        h->redirect.targets.insert(QStringLiteral("/mail/INBOX"), QStringLiteral("/login"));
        Q_EMIT h->authEvents.notified();
        QCOMPARE(h->router.currentLocation(), QStringLiteral("/login"));
        QCOMPARE(h->pageName(), QStringLiteral("login"));
        QCOMPARE(pages.count(), 1);
    }

    void refreshRestartsTheNavigationInProgress()
    {
        h->redirect.held.insert(QStringLiteral("/calendar"));
        h->router.go(QStringLiteral("/calendar"));
        // The first navigation is still waiting for its answer, and the location changes only once
        // a page is shown.
        QCOMPARE(h->router.currentLocation(), QString());

        h->redirect.targets.insert(QStringLiteral("/calendar"), QStringLiteral("/login"));
        h->router.refresh();
        // The refresh asks again about the pending location, not the current one, which is still
        // empty. The new check is held too.
        QCOMPARE(h->redirect.seen, (QStringList{"/calendar", "/calendar"}));

        // Wakes both checks, the old one and its restart, and both now answer /login.
        h->redirect.release.notifyListeners();
        QTRY_COMPARE(h->router.currentLocation(), QStringLiteral("/login"));
        QCOMPARE(h->built.value(QStringLiteral("calendar")), 0);
        // Exactly one build: the answer to the abandoned check was ignored, although it named the
        // same page.
        QCOMPARE(h->built.value(QStringLiteral("login")), 1);
    }

    void staleRedirectIsDropped_data()
    {
        // False lets /login show before the older answer arrives; true makes one release wake both
        // checks.
        QTest::addColumn<bool>("newerIsSlowToo");
        QTest::newRow("newer answers at once") << false;
        QTest::newRow("both answer together") << true;
    }

    void staleRedirectIsDropped()
    {
        QFETCH(bool, newerIsSlowToo);
        h->redirect.held.insert(QStringLiteral("/calendar"));
        if (newerIsSlowToo)
            h->redirect.held.insert(QStringLiteral("/login"));

        h->router.go(QStringLiteral("/calendar"));
        h->router.go(QStringLiteral("/login"));
        // The older redirect answers last (or together with the newer one): it must not win.
        h->redirect.release.notifyListeners();
        // QTRY_COMPARE runs the event loop until the value fits, which gives the woken checks time
        // to finish.
        QTRY_COMPARE(h->router.currentLocation(), QStringLiteral("/login"));
        // A late answer could still be queued. Running the events and comparing again shows that
        // it does not replace the page.
        QCoreApplication::processEvents();
        QCOMPARE(h->router.currentLocation(), QStringLiteral("/login"));
        QCOMPARE(h->built.value(QStringLiteral("calendar")), 0);
        QCOMPARE(h->built.value(QStringLiteral("login")), 1);
    }

    void shellIsKeptAcrossItsChildren()
    {
        QSignalSpy pages(&h->router, &kit::Router::currentPageChanged);
        h->router.go(QStringLiteral("/mail/INBOX"));
        // dynamic_cast because ShellPage has no Q_OBJECT, which qobject_cast needs; a null result
        // means that another page is shown.
        auto *shell = dynamic_cast<ShellPage *>(h->router.currentPage());
        QVERIFY(shell);
        QCOMPARE(opt(shell->input.pathParam(QStringLiteral("folder"))), QStringLiteral("INBOX"));
        QCOMPARE(opt(shell->input.pathParam(QStringLiteral("messageId"))), QStringLiteral("<absent>"));

        h->router.go(QStringLiteral("/mail/Sent/m%2F7?q=from%3Aana+report&scope=all"));
        QCOMPARE(h->router.currentPage(), shell);
        QCOMPARE(h->shellsBuilt, 1);
        // Moving to the other mail route reached the same widget through update, not through a
        // second build.
        QCOMPARE(shell->updates, 1);
        // Still the one signal from the first go: the location changed, but the widget did not.
        QCOMPARE(pages.count(), 1);
        QCOMPARE(shell->input.name, QStringLiteral("mail-message"));
        QCOMPARE(opt(shell->input.pathParam(QStringLiteral("folder"))), QStringLiteral("Sent"));
        QCOMPARE(opt(shell->input.pathParam(QStringLiteral("messageId"))), QStringLiteral("m/7"));
        QCOMPARE(opt(shell->input.queryParam(QStringLiteral("q"))), QStringLiteral("from:ana report"));
        QCOMPARE(opt(shell->input.queryParam(QStringLiteral("scope"))), QStringLiteral("all"));

        // The route's redirect leads back into the shell, so even this detour keeps the widget.
        h->router.go(QStringLiteral("/settings"));
        QCOMPARE(h->router.currentPage(), shell);
        QCOMPARE(opt(shell->input.queryParam(QStringLiteral("parametres"))), QStringLiteral("1"));
        // The whole match is replaced on update, so the message id of the previous visit does not
        // linger.
        QCOMPARE(opt(shell->input.pathParam(QStringLiteral("messageId"))), QStringLiteral("<absent>"));

        // Leaving the shell's routes ends it; coming back builds a new one.
        QPointer<QWidget> old(shell);
        h->router.go(QStringLiteral("/calendar"));
        // The old shell must really be gone before the next visit, so that the second build counts
        // as a new one.
        flushDeletes();
        QVERIFY(old.isNull());
        h->router.go(QStringLiteral("/mail/INBOX"));
        QCOMPARE(h->shellsBuilt, 2);
    }

    void keptShellComesBack_data()
    {
        QTest::addColumn<QString>("leaveTo");
        QTest::addColumn<bool>("kept");
        QTest::newRow("another module") << "/calendar" << true;
        QTest::newRow("signing out") << "/login" << false;
        QTest::newRow("a page it is not kept for") << "/accounts/add" << false;
        // An unknown location has an empty route name, which the keep list does not contain.
        QTest::newRow("unknown location") << "/nowhere" << false;
    }

    void keptShellComesBack()
    {
        QFETCH(QString, leaveTo);
        QFETCH(bool, kept);
        h->keepShellFor = QStringList{QStringLiteral("calendar"), QStringLiteral("rules")};
        kit::RouterView view(&h->router);
        h->router.go(QStringLiteral("/mail/INBOX"));
        QPointer<QWidget> shell = h->router.currentPage();
        QVERIFY(shell);

        h->router.go(leaveTo);
        // Without the flush, a shell that is only waiting for its deletion would still look kept.
        flushDeletes();
        QCOMPARE(!shell.isNull(), kept);
        // If the shell has ended, data() is null, and the list of kept pages must not contain that
        // either.
        QCOMPARE(h->router.keptPages().contains(shell.data()), kept);
        if (kept) {
            QCOMPARE(view.currentWidget(), h->router.currentPage());
            // A kept shell stays alive but hidden, while the view shows the page that took its
            // place.
            QVERIFY(shell->isHidden());
        }

        h->router.go(QStringLiteral("/mail/Sent"));
        // A kept shell serves the second visit, so the count stays 1; otherwise a new one makes it
        // 2.
        QCOMPARE(h->shellsBuilt, kept ? 1 : 2);
        // Back on screen, the shell leaves the kept list. In the other case there was nothing in
        // it.
        QVERIFY(h->router.keptPages().isEmpty());
        auto *shown = static_cast<ShellPage *>(h->router.currentPage());
        QCOMPARE(view.currentWidget(), shown);
        QCOMPARE(opt(shown->input.pathParam(QStringLiteral("folder"))), QStringLiteral("Sent"));
        if (kept) {
            QCOMPARE(shown, shell.data());
            // The return passes the new folder through one update, so the kept shell does not show
            // its old INBOX match.
            QCOMPARE(shown->updates, 1);
        }
    }

    // Released, a kept page ends and the next visit builds it anew; one not released and the
    // page on screen stay.
    void releasedKeptPageIsBuiltAgain()
    {
        h->keepShellFor = QStringList{QStringLiteral("calendar")};
        h->router.go(QStringLiteral("/mail/INBOX"));
        QPointer<QWidget> shell = h->router.currentPage();
        h->router.go(QStringLiteral("/calendar"));
        QPointer<QWidget> calendar = h->router.currentPage();
        // The router asks the function about its kept pages and ends those it answers true for;
        // here it refuses, so the shell must survive the flush.
        h->router.releaseKept([](QWidget *) { return false; });
        flushDeletes();
        QVERIFY(shell);
        QCOMPARE(h->router.keptPages(), QList<QWidget *>{shell.data()});
        // Now it accepts everything, yet the calendar page stays because it is on screen and not
        // kept.
        h->router.releaseKept([](QWidget *) { return true; });
        flushDeletes();
        QVERIFY(shell.isNull());
        QVERIFY(h->router.keptPages().isEmpty());
        QVERIFY(calendar);
        QCOMPARE(h->router.currentPage(), calendar.data());
        h->router.go(QStringLiteral("/mail/INBOX"));
        QCOMPARE(h->shellsBuilt, 2);
    }

    // From one module to another the shell stays kept; a page it is not kept for ends it, and so
    // does the router's end.
    void keptShellEndsWhereItIsNotKept()
    {
        h->keepShellFor = QStringList{QStringLiteral("calendar"), QStringLiteral("rules")};
        h->router.go(QStringLiteral("/mail/INBOX"));
        QPointer<QWidget> shell = h->router.currentPage();
        h->router.go(QStringLiteral("/calendar"));
        h->router.go(QStringLiteral("/rules"));
        // Pushed on top of rules, and its task is still waiting when the redirect below clears the
        // stack.
        auto rules = h->router.push(QStringLiteral("/calendar"));
        flushDeletes();
        QVERIFY(shell);
        // Two changes of page and a push later, the shell is still the one kept page, since the
        // list names both modules.
        QCOMPARE(h->router.keptPages(), QList<QWidget *>{shell.data()});
        // Renewal refused: the redirect sends every page to the sign-in.
        h->redirect.targets.insert(QStringLiteral("/calendar"), QStringLiteral("/login"));
        h->authEvents.notifyListeners();
        QTRY_COMPARE(h->pageName(), QStringLiteral("login"));
        flushDeletes();
        QVERIFY(shell.isNull());
        QVERIFY(h->router.keptPages().isEmpty());
        // The sign-in replaced the stack, so the pushed page can't return a value and its task
        // completes with an invalid QVariant.
        QCOMPARE(QCoro::waitFor(rules), QVariant());

        // Without this, the calendar would lead to /login again, and the shell would not be kept
        // for the last part.
        h->redirect.targets.clear();
        h->router.go(QStringLiteral("/mail/INBOX"));
        shell = h->router.currentPage();
        h->router.go(QStringLiteral("/calendar"));
        h.reset();
        // No flush before this check: a page kept hidden is deleted together with the router, not
        // later.
        QVERIFY(shell.isNull());
    }

    void shellFollowsPushAndPop()
    {
        h->router.go(QStringLiteral("/mail/INBOX"));
        auto *shell = dynamic_cast<ShellPage *>(h->router.currentPage());
        QVERIFY(shell);

        auto opened = h->router.push(QStringLiteral("/mail/INBOX/42"));
        // Two entries now show the same widget, each with its own match.
        QCOMPARE(h->router.depth(), 2);
        QCOMPARE(h->router.currentPage(), shell);
        QCOMPARE(opt(shell->input.pathParam(QStringLiteral("messageId"))), QStringLiteral("42"));

        // Popping gives the shell the match of the entry below, so the message id goes away
        // without a new build.
        QVERIFY(h->router.pop());
        QCOMPARE(h->router.currentPage(), shell);
        QCOMPARE(h->router.currentLocation(), QStringLiteral("/mail/INBOX"));
        QCOMPARE(opt(shell->input.pathParam(QStringLiteral("messageId"))), QStringLiteral("<absent>"));
        QCOMPARE(h->shellsBuilt, 1);
        // Delivers any deletion the pop may have posted; otherwise the next check could not fail.
        flushDeletes();
        QVERIFY(QPointer<QWidget>(shell)); // still shown: not deleted with the popped entry
        // A pop without a value completes the push with an invalid QVariant.
        QCOMPARE(QCoro::waitFor(opened), QVariant());
    }

    void unknownRouteGetsTheLocation()
    {
        h->router.go(QStringLiteral("/nowhere/else?x=1"));
        QCOMPARE(h->pageName(), QStringLiteral("unknown"));
        QCOMPARE(static_cast<QLabel *>(h->router.currentPage())->text(),
                 QStringLiteral("unknown: /nowhere/else?x=1"));
        // No route matched, which is an ordinary outcome, so error stays empty, unlike after a
        // redirect loop or a failure.
        QVERIFY(h->lastUnknown.error.isEmpty());
        QCOMPARE(h->router.currentLocation(), QStringLiteral("/nowhere/else?x=1"));
    }

    void pushCompletesWithThePopResult()
    {
        kit::RouterView view(&h->router);
        h->router.go(QStringLiteral("/mail/INBOX"));
        // A plain pointer is enough, as this page stays on the stack under the pushed one.
        QWidget *below = h->router.currentPage();

        // The task starts at once: the page is already shown here, and the task ends only when
        // that page leaves the stack.
        auto picked = h->router.push(QStringLiteral("/calendar"));
        QPointer<QWidget> pushed = h->router.currentPage();
        QCOMPARE(h->pageName(), QStringLiteral("calendar"));
        QVERIFY(h->router.canPop());
        QVERIFY(!picked.isReady());

        QVERIFY(h->router.pop(QStringLiteral("2026-01-15")));
        QCOMPARE(h->router.currentPage(), below);
        QCOMPARE(view.currentWidget(), below);
        // waitFor runs the event loop until the task has finished, then returns the value given to
        // pop.
        QCOMPARE(QCoro::waitFor(picked), QVariant(QStringLiteral("2026-01-15")));
        flushDeletes();
        QVERIFY(pushed.isNull());

        QVERIFY(!h->router.canPop());
        // The last entry can't be popped: pop answers false and the page stays, so there is always
        // something to show.
        QVERIFY(!h->router.pop());
        QCOMPARE(h->router.currentPage(), below);
    }

    void pushEndsWithoutResult_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("stack replaced by go") << "go";
        QTest::newRow("router destroyed") << "destroy";
        QTest::newRow("overtaken before shown") << "overtaken";
    }

    void pushEndsWithoutResult()
    {
        QFETCH(QString, how);
        h->router.go(QStringLiteral("/mail/INBOX"));
        // Holding the check means that the calendar page is never shown, so the push is overtaken
        // while still pending.
        if (how == u"overtaken")
            h->redirect.held.insert(QStringLiteral("/calendar"));
        auto task = h->router.push(QStringLiteral("/calendar"));

        if (how == u"go" || how == u"overtaken")
            h->router.go(QStringLiteral("/login"));
        else
            h.reset();

        // In each of the three cases the task completes with an invalid QVariant, so code awaiting
        // a push is not left hanging.
        QCOMPARE(QCoro::waitFor(task), QVariant());
        // The harness is gone in the destroy case, which leaves no router to ask.
        if (h) {
            // In the overtaken case this lets the old check answer at last, and it must not bring
            // the calendar back. In the go case nothing is waiting.
            h->redirect.release.notifyListeners();
            QCoreApplication::processEvents();
            QCOMPARE(h->router.currentLocation(), QStringLiteral("/login"));
            QCOMPARE(h->router.depth(), 1);
        }
    }

    void extraValueReachesThePage()
    {
        h->redirect.targets.insert(QStringLiteral("/add"), QStringLiteral("/accounts/add"));
        // The extra value is given for /add and has to survive the redirect to /accounts/add.
        h->router.go(QStringLiteral("/add"), QStringLiteral("ana@exemple.fr"));
        QCOMPARE(h->pageName(), QStringLiteral("accounts-add"));
        QCOMPARE(h->pageMatch().extra, QVariant(QStringLiteral("ana@exemple.fr")));

        // Each entry has its own extra value, so the number here does not replace the address of
        // the page below.
        auto task = h->router.push(QStringLiteral("/calendar"), 42);
        QCOMPARE(h->pageMatch().extra, QVariant(42));
        h->router.pop();
        QCOMPARE(h->pageMatch().extra, QVariant(QStringLiteral("ana@exemple.fr")));
        QCoro::waitFor(task);

        h->router.go(QStringLiteral("/calendar"));
        // A go without an extra value leaves it invalid instead of passing on the previous one.
        QVERIFY(!h->pageMatch().extra.isValid());
    }

    void pagesEndWithTheRouter()
    {
        h->router.go(QStringLiteral("/mail/INBOX"));
        QPointer<QWidget> shell = h->router.currentPage();
        // Adds a second entry for the same shell, so a router that deleted one widget per entry
        // would delete it twice.
        auto task = h->router.push(QStringLiteral("/mail/INBOX/1"));
        auto again = h->router.push(QStringLiteral("/calendar"));
        QPointer<QWidget> calendar = h->router.currentPage();
        h.reset(); // the shell is shown by two entries: deleted once
        QVERIFY(shell.isNull());
        QVERIFY(calendar.isNull());
        // Both pushes were still open when the router ended, and both must complete without a
        // value.
        QCOMPARE(QCoro::waitFor(again), QVariant());
        QCOMPARE(QCoro::waitFor(task), QVariant());
    }

private:
    // Held by pointer so that a test can end the router midway with reset() and then check what is
    // left.
    std::unique_ptr<Harness> h;
};

RZ_TEST_CLASS(RouterTest)
#include "router_test.moc"
