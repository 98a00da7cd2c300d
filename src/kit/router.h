// The URL router: a table of path patterns, an asynchronous redirect, a shell route that
// keeps one widget alive across its children, and a stack of pages.
//
//   kit::Router router;
//   router.setStartLocation("/mail/INBOX");             // what "/" means
//   router.addRoute({.path = "/login", .name = "login",
//                    .builder = [](const kit::RouteMatch &) { return new LoginScreen; }});
//   router.addRoute({.path = "/settings", .redirect = [](const kit::RouteMatch &) {
//                        return std::optional<QString>("/mail/INBOX?open=1"); }});
//   router.addShellRoute({
//       .build = [](const kit::RouteMatch &m) { return new MailShell(m); },
//       .update = [](QWidget *shell, const kit::RouteMatch &m) {
//           static_cast<MailShell *>(shell)->update(m); },
//       .routes = {{.path = "/mail/:folder", .name = "mail"},
//                  {.path = "/mail/:folder/:messageId", .name = "mail-message"}}});
//   router.setUnknownRouteBuilder([](const kit::RouteMatch &m) { return new NotFound(m.location); });
//   router.setRedirect([](const kit::RouteMatch &m) -> QCoro::Task<std::optional<QString>> {
//       if (!co_await hasSession()) co_return QString("/login");
//       co_return std::nullopt;                          // stay
//   });
//   router.setRefreshSource(authEvents, &AuthEvents::notified);  // re-runs the redirect
//   kit::RouterView view(&router);                       // shows the current page
//   router.go("/");
//   QVariant picked = co_await router.push("/picker", extra);    // completes on pop(result)
//
// Every navigation runs the redirect (then the matched route's own redirect) on the
// location it resolved to; a returned location is resolved and redirected again, up to a
// limit. A navigation started later always wins: the result of an older, slower redirect
// is dropped. A redirect that throws, or redirects more than kRedirectLimit times, ends
// on the unknown-route page with RouteMatch::error set. Page widgets belong to the router, which
// deletes them (deleteLater) once no stack entry shows them any more, unless their shell route
// keeps them alive for the new location.
#pragma once

#include "kit/change_notifier.h"
#include "kit/route_match.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QWidget>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace kit {

using PageBuilder = std::function<QWidget *(const RouteMatch &)>;
using RouteRedirect = std::function<std::optional<QString>(const RouteMatch &)>;

struct Route {
    // "/mail/:folder": literal segments and ":name" segments (one non-empty segment each).
    QString path = {};
    QString name = {};
    // Makes the page; without one the page is an empty widget. Unused under a shell route.
    PageBuilder builder = {};
    // This route's own redirect, run after the router's redirect lets the location stay.
    RouteRedirect redirect = {};
};

// A group of routes shown by one shell widget. Navigating between the group's routes
// keeps the shell and passes it the new match instead of building it again.
struct ShellRoute {
    PageBuilder build = {};
    std::function<void(QWidget *shell, const RouteMatch &)> update = {};
    std::vector<Route> routes = {};
    // When set, a navigation that leaves the group for a location this answers true for hides
    // the shell instead of deleting it; the next navigation into the group shows the same
    // widget again and passes it the new match. A navigation anywhere else deletes it.
    std::function<bool(const RouteMatch &next)> keepAlive = {};
};

class Router : public QObject {
    Q_OBJECT
public:
    // The match lives until the returned task completes. Return a location to go there
    // instead, std::nullopt to stay.
    using Redirect = std::function<QCoro::Task<std::optional<QString>>(const RouteMatch &)>;

    static constexpr int kRedirectLimit = 8;

    explicit Router(QObject *parent = nullptr);
    ~Router() override;

    // Routes are tried in the order they were added; the first match wins.
    void addRoute(Route route);
    void addShellRoute(ShellRoute shell);
    void setUnknownRouteBuilder(PageBuilder builder);
    void setRedirect(Redirect redirect);
    // Each emission of `signal` runs the redirect again for the current location (or
    // restarts the navigation in progress). Replaces an earlier source.
    template<class Sender, class Signal>
    void setRefreshSource(const Sender *sender, Signal signal)
    {
        refreshSource_ = Subscription(QObject::connect(sender, signal, this, [this] { refresh(); }));
    }
    // The location "/" stands for (unless a route is registered for "/").
    void setStartLocation(const QString &location);
    QString startLocation() const { return startLocation_; }

    // Replaces the whole stack with the page of `location`.
    void go(const QString &location, const QVariant &extra = {});
    // Puts the page of `location` on top; completes with the value given to pop() when
    // that page leaves, or with an invalid QVariant when it is removed otherwise (go(),
    // a newer navigation, the router's end).
    QCoro::Task<QVariant> push(QString location, QVariant extra = {});
    // Removes the top page; false when it is the only one.
    bool pop(const QVariant &result = {});
    bool canPop() const { return stack_.size() > 1; }

    // Empty before the first navigation completes.
    QString currentLocation() const;
    RouteMatch currentMatch() const;
    QWidget *currentPage() const;
    // Number of pages on the stack.
    int depth() const { return int(stack_.size()); }
    // The shell pages kept alive while no stack entry shows them.
    QList<QWidget *> keptPages() const;
    // Ends the kept pages `drop` answers true for: their next navigation builds them anew.
    void releaseKept(const std::function<bool(QWidget *page)> &drop);
    // What `location` resolves to, without redirects and without navigating.
    RouteMatch match(const QString &location, const QVariant &extra = {}) const;
    // The widget that shows the pages (the router's view), or null. A builder that makes its
    // page as a child of it spares the page a second styling when the view takes it in.
    QWidget *pageHost() const { return pageHost_; }
    void setPageHost(QWidget *host) { pageHost_ = host; }

public Q_SLOTS:
    void refresh();

Q_SIGNALS:
    // The widget on top of the stack changed.
    void currentPageChanged(QWidget *page);
    // A navigation or a pop completed; `location` is the new current location.
    void locationChanged(const QString &location);

private:
    struct PopCompletion;
    enum class Mode { Go, Push, Refresh };
    struct RouteEntry {
        Route route;
        QStringList segments;
        int shell = -1; // index in shells_, or -1
    };
    struct StackEntry {
        RouteMatch match;
        int shell = -1;
        QPointer<QWidget> page;
        std::shared_ptr<PopCompletion> completion; // pushed entries only
    };
    struct Navigation {
        QString location;
        QVariant extra;
        Mode mode = Mode::Go;
        std::shared_ptr<PopCompletion> completion;
    };

    void start(Navigation navigation);
    QCoro::Task<> run(Navigation navigation, quint64 generation);
    void commit(const Navigation &navigation, RouteMatch match, int routeIndex);
    RouteMatch resolve(const QString &location, const QVariant &extra, int *routeIndex) const;
    QWidget *pageFor(const RouteMatch &match, int routeIndex, std::vector<StackEntry> reusable);
    // Deletes the pages of `removed` and the kept ones that the stack no longer shows, unless
    // their shell keeps them alive for the current location.
    void releaseUnused(const std::vector<StackEntry> &removed);
    void announce(QWidget *previousPage);

    std::vector<RouteEntry> routes_;
    std::vector<ShellRoute> shells_;
    PageBuilder unknownBuilder_;
    Redirect redirect_;
    Subscription refreshSource_;
    QString startLocation_ = QStringLiteral("/");
    std::vector<StackEntry> stack_;
    std::vector<StackEntry> kept_;
    QPointer<QWidget> pageHost_;
    std::optional<Navigation> pending_;
    quint64 generation_ = 0;
};

} // namespace kit
