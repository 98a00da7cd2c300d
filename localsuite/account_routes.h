// Mail accounts and their folders: the tables, the seed and GET /api/v1/accounts.
// Other families read and extend these tables through the helpers below.
#pragma once

#include <QJsonObject>
#include <QString>
#include <QVariantMap>

namespace localsuite {

class Database;
class LocalSuiteServer;
struct Request;

void registerAccountRoutes(LocalSuiteServer &server);
// Adding, checking, synchronising and removing accounts, and their account-level state.
void registerAccountLevelRoutes(LocalSuiteServer &server);
void registerFolderRoutes(LocalSuiteServer &server);
// acc-2 .. acc-5 of the demo user: each one shows a state the client must handle.
void seedDemoAccounts(LocalSuiteServer &server);

// Where every per-account route starts.
inline const QString kAccountPath = QStringLiteral("/api/v1/accounts/{accountId}");

// A text column as JSON: SQL NULL stays null.
QJsonValue textOrNull(const QVariant &value);

// The "id" column of an account or folder row.
inline QString idOf(const QVariantMap &row)
{
    return row.value(QStringLiteral("id")).toString();
}

// The account row when it belongs to the request's user; otherwise 404 not_found.
QVariantMap requireAccount(LocalSuiteServer &server, const Request &request, const QString &accountId);
// The folder row when it belongs to the account; otherwise 404 not_found.
QVariantMap requireFolder(LocalSuiteServer &server, const QString &accountId, const QString &folderId);
// MailAccount / Folder as the client reads them (an account embeds its folders).
QJsonObject accountJson(Database &db, const QVariantMap &accountRow);
QJsonObject folderJson(const QVariantMap &folderRow);
// Inserts INBOX, DRAFTS, SENT, ARCHIVE, SPAM and TRASH with ids "<accountId>-<type in lower case>".
void createSystemFolders(Database &db, const QString &accountId);
// The id of the account's folder of a system type ("INBOX", ...), empty when it has none.
QString systemFolderId(Database &db, const QString &accountId, const QString &type);

} // namespace localsuite
