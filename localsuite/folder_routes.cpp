// An account's folders: list, one folder, create, rename, delete and favourites.
#include "account_routes.h"

#include "http_error.h"
#include "local_suite_server.h"

#include <QJsonArray>

namespace localsuite {

namespace {

// Handles the requests on an account's folders, reading and writing the folders table and, on
// deletion, the messages table. Most handlers start from target, which returns the account row and
// the folder row together in this struct. Rename and delete then refuse system folders before they
// write anything, and create and rename check that the name is free. Changed folders are read back
// from the store for the answer, so the client sees what was saved.
struct FolderTarget {
    QVariantMap account;
    QVariantMap folder;
};

// The account is resolved first because its id is what the folder is then looked up under.
FolderTarget target(LocalSuiteServer &server, Request &request)
{
    const QVariantMap account = requireAccount(server, request, request.param(QStringLiteral("accountId")));
    return {account, requireFolder(server, idOf(account), request.param(QStringLiteral("folderId")))};
}

// The result is dereferenced without a check, so the id must be that of an existing folder;
// callers pass one they have just inserted or resolved.
QJsonObject folderById(LocalSuiteServer &server, const QString &id)
{
    return folderJson(*server.db().one(QStringLiteral("SELECT * FROM folders WHERE id = ?"), {id}));
}

// Guards rename and delete. The favourite routes do not call it, so a system folder can be a
// favourite.
void requireNotSystem(const QVariantMap &folder)
{
    if (folder.value(QStringLiteral("is_system")).toBool())
        throw HttpError::forbidden(QStringLiteral("System folders cannot be changed"));
}

// Same name under the same parent, compared without case.
void requireFreeName(Database &db, const QString &accountId, const QVariant &parentId, const QString &name,
                     const QString &exceptId = {})
{
    // IS is used because parent_id is NULL at the top level, where "= NULL" would match nothing
    // and let duplicates through. The last condition leaves out the folder being renamed, so
    // "Work" can become "WORK".
    const bool clash = db.one(QStringLiteral("SELECT id FROM folders WHERE account_id = ? AND parent_id IS ? "
                                             "AND lower(name) = lower(?) AND id IS NOT ?"),
                              {accountId, parentId, name, exceptId})
                           .has_value();
    if (clash)
        throw HttpError::conflict(QStringLiteral("folder_exists"),
                                  QStringLiteral("A folder of that name exists here"));
}

// The folder and every folder under it.
QStringList subtree(Database &db, const QString &folderId)
{
    // The list grows while the index walks it, so size() must be read again on each turn. For a
    // folder A holding B and C, with D in B, it becomes A, B, C, D. Parent links must not form a
    // loop, or the walk would not end.
    QStringList ids{folderId};
    for (int i = 0; i < ids.size(); ++i)
        for (const QVariantMap &child :
             db.all(QStringLiteral("SELECT id FROM folders WHERE parent_id = ?"), {ids[i]}))
            ids.append(idOf(child));
    return ids;
}

} // namespace

void registerFolderRoutes(LocalSuiteServer &server)
{
    server.route(QStringLiteral("GET"), kAccountPath + QStringLiteral("/folders"), [&server](Request &request) {
        const QVariantMap account = requireAccount(server, request,
                                                   request.param(QStringLiteral("accountId")));
        // Taken from the account's own JSON, so both answers show the same folders.
        return Response::data(accountJson(server.db(), account).value(QStringLiteral("folders")));
    });

    server.route(QStringLiteral("GET"), kAccountPath + QStringLiteral("/folders/{folderId}"),
                 [&server](Request &request) {
                     return Response::data(folderJson(target(server, request).folder));
                 });

    server.route(QStringLiteral("POST"), kAccountPath + QStringLiteral("/folders"), [&server](Request &request) {
        const QVariantMap account = requireAccount(server, request,
                                                   request.param(QStringLiteral("accountId")));
        const JsonBody body = request.json();
        const QString name = body.nonBlankString(QStringLiteral("name"));
        // Stays NULL, meaning the top level, unless a parent is given; that one is looked up in
        // the same account.
        QVariant parentId;
        if (const auto parent = body.optString(QStringLiteral("parentId")))
            parentId = idOf(requireFolder(server, idOf(account), *parent));
        Database &db = server.db();
        requireFreeName(db, idOf(account), parentId, name);
        const QString id = idOf(account) + QStringLiteral("-f%1").arg(db.nextValue(QStringLiteral("folder")));
        // The new folder goes after the account's last one; COALESCE makes the first position 1
        // when there are none.
        db.exec(QStringLiteral(
                    "INSERT INTO folders (id, account_id, type, name, parent_id, position, is_system) "
                    "VALUES (?, ?, 'CUSTOM', ?, ?, "
                    "(SELECT COALESCE(MAX(position), 0) + 1 FROM folders WHERE account_id = ?), 0)"),
                {id, idOf(account), name, parentId, idOf(account)});
        return Response::created(folderById(server, id));
    });

    server.route(QStringLiteral("PATCH"), kAccountPath + QStringLiteral("/folders/{folderId}"), [&server](Request &request) {
        const FolderTarget t = target(server, request);
        requireNotSystem(t.folder);
        const QString name = request.json().nonBlankString(QStringLiteral("name"));
        requireFreeName(server.db(), idOf(t.account), t.folder.value(QStringLiteral("parent_id")), name,
                        idOf(t.folder));
        server.db().exec(QStringLiteral("UPDATE folders SET name = ? WHERE id = ?"), {name, idOf(t.folder)});
        return Response::data(folderById(server, idOf(t.folder)));
    });

    // Subfolders go too; their messages go to the trash.
    server.route(
        QStringLiteral("DELETE"), kAccountPath + QStringLiteral("/folders/{folderId}"),
        [&server](Request &request) {
            const FolderTarget t = target(server, request);
            requireNotSystem(t.folder);
            Database &db = server.db();
            const QString accountId = idOf(t.account);
            const QString trash = systemFolderId(db, accountId, QStringLiteral("TRASH"));
            db.transaction([&] {
                // The whole subtree is collected before the first deletion, since parents go first
                // and their children could still be needed to find the rest. It always holds the
                // folder itself, so a missing trash is refused on the first turn, before any
                // write.
                for (const QString &id : subtree(db, idOf(t.folder))) {
                    if (trash.isEmpty())
                        throw HttpError::conflict(QStringLiteral("no_trash"),
                                                  QStringLiteral("The account has no trash folder"));
                    // Messages move before their folder's row goes. Their origin is cleared
                    // because the folder they came from will no longer exist.
                    db.exec(
                        QStringLiteral(
                            "UPDATE messages SET folder_id = ?, origin_folder_id = NULL WHERE folder_id = ?"),
                        {trash, id});
                    db.exec(QStringLiteral("DELETE FROM folders WHERE id = ?"), {id});
                }
                // Recounted from the messages once all have moved, rather than added up folder by
                // folder.
                db.exec(
                    QStringLiteral(
                        "UPDATE folders SET "
                        "unread_count = (SELECT COUNT(*) FROM messages WHERE folder_id = ? AND is_read = 0), "
                        "total_count = (SELECT COUNT(*) FROM messages WHERE folder_id = ?) WHERE id = ?"),
                    {trash, trash, trash});
            });
            return Response::noContent();
        });

    // One handler serves both methods: PUT sets the flag and DELETE clears it. favorite is
    // captured by value because the loop variable is gone when a request arrives.
    for (const bool favorite : {true, false}) {
        server.route(favorite ? QStringLiteral("PUT") : QStringLiteral("DELETE"),
                     kAccountPath + QStringLiteral("/folders/{folderId}/favorite"),
                     [&server, favorite](Request &request) {
                         const FolderTarget t = target(server, request);
                         server.db().exec(QStringLiteral("UPDATE folders SET is_favorite = ? WHERE id = ?"),
                                          {favorite, idOf(t.folder)});
                         return Response::data(folderById(server, idOf(t.folder)));
                     });
    }
}

} // namespace localsuite
