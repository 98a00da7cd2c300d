// Claimed mail domains: a claim starts PENDING; a name is held by one user only.
#include "mail_domain_routes.h"

#include "http_error.h"
#include "local_suite_server.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>

namespace localsuite {

namespace {

// The queries select whole rows, but the keys named here decide what leaves the server: user_id
// and position stay inside, and created_at goes out as createdAt.
QJsonObject mailDomainJson(const QVariantMap &row)
{
    return QJsonObject{{QStringLiteral("id"), row.value(QStringLiteral("id")).toString()},
                       {QStringLiteral("domain"), row.value(QStringLiteral("domain")).toString()},
                       {QStringLiteral("status"), row.value(QStringLiteral("status")).toString()},
                       {QStringLiteral("createdAt"), row.value(QStringLiteral("created_at")).toString()}};
}

// Expects a name already trimmed and in lower case. The lookahead caps the whole name at 253
// characters; a label has 1 to 63 and neither starts nor ends with a hyphen; the last one is
// letters alone. "mail.a-b.example" passes, while "example", "-a.example" and "a.example1" do not.
bool isMailDomainName(const QString &name)
{
    static const QRegularExpression pattern(
        QStringLiteral("^(?=.{1,253}$)([a-z0-9]([a-z0-9-]{0,61}[a-z0-9])?\\.)+[a-z]{2,63}$"));
    return pattern.match(name).hasMatch();
}

} // namespace

void registerMailDomainRoutes(LocalSuiteServer &server)
{
    // UNIQUE covers the domain alone, not the pair with user_id, so two users cannot hold the same
    // name.
    server.db().addTable(QStringLiteral("mail_domains"),
                         QStringLiteral(
                             "id TEXT PRIMARY KEY, user_id TEXT NOT NULL, domain TEXT NOT NULL UNIQUE, "
                             "status TEXT NOT NULL, created_at TEXT NOT NULL, position INTEGER NOT NULL"));

    server.route(QStringLiteral("GET"), QStringLiteral("/api/v1/mail-domains"), [&server](Request &request) {
        QJsonArray list;
        for (const QVariantMap &row :
             server.db().all(QStringLiteral("SELECT * FROM mail_domains WHERE user_id = ? ORDER BY position"),
                             {request.userId}))
            list.append(mailDomainJson(row));
        return Response::data(list);
    });

    server.route(QStringLiteral("POST"), QStringLiteral("/api/v1/mail-domains"), [&server](Request &request) {
        // Normalised before the checks and the insert, so " Example.ORG " is compared and stored
        // as "example.org".
        const QString domain = request.json().string(QStringLiteral("domain")).trimmed().toLower();
        if (!isMailDomainName(domain))
            throw HttpError::badRequest(QStringLiteral("invalid_domain"),
                                        QStringLiteral("Invalid domain name"));
        // Looks across users, the caller included: claiming one's own domain a second time is a
        // conflict too.
        if (!server.db()
                 .all(QStringLiteral("SELECT id FROM mail_domains WHERE domain = ?"), {domain})
                 .isEmpty())
            throw HttpError(409, QStringLiteral("DOMAIN_CONFLICT"), QStringLiteral("Domain already claimed"));
        // One number serves the id and the listing order: 7 gives "dom-7" at position 7.
        const qint64 number = server.db().nextValue(QStringLiteral("mail_domains"));
        const QString id = QStringLiteral("dom-%1").arg(number);
        server.db().exec(QStringLiteral(
                             "INSERT INTO mail_domains (id, user_id, domain, status, created_at, position) "
                             "VALUES (?, ?, ?, 'PENDING', ?, ?)"),
                         {id, request.userId, domain, server.now().toUTC().toString(Qt::ISODateWithMs),
                          number});
        // Read back by the id just inserted, so the answer has the same form as an entry of the
        // list.
        return Response::created(mailDomainJson(
            *server.db().one(QStringLiteral("SELECT * FROM mail_domains WHERE id = ?"), {id})));
    });
}

} // namespace localsuite
