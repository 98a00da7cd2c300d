// Adding an account (discovery, creation, credentials, connection test, OAuth start),
// synchronising and removing one, shared mailboxes, the detected-server check, history
// imports, and the per-account automatic reply, signature and app catalogue.
#include "account_routes.h"

#include "dates.h"
#include "http_error.h"
#include "local_suite_server.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

namespace localsuite {

namespace {

// Looks up the account named by the path's accountId on behalf of this request. The handlers read
// the returned row without testing it, so they rely on requireAccount to end the request itself
// when the id does not resolve.
QVariantMap accountOf(LocalSuiteServer &server, Request &request)
{
    return requireAccount(server, request, request.param(QStringLiteral("accountId")));
}

// Reads the row again instead of reusing one already loaded, so an answer built after an INSERT or
// UPDATE shows what was just written. The result of the query is dereferenced unchecked: call it
// only with an id whose row is known to exist, as after newAccountId plus the insert, or after
// accountOf.
QJsonObject accountById(LocalSuiteServer &server, const QString &id)
{
    return accountJson(server.db(),
                       *server.db().one(QStringLiteral("SELECT * FROM accounts WHERE id = ?"), {id}));
}

// The stored auth_type decides whenever it is filled in; the transport is consulted only for rows
// that leave it empty. So a GMAIL account with auth_type PASSWORD is not OAuth, while a GMAIL
// account with no auth_type is. Both comparisons ignore case.
bool isOAuth(const QVariantMap &account)
{
    const QString auth = account.value(QStringLiteral("auth_type")).toString().toUpper();
    if (!auth.isEmpty())
        return auth == QLatin1String("OAUTH2");
    const QString transport = account.value(QStringLiteral("transport_type")).toString().toUpper();
    return transport == QLatin1String("GMAIL") || transport == QLatin1String("M365");
}

QString domainOf(const QString &address)
{
    return address.section(QLatin1Char('@'), -1).toLower();
}

// Derives the whole answer from the address's domain, with no network lookup, so a test picks the
// outcome by the address it types: noapp.test fails with 422, gmail.test and m365.test give an
// OAuth account, and every other domain gives a password account with made-up host names.
QJsonObject discovery(const QString &email)
{
    static const QRegularExpression addressPattern(QStringLiteral("^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$"));
    if (!addressPattern.match(email).hasMatch())
        throw HttpError::badRequest(QStringLiteral("invalid_email"), QStringLiteral("Not an e-mail address"));
    const QString domain = domainOf(email);
    if (domain == QLatin1String("noapp.test"))
        throw HttpError(422, QStringLiteral("OAUTH_PROVIDER_UNAVAILABLE"),
                        QStringLiteral("The provider offers no OAuth app"));
    QJsonObject d{{QStringLiteral("emailAddress"), email}};
    // The OAuth answer carries no host or port members; the transport type alone tells the client
    // how to connect. The three type members share one value.
    if (domain == QLatin1String("gmail.test") || domain == QLatin1String("m365.test")) {
        const QString type = domain == QLatin1String("gmail.test") ? QStringLiteral("GMAIL")
                                                                   : QStringLiteral("M365");
        d.insert(QStringLiteral("provider"), type);
        d.insert(QStringLiteral("accountType"), type);
        d.insert(QStringLiteral("transportType"), type);
        d.insert(QStringLiteral("authType"), QStringLiteral("OAUTH2"));
        d.insert(QStringLiteral("manualConfigRequired"), false);
        d.insert(QStringLiteral("oauthAvailable"), true);
        d.insert(QStringLiteral("supportedProtocols"), QJsonArray{QStringLiteral("IMAP")});
        return d;
    }
    d.insert(QStringLiteral("provider"), QStringLiteral("IMAP"));
    d.insert(QStringLiteral("accountType"), QStringLiteral("IMAP"));
    d.insert(QStringLiteral("transportType"), QStringLiteral("IMAP"));
    d.insert(QStringLiteral("authType"), QStringLiteral("PASSWORD"));
    d.insert(QStringLiteral("manualConfigRequired"), false);
    d.insert(QStringLiteral("oauthAvailable"), false);
    d.insert(QStringLiteral("supportedProtocols"),
             QJsonArray{QStringLiteral("IMAP"), QStringLiteral("POP3")});
    d.insert(QStringLiteral("imapHost"), QStringLiteral("imap.") + domain);
    d.insert(QStringLiteral("imapPort"), 993);
    d.insert(QStringLiteral("smtpHost"), QStringLiteral("smtp.") + domain);
    d.insert(QStringLiteral("smtpPort"), 465);
    d.insert(QStringLiteral("socketType"), QStringLiteral("SSL"));
    return d;
}

// Draws numbers from the "account" counter until one gives an id that no row uses, since a row put
// in by other means may already hold it: with acc-n3 taken, a draw of 3 is skipped and the next
// one is tried. The check covers the accounts of all users, because the id is looked up without a
// user elsewhere.
QString newAccountId(Database &db)
{
    QString id;
    do {
        id = QStringLiteral("acc-n%1").arg(db.nextValue(QStringLiteral("account")));
    } while (db.one(QStringLiteral("SELECT id FROM accounts WHERE id = ?"), {id}));
    return id;
}

// A seeded import may fix its budget figures; a started one computes them.
qint64 valueOr(const QVariantMap &row, const char *column, qint64 computed)
{
    // A column holding NULL and a column absent from the row both read as a null QVariant, so both
    // fall back to the computed figure. A stored 0 is not null and is kept.
    const QVariant v = row.value(QString::fromLatin1(column));
    return v.isNull() ? computed : v.toLongLong();
}

// The history import runs from RUNNING to DONE in 10 server seconds, unless the row holds its
// progress (a seeded import that stays running however long a test takes, or one stopped
// part-way).
QJsonObject historyJson(LocalSuiteServer &server, const QVariantMap &row)
{
    QString status = row.value(QStringLiteral("status")).toString();
    // started_at holds milliseconds since the epoch, and the other side is the server's own clock,
    // so moving that clock moves the import along.
    const qint64 elapsedMs = server.now().toMSecsSinceEpoch()
                             - row.value(QStringLiteral("started_at")).toLongLong();
    const QVariant held = row.value(QStringLiteral("held_progress"));
    // Without a held value, progress is elapsed time over 10,000 ms, limited to 0..1: 2,500 ms
    // gives 0.25, a start in the future gives 0, and anything from 10 s on gives 1.
    const double running = held.isNull() ? qBound(0.0, elapsedMs / 10000.0, 1.0) : held.toDouble();
    const double done = status == QLatin1String("RUNNING") ? running : held.isNull() ? 1.0 : held.toDouble();
    // DONE is worked out on each read and not written back: the row itself still says RUNNING.
    // Code that queries the table directly must not expect to find DONE there after the ten
    // seconds.
    if (status == QLatin1String("RUNNING") && done >= 1.0)
        status = QStringLiteral("DONE");
    // The product is cut to whole messages before it is turned into bytes, so the count and the
    // byte figure agree. With 1,200 messages at 0.25, importedCount is 300 and importedBytes is
    // 300 * 40,960 = 12,288,000; usedBytesToday is the same unless the row fixes it.
    const qint64 total = row.value(QStringLiteral("total_count")).toLongLong();
    QJsonObject h{
        {QStringLiteral("status"), status},
        {QStringLiteral("importedCount"), qint64(total * done)},
        {QStringLiteral("importedBytes"), qint64(total * done) * 40960},
        {QStringLiteral("usedBytesToday"), valueOr(row, "used_bytes_today", qint64(total * done) * 40960)},
        {QStringLiteral("dailyBudgetBytes"), valueOr(row, "daily_budget_bytes", qint64(2147483648))},
        {QStringLiteral("foldersRemaining"), status == QLatin1String("DONE") ? 0 : 3},
    };
    // The member is left out when there is no error, not sent as null.
    const QVariant error = row.value(QStringLiteral("last_error"));
    if (!error.isNull())
        h.insert(QStringLiteral("lastError"), error.toString());
    return h;
}

// An account that never saved a reply has no row and is answered as {"enabled": false} alone. With
// a row, each of the other members appears only if its column is not NULL, so the client must
// treat absence as "not set".
QJsonObject autoReplyJson(const std::optional<QVariantMap> &row)
{
    QJsonObject o{{QStringLiteral("enabled"), row ? row->value(QStringLiteral("enabled")).toBool() : false}};
    if (!row)
        return o;
    for (const char *member : {"message", "start", "end"}) {
        const QVariant v = row->value(QString::fromLatin1(member));
        if (!v.isNull())
            o.insert(QString::fromLatin1(member), v.toString());
    }
    return o;
}

// Routes that take an account from its address to a usable state: discover proposes settings, the
// POST on accounts stores them, then either the credentials or the OAuth start follows. The steps
// share nothing but the flags and the status in the accounts row.
void registerAddingRoutes(LocalSuiteServer &server)
{
    // Trimmed before matching, because the address pattern refuses white space anywhere, including
    // a stray blank at either end.
    server.route(QStringLiteral("POST"), QStringLiteral("/api/v1/accounts/discover"), [](Request &request) {
        return Response::data(discovery(request.json().string(QStringLiteral("emailAddress")).trimmed()));
    });

    server.route(QStringLiteral("POST"), QStringLiteral("/api/v1/accounts"), [&server](Request &request) {
        const JsonBody body = request.json();
        const QString email = body.nonBlankString(QStringLiteral("emailAddress"));
        const QString accountType = body.nonBlankString(QStringLiteral("accountType"));
        const QString transportType = body.nonBlankString(QStringLiteral("transportType"));
        const QString authType = body.nonBlankString(QStringLiteral("authType"));
        QJsonParseError parseError;
        // providerConfig arrives as a string that itself contains JSON, hence this second parse.
        // Valid JSON that is not an object, such as an array, is refused as well, since members
        // are looked up in it below.
        const QJsonDocument config
            = QJsonDocument::fromJson(body.string(QStringLiteral("providerConfig")).toUtf8(), &parseError);
        if (parseError.error != QJsonParseError::NoError || !config.isObject())
            throw HttpError::badRequest(QStringLiteral("invalid_provider_config"),
                                        QStringLiteral("providerConfig must be a JSON object text"));
        Database &db = server.db();
        if (db.one(QStringLiteral(
                       "SELECT id FROM accounts WHERE user_id = ? AND lower(email_address) = lower(?)"),
                   {request.userId, email}))
            throw HttpError::conflict(QStringLiteral("account_exists"),
                                      QStringLiteral("This address is already connected"));
        const QString id = newAccountId(db);
        // This flag sets three columns. An OAuth account starts as PENDING_CONSENT, with
        // has_credentials and has_submission_server set. A password account starts as CONNECTED
        // but without credentials, so a sync is refused until a password is posted; it has a
        // submission server only if the configuration names an smtpHost.
        const bool oauth = authType.toUpper() == QLatin1String("OAUTH2");
        const QJsonObject cfg = config.object();
        // The values are bound by position, so their order must follow the column list. The user
        // id is bound twice: once as the owner, once for the subquery that puts the account after
        // the user's last one. COALESCE makes the first account's position 1 when MAX finds no
        // rows.
        db.exec(
            QStringLiteral(
                "INSERT INTO accounts (id, user_id, account_type, transport_type, auth_type, email_address, "
                "status, provider_config, has_credentials, has_submission_server, imap_host, position) "
                "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                "(SELECT COALESCE(MAX(position), 0) + 1 FROM accounts WHERE user_id = ?))"),
            {id, request.userId, accountType, transportType, authType, email,
             oauth ? QStringLiteral("PENDING_CONSENT") : QStringLiteral("CONNECTED"),
             QString::fromUtf8(config.toJson(QJsonDocument::Compact)), oauth,
             oauth || cfg.contains(QStringLiteral("smtpHost")),
             cfg.value(QStringLiteral("imapHost")).toString(), request.userId});
        return Response::created(accountById(server, id));
    });

    server.route(
        QStringLiteral("POST"), kAccountPath + QStringLiteral("/credentials"), [&server](Request &request) {
            const QVariantMap account = accountOf(server, request);
            const JsonBody body = request.json();
            // Tested apart from the value, so that a body lacking the member is reported as
            // invalid and does not count as an attempt with some password.
            if (!body.has(QStringLiteral("password")))
                throw HttpError::invalidBody(QStringLiteral("password is required"));
            const QString password = body.string(QStringLiteral("password"));
            // The password is not stored, only whether it is accepted: the literal "wrong" is
            // refused, any other text passes. The answer is 204 in both cases; a bad password
            // shows up later, in the connection test or in a sync.
            server.db().exec(QStringLiteral(
                                 "UPDATE accounts SET has_credentials = 1, credentials_ok = ? WHERE id = ?"),
                             {password != QLatin1String("wrong"), idOf(account)});
            return Response::noContent();
        });

    server.route(QStringLiteral("POST"), kAccountPath + QStringLiteral("/test"), [&server](Request &request) {
        const QVariantMap account = accountOf(server, request);
        // Both flags are needed: has_credentials says that something was supplied, credentials_ok
        // that it was accepted. A failed test is still a successful request, with ok set to false
        // and a message, not an HTTP error.
        const bool ok = account.value(QStringLiteral("has_credentials")).toBool()
                        && account.value(QStringLiteral("credentials_ok")).toBool();
        QJsonObject result{{QStringLiteral("ok"), ok},
                           {QStringLiteral("message"),
                            ok ? QStringLiteral("Connection succeeded")
                               : QStringLiteral("Authentication refused by the mail server")}};
        // Reported whether or not the connection succeeded. It is the column that
        // adopt-detected-server clears, so the hint disappears once the detected server has been
        // adopted.
        const QVariant drift = account.value(QStringLiteral("detected_provider"));
        if (!drift.isNull())
            result.insert(QStringLiteral("driftAccountType"), drift.toString());
        return Response::data(result);
    });

    server.route(QStringLiteral("POST"), kAccountPath + QStringLiteral("/oauth/start"),
                 [&server](Request &request) {
                     const QVariantMap account = accountOf(server, request);
                     if (!isOAuth(account))
                         throw HttpError::conflict(QStringLiteral("not_oauth"),
                                                   QStringLiteral("The account does not use OAuth"));
                     // The consent page is on this same server, so the flow needs no outside
                     // provider. The id is percent-encoded because a raw & or = in it would break
                     // up the query. Starting the flow changes nothing in the account row.
                     QUrl url = server.origin();
                     url.setPath(QStringLiteral("/__consent"));
                     url.setQuery(QStringLiteral("account=")
                                  + QString::fromUtf8(QUrl::toPercentEncoding(idOf(account))));
                     return Response::data(QJsonObject{{QStringLiteral("authorizationUrl"), url.toString()}});
                 });
}

// Routes that act on an account already present. Several of them check the account's status or
// transport first and throw before any write, so a refused request leaves the database as it was.
void registerStateRoutes(LocalSuiteServer &server)
{
    server.route(QStringLiteral("POST"), kAccountPath + QStringLiteral("/sync"), [&server](Request &request) {
        const QVariantMap account = accountOf(server, request);
        const QString id = idOf(account);
        // Comes before the credentials check because creation already sets has_credentials for an
        // OAuth account: that flag cannot tell that the consent is still missing.
        if (account.value(QStringLiteral("status")).toString() == QLatin1String("PENDING_CONSENT"))
            throw HttpError::conflict(QStringLiteral("consent_pending"),
                                      QStringLiteral("Waiting for the provider's consent"));
        if (!account.value(QStringLiteral("has_credentials")).toBool()
            || !account.value(QStringLiteral("credentials_ok")).toBool())
            throw HttpError(422, QStringLiteral("ACCOUNT_MISSING_CREDENTIALS"),
                            QStringLiteral("The account has no usable credentials"));
        Database &db = server.db();
        // The system folders are created on the first sync only; one existing folder is enough to
        // skip the step, so later syncs do not add a second set. The folders and the sync time are
        // written in one transaction, so that they stand or fall together.
        db.transaction([&] {
            if (!db.one(QStringLiteral("SELECT id FROM folders WHERE account_id = ? LIMIT 1"), {id}))
                createSystemFolders(db, id);
            db.exec(QStringLiteral("UPDATE accounts SET last_sync_at = ? WHERE id = ?"),
                    {instantText(server.now()), id});
        });
        // The account is read again after the transaction, so the list includes folders created
        // just above.
        return Response::data(accountById(server, id).value(QStringLiteral("folders")));
    });

    server.route(QStringLiteral("DELETE"), kAccountPath, [&server](Request &request) {
        const QVariantMap account = accountOf(server, request);
        if (account.value(QStringLiteral("transport_type")).toString().toUpper() == QLatin1String("INTERNAL"))
            throw HttpError::forbidden(QStringLiteral("The suite mailbox cannot be removed"));
        const QString id = idOf(account);
        // Rows that refer to the account go first and the account itself last, so at no point does
        // one of these messages, folders or imports name an account already deleted. The
        // transaction keeps the four deletions together.
        server.db().transaction([&] {
            server.db().exec(QStringLiteral("DELETE FROM messages WHERE account_id = ?"), {id});
            server.db().exec(QStringLiteral("DELETE FROM folders WHERE account_id = ?"), {id});
            server.db().exec(QStringLiteral("DELETE FROM account_history_imports WHERE account_id = ?"), {id});
            server.db().exec(QStringLiteral("DELETE FROM accounts WHERE id = ?"), {id});
        });
        return Response::noContent();
    });

    // A shared mailbox is an accounts row of type SHARED that points to its parent through
    // delegated_parent_id. It takes the parent's transport and authentication types, so the body
    // needs only an address and, if wanted, a display name.
    server.route(
        QStringLiteral("POST"), kAccountPath + QStringLiteral("/shared-mailboxes"),
        [&server](Request &request) {
            const QVariantMap parent = accountOf(server, request);
            const JsonBody body = request.json();
            const QString email = body.nonBlankString(QStringLiteral("emailAddress"));
            const std::optional<QString> displayName = body.optString(QStringLiteral("displayName"));
            Database &db = server.db();
            // Looks through all of the user's accounts, not only the shared ones, so an address
            // connected as an ordinary account is refused here too. The error also carries an
            // errors array with its own code and message, beside the usual ones.
            if (db.one(QStringLiteral(
                           "SELECT id FROM accounts WHERE user_id = ? AND lower(email_address) = lower(?)"),
                       {request.userId, email}))
                throw HttpError(409, QStringLiteral("shared_mailbox_exists"),
                                QStringLiteral("Already connected"),
                                QJsonObject{
                                    {QStringLiteral("errors"),
                                     QJsonArray{QJsonObject{
                                         {QStringLiteral("code"), QStringLiteral("shared_mailbox_exists")},
                                         {QStringLiteral("message"),
                                          QStringLiteral("This shared mailbox is already connected.")}}}}});
            const QString id = newAccountId(db);
            // Unlike an ordinary account, which gets its folders at its first sync, a shared
            // mailbox gets them here. One transaction covers both steps, so the mailbox is not
            // left without folders if the second one fails.
            db.transaction([&] {
                db.exec(
                    QStringLiteral(
                        "INSERT INTO accounts (id, user_id, account_type, transport_type, auth_type, "
                        "email_address, "
                        "display_name, delegated_parent_id, position) VALUES (?, ?, 'SHARED', ?, ?, ?, ?, ?, "
                        "(SELECT COALESCE(MAX(position), 0) + 1 FROM accounts WHERE user_id = ?))"),
                    {id, request.userId, parent.value(QStringLiteral("transport_type")),
                     parent.value(QStringLiteral("auth_type")), email,
                     displayName ? QVariant(*displayName) : QVariant(), idOf(parent), request.userId});
                createSystemFolders(db, id);
            });
            return Response::created(accountById(server, id));
        });

    // Without the apply flag this is a pure check: it reports the drift and writes nothing. With
    // it, a drift is adopted and the row updated.
    server.route(QStringLiteral("POST"), kAccountPath + QStringLiteral("/adopt-detected-server"),
                 [&server](Request &request) {
                     const QVariantMap account = accountOf(server, request);
                     const QVariant stored = account.value(QStringLiteral("imap_host"));
                     const QVariant detected = account.value(QStringLiteral("detected_imap_host"));
                     const QVariant provider = account.value(QStringLiteral("detected_provider"));
                     // Drift needs a detected host that differs from the stored one. An account
                     // with no detection, or one that found the same host, reports false, and then
                     // apply has no effect.
                     const bool drift = !detected.isNull() && detected != stored;
                     const bool apply = request.queryFlag(QStringLiteral("apply"));
                     // Moving to one of these providers means that the old sign-in no longer
                     // serves: the status becomes NEEDS_REAUTH and the client is told to ask for
                     // consent. For any other provider the status is written back unchanged.
                     const bool oauthProvider = provider.toString() == QLatin1String("M365")
                                                || provider.toString() == QLatin1String("GMAIL");
                     // Built from the row as read before the update, so after an adoption
                     // storedImapHost is still the old host and detectedImapHost the one just
                     // taken over.
                     QJsonObject verdict{{QStringLiteral("drift"), drift},
                                         {QStringLiteral("adopted"), drift && apply},
                                         {QStringLiteral("oauthConsentRequired"),
                                          drift && apply && oauthProvider}};
                     if (!stored.isNull())
                         verdict.insert(QStringLiteral("storedImapHost"), stored.toString());
                     if (!detected.isNull())
                         verdict.insert(QStringLiteral("detectedImapHost"), detected.toString());
                     if (!provider.isNull())
                         verdict.insert(QStringLiteral("detectedProvider"), provider.toString());
                     // SQL evaluates the right-hand sides against the old row, so imap_host
                     // receives the detected host although the same statement sets that column to
                     // NULL. With the detection cleared, a repeated call finds no drift.
                     if (drift && apply)
                         server.db().exec(QStringLiteral("UPDATE accounts SET imap_host = "
                                                         "detected_imap_host, detected_imap_host = NULL, "
                                                         "detected_provider = NULL, status = ? WHERE id = ?"),
                                          {oauthProvider ? QStringLiteral("NEEDS_REAUTH")
                                                         : account.value(QStringLiteral("status")).toString(),
                                           idOf(account)});
                     return Response::data(verdict);
                 });

    server.route(
        QStringLiteral("POST"), kAccountPath + QStringLiteral("/history-import"), [&server](Request &request) {
            const QVariantMap account = accountOf(server, request);
            if (account.value(QStringLiteral("transport_type")).toString().toUpper()
                == QLatin1String("INTERNAL"))
                throw HttpError::conflict(QStringLiteral("internal_account"),
                                          QStringLiteral("Nothing to import"));
            // account_id is the primary key, so an account has one import at most and starting
            // again replaces it. The replaced row loses its old last_error, held_progress and
            // budget figures, which puts the new import back on the clock: 1,200 messages in 10 s,
            // or 120 a second.
            server.db()
                .exec(QStringLiteral(
                          "INSERT OR REPLACE INTO account_history_imports (account_id, status, started_at, "
                          "total_count) VALUES (?, 'RUNNING', ?, 1200)"),
                      {idOf(account), server.now().toMSecsSinceEpoch()});
            return Response::created(historyJson(
                server,
                *server.db().one(QStringLiteral("SELECT * FROM account_history_imports WHERE account_id = ?"),
                                 {idOf(account)})));
        });

    server.route(QStringLiteral("GET"), kAccountPath + QStringLiteral("/history-import"),
                 [&server](Request &request) {
                     const QVariantMap account = accountOf(server, request);
                     const auto row
                         = server.db().one(QStringLiteral(
                                               "SELECT * FROM account_history_imports WHERE account_id = ?"),
                                           {idOf(account)});
                     // An account that never started an import is answered with null data, not
                     // with a 404, so the client can ask without knowing whether one exists.
                     return row ? Response::data(historyJson(server, *row))
                                : Response::data(QJsonValue(QJsonValue::Null));
                 });

    server.route(QStringLiteral("DELETE"), kAccountPath + QStringLiteral("/history-import"),
                 [&server](Request &request) {
                     const QVariantMap account = accountOf(server, request);
                     // The row is kept, so a later GET still finds the import, now as CANCELLED.
                     // With no import the UPDATE touches no row and the answer is the same 204.
                     server.db().exec(
                         QStringLiteral(
                             "UPDATE account_history_imports SET status = 'CANCELLED' WHERE account_id = ?"),
                         {idOf(account)});
                     return Response::noContent();
                 });
}

// Settings kept in tables of their own, one row per account at most. A missing row means the
// default, so the readers must handle it, and the writers use INSERT OR REPLACE and need not know
// whether a row exists.
void registerPerAccountSettingRoutes(LocalSuiteServer &server)
{
    server.route(QStringLiteral("GET"), kAccountPath + QStringLiteral("/auto-reply"),
                 [&server](Request &request) {
                     const QVariantMap account = accountOf(server, request);
                     return Response::data(autoReplyJson(
                         server.db().one(QStringLiteral(
                                             "SELECT * FROM account_auto_replies WHERE account_id = ?"),
                                         {idOf(account)})));
                 });

    server.route(
        QStringLiteral("PUT"), kAccountPath + QStringLiteral("/auto-reply"), [&server](Request &request) {
            const QVariantMap account = accountOf(server, request);
            const JsonBody body = request.json();
            const bool enabled = body.boolean(QStringLiteral("enabled"));
            // Filled in the order of the loop: index 0 is the start, index 1 the end. An absent
            // date still appends an empty value, since skipping it would move the end into the
            // start's place.
            QVariantList dates;
            for (const char *member : {"start", "end"}) {
                const auto text = body.optString(QString::fromLatin1(member));
                if (!text) {
                    dates.append(QVariant());
                    continue;
                }
                const auto instant = parseInstant(*text);
                if (!instant)
                    throw HttpError::badRequest(QStringLiteral("invalid_date"),
                                                QStringLiteral("Unreadable date"));
                // Parsed and written out again, so the table holds every date in the one format of
                // instantText, however the client wrote it.
                dates.append(instantText(*instant));
            }
            // Compared as instants, and only when both ends are given; an open-ended range is
            // allowed. An end equal to the start passes. This check comes before the write, so a
            // refused range leaves the former reply in place.
            if (!dates[0].isNull() && !dates[1].isNull()
                && parseInstant(dates[1].toString()) < parseInstant(dates[0].toString()))
                throw HttpError::badRequest(QStringLiteral("invalid_range"),
                                            QStringLiteral("The end is before the start"));
            const auto message = body.optString(QStringLiteral("message"));
            // Replaces the whole reply: a message or date missing from the body becomes NULL and
            // does not keep its former value. "end" is quoted because END is an SQL keyword.
            server.db()
                .exec(QStringLiteral(
                          "INSERT OR REPLACE INTO account_auto_replies (account_id, enabled, message, start, "
                          "\"end\") VALUES (?, ?, ?, ?, ?)"),
                      {idOf(account), enabled, message ? QVariant(*message) : QVariant(), dates[0], dates[1]});
            return Response::data(autoReplyJson(
                server.db().one(QStringLiteral("SELECT * FROM account_auto_replies WHERE account_id = ?"),
                                {idOf(account)})));
        });

    // Shared by the GET and the PUT so that both answer alike. No row and a row with a NULL
    // signature both give null, while an empty string stays an empty string. The handlers capture
    // this lambda by copy, because the local variable is gone by the time a request arrives.
    const auto signatureAnswer = [&server](const QString &accountId) {
        const QVariant html
            = server.db().scalar(QStringLiteral(
                                     "SELECT signature_html FROM account_signatures WHERE account_id = ?"),
                                 {accountId});
        return Response::data(QJsonObject{
            {QStringLiteral("signatureHtml"),
             html.isNull() || !html.isValid() ? QJsonValue(QJsonValue::Null) : QJsonValue(html.toString())}});
    };
    server.route(QStringLiteral("GET"), kAccountPath + QStringLiteral("/signature"),
                 [&server, signatureAnswer](Request &request) {
                     return signatureAnswer(idOf(accountOf(server, request)));
                 });
    server.route(QStringLiteral("PUT"), kAccountPath + QStringLiteral("/signature"),
                 [&server, signatureAnswer](Request &request) {
                     const QString id = idOf(accountOf(server, request));
                     const auto html = request.json().optString(QStringLiteral("signatureHtml"));
                     // When the body gives no signature, NULL is stored, which is how a signature
                     // is cleared: the row remains, but reads back like one that was never set.
                     server.db().exec(QStringLiteral("INSERT OR REPLACE INTO account_signatures (account_id, "
                                                     "signature_html) VALUES (?, ?)"),
                                      {id, html ? QVariant(*html) : QVariant()});
                     return signatureAnswer(id);
                 });

    server.route(QStringLiteral("GET"), kAccountPath + QStringLiteral("/apps"), [&server](Request &request) {
        // Called only for its check; the row is not used. The catalogue below is fixed and the
        // same for every account, yet a request for an account that does not resolve must not
        // receive it.
        accountOf(server, request);
        return Response::data(QJsonArray{
            QJsonObject{{QStringLiteral("id"), QStringLiteral("talk-share")},
                        {QStringLiteral("name"), QStringLiteral("Talk")},
                        {QStringLiteral("description"), QStringLiteral("Share a message in a conversation")},
                        {QStringLiteral("iconKey"), QStringLiteral("talk")},
                        {QStringLiteral("surfaces"), QJsonArray{QStringLiteral("READING")}}},
            QJsonObject{{QStringLiteral("id"), QStringLiteral("files-insert")},
                        {QStringLiteral("name"), QStringLiteral("Files")},
                        {QStringLiteral("description"), QStringLiteral("Insert a file from the drive")},
                        {QStringLiteral("iconKey"), QStringLiteral("files")},
                        {QStringLiteral("surfaces"), QJsonArray{QStringLiteral("COMPOSE")}}},
        });
    });
}

} // namespace

// Entry point that declares the three tables used only by these features, then registers the
// routes. The accounts, folders and messages tables are used as well but not declared here. The
// handlers hold the server by reference, so it must outlive its routes.
void registerAccountLevelRoutes(LocalSuiteServer &server)
{
    Database &db = server.db();
    // The last four columns may be NULL, and starting an import through the API leaves them so. A
    // seed fills them to fix a figure, show an error or freeze the progress; historyJson computes
    // whatever is NULL, apart from the error, which it omits.
    db.addTable(QStringLiteral("account_history_imports"),
                QStringLiteral(
                    "account_id TEXT PRIMARY KEY, status TEXT NOT NULL, started_at INTEGER NOT NULL, "
                    "total_count INTEGER NOT NULL DEFAULT 0, last_error TEXT, used_bytes_today INTEGER, "
                    "daily_budget_bytes INTEGER, held_progress REAL"));
    db.addTable(
        QStringLiteral("account_auto_replies"),
        QStringLiteral(
            "account_id TEXT PRIMARY KEY, enabled INTEGER NOT NULL, message TEXT, start TEXT, \"end\" TEXT"));
    db.addTable(QStringLiteral("account_signatures"),
                QStringLiteral("account_id TEXT PRIMARY KEY, signature_html TEXT"));
    registerAddingRoutes(server);
    registerStateRoutes(server);
    registerPerAccountSettingRoutes(server);
}

} // namespace localsuite
