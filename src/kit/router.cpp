/*
 * Resolves locations to routes and keeps a stack of entries whose top page is the current one.
 * go(), push() and refresh() hand a navigation to start(), which records it as pending and runs a
 * coroutine that follows redirects; commit() then changes the stack, releases unused pages and
 * emits the signals. Each start raises a generation number, by which an overtaken coroutine sees
 * that it must stop. pop() changes the stack directly. A pushed entry shares a completion with the
 * coroutine waiting in push(), answered when the entry is popped or replaced or the router is
 * destroyed.
 */
#include "kit/router.h"

#include "kit/server_writes.h"

#include <QCoreApplication>
#include <QLoggingCategory>

#include <algorithm>
#include <coroutine>
#include <exception>
#include <utility>

namespace kit {

namespace {
Q_LOGGING_CATEGORY(lcRouter, "kit.router")

QString normalisedPath(QStringView path)
{
    // "/mail//" becomes "/mail", "mail" becomes "/mail", and both "" and "//" become "/".
    QString out = path.toString();
    while (out.size() > 1 && out.endsWith(u'/'))
        out.chop(1);
    if (out.isEmpty())
        out = QStringLiteral("/");
    else if (!out.startsWith(u'/'))
        out.prepend(u'/');
    return out;
}

// "/" has no segments; "/a/b" has "a" and "b" (an empty one for "//", which nothing matches).
QStringList segmentsOf(const QString &normalised)
{
    if (normalised == u"/")
        return {};
    return normalised.mid(1).split(u'/');
}

// Fills `params` only after a full match, so a pattern that fails half-way leaves the caller's map
// untouched. The path was split before it is decoded here, so an encoded "/" stays within its
// segment: "/mail/:folder" against "/mail/a%2Fb" gives folder = "a/b".
bool matchSegments(const QStringList &pattern, const QStringList &path, QMap<QString, QString> &params)
{
    if (pattern.size() != path.size())
        return false;
    QMap<QString, QString> found;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QString &want = pattern[i];
        if (path[i].isEmpty())
            return false;
        const QString value = decodePathSegment(path[i]);
        if (want.startsWith(u':'))
            found.insert(want.mid(1), value);
        else if (want != value)
            return false;
    }
    params = std::move(found);
    return true;
}
} // namespace

// Lets push() wait for its page to leave. The waiting coroutine is resumed from the event
// loop, never from inside pop() or the router's destructor, so it may navigate freely.
struct Router::PopCompletion {
    bool done = false;
    QVariant result;
    std::coroutine_handle<> waiter;
    WriteOrigin origin;

    void complete(QVariant value)
    {
        // The first completion wins; a later one cannot change the result.
        if (done)
            return;
        done = true;
        result = std::move(value);
        // Taking the handle out ensures that it is resumed once at most. If nothing waits yet,
        // await_ready() will find `done` set and push() goes on without suspending.
        if (auto handle = std::exchange(waiter, {})) {
            if (auto *app = QCoreApplication::instance())
                QMetaObject::invokeMethod(
                    app, [handle, origin = origin] { resumeIn(origin, handle); }, Qt::QueuedConnection);
            else
                resumeIn(origin, handle);
        }
    }

    // QCoro's await_transform may copy what is awaited: the awaiter only points at the state.
    struct Awaiter {
        std::shared_ptr<PopCompletion> state;
        bool await_ready() const noexcept { return state->done; }
        void await_suspend(std::coroutine_handle<> handle) noexcept
        {
            state->waiter = handle;
            // Remembered at suspension, because complete() runs later in the context of whoever
            // pops or replaces the page.
            state->origin = WriteOrigin::current();
        }
        QVariant await_resume() const { return state->result; }
    };
};

Router::Router(QObject *parent) : QObject(parent) {}

Router::~Router()
{
    refreshSource_.cancel();
    // A push still waiting on a redirect, and those whose pages are on the stack, are answered
    // with an empty result so that their coroutines do not wait for ever.
    if (pending_ && pending_->completion)
        pending_->completion->complete({});
    pending_.reset();
    // The stack is emptied before any page is deleted, so code reached from a page's destructor
    // finds no current page.
    std::vector<StackEntry> old = std::move(stack_);
    stack_.clear();
    for (auto &entry : old) {
        if (entry.completion)
            entry.completion->complete({});
    }
    old.insert(old.end(), kept_.begin(), kept_.end());
    kept_.clear();
    // Deleted at once (not later) so nothing outlives the router at shutdown; a page
    // shown by two entries (a shell) is deleted once thanks to the guarded pointers.
    for (auto &entry : old)
        delete entry.page.data();
}

