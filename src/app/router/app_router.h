// Every location of the program, the start location, the session and onboarding redirect,
// and the page shown for an unknown location.
#pragma once

#include "app/shell/mail_shell_inputs.h"
#include "kit/route_match.h"
#include "kit/router.h"

#include <memory>

class AppRouter {
public:
    static constexpr const char *kStartLocation = "/mail/INBOX";

    // A new router over the registered services (token storage, onboarding gate,
    // session-expiry notifier as the refresh signal).
    static std::unique_ptr<kit::Router> config();

    // The redirect: no session keeps the user on "/login"; a new user sees "/welcome".
    // A secure store that does not answer keeps the location asked for and says so on
    // `router`'s page.
    static QCoro::Task<std::optional<QString>> redirect(const kit::RouteMatch &match,
                                                        kit::Router *router = nullptr);

    // Whether the mail window is kept (hidden) while `next` is shown.
    static bool keepsMailShell(const kit::RouteMatch &next);
    // Whether the calendar and contacts pages are kept (hidden) while `next` is shown.
    static bool keepsModulePage(const kit::RouteMatch &next);
    // The theme changed: the kept pages that take their colours once, as they are built, are
    // ended, to be built again in the new colours at the next visit.
    static void releasePagesOfAnOldTheme(kit::Router &router);
    static MailShellInputs shellInputsFrom(const kit::RouteMatch &match);
    static QString unknownRouteText(const QString &location);
};
