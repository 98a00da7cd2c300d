// GET /__consent?account=<id>[&deny=1] stands for the provider's authorization page: opened
// in the user's browser, it grants the consent at once (no bearer: the browser has none),
// creates the account's folders and announces the account on the realtime channel. With
// deny=1 the account stays pending. POST /__test/account-connected does the same without a
// page.
#include "consent_routes.h"

#include "account_routes.h"
#include "http_error.h"
#include "local_suite_server.h"

namespace localsuite {

namespace {

QString htmlPage(const QString &title, const QString &text)
{
    // Everything shown comes from the request or the database: escaped, and the page forbids
    // any script or remote content.
    return QStringLiteral("<!DOCTYPE html><html lang=\"en\"><head><meta charset=\"utf-8\">"
                          "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
                          "style-src 'unsafe-inline'\"><title>%1</title>"
                          "<style>body{font-family:sans-serif;margin:15vh auto;max-width:32em;"
                          "text-align:center;color:#1b1b1f}</style></head>"
                          "<body><h1>%1</h1><p>%2</p></body></html>")
        .arg(title.toHtmlEscaped(), text.toHtmlEscaped());
}

Response pageResponse(int status, const QString &title, const QString &text)
{
    return Response::raw(htmlPage(title, text).toUtf8(), "text/html; charset=utf-8", status);
}

// Marks a pending OAuth account connected; the event goes out once the change is committed.
void grantConsent(LocalSuiteServer &server, const QVariantMap &account)
{
    const QString id = account.value(QStringLiteral("id")).toString();
    Database &db = server.db();
    db.transaction([&] {
        db.exec(QStringLiteral("UPDATE accounts SET status = 'CONNECTED', has_credentials = 1, "
                               "credentials_ok = 1 WHERE id = ?"),
                {id});
        if (!db.one(QStringLiteral("SELECT id FROM folders WHERE account_id = ? LIMIT 1"), {id}))
            createSystemFolders(db, id);
        server.publishUserEvent(account.value(QStringLiteral("user_id")).toString(),
                                QJsonObject{{QStringLiteral("eventType"),
                                             QStringLiteral("v1.mail.account_connected")},
                                            {QStringLiteral("accountId"), id}});
    });
}

std::optional<QVariantMap> accountRow(LocalSuiteServer &server, const QString &id)
{
    if (id.isEmpty())
        return std::nullopt;
    return server.db().one(QStringLiteral("SELECT * FROM accounts WHERE id = ?"), {id});
}

} // namespace

void registerConsentRoutes(LocalSuiteServer &server)
{
    server.route(
        QStringLiteral("GET"), QStringLiteral("/__consent"),
        [&server](Request &request) {
            const QString id = request.queryOr(QStringLiteral("account"));
            const auto account = accountRow(server, id);
            if (!account)
                return pageResponse(404, QStringLiteral("Unknown account"),
                                    QStringLiteral("No account waits for consent under this link."));
            const QString address = account->value(QStringLiteral("email_address")).toString();
            if (request.queryFlag(QStringLiteral("deny"))
                || request.queryOr(QStringLiteral("deny")) == QLatin1String("1"))
                return pageResponse(200, QStringLiteral("Access denied"),
                                    QStringLiteral("Access to %1 was not granted. You can close this page.")
                                        .arg(address));
            grantConsent(server, *account);
            return pageResponse(200, QStringLiteral("Access granted"),
                                QStringLiteral("%1 is now connected. You can close this page and return "
                                               "to the application.")
                                    .arg(address));
        },
        Access::Public);

    if (!server.options().testControls)
        return;
    server.route(
        QStringLiteral("POST"), QStringLiteral("/__test/account-connected"),
        [&server](Request &request) {
            const auto account = accountRow(server,
                                            request.json().nonBlankString(QStringLiteral("accountId")));
            if (!account)
                throw HttpError::notFound(QStringLiteral("No such account"));
            grantConsent(server, *account);
            return Response::noContent();
        },
        Access::TestControl);
}

} // namespace localsuite