void Router::addRoute(Route route)
{
    route.path = normalisedPath(route.path);
    // A shell index of -1 means that the route stands outside any shell; addShellRoute() sets the
    // real index after this call.
    RouteEntry entry{std::move(route), {}, -1};
    entry.segments = segmentsOf(entry.route.path);
    routes_.push_back(std::move(entry));
}

void Router::addShellRoute(ShellRoute shell)
{
    // Child routes and stack entries refer to the shell by this index, so shells_ may grow but
    // must not be reordered or shortened.
    const int index = int(shells_.size());
    std::vector<Route> children = std::move(shell.routes);
    shells_.push_back(std::move(shell));
    for (auto &child : children) {
        addRoute(std::move(child));
        routes_.back().shell = index;
    }
}

void Router::setUnknownRouteBuilder(PageBuilder builder)
{
    unknownBuilder_ = std::move(builder);
}

void Router::setRedirect(Redirect redirect)
{
    redirect_ = std::move(redirect);
}

void Router::setStartLocation(const QString &location)
{
    startLocation_ = location;
}

QString Router::currentLocation() const
{
    return stack_.empty() ? QString() : stack_.back().match.location;
}

RouteMatch Router::currentMatch() const
{
    return stack_.empty() ? RouteMatch() : stack_.back().match;
}

QWidget *Router::currentPage() const
{
    return stack_.empty() ? nullptr : stack_.back().page.data();
}

QList<QWidget *> Router::keptPages() const
{
    QList<QWidget *> pages;
    // A kept page may have been deleted elsewhere; its guarded pointer is then null and the entry
    // is skipped.
    for (const auto &entry : kept_)
        if (entry.page)
            pages << entry.page.data();
    return pages;
}

void Router::releaseKept(const std::function<bool(QWidget *page)> &drop)
{
    std::vector<StackEntry> kept;
    // `drop` must not navigate, because releaseUnused() would change kept_ while it is being
    // walked here.
    for (auto &entry : kept_) {
        if (entry.page && drop(entry.page.data()))
            entry.page->deleteLater();
        else
            kept.push_back(std::move(entry));
    }
    kept_ = std::move(kept);
}

RouteMatch Router::match(const QString &location, const QVariant &extra) const
{
    return resolve(location, extra, nullptr);
}

// Cuts off the fragment, splits path from query and takes the first route that matches.
// "/mail/inbox/?a=1#x" gives the path "/mail/inbox" and the location "/mail/inbox?a=1". When no
// route matches, the pattern stays empty and `routeIndex` is -1.
RouteMatch Router::resolve(const QString &location, const QVariant &extra, int *routeIndex) const
{
    if (routeIndex)
        *routeIndex = -1;
    QStringView text(location);
    if (const qsizetype hash = text.indexOf(u'#'); hash >= 0)
        text = text.left(hash);
    const qsizetype mark = text.indexOf(u'?');
    const QString path = normalisedPath(mark < 0 ? text : text.left(mark));
    const QStringView query = mark < 0 ? QStringView() : text.mid(mark + 1);
    const QStringList segments = segmentsOf(path);

    RouteMatch match;
    match.path = path;
    match.location = query.isEmpty() ? path : path + u'?' + query.toString();
    match.queryParams = decodeQuery(query);
    match.extra = extra;
    // Routes are tried in the order they were added, so "/mail/new" must be added before
    // "/mail/:folder" to be reached.
    for (size_t i = 0; i < routes_.size(); ++i) {
        const RouteEntry &entry = routes_[i];
        if (!matchSegments(entry.segments, segments, match.pathParams))
            continue;
        match.pattern = entry.route.path;
        match.name = entry.route.name;
        if (routeIndex)
            *routeIndex = int(i);
        return match;
    }
    // A "/" that no route matches stands for the start location, whose own query replaces the one
    // given. The test keeps a start location of "/" from resolving to itself without end.
    if (segments.isEmpty() && normalisedPath(startLocation_.section(u'?', 0, 0)) != u"/")
        return resolve(startLocation_, extra, routeIndex);
    return match;
}

void Router::go(const QString &location, const QVariant &extra)
{
    start(Navigation{location, extra, Mode::Go, {}});
}

QCoro::Task<QVariant> Router::push(QString location, QVariant extra)
{
    // Shared by this coroutine, the pending navigation and later the stack entry. When there is no
    // redirect to wait for, start() has already shown the page by the time it returns.
    auto completion = std::make_shared<PopCompletion>();
    start(Navigation{std::move(location), std::move(extra), Mode::Push, completion});
    PopCompletion::Awaiter awaiter{completion};
    co_return co_await awaiter;
}

