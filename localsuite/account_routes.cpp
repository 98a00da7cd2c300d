/*
 * Sets up the account and folder tables of the local suite server, fills them with seed data and
 * serves the account list. Registration declares both tables, adds a seeder, installs the list
 * route and then hands over to two further registration functions for the remaining account and
 * folder routes. The lookup helpers turn ids into rows or throw a not-found error, and the JSON
 * helpers turn those rows into response objects, with folders nested inside their account. State
 * lives in the database reached through the server, so handlers read current rows on each request.
 */
#include "account_routes.h"

#include "dates.h"
#include "http_error.h"
#include "local_suite_server.h"

#include <QJsonArray>

namespace localsuite {

namespace {

// Each pair is the stored type followed by the display name. Array order matters, because
// createSystemFolders numbers positions from it: INBOX gets 0 and TRASH gets 5.
const char *const kSystemFolders[][2] = {
    {"INBOX", "Inbox"},     {"DRAFTS", "Drafts"}, {"SENT", "Sent"},
    {"ARCHIVE", "Archive"}, {"SPAM", "Spam"},     {"TRASH", "Trash"},
};

// The row is marked default with position 0, so this suits the one main account of a user. Columns
// not named here take their table defaults, for example a 26214400 byte (25 MiB) attachment limit
// and external delivery switched on.
void insertInternalAccount(Database &db, const QString &id, const QString &userId, const QString &email,
                           const QString &displayName, qint64 quota, qint64 used)
{
    db.exec(QStringLiteral("INSERT INTO accounts (id, user_id, account_type, transport_type, email_address, "
                           "display_name, is_default, quota_bytes, used_bytes, status, position) "
                           "VALUES (?, ?, 'INTERNAL', 'INTERNAL', ?, ?, 1, ?, ?, 'CONNECTED', 0)"),
            {id, userId, email, displayName, quota, used});
    // Folder ids are built from the account id, so acc-1 gets acc-1-inbox, acc-1-drafts and so on.
    createSystemFolders(db, id);
}

} // namespace

// Keeps SQL NULL distinct from an empty string, which plain toString() would merge. A key absent
// from the row map yields an invalid QVariant, which also counts as null and becomes JSON null.
QJsonValue textOrNull(const QVariant &value)
{
    return value.isNull() ? QJsonValue(QJsonValue::Null) : QJsonValue(value.toString());
}

void registerAccountRoutes(LocalSuiteServer &server)
{
    Database &db = server.db();
    // Columns with a default can be left out of an INSERT, while the nullable TEXT ones then read
    // back as NULL and reach clients through textOrNull.
    db.addTable(QStringLiteral("accounts"),
                QStringLiteral(
                    "id TEXT PRIMARY KEY, user_id TEXT NOT NULL, account_type TEXT NOT NULL, "
                    "transport_type TEXT NOT NULL, email_address TEXT NOT NULL, auth_type TEXT, "
                    "delegated_parent_id TEXT, display_name TEXT, is_default INTEGER NOT NULL DEFAULT 0, "
                    "quota_bytes INTEGER NOT NULL DEFAULT 0, used_bytes INTEGER NOT NULL DEFAULT 0, "
                    "status TEXT NOT NULL DEFAULT 'CONNECTED', last_sync_at TEXT, "
                    "delivers_externally INTEGER NOT NULL DEFAULT 1, "
                    "max_attachment_bytes INTEGER NOT NULL DEFAULT 26214400, "
                    "provider_config TEXT, position INTEGER NOT NULL DEFAULT 0, "
                    "has_submission_server INTEGER NOT NULL DEFAULT 1, "
                    "has_credentials INTEGER NOT NULL DEFAULT 1, credentials_ok INTEGER NOT NULL DEFAULT 1, "
                    "imap_host TEXT, detected_imap_host TEXT, detected_provider TEXT"));
    db.addTable(
        QStringLiteral("folders"),
        QStringLiteral(
            "id TEXT PRIMARY KEY, account_id TEXT NOT NULL, type TEXT NOT NULL, name TEXT NOT NULL, "
            "parent_id TEXT, position INTEGER NOT NULL DEFAULT 0, is_system INTEGER NOT NULL DEFAULT 0, "
            "is_favorite INTEGER NOT NULL DEFAULT 0, unread_count INTEGER NOT NULL DEFAULT 0, "
            "total_count INTEGER NOT NULL DEFAULT 0"));

    // The lambda holds the server by reference, so the server must outlive it. An "empty" seed
    // adds nothing here, "demo" adds the extra demo accounts, and any other seed gets just the
    // three internal accounts.
    server.addSeeder([&server](const QString &seed) {
        if (seed == QLatin1String("empty"))
            return;
        Database &db = server.db();
        // Accounts link to users by id, so the users rows for these addresses must already exist
        // when this seeder runs.
        const auto userId = [&](const char *email) {
            return db
                .scalar(QStringLiteral("SELECT id FROM users WHERE email = ?"), {QString::fromLatin1(email)})
                .toString();
        };
        // 88 % of the quota used.
        insertInternalAccount(db, QStringLiteral("acc-1"), userId("demo@example.test"),
                              QStringLiteral("demo@example.test"), QStringLiteral("Demo User"), 1073741824,
                              943718400);
        // Runs after acc-1 and its folders are in place and before the other two users get their
        // accounts, which also fixes the rowid order used as the last sort key.
        if (seed == QLatin1String("demo"))
            seedDemoAccounts(server);
        insertInternalAccount(db, QStringLiteral("acc-m1"), userId("mfa@example.test"),
                              QStringLiteral("mfa@example.test"), QStringLiteral("Mfa User"), 1073741824, 0);
        insertInternalAccount(db, QStringLiteral("acc-o1"), userId("other@example.test"),
                              QStringLiteral("other@example.test"), QStringLiteral("Other User"), 1073741824,
                              0);
    });

    server.route(QStringLiteral("GET"), QStringLiteral("/api/v1/accounts"), [&server](Request &request) {
        QJsonArray list;
        // Default accounts come first, then the stored position decides, and rowid settles ties so
        // the order stays stable between requests. A user without accounts gets an empty array.
        const auto rows = server.db().all(QStringLiteral("SELECT * FROM accounts WHERE user_id = ? "
                                                         "ORDER BY is_default DESC, position, rowid"),
                                          {request.userId});
        for (const QVariantMap &row : rows)
            list.append(accountJson(server.db(), row));
        return Response::data(list);
    });

    registerAccountLevelRoutes(server);
    registerFolderRoutes(server);
}

// Matches id and owner in one query, so another user's account gives the same not-found error as
// an id that does not exist. Callers can use the returned row without checking it.
QVariantMap requireAccount(LocalSuiteServer &server, const Request &request, const QString &accountId)
{
    const auto row = server.db().one(QStringLiteral("SELECT * FROM accounts WHERE id = ? AND user_id = ?"),
                                     {accountId, request.userId});
    if (!row)
        throw HttpError::notFound(QStringLiteral("No such account"));
    return *row;
}

// Checks only that the folder belongs to the account, not who owns that account. Pass an accountId
// that requireAccount has already accepted for the request.
QVariantMap requireFolder(LocalSuiteServer &server, const QString &accountId, const QString &folderId)
{
    const auto row = server.db().one(QStringLiteral("SELECT * FROM folders WHERE id = ? AND account_id = ?"),
                                     {folderId, accountId});
    if (!row)
        throw HttpError::notFound(QStringLiteral("No such folder"));
    return *row;
}

// SQLite stores the flags as 0 or 1, so toBool() is needed to send real JSON booleans. The counts
// are the stored columns and are not recalculated from messages here.
QJsonObject folderJson(const QVariantMap &row)
{
    return QJsonObject{
        {QStringLiteral("id"), row.value(QStringLiteral("id")).toString()},
        {QStringLiteral("type"), row.value(QStringLiteral("type")).toString()},
        {QStringLiteral("name"), row.value(QStringLiteral("name")).toString()},
        {QStringLiteral("parentId"), textOrNull(row.value(QStringLiteral("parent_id")))},
        {QStringLiteral("position"), row.value(QStringLiteral("position")).toLongLong()},
        {QStringLiteral("isSystem"), row.value(QStringLiteral("is_system")).toBool()},
        {QStringLiteral("unreadCount"), row.value(QStringLiteral("unread_count")).toLongLong()},
        {QStringLiteral("totalCount"), row.value(QStringLiteral("total_count")).toLongLong()},
        {QStringLiteral("accountId"), row.value(QStringLiteral("account_id")).toString()},
        {QStringLiteral("isFavorite"), row.value(QStringLiteral("is_favorite")).toBool()},
    };
}

// Runs one folder query per account, so listing three accounts costs four queries in all.
// Connection columns such as imap_host, provider_config and credentials_ok are left out of the
// result; a new column reaches clients only when added here.
QJsonObject accountJson(Database &db, const QVariantMap &row)
{
    const QString id = row.value(QStringLiteral("id")).toString();
    QJsonArray folders;
    // Sorting by is_system first keeps a custom folder with position 0 below Trash, although Trash
    // has position 5.
    const auto folderRows = db.all(QStringLiteral("SELECT * FROM folders WHERE account_id = ? "
                                                  "ORDER BY is_system DESC, position, rowid"),
                                   {id});
    for (const QVariantMap &folder : folderRows)
        folders.append(folderJson(folder));
    return QJsonObject{
        {QStringLiteral("id"), id},
        {QStringLiteral("accountType"), row.value(QStringLiteral("account_type")).toString()},
        {QStringLiteral("transportType"), row.value(QStringLiteral("transport_type")).toString()},
        {QStringLiteral("emailAddress"), row.value(QStringLiteral("email_address")).toString()},
        {QStringLiteral("authType"), textOrNull(row.value(QStringLiteral("auth_type")))},
        {QStringLiteral("delegatedParentId"), textOrNull(row.value(QStringLiteral("delegated_parent_id")))},
        {QStringLiteral("displayName"), textOrNull(row.value(QStringLiteral("display_name")))},
        {QStringLiteral("isDefault"), row.value(QStringLiteral("is_default")).toBool()},
        {QStringLiteral("quotaBytes"), row.value(QStringLiteral("quota_bytes")).toLongLong()},
        {QStringLiteral("usedBytes"), row.value(QStringLiteral("used_bytes")).toLongLong()},
        {QStringLiteral("folders"), folders},
        {QStringLiteral("capabilities"),
         QJsonObject{{QStringLiteral("deliversExternally"),
                      row.value(QStringLiteral("delivers_externally")).toBool()},
                     {QStringLiteral("maxAttachmentBytes"),
                      row.value(QStringLiteral("max_attachment_bytes")).toLongLong()}}},
        {QStringLiteral("status"), row.value(QStringLiteral("status")).toString()},
        {QStringLiteral("lastSyncAt"), textOrNull(row.value(QStringLiteral("last_sync_at")))},
    };
}

// Call once per account: ids are derived from the account and type, so a second run would collide
// with the primary key on the first folder.
void createSystemFolders(Database &db, const QString &accountId)
{
    int position = 0;
    for (const auto &folder : kSystemFolders) {
        const QString type = QString::fromLatin1(folder[0]);
        // The type keeps its upper case in its own column and is lowered only inside the id.
        // Unread and total counts start at their default of 0.
        db.exec(QStringLiteral("INSERT INTO folders (id, account_id, type, name, position, is_system) "
                               "VALUES (?, ?, ?, ?, ?, 1)"),
                {accountId + QLatin1Char('-') + type.toLower(), accountId, type,
                 QString::fromLatin1(folder[1]), position++});
    }
}

// The type must be spelled as stored, such as "INBOX", since the comparison is case-sensitive.
// Requiring is_system = 1 keeps a custom folder of the same type from being picked.
QString systemFolderId(Database &db, const QString &accountId, const QString &type)
{
    return db
        .scalar(QStringLiteral("SELECT id FROM folders WHERE account_id = ? AND type = ? AND is_system = 1 "
                               "ORDER BY position LIMIT 1"),
                {accountId, type})
        .toString();
}

} // namespace localsuite
