// Contacts: a card is stored as the JSON of its 23 members; live addresses are unique per
// account (case-insensitive), a first DELETE moves a card to the deleted ones, a second
// removes it.
#include "contact_routes.h"

#include "account_routes.h"
#include "http_error.h"
#include "local_suite_server.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

namespace localsuite {

namespace {

// This list defines what a card holds: cardOf() and seedContacts() both loop over it. A key added
// here is read as nullable text unless cardOf() gives it a branch of its own, as it does for
// "favorite". Cards already stored don't gain the new key until they are next written, because
// contactJson() returns the stored JSON.
const QStringList kKeys = {QStringLiteral("emailAddress"),    QStringLiteral("displayName"),
                           QStringLiteral("firstName"),       QStringLiteral("lastName"),
                           QStringLiteral("phoneWork"),       QStringLiteral("category"),
                           QStringLiteral("company"),         QStringLiteral("jobTitle"),
                           QStringLiteral("department"),      QStringLiteral("officeLocation"),
                           QStringLiteral("companyPhonetic"), QStringLiteral("addressType"),
                           QStringLiteral("addressStreet"),   QStringLiteral("addressCity"),
                           QStringLiteral("addressRegion"),   QStringLiteral("addressCountry"),
                           QStringLiteral("addressPostcode"), QStringLiteral("birthday"),
                           QStringLiteral("anniversary"),     QStringLiteral("partnerName"),
                           QStringLiteral("website"),         QStringLiteral("notes"),
                           QStringLiteral("favorite")};

// The card's members from a request body: every key text or null, "favorite" a boolean,
// the two dates YYYY-MM-DD; a missing key is null.
QJsonObject cardOf(const QJsonObject &body)
{
    static const QRegularExpression day(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    QJsonObject card;
    for (const QString &key : kKeys) {
        const QJsonValue v = body.value(key);
        if (key == u"favorite") {
            // A missing or null favorite is accepted and ends up false, but "true" as text or the
            // number 1 is refused.
            if (!v.isUndefined() && !v.isNull() && !v.isBool())
                throw HttpError::invalidBody(QStringLiteral("favorite must be a boolean"));
            card.insert(key, v.toBool(false));
            continue;
        }
        // Numbers and booleans are refused rather than converted, so a phone number sent as 123 is
        // an error.
        if (!v.isUndefined() && !v.isNull() && !v.isString())
            throw HttpError::invalidBody(key + QStringLiteral(" must be text"));
        // The pattern fixes the shape and QDate checks the calendar: 2023-02-30 passes the first
        // and fails the second. A null date skips both checks, so a client clears a date with
        // null, since empty text fails the pattern.
        if ((key == u"birthday" || key == u"anniversary") && v.isString()
            && (!day.match(v.toString()).hasMatch()
                || !QDate::fromString(v.toString(), Qt::ISODate).isValid()))
            throw HttpError::badRequest(QStringLiteral("invalid_date"), key + QStringLiteral(" is not a day"));
        // Only keys of kKeys are copied, so unknown members of the body are dropped silently.
        card.insert(key, v.isString() ? v : QJsonValue(QJsonValue::Null));
    }
    // toString() gives empty text for a null, so this one test covers an address that is missing,
    // null or blank.
    if (card.value(QStringLiteral("emailAddress")).toString().trimmed().isEmpty())
        throw HttpError::invalidBody(QStringLiteral("emailAddress is required"));
    return card;
}

// Builds the reply from the stored JSON, then lays the id and favorite columns over it. The column
// must win for favorite, because the favorite route updates only the column: a card saved with
// false and then marked still has false in its JSON but is answered with true.
QJsonObject contactJson(const QVariantMap &row)
{
    QJsonObject card = QJsonDocument::fromJson(row.value(QStringLiteral("card")).toByteArray()).object();
    card.insert(QStringLiteral("id"), row.value(QStringLiteral("id")).toString());
    card.insert(QStringLiteral("favorite"), row.value(QStringLiteral("favorite")).toBool());
    return card;
}

// Looks the card up by account and id together, so an id belonging to another account answers as
// not found. Deleted cards are returned too; a caller that wants only live ones must check the
// deleted column itself.
QVariantMap requireContact(LocalSuiteServer &server, const QString &accountId, const QString &contactId)
{
    const auto row = server.db().one(QStringLiteral("SELECT * FROM contacts WHERE account_id = ? AND id = ?"),
                                     {accountId, contactId});
    if (!row)
        throw HttpError::notFound();
    return *row;
}

// Throws a conflict when another live card of the account has the address, ignoring case. Deleted
// cards don't hold their address. A caller changing an existing card passes its id as exceptId, or
// the card would collide with itself.
void requireFreeAddress(LocalSuiteServer &server, const QString &accountId, const QString &address,
                        const QString &exceptId = QString())
{
    // A null exceptId is replaced before binding: it would reach SQLite as NULL, and "id != NULL"
    // is never true, so no conflict would ever be found.
    const QVariant other = server.db().scalar(
        QStringLiteral(
            "SELECT id FROM contacts WHERE account_id = ? AND deleted = 0 AND email_lower = ? AND id != ?"),
        {accountId, address.toLower(), exceptId.isNull() ? QStringLiteral("") : exceptId});
    if (other.isValid() && !other.isNull())
        throw HttpError::conflict(QStringLiteral("contact_exists"),
                                  QStringLiteral("A card already uses this address"));
}

// Writes the card without checking its address, so callers must run requireFreeAddress() first or
// know that the address is unused. The email_lower and favorite columns are derived from the card
// here, for the SQL filters to use.
QString insertCard(LocalSuiteServer &server, const QString &accountId, const QJsonObject &card,
                   bool deleted = false)
{
    const QString id = server.mintId(QStringLiteral("ct"));
    // One counter serves all accounts, so an account's positions may have gaps; only their order
    // matters, which is the order of creation.
    const qint64 position = server.db().nextValue(QStringLiteral("contacts"));
    server.db().exec(QStringLiteral(
                         "INSERT INTO contacts (id, account_id, email_lower, deleted, favorite, card, "
                         "position) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                     {id, accountId, card.value(QStringLiteral("emailAddress")).toString().toLower(),
                      deleted ? 1 : 0, card.value(QStringLiteral("favorite")).toBool() ? 1 : 0,
                      QJsonDocument(card).toJson(QJsonDocument::Compact), position});
    return id;
}

// Reads the card back after a write, so that the reply shows the row as the database now holds it,
// including the favorite column.
QJsonObject stored(LocalSuiteServer &server, const QString &accountId, const QString &id)
{
    return contactJson(requireContact(server, accountId, id));
}

// Fills acc-1 with demo cards. They bypass cardOf(), so the data below must itself keep its rules:
// an address on each card, valid dates and a boolean favorite. The acc-1 row must exist
// beforehand, since foreign keys are enforced and the insert would throw.
void seedContacts(LocalSuiteServer &server)
{
    struct Seed {
        const char *email, *displayName, *firstName, *lastName, *phone, *category, *company, *jobTitle;
        bool favorite, deleted;
    };
    // Four live cards and two deleted ones, two of the live ones being favorites, so the live,
    // favorites and deleted scopes each have something to list. The addresses differ, as
    // insertCard() doesn't check them.
    const Seed seeds[] = {
        {"camille.durand@example.test", "Camille Durand", "Camille", "Durand", "+33 (0)1 23 45 67 89",
         "Clients", "Durand & Fils", "Directrice commerciale", true, false},
        {"leo.martin@example.test", "Léo Martin", "Léo", "Martin", "+33 6 12 34 56 78", nullptr,
         "Atelier Martin", nullptr, false, false},
        {"sales@partner.test", "Sales team (Paris)", nullptr, nullptr, nullptr, "Partenaires", "Partner SA",
         nullptr, true, false},
        {"nadia.benali@example.test", "Nadia Benali", "Nadia", "Benali", nullptr, nullptr, nullptr,
         "Comptable", false, false},
        {"old.friend@example.test", "Ancien Contact", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
         false, true},
        {"former.colleague@example.test", "Former Colleague", "Former", "Colleague", nullptr, nullptr,
         "Old Co", nullptr, false, true},
    };
    for (const Seed &s : seeds) {
        QJsonObject card;
        // Each key starts as null, which gives a seeded card the same full set of members as one
        // that came through cardOf().
        for (const QString &key : kKeys)
            card.insert(key, QJsonValue(QJsonValue::Null));
        // A null pointer leaves the member null. Values are read as UTF-8 because some contain
        // accents.
        const auto put = [&card](const char *key, const char *value) {
            if (value)
                card.insert(QString::fromLatin1(key), QString::fromUtf8(value));
        };
        put("emailAddress", s.email);
        put("displayName", s.displayName);
        put("firstName", s.firstName);
        put("lastName", s.lastName);
        put("phoneWork", s.phone);
        put("category", s.category);
        put("company", s.company);
        put("jobTitle", s.jobTitle);
        // Replaces the null set by the loop above, since favorite has to be a boolean.
        card.insert(QStringLiteral("favorite"), s.favorite);
        // Just one card gets the postal address, birthday, website and notes, so the demo data has
        // both a detailed card and sparse ones.
        if (QByteArray(s.email).startsWith("camille")) {
            put("addressType", "Bureau");
            put("addressStreet", "12 rue de la Paix");
            put("addressCity", "Paris");
            put("addressPostcode", "75002");
            put("addressCountry", "France");
            put("birthday", "1985-07-04");
            put("website", "https://durand.example.test");
            put("notes", "Rencontrée au salon de Lyon.");
        }
        insertCard(server, QStringLiteral("acc-1"), card, s.deleted);
    }
}

void registerRoutes(LocalSuiteServer &server)
{
    const QString base = kAccountPath + QStringLiteral("/contacts");
    server.route(QStringLiteral("GET"), base, [&server](Request &request) {
        const QString accountId = idOf(
            requireAccount(server, request, request.param(QStringLiteral("accountId"))));
        const QString scope = request.queryOr(QStringLiteral("scope"));
        // The condition is picked from fixed fragments and the scope text is never pasted into the
        // SQL. An unknown scope lists the live cards. A favorite that was deleted shows up under
        // "deleted" only, and "lists" answers an empty array without a query.
        QString where = QStringLiteral("deleted = 0");
        if (scope == u"favorites")
            where = QStringLiteral("deleted = 0 AND favorite = 1");
        else if (scope == u"deleted")
            where = QStringLiteral("deleted = 1");
        else if (scope == u"lists")
            return Response::data(QJsonArray());
        QJsonArray list;
        for (const QVariantMap &row :
             server.db().all(QStringLiteral("SELECT * FROM contacts WHERE account_id = ? AND ") + where
                                 + QStringLiteral(" ORDER BY position"),
                             {accountId}))
            list.append(contactJson(row));
        return Response::data(list);
    });

    server.route(QStringLiteral("POST"), base, [&server](Request &request) {
        const QString accountId = idOf(
            requireAccount(server, request, request.param(QStringLiteral("accountId"))));
        const QJsonObject card = cardOf(request.json().object());
        // The address check has to come before the insert: once the new card is stored, a lookup
        // without exceptId would find that card itself.
        requireFreeAddress(server, accountId, card.value(QStringLiteral("emailAddress")).toString());
        return Response::created(stored(server, accountId, insertCard(server, accountId, card)));
    });

    server.route(QStringLiteral("PUT"), base + QStringLiteral("/{contactId}"), [&server](Request &request) {
        const QString accountId = idOf(
            requireAccount(server, request, request.param(QStringLiteral("accountId"))));
        const QVariantMap row = requireContact(server, accountId, request.param(QStringLiteral("contactId")));
        // A deleted card can't be edited; it answers as not found until it is restored.
        if (row.value(QStringLiteral("deleted")).toBool())
            throw HttpError::notFound();
        // The body replaces the whole card rather than merging with it: leaving out phoneWork
        // clears the number, and leaving out favorite resets it to false.
        const QJsonObject card = cardOf(request.json().object());
        const QString id = idOf(row);
        requireFreeAddress(server, accountId, card.value(QStringLiteral("emailAddress")).toString(), id);
        // The two derived columns must change together with the JSON, otherwise the address check
        // and the favorites scope would work from old values.
        server.db().exec(QStringLiteral(
                             "UPDATE contacts SET email_lower = ?, favorite = ?, card = ? WHERE id = ?"),
                         {card.value(QStringLiteral("emailAddress")).toString().toLower(),
                          card.value(QStringLiteral("favorite")).toBool() ? 1 : 0,
                          QJsonDocument(card).toJson(QJsonDocument::Compact), id});
        return Response::data(stored(server, accountId, id));
    });

    server.route(QStringLiteral("PUT"), base + QStringLiteral("/{contactId}/favorite"),
                 [&server](Request &request) {
                     const QString accountId = idOf(
                         requireAccount(server, request, request.param(QStringLiteral("accountId"))));
                     const QString id = idOf(
                         requireContact(server, accountId, request.param(QStringLiteral("contactId"))));
                     // Only "true", in any letter case, sets the mark; other values, such as "1",
                     // clear it.
                     const bool value = request.queryOr(QStringLiteral("value"))
                                            .compare(u"true", Qt::CaseInsensitive)
                                        == 0;
                     server.db().exec(QStringLiteral("UPDATE contacts SET favorite = ? WHERE id = ?"),
                                      {value ? 1 : 0, id});
                     return Response::data(stored(server, accountId, id));
                 });

    server.route(QStringLiteral("DELETE"), base + QStringLiteral("/{contactId}"), [&server](Request &request) {
        const QString accountId = idOf(
            requireAccount(server, request, request.param(QStringLiteral("accountId"))));
        const QVariantMap row = requireContact(server, accountId, request.param(QStringLiteral("contactId")));
        // The state read above decides which step this is. Marking the card deleted frees its
        // address at once, so a new card may take it.
        if (row.value(QStringLiteral("deleted")).toBool())
            server.db().exec(QStringLiteral("DELETE FROM contacts WHERE id = ?"), {idOf(row)});
        else
            server.db().exec(QStringLiteral("UPDATE contacts SET deleted = 1 WHERE id = ?"), {idOf(row)});
        return Response::noContent();
    });

    server.route(QStringLiteral("POST"), base + QStringLiteral("/{contactId}/restore"),
                 [&server](Request &request) {
                     const QString accountId = idOf(
                         requireAccount(server, request, request.param(QStringLiteral("accountId"))));
                     const QVariantMap row = requireContact(server, accountId,
                                                            request.param(QStringLiteral("contactId")));
                     // The address may have been taken while the card was deleted: delete a card,
                     // create another with the same address, and restoring the first is a
                     // conflict. Passing the card's own id makes restoring a live card harmless.
                     requireFreeAddress(server, accountId,
                                        row.value(QStringLiteral("email_lower")).toString(), idOf(row));
                     server.db().exec(QStringLiteral("UPDATE contacts SET deleted = 0 WHERE id = ?"),
                                      {idOf(row)});
                     return Response::data(stored(server, accountId, idOf(row)));
                 });
}

} // namespace

// Must run after the accounts table is declared, because clearAll() and loadCopy() rely on parents
// coming before children. The table has no unique constraint on addresses, so a new route that
// makes a card live has to call requireFreeAddress() itself.
void registerContactRoutes(LocalSuiteServer &server)
{
    server.db().addTable(QStringLiteral("contacts"),
                         QStringLiteral(
                             "id TEXT PRIMARY KEY, account_id TEXT NOT NULL REFERENCES accounts(id) ON "
                             "DELETE CASCADE, email_lower TEXT NOT NULL, deleted INTEGER NOT NULL DEFAULT "
                             "0, favorite INTEGER NOT NULL DEFAULT 0, card TEXT NOT NULL, position INTEGER "
                             "NOT NULL DEFAULT 0"));
    server.addSeeder([&server](const QString &seed) {
        if (seed == QLatin1String("demo"))
            seedContacts(server);
    });
    registerRoutes(server);
}

} // namespace localsuite