bool Router::pop(const QVariant &result)
{
    // The last entry cannot be popped, so a page stays current.
    if (stack_.size() < 2)
        return false;
    QWidget *previous = currentPage();
    StackEntry top = std::move(stack_.back());
    stack_.pop_back();
    const StackEntry &below = stack_.back();
    // When both entries share one shell page, no widget changes, so the shell must be told to show
    // the lower entry's match again.
    if (below.shell >= 0 && below.page && below.page == top.page && shells_[below.shell].update)
        shells_[below.shell].update(below.page, below.match);
    const std::vector<StackEntry> removed{top};
    releaseUnused(removed);
    if (top.completion)
        top.completion->complete(result);
    announce(previous);
    return true;
}

void Router::refresh()
{
    if (pending_) {
        // The navigation in progress has not shown anything yet: its redirect may now
        // answer differently, so it starts over.
        Navigation again = *pending_;
        // The copy carries the same completion as the pending navigation; start() compares the
        // two, so a restarted push keeps waiting instead of being answered as overtaken.
        start(std::move(again));
        return;
    }
    if (stack_.empty())
        return;
    // Asks the redirects again about the current location. If they lead elsewhere, commit()
    // replaces the whole stack, as it does for go().
    start(Navigation{stack_.back().match.location, stack_.back().match.extra, Mode::Refresh, {}});
}

void Router::start(Navigation navigation)
{
    // A push overtaken before its page was shown will never be popped.
    if (pending_ && pending_->completion && pending_->completion != navigation.completion)
        pending_->completion->complete({});
    // A copy stays here for refresh() to restart. The raised generation outdates every earlier run
    // still waiting on its redirect.
    pending_ = navigation;
    run(std::move(navigation), ++generation_);
}

QCoro::Task<> Router::run(Navigation navigation, quint64 generation)
{
    // The router can be destroyed while the redirect is awaited, so this pointer must be tested
    // before any member is read again.
    QPointer<Router> self(this);
    QString location = navigation.location;
    RouteMatch match;
    int routeIndex = -1;
    int redirects = 0;
    for (;;) {
        match = resolve(location, navigation.extra, &routeIndex);
        std::optional<QString> next;
        bool failed = false;
        if (redirect_) {
            // A copy: the callable (and what it captured) must outlive its coroutine even
            // when setRedirect() replaces it meanwhile.
            const Redirect redirect = redirect_;
            try {
                next = co_await redirect(match);
            } catch (const std::exception &e) {
                match.error = QString::fromUtf8(e.what());
                failed = true;
            } catch (...) {
                match.error = QStringLiteral("redirect failed");
                failed = true;
            }
            if (!self || generation_ != generation)
                co_return; // a newer navigation owns the page now
        }
        // The route's own redirect is asked only if the general one neither failed nor named a
        // target. The index is still valid after the wait because routes_ only grows.
        if (!failed && !next && routeIndex >= 0 && routes_[routeIndex].route.redirect) {
            try {
                next = routes_[routeIndex].route.redirect(match);
            } catch (const std::exception &e) {
                match.error = QString::fromUtf8(e.what());
                failed = true;
            }
        }
        // A target that resolves to the location already reached counts as no redirect, so a
        // redirect that keeps answering "/login" comes to rest there. Comparing resolved locations
        // also makes "/login/" equal to "/login".
        if (!failed && next && resolve(*next, {}, nullptr).location != match.location) {
            // Exactly kRedirectLimit redirects are followed; the next one is the failure.
            if (++redirects <= kRedirectLimit) {
                location = *next;
                continue;
            }
            match.error = QStringLiteral("too many redirects");
            failed = true;
        }
        if (failed) {
            // The location itself stays out of the log: it may carry addresses or ids.
            qCWarning(lcRouter) << (redirects > kRedirectLimit ? "Boucle de redirection"
                                                               : "Redirection en echec")
                                << "sur la route"
                                << (match.isUnknown() ? QStringLiteral("(aucune)") : match.pattern);
            // An empty pattern makes isUnknown() true and index -1 leads pageFor() to the
            // unknown-route builder, while `location` and `error` stay for that page to show.
            match.pattern.clear();
            match.name.clear();
            match.pathParams.clear();
            routeIndex = -1;
        }
        break;
    }
    // Cleared before commit(), which runs page builders and emits signals: a navigation started
    // from one of them sets pending_ anew, and clearing it afterwards would lose that.
    pending_.reset();
    commit(navigation, std::move(match), routeIndex);
}

