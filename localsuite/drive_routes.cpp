// The drive service as the mail client reads it. Items shared with the user live in other
// users' drives, reached through the shares table only.
#include "drive_routes.h"

#include "account_routes.h"
#include "dates.h"
#include "http_error.h"
#include "local_suite_server.h"

#include <QJsonArray>
#include <QJsonObject>

namespace localsuite {

namespace {

// Answers the drive requests as JSON out of three tables, and fills those tables with demo data or
// with generated folders. registerDriveRoutes creates the tables first, then adds the seeder and
// the routes, whose handlers keep a reference to the server and open no state of their own. Item
// lists select this one column list under the alias i and pass their rows to itemJson, so a column
// added here reaches the client only once itemJson reads it too. Handlers for a named drive check
// its owner before they touch its items. New items are written through addDriveItem; only the
// restore route changes a row afterwards.
const QString kItemColumns = QStringLiteral(
    "i.id, i.drive_id, i.name, i.type, i.parent_id, i.size, i.mime_type, i.path, i.updated_at, "
    "i.created_at, i.shared");

// Columns are read by their bare name, without the i. prefix of the select. The nullable ones go
// through textOrNull, while the NOT NULL ones are converted directly. starred and trashed are
// neither selected nor sent: a client learns of them from the list it asked for.
QJsonObject itemJson(const QVariantMap &row)
{
    // Sizes are read as 64-bit values, since a file may be larger than an int can count.
    return QJsonObject{{QStringLiteral("id"), row.value(QStringLiteral("id")).toString()},
                       {QStringLiteral("name"), row.value(QStringLiteral("name")).toString()},
                       {QStringLiteral("type"), row.value(QStringLiteral("type")).toString()},
                       {QStringLiteral("driveId"), row.value(QStringLiteral("drive_id")).toString()},
                       {QStringLiteral("parentId"), textOrNull(row.value(QStringLiteral("parent_id")))},
                       {QStringLiteral("size"), row.value(QStringLiteral("size")).toLongLong()},
                       {QStringLiteral("mimeType"), textOrNull(row.value(QStringLiteral("mime_type")))},
                       {QStringLiteral("path"), textOrNull(row.value(QStringLiteral("path")))},
                       {QStringLiteral("updatedAt"), textOrNull(row.value(QStringLiteral("updated_at")))},
                       {QStringLiteral("createdAt"), textOrNull(row.value(QStringLiteral("created_at")))},
                       {QStringLiteral("shared"), row.value(QStringLiteral("shared")).toInt() == 1}};
}

// Keeps the order of the rows, so sorting is entirely the query's work; no rows give an empty
// array.
QJsonArray itemsJson(const QList<QVariantMap> &rows)
{
    QJsonArray list;
    for (const QVariantMap &row : rows)
        list.append(itemJson(row));
    return list;
}

// The drive when it is the user's; else 404.
void requireOwnDrive(LocalSuiteServer &server, const Request &request, const QString &driveId)
{
    // The owner is part of the condition, so another user's drive and a drive that does not exist
    // get the same answer, and a caller cannot tell one from the other.
    if (!server.db().one(QStringLiteral("SELECT id FROM drives WHERE id = ? AND user_id = ?"),
                         {driveId, request.userId}))
        throw HttpError::notFound(QStringLiteral("Unknown drive"));
}

// Both share lists come from here: direction is "with" for items others share with the user and
// "by" for those the user shares. In both cases s.user_id is the user whose list it is, not
// necessarily the one who shared.
QJsonArray sharesJson(LocalSuiteServer &server, const Request &request, const QString &direction, int limit)
{
    // The inner join gives each share the columns itemJson needs and drops a share whose item has
    // no row. It does not go through drives, because the items of the "with" list belong to other
    // users' drives. The two share columns have names that no item column uses, so one row can
    // serve both readers.
    const auto rows = server.db()
                          .all(QStringLiteral("SELECT ") + kItemColumns
                                   + QStringLiteral(
                                       ", s.shared_by_user_id, s.shared_at FROM drive_shares s "
                                       "JOIN drive_items i ON i.id = s.item_id "
                                       "WHERE s.user_id = ? AND s.direction = ? ORDER BY s.position LIMIT ?"),
                               {request.userId, direction, limit});
    QJsonArray list;
    for (const QVariantMap &row : rows)
        list.append(
            QJsonObject{{QStringLiteral("item"), itemJson(row)},
                        {QStringLiteral("sharedByUserId"),
                         textOrNull(row.value(QStringLiteral("shared_by_user_id")))},
                        {QStringLiteral("sharedAt"), textOrNull(row.value(QStringLiteral("shared_at")))}});
    return list;
}

// The position comes from a counter, so drives are listed in the order they were added, and the
// user's first one is where addGeneratedDriveFolder works. rootId is only stored: the caller adds
// the matching folder row itself, with the same id.
void addDrive(Database &db, const QString &id, const QString &userId, const QString &rootId,
              const QString &type, qint64 quota, qint64 used)
{
    db.exec(QStringLiteral("INSERT INTO drives (id, user_id, root_item_id, type, quota_bytes, used_bytes, "
                           "position) VALUES (?, ?, ?, ?, ?, ?, ?)"),
            {id, userId, rootId, type, quota, used, db.nextValue(QStringLiteral("drives"))});
}

// An absent sharer or date is stored as SQL NULL through an empty QVariant. userId is the user in
// whose list the share appears. Nothing checks that the item exists, but sharesJson shows the
// share only if it does.
void addShare(Database &db, const QString &userId, const QString &itemId, const QString &direction,
              const std::optional<QString> &sharedBy, const std::optional<QDateTime> &sharedAt)
{
    db.exec(QStringLiteral(
                "INSERT INTO drive_shares (user_id, item_id, direction, shared_by_user_id, shared_at, "
                "position) VALUES (?, ?, ?, ?, ?, ?)"),
            {userId, itemId, direction, sharedBy ? QVariant(*sharedBy) : QVariant(),
             sharedAt ? QVariant(instantText(*sharedAt)) : QVariant(),
             db.nextValue(QStringLiteral("drive_shares"))});
}

// The two users are looked up by e-mail, so they must be in the users table before this runs. Ids
// are fixed texts and addDriveItem uses a plain INSERT, so a second run on the same tables would
// collide on the primary keys.
void seedDemoDrives(LocalSuiteServer &server)
{
    Database &db = server.db();
    const auto userId = [&db](const char *email) {
        return db.scalar(QStringLiteral("SELECT id FROM users WHERE email = ?"), {QString::fromLatin1(email)})
            .toString();
    };
    const QString demo = userId("demo@example.test");
    const QString other = userId("other@example.test");
    // Read once, so that every age below counts from the same instant and the order of the lists
    // by date does not depend on how long seeding takes.
    const QDateTime now = server.now();
    // Goes back whole days, then hours: ago(1, 3) is one day and 10800 seconds before now.
    const auto ago = [&now](int days, int hours = 0) { return now.addDays(-days).addSecs(-hours * 3600); };
    // Takes its row by value so that it can fill in the creation time, and returns the id so that
    // a folder just added can be named as the parent of later rows.
    const auto add = [&server](DriveItemRow row) {
        if (!row.createdAt.isValid())
            row.createdAt = row.updatedAt;
        addDriveItem(server, row);
        return row.id;
    };
    const QString xlsx = QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet");
    const QString docx = QStringLiteral(
        "application/vnd.openxmlformats-officedocument.wordprocessingml.document");
    const QString pptx = QStringLiteral(
        "application/vnd.openxmlformats-officedocument.presentationml.presentation");
    const QString pdf = QStringLiteral("application/pdf");

    // A team drive first, so that the personal one (its type in lower case) must be looked for.
    addDrive(db, QStringLiteral("drv-team"), demo, QStringLiteral("itm-team-root"), QStringLiteral("TEAM"),
             107374182400, 5368709120);
    // The id must equal the root id given to addDrive above. A root has no parentId, and that is
    // how the recent list recognises it and leaves it out.
    add({.id = QStringLiteral("itm-team-root"),
         .driveId = QStringLiteral("drv-team"),
         .name = QStringLiteral("Équipe"),
         .type = QStringLiteral("FOLDER"),
         .updatedAt = ago(90)});
    // The shared flag is a column of its own: this item carries it without a row in drive_shares,
    // so it is marked as shared but is not in the "by" list.
    add({.id = QStringLiteral("itm-team-plan"),
         .driveId = QStringLiteral("drv-team"),
         .name = QStringLiteral("Plan commercial 2025.pptx"),
         .parentId = QStringLiteral("itm-team-root"),
         .size = 4718592,
         .mimeType = pptx,
         .path = QStringLiteral("Équipe"),
         .updatedAt = ago(1, 3),
         .shared = true});

    // Added after the team drive, so it has the higher position and comes second for this user.
    // The quota is 10 GiB; the used figure, about 1.2 GiB, is a stored number and not the sum of
    // the items below.
    addDrive(db, QStringLiteral("drv-perso"), demo, QStringLiteral("itm-root"), QStringLiteral("personal"),
             10737418240, 1288490188);
    const QString root = add({.id = QStringLiteral("itm-root"),
                              .driveId = QStringLiteral("drv-perso"),
                              .name = QStringLiteral("Mes fichiers"),
                              .type = QStringLiteral("FOLDER"),
                              .updatedAt = ago(120)});
    // Sets the personal drive on every row and puts it under the root unless the row names a
    // parent, so files of a subfolder can be added the same way.
    const auto inRoot = [&](DriveItemRow row) {
        row.driveId = QStringLiteral("drv-perso");
        row.parentId = row.parentId.value_or(root);
        return add(row);
    };
    // A starred folder: the starred list does not filter on type, so it stands there among the
    // files.
    const QString projets = inRoot({.id = QStringLiteral("itm-projets"),
                                    .name = QStringLiteral("Projets"),
                                    .type = QStringLiteral("FOLDER"),
                                    .updatedAt = ago(3, 2),
                                    .starred = true});
    const QString photos = inRoot({.id = QStringLiteral("itm-photos"),
                                   .name = QStringLiteral("Photos"),
                                   .type = QStringLiteral("FOLDER"),
                                   .updatedAt = ago(8)});
    inRoot({.id = QStringLiteral("itm-factures"),
            .name = QStringLiteral("Factures"),
            .type = QStringLiteral("FOLDER"),
            .updatedAt = ago(30)});
    // Two hours old, the newest item of this user outside the trash, so it heads the recent list.
    inRoot({.id = QStringLiteral("itm-budget"),
            .name = QStringLiteral("Budget 2025.xlsx"),
            .size = 1280,
            .mimeType = xlsx,
            .updatedAt = ago(0, 2),
            .shared = true,
            .starred = true});
    inRoot({.id = QStringLiteral("itm-compte-rendu"),
            .name = QStringLiteral("Compte rendu réunion.docx"),
            .size = 48231,
            .mimeType = docx,
            .updatedAt = ago(2, 5)});
    // One byte short of 1 MiB (1048576), just under the step where a size display may change unit.
    inRoot({.id = QStringLiteral("itm-contrat"),
            .name = QStringLiteral("Contrat de service.pdf"),
            .size = 1048575,
            .mimeType = pdf,
            .updatedAt = ago(5, 1),
            .starred = true});
    inRoot({.id = QStringLiteral("itm-presentation"),
            .name = QStringLiteral("Présentation client.pptx"),
            .size = 8912896,
            .mimeType = pptx,
            .updatedAt = ago(12),
            .shared = true});
    inRoot({.id = QStringLiteral("itm-notes"),
            .name = QStringLiteral("notes.txt"),
            .size = 612,
            .mimeType = QStringLiteral("text/plain"),
            .updatedAt = ago(40)});
    // No MIME type is set, so the column is NULL and a reader has only the name, here with its
    // extension in capitals, to tell the kind of file.
    inRoot({.id = QStringLiteral("itm-export"),
            .name = QStringLiteral("EXPORT VENTES.XLSX"),
            .size = 220000,
            .updatedAt = ago(6, 4)});
    inRoot({.id = QStringLiteral("itm-vacances"),
            .name = QStringLiteral("Vacances.jpg"),
            .size = 3355443,
            .mimeType = QStringLiteral("image/jpeg"),
            .updatedAt = ago(4, 6)});
    inRoot({.id = QStringLiteral("itm-demo-video"),
            .name = QStringLiteral("Démo produit.mp4"),
            .size = 73400320,
            .mimeType = QStringLiteral("video/mp4"),
            .updatedAt = ago(9)});
    // Names its parent, which inRoot keeps. The path is plain text written by hand to match that
    // parent; nothing derives it or checks it, and the items directly under the root have none.
    inRoot({.id = QStringLiteral("itm-cahier"),
            .name = QStringLiteral("Cahier des charges.docx"),
            .parentId = projets,
            .size = 98304,
            .mimeType = docx,
            .path = QStringLiteral("Mes fichiers/Projets"),
            .updatedAt = ago(3, 2)});
    inRoot({.id = QStringLiteral("itm-planning"),
            .name = QStringLiteral("Planning.xlsx"),
            .parentId = projets,
            .size = 20480,
            .mimeType = xlsx,
            .path = QStringLiteral("Mes fichiers/Projets"),
            .updatedAt = ago(15)});
    inRoot({.id = QStringLiteral("itm-plage"),
            .name = QStringLiteral("Plage.png"),
            .parentId = photos,
            .size = 2097152,
            .mimeType = QStringLiteral("image/png"),
            .path = QStringLiteral("Mes fichiers/Photos"),
            .updatedAt = ago(8, 1)});
    // The MIME type is stored and sent in capitals as written here, so a reader has to compare it
    // without case.
    inRoot({.id = QStringLiteral("itm-anniversaire"),
            .name = QStringLiteral("Anniversaire.mov"),
            .parentId = photos,
            .size = 157286400,
            .mimeType = QStringLiteral("VIDEO/QUICKTIME"),
            .path = QStringLiteral("Mes fichiers/Photos"),
            .updatedAt = ago(8, 2)});
    // The trash.
    inRoot({.id = QStringLiteral("itm-devis"),
            .name = QStringLiteral("Ancien devis.pdf"),
            .size = 183500,
            .mimeType = pdf,
            .updatedAt = ago(2),
            .trashed = true});
    inRoot({.id = QStringLiteral("itm-brouillon"),
            .name = QStringLiteral("Brouillon.docx"),
            .size = 5400,
            .mimeType = docx,
            .updatedAt = ago(20),
            .trashed = true});
    // A folder in the trash: listing its children answers 404 until it is restored, because that
    // route accepts only folders with trashed = 0.
    inRoot({.id = QStringLiteral("itm-archives"),
            .name = QStringLiteral("Archives 2019"),
            .type = QStringLiteral("FOLDER"),
            .updatedAt = ago(200),
            .trashed = true});

    // For the "by" direction the demo user is both the owner of the list and the sharer. The items
    // are the user's own, added above with their shared flag set.
    addShare(db, demo, QStringLiteral("itm-budget"), QStringLiteral("by"), demo, ago(1));
    addShare(db, demo, QStringLiteral("itm-presentation"), QStringLiteral("by"), demo, ago(11));

    // Shared with the demo user from the other user's drive.
    addDrive(db, QStringLiteral("drv-other"), other, QStringLiteral("itm-other-root"),
             QStringLiteral("PERSONAL"), 10737418240, 0);
    // This drive belongs to the other user, so the routes that name a drive answer 404 to the demo
    // user for it; its files are reached through the shares added below.
    add({.id = QStringLiteral("itm-other-root"),
         .driveId = QStringLiteral("drv-other"),
         .name = QStringLiteral("Mes fichiers"),
         .type = QStringLiteral("FOLDER"),
         .updatedAt = ago(60)});
    // Adds the file to the other user's drive and then the "with" row that makes it visible to the
    // demo user. Both use the same id, which is what the join in sharesJson relies on.
    const auto sharedWithDemo = [&](const QString &id, const QString &name, qint64 size, const QString &mime,
                                    const std::optional<QString> &by, const std::optional<QDateTime> &at) {
        add({.id = id,
             .driveId = QStringLiteral("drv-other"),
             .name = name,
             .parentId = QStringLiteral("itm-other-root"),
             .size = size,
             .mimeType = mime,
             .updatedAt = ago(2),
             .shared = true});
        addShare(db, demo, id, QStringLiteral("with"), by, at);
    };
    // The sharer's id is stored as given, without a lookup in the users table. The shares are
    // listed in the order of these calls, since sorting is by position and not by date.
    sharedWithDemo(QStringLiteral("itm-rapport"), QStringLiteral("Rapport trimestriel.pdf"), 734003, pdf,
                   QStringLiteral("usr-camille"), ago(1, 4));
    sharedWithDemo(QStringLiteral("itm-maquettes"), QStringLiteral("Maquettes site.pptx"), 12582912, pptx,
                   QStringLiteral("usr-camille"), ago(3));
    sharedWithDemo(QStringLiteral("itm-inventaire"), QStringLiteral("Inventaire.xlsx"), 30720, xlsx,
                   QStringLiteral("usr-karim"), ago(9));
    // This share has no date and the next one has no sharer, so each leaves one of the two
    // nullable columns NULL. The missing date does not move the share: it stays fourth.
    sharedWithDemo(QStringLiteral("itm-charte"), QStringLiteral("Charte graphique.pdf"), 2411724, pdf,
                   QStringLiteral("usr-karim"), std::nullopt);
    sharedWithDemo(QStringLiteral("itm-photo-equipe"), QStringLiteral("Photo équipe.jpg"), 1887436,
                   QStringLiteral("image/jpeg"), std::nullopt, ago(14));
}

} // namespace

// The item is inserted as given. No check is made that the drive or the parent exists, and the
// tables declare no foreign keys, so the caller must pass ids that fit together. The id must be
// new, as it is the primary key.
void addDriveItem(LocalSuiteServer &server, const DriveItemRow &row)
{
    Database &db = server.db();
    // An item without a creation time counts as created when it was last updated. If neither date
    // is valid, both columns are NULL.
    const QDateTime created = row.createdAt.isValid() ? row.createdAt : row.updatedAt;
    // The thirteen values are bound by position and must stay in the order of the column list.
    // Empty optionals become SQL NULL rather than empty text, and dates are written with
    // instantText, whose fixed UTC form lets the queries sort them as text.
    db.exec(QStringLiteral(
                "INSERT INTO drive_items (id, drive_id, name, type, parent_id, size, mime_type, path, "
                "updated_at, created_at, shared, starred, trashed) "
                "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            {row.id, row.driveId, row.name, row.type, row.parentId ? QVariant(*row.parentId) : QVariant(),
             row.size, row.mimeType ? QVariant(*row.mimeType) : QVariant(),
             row.path ? QVariant(*row.path) : QVariant(),
             row.updatedAt.isValid() ? QVariant(instantText(row.updatedAt)) : QVariant(),
             created.isValid() ? QVariant(instantText(created)) : QVariant(), row.shared ? 1 : 0,
             row.starred ? 1 : 0, row.trashed ? 1 : 0});
}

// The folder row comes first, then its files, with ids built from the folder's own. A count of
// zero or less still creates the folder, only empty.
QString addGeneratedDriveFolder(LocalSuiteServer &server, const QString &email, const QString &name, int count)
{
    Database &db = server.db();
    const auto drive = db.one(QStringLiteral(
                                  "SELECT d.id, d.root_item_id FROM drives d JOIN users u ON "
                                  "u.id = d.user_id WHERE u.email = ? ORDER BY d.position LIMIT 1"),
                              {email});
    // An unknown e-mail ends here as well as a user without drives, since the join gives no row in
    // either case. The caller then gets a null string and nothing is written.
    if (!drive)
        return QString();
    const QString driveId = drive->value(QStringLiteral("id")).toString();
    const QString folderId = server.mintId(QStringLiteral("itm-gen"));
    const QDateTime now = server.now();
    // A single transaction spares a commit per file, which matters when count is large.
    db.transaction([&] {
        addDriveItem(server, {.id = folderId,
                              .driveId = driveId,
                              .name = name,
                              .type = QStringLiteral("FOLDER"),
                              .parentId = drive->value(QStringLiteral("root_item_id")).toString(),
                              .updatedAt = now});
        static const char *const kinds[][2] = {{"pdf", "application/pdf"},
                                               {"docx", "application/msword"},
                                               {"xlsx", "application/vnd.ms-excel"},
                                               {"png", "image/png"},
                                               {"txt", "text/plain"}};
        for (int i = 0; i < count; ++i) {
            // The five kinds take turns: i = 7 gives 7 % 5 = 2, the xlsx row. The 5 must follow
            // the number of rows in the table, or some kinds would be skipped or the index would
            // run past the end.
            const auto &kind = kinds[i % 5];
            // For i = 7 the id ends in "-7", the name is "Fichier 00007.xlsx", the size 1000 + 7 *
            // 37 = 1259 and the date seven minutes before now. Padding to five digits makes the
            // order by name match the numbers up to 99999, and the falling dates put file 0 first
            // by date. The cast to qint64 comes before the multiplication, so a large i does not
            // overflow there.
            addDriveItem(server, {.id = folderId + QStringLiteral("-") + QString::number(i),
                                  .driveId = driveId,
                                  .name = QStringLiteral("Fichier %1.%2")
                                              .arg(i, 5, 10, QLatin1Char('0'))
                                              .arg(QLatin1String(kind[0])),
                                  .parentId = folderId,
                                  .size = 1000 + qint64(i) * 37,
                                  .mimeType = QString::fromLatin1(kind[1]),
                                  .path = name,
                                  .updatedAt = now.addSecs(-60 * i)});
        }
    });
    return folderId;
}

// The tables are declared before the index, which needs drive_items to exist. The handlers and the
// seeder run later and hold the server by reference, so it must outlive them.
void registerDriveRoutes(LocalSuiteServer &server)
{
    Database &db = server.db();
    db.addTable(QStringLiteral("drives"),
                QStringLiteral(
                    "id TEXT PRIMARY KEY, user_id TEXT NOT NULL, root_item_id TEXT NOT NULL, "
                    "type TEXT NOT NULL, quota_bytes INTEGER NOT NULL, used_bytes INTEGER NOT NULL, "
                    "position INTEGER NOT NULL"));
    db.addTable(QStringLiteral("drive_items"),
                QStringLiteral(
                    "id TEXT PRIMARY KEY, drive_id TEXT NOT NULL, name TEXT NOT NULL, type TEXT NOT NULL, "
                    "parent_id TEXT, size INTEGER NOT NULL, mime_type TEXT, path TEXT, updated_at TEXT, "
                    "created_at TEXT, shared INTEGER NOT NULL, starred INTEGER NOT NULL, "
                    "trashed INTEGER NOT NULL"));
    // Serves the children query, which filters on exactly these two columns. IF NOT EXISTS lets
    // the statement run again on a store that already has the index.
    db.exec(
        QStringLiteral("CREATE INDEX IF NOT EXISTS drive_items_parent ON drive_items (drive_id, parent_id)"));
    // There is no key here, so adding the same share twice would list it twice.
    db.addTable(QStringLiteral("drive_shares"),
                QStringLiteral("user_id TEXT NOT NULL, item_id TEXT NOT NULL, direction TEXT NOT NULL, "
                               "shared_by_user_id TEXT, shared_at TEXT, position INTEGER NOT NULL"));

    // Any other seed name leaves the drive tables as they are.
    server.addSeeder([&server](const QString &seed) {
        if (seed == QLatin1String("demo"))
            seedDemoDrives(server);
    });

    // The type is sent as stored, in whatever case: the demo user gets "TEAM" and then "personal".
    // A user without drives gets an empty list, not an error.
    server.route(QStringLiteral("GET"), QStringLiteral("/api/v1/drives"), [&server](Request &request) {
        QJsonArray list;
        const auto rows = server.db().all(QStringLiteral(
                                              "SELECT id, root_item_id, type, quota_bytes, used_bytes "
                                              "FROM drives WHERE user_id = ? ORDER BY position"),
                                          {request.userId});
        for (const QVariantMap &row : rows)
            list.append(QJsonObject{{QStringLiteral("id"), row.value(QStringLiteral("id")).toString()},
                                    {QStringLiteral("rootItemId"),
                                     row.value(QStringLiteral("root_item_id")).toString()},
                                    {QStringLiteral("type"), row.value(QStringLiteral("type")).toString()},
                                    {QStringLiteral("quotaBytes"),
                                     row.value(QStringLiteral("quota_bytes")).toLongLong()},
                                    {QStringLiteral("usedBytes"),
                                     row.value(QStringLiteral("used_bytes")).toLongLong()}});
        return Response::data(list);
    });

    // Literal segments win over {driveId} whatever the order; these come first all the same.
    server.route(QStringLiteral("GET"), QStringLiteral("/api/v1/drives/recent-items"),
                 [&server](Request &request) {
                     const int limit = request.querySize(QStringLiteral("limit"), 50);
                     // Covers all of the user's drives, folders included, and leaves out the trash
                     // and the roots. Dates are compared as text, which follows time because their
                     // form is fixed; the id settles ties so that the cut made by LIMIT is stable.
                     // In the demo data the budget (2 hours) precedes the team plan (1 day and 3
                     // hours).
                     return Response::data(itemsJson(server.db().all(
                         QStringLiteral("SELECT ") + kItemColumns
                             + QStringLiteral(
                                 " FROM drive_items i JOIN drives d ON d.id = i.drive_id WHERE d.user_id = ? "
                                 "AND i.trashed = 0 AND i.parent_id IS NOT NULL "
                                 "ORDER BY i.updated_at DESC, i.id LIMIT ?"),
                         {request.userId, limit})));
                 });
    server.route(QStringLiteral("GET"), QStringLiteral("/api/v1/drives/shared-with-me"),
                 [&server](Request &request) {
                     return Response::data(sharesJson(server, request, QStringLiteral("with"),
                                                      request.querySize(QStringLiteral("limit"), 50)));
                 });
    // The number of entries is read from "size" here, whereas the other limited lists read
    // "limit".
    server.route(QStringLiteral("GET"), QStringLiteral("/api/v1/drives/shared-by-me"),
                 [&server](Request &request) {
                     return Response::data(sharesJson(server, request, QStringLiteral("by"),
                                                      request.querySize(QStringLiteral("size"), 50)));
                 });
    server.route(QStringLiteral("GET"), QStringLiteral("/api/v1/starred"), [&server](Request &request) {
        const int limit = request.querySize(QStringLiteral("limit"), 100);
        // Ownership comes from the join with drives, so no drive has to be named and stars from
        // several drives are mixed in one list by name. A starred item in the trash is left out
        // until it is restored.
        return Response::data(itemsJson(server.db().all(
            QStringLiteral("SELECT ") + kItemColumns
                + QStringLiteral(" FROM drive_items i JOIN drives d ON d.id = i.drive_id WHERE d.user_id = ? "
                                 "AND i.trashed = 0 AND i.starred = 1 ORDER BY i.name LIMIT ?"),
            {request.userId, limit})));
    });

    server.route(QStringLiteral("GET"), QStringLiteral("/api/v1/drives/{driveId}/items/{itemId}/children"),
                 [&server](Request &request) {
                     const QString driveId = request.param(QStringLiteral("driveId"));
                     const QString itemId = request.param(QStringLiteral("itemId"));
                     requireOwnDrive(server, request, driveId);
                     // Without this check a wrong id, a file or a folder in the trash would give
                     // an empty list instead of a 404. The drive is part of the condition, so a
                     // folder of another drive is not found either, and upper() accepts a type
                     // stored in lower case.
                     if (!server.db().one(QStringLiteral(
                                              "SELECT id FROM drive_items WHERE id = ? AND drive_id = ? "
                                              "AND upper(type) = 'FOLDER' AND trashed = 0"),
                                          {itemId, driveId}))
                         throw HttpError::notFound(QStringLiteral("Unknown folder"));
                     // The comparison gives 1 for folders and 0 for the rest, so DESC puts folders
                     // first, and names decide within each group. The demo root starts with
                     // Factures, Photos and Projets, and its files follow.
                     return Response::data(itemsJson(
                         server.db()
                             .all(QStringLiteral("SELECT ") + kItemColumns
                                      + QStringLiteral(
                                          " FROM drive_items i WHERE i.drive_id = ? AND i.parent_id = ? AND "
                                          "i.trashed = 0 ORDER BY upper(i.type) = 'FOLDER' DESC, i.name"),
                                  {driveId, itemId})));
                 });
    // A flat list built from each item's own trashed flag, whatever its parent: files inside a
    // trashed folder appear only if they are flagged themselves.
    server.route(
        QStringLiteral("GET"), QStringLiteral("/api/v1/drives/{driveId}/trash"), [&server](Request &request) {
            const QString driveId = request.param(QStringLiteral("driveId"));
            requireOwnDrive(server, request, driveId);
            return Response::data(itemsJson(
                server.db().all(QStringLiteral("SELECT ") + kItemColumns
                                    + QStringLiteral(
                                        " FROM drive_items i WHERE i.drive_id = ? AND i.trashed = 1 ORDER BY "
                                        "i.updated_at DESC, i.id"),
                                {driveId})));
        });
    server.route(QStringLiteral("POST"), QStringLiteral("/api/v1/drives/{driveId}/trash/{itemId}/restore"),
                 [&server](Request &request) {
                     const QString driveId = request.param(QStringLiteral("driveId"));
                     const QString itemId = request.param(QStringLiteral("itemId"));
                     requireOwnDrive(server, request, driveId);
                     // Nothing in the body is used, so the result is dropped; the body is still
                     // read before the item is looked up.
                     request.json();
                     // Restoring the same item twice gives 404 the second time, because its flag
                     // is already 0.
                     if (!server.db().one(QStringLiteral(
                                              "SELECT id FROM drive_items WHERE id = ? AND drive_id = ? "
                                              "AND trashed = 1"),
                                          {itemId, driveId}))
                         throw HttpError::notFound(QStringLiteral("Not in the trash"));
                     // Only the flag changes. The parent and the dates were kept while the item
                     // was in the trash, so it returns to its old folder and its old place in the
                     // lists by date. The id alone is enough here, as it is the primary key and
                     // its drive was checked just above.
                     server.db().exec(QStringLiteral("UPDATE drive_items SET trashed = 0 WHERE id = ?"),
                                      {itemId});
                     return Response::noContent();
                 });
}

} // namespace localsuite