void Router::commit(const Navigation &navigation, RouteMatch match, int routeIndex)
{
    QWidget *previous = currentPage();
    const int shell = routeIndex >= 0 ? routes_[routeIndex].shell : -1;
    if (navigation.mode == Mode::Push) {
        // Of the stack, only the top entry may lend its shell page to the pushed one; pageFor()
        // adds the kept pages itself.
        std::vector<StackEntry> top;
        if (!stack_.empty())
            top.push_back(stack_.back());
        QWidget *page = pageFor(match, routeIndex, top);
        stack_.push_back(StackEntry{std::move(match), shell, page, navigation.completion});
        // Nothing left the stack, but kept pages are judged again for the new location, and one
        // that pageFor() has just reused leaves the kept list.
        releaseUnused({});
        announce(previous);
        return;
    }
    // A refresh whose redirect lets the current location stay changes nothing.
    if (navigation.mode == Mode::Refresh && !stack_.empty() && stack_.back().match.location == match.location)
        return;
    // The old entries are held until the new page exists, so that a shell page among them can be
    // reused rather than built again.
    std::vector<StackEntry> old = std::move(stack_);
    stack_.clear();
    QWidget *page = pageFor(match, routeIndex, old);
    stack_.push_back(StackEntry{std::move(match), shell, page, {}});
    for (auto &entry : old) {
        if (entry.completion)
            entry.completion->complete({});
    }
    // Must follow the push above: pages on the new stack are spared, and keepAlive is asked about
    // the new match.
    releaseUnused(old);
    announce(previous);
}

QWidget *Router::pageFor(const RouteMatch &match, int routeIndex, std::vector<StackEntry> reusable)
{
    QWidget *page = nullptr;
    const int shell = routeIndex >= 0 ? routes_[routeIndex].shell : -1;
    if (shell >= 0) {
        // Kept pages go last, so a shell page from the stack is preferred to one set aside.
        reusable.insert(reusable.end(), kept_.begin(), kept_.end());
        for (const auto &entry : reusable) {
            if (entry.shell == shell && entry.page) {
                if (shells_[shell].update)
                    shells_[shell].update(entry.page, match);
                return entry.page;
            }
        }
        if (shells_[shell].build)
            page = shells_[shell].build(match);
    } else if (routeIndex >= 0) {
        if (routes_[routeIndex].route.builder)
            page = routes_[routeIndex].route.builder(match);
    } else if (unknownBuilder_) {
        page = unknownBuilder_(match);
    }
    // A missing builder, or one that returns null, gives a blank widget, so an entry starts out
    // with a page.
    return page ? page : new QWidget;
}

void Router::releaseUnused(const std::vector<StackEntry> &removed)
{
    const RouteMatch now = currentMatch();
    // The kept list is emptied and rebuilt, so each page on it must earn its place again under the
    // current match.
    std::vector<StackEntry> candidates = std::move(kept_);
    kept_.clear();
    candidates.insert(candidates.end(), removed.begin(), removed.end());
    const auto listed = [](const std::vector<StackEntry> &entries, const QWidget *page) {
        for (const auto &entry : entries)
            if (entry.page == page)
                return true;
        return false;
    };
    std::vector<QWidget *> dropped;
    for (const auto &gone : candidates) {
        // Skips pages already deleted, still on the stack or already kept; two entries may share
        // one shell page.
        if (!gone.page || listed(stack_, gone.page) || listed(kept_, gone.page))
            continue;
        const bool keep = gone.shell >= 0 && shells_[gone.shell].keepAlive
                          && shells_[gone.shell].keepAlive(now);
        if (keep) {
            // The completion is left out because it belongs to the visit that ended, not to the
            // page.
            kept_.push_back(StackEntry{gone.match, gone.shell, gone.page, {}});
            continue;
        }
        // Later: the page may be the sender of the signal that led here.
        if (std::find(dropped.begin(), dropped.end(), gone.page.data()) == dropped.end()) {
            dropped.push_back(gone.page.data());
            gone.page->deleteLater();
        }
    }
}

void Router::announce(QWidget *previousPage)
{
    // Read before the first signal, whose receivers may navigate. The page signal goes first, so
    // receivers of locationChanged follow an announced page.
    const QString location = currentLocation();
    if (currentPage() != previousPage)
        Q_EMIT currentPageChanged(currentPage());
    Q_EMIT locationChanged(location);
}

} // namespace kit
