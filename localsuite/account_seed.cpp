// The demo user's external accounts, one per state the client must show: a Gmail account
// waiting for a new consent, an IMAP account with server drift, nested custom folders,
// favourites and no submission server, a shared mailbox, and a JUNK-only account without
// credentials, and two mailboxes whose history import runs or was cancelled.
#include "account_routes.h"

#include "dates.h"
#include "local_suite_server.h"
#include "mailbox_generator.h"

namespace localsuite {

namespace {

// One row of the seed table in seedDemoAccounts. It holds only pointers to string literals, so
// copying it is cheap and nothing needs freeing. A nullptr in authType, displayName or parentId
// ends up as SQL NULL, while the other texts are converted without that step and must be set.
struct SeedAccount {
    const char *id;
    const char *accountType;
    const char *transportType;
    const char *authType; // nullptr: absent
    const char *email;
    const char *displayName;
    const char *status;
    // Stored as delegated_parent_id. acc-4 names acc-2, which stands earlier in the table, so the
    // parent row is already there when the child is inserted.
    const char *parentId;
    int lastSyncMinutesAgo; // -1: never
    bool submission;
    bool credentials;
    // Bytes, hence 64 bits: the 16106127360 of acc-2 is 15 GiB and would overflow an int.
    qint64 quota;
    qint64 used;
};

// Writes one seed row. The fifteen values are bound by position, so a new column has to be added
// at the same place in the column list, the placeholders and the value list.
void insertAccount(LocalSuiteServer &server, const QString &userId, const SeedAccount &a, int position)
{
    // An invalid QVariant is bound as NULL, whereas an empty string would be stored as text; the
    // client would then see "" instead of null.
    const auto nullable = [](const char *text) {
        return text ? QVariant(QString::fromUtf8(text)) : QVariant();
    };
    // Counted back from the server's clock, so the ages hold whenever the seed runs: 190 gives an
    // instant 11400 seconds ago. The negative marker has to be caught first, because -1 would
    // otherwise yield a time one minute in the future.
    const QVariant lastSync = a.lastSyncMinutesAgo < 0
                                  ? QVariant()
                                  : QVariant(instantText(server.now().addSecs(-60LL * a.lastSyncMinutesAgo)));
    server.db().exec(
        QStringLiteral(
            "INSERT INTO accounts (id, user_id, account_type, transport_type, auth_type, email_address, "
            "display_name, status, delegated_parent_id, last_sync_at, has_submission_server, "
            "has_credentials, quota_bytes, used_bytes, position) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        {QString::fromUtf8(a.id), userId, QString::fromUtf8(a.accountType),
         QString::fromUtf8(a.transportType), nullable(a.authType), QString::fromUtf8(a.email),
         nullable(a.displayName), QString::fromUtf8(a.status), nullable(a.parentId), lastSync, a.submission,
         a.credentials, a.quota, a.used, position});
}

// Adds one of the user's own folders, which is why is_system is fixed at 0. An invalid parentId is
// stored as NULL and puts the folder at the top level.
void insertFolder(Database &db, const QString &accountId, const QString &id, const QString &type,
                  const QString &name, const QVariant &parentId, int position, bool favorite)
{
    db.exec(
        QStringLiteral(
            "INSERT INTO folders (id, account_id, type, name, parent_id, position, is_system, is_favorite) "
            "VALUES (?, ?, ?, ?, ?, ?, 0, ?)"),
        {id, accountId, type, name, parentId, position, favorite});
}

// Fills one folder through the mailbox generator. Each call below passes its own random seed, and
// the folder counters are recomputed at the end of seedDemoAccounts.
void fill(LocalSuiteServer &server, const QString &accountId, const QString &folderId, int count,
          quint32 seed, double unreadRatio)
{
    MessageGenerationSpec spec;
    spec.accountId = accountId;
    spec.folderId = folderId;
    spec.count = count;
    spec.randomSeed = seed;
    spec.unreadRatio = unreadRatio;
    spec.averageSpacingMinutes = 300;
    MailboxGenerator(server).generate(spec);
}

} // namespace

// Runs in dependency order: accounts, folders, messages, imports, then the counters. The demo user
// must exist beforehand, because its id is looked up by address; without that row userId would be
// empty and the accounts would be tied to no user.
void seedDemoAccounts(LocalSuiteServer &server)
{
    Database &db = server.db();
    const QString userId = db.scalar(QStringLiteral("SELECT id FROM users WHERE email = ?"),
                                     {QStringLiteral("demo@example.test")})
                               .toString();
    const SeedAccount accounts[] = {
        {"acc-2", "GMAIL", "GMAIL", nullptr, "demo.user@gmail.test", "Demo Gmail", "NEEDS_REAUTH", nullptr,
         190, true, true, 16106127360, 2147483648},
        {"acc-3", "IMAP", "IMAP", "PASSWORD", "demo@imap-drift.test", "Demo IMAP", "CONNECTED", nullptr, 5,
         false, true, 5368709120, 1288490188},
        {"acc-4", "SHARED", "GMAIL", "OAUTH2", "team@gmail.test", "Team mailbox", "CONNECTED", "acc-2", 30,
         true, true, 0, 0},
        {"acc-5", "IMAP", "IMAP", "PASSWORD", "junk-only@imap.test", nullptr, "CONNECTED", nullptr, -1, true,
         false, 0, 0},
        // Two mailboxes whose history import is under way and was cancelled.
        {"acc-6", "IMAP", "IMAP", "PASSWORD", "archive@imap.test", "Archive IMAP", "CONNECTED", nullptr, 12,
         true, true, 2147483648, 536870912},
        {"acc-7", "IMAP", "IMAP", "PASSWORD", "old-office@imap.test", "Old office", "CONNECTED", nullptr, 60,
         true, true, 1073741824, 104857600},
    };
    // The table order is the display position: acc-2 gets 1 and acc-7 gets 6.
    int position = 1;
    for (const SeedAccount &a : accounts)
        insertAccount(server, userId, a, position++);

    // acc-5 is left out on purpose, since its only folder is the JUNK one inserted further down.
    createSystemFolders(db, QStringLiteral("acc-2"));
    createSystemFolders(db, QStringLiteral("acc-4"));
    createSystemFolders(db, QStringLiteral("acc-6"));
    createSystemFolders(db, QStringLiteral("acc-7"));

    // acc-3: the system folders, then a tree of the user's own folders, some of them favourites.
    const QString acc3 = QStringLiteral("acc-3");
    // Has to come before the statements below that name acc-3-inbox and acc-3-drafts, as both ids
    // are made here.
    createSystemFolders(db, acc3);
    // The configured host and the detected one differ, and this difference is the server drift
    // that the account demonstrates.
    db.exec(QStringLiteral(
                "UPDATE accounts SET imap_host = 'imap.imap-drift.test', "
                "detected_imap_host = 'outlook.office365.test', detected_provider = 'M365' WHERE id = ?"),
            {acc3});
    db.exec(QStringLiteral("UPDATE folders SET is_favorite = 1 WHERE id = 'acc-3-inbox'"));
    // Parents are inserted before their children. The result is Projects with Clients and Internal
    // below it, 2026 inside Clients, and Receipts at the top level. 2026 is a favourite although
    // its parent is not, which gives the client a favourite two levels down.
    insertFolder(db, acc3, QStringLiteral("acc-3-projects"), QStringLiteral("CUSTOM"),
                 QStringLiteral("Projects"), {}, 10, true);
    insertFolder(db, acc3, QStringLiteral("acc-3-clients"), QStringLiteral("CUSTOM"),
                 QStringLiteral("Clients"), QStringLiteral("acc-3-projects"), 11, false);
    insertFolder(db, acc3, QStringLiteral("acc-3-y2026"), QStringLiteral("CUSTOM"), QStringLiteral("2026"),
                 QStringLiteral("acc-3-clients"), 12, true);
    insertFolder(db, acc3, QStringLiteral("acc-3-internal"), QStringLiteral("CUSTOM"),
                 QStringLiteral("Internal"), QStringLiteral("acc-3-projects"), 13, false);
    insertFolder(db, acc3, QStringLiteral("acc-3-receipts"), QStringLiteral("CUSTOM"),
                 QStringLiteral("Receipts"), {}, 14, false);
    // The last argument is the share of unread mail asked for: 0.9 of 140 is about 126, 0.5 of 12
    // about 6, and 0.0 leaves Receipts fully read.
    fill(server, acc3, QStringLiteral("acc-3-inbox"), 140, 31, 0.9);
    fill(server, acc3, QStringLiteral("acc-3-y2026"), 12, 32, 0.5);
    fill(server, acc3, QStringLiteral("acc-3-receipts"), 4, 33, 0.0);
    // The inner SELECT yields n from 1 to 7, so one statement inserts seven drafts. Each draft is
    // its own thread, with the thread id equal to the message id, and all share one received_at
    // because the time is bound once.
    db.exec(
        QStringLiteral(
            "INSERT INTO messages (id, account_id, folder_id, thread_id, subject, is_draft, received_at) "
            "SELECT 'acc-3-draft-' || n, 'acc-3', 'acc-3-drafts', 'acc-3-draft-' || n, 'Draft ' || n, 1, ? "
            "FROM (SELECT 1 AS n UNION SELECT 2 UNION SELECT 3 UNION SELECT 4 UNION SELECT 5 "
            "UNION SELECT 6 UNION SELECT 7)"),
        {server.now().toMSecsSinceEpoch()});

    // acc-5: only a JUNK folder.
    db.exec(QStringLiteral("INSERT INTO folders (id, account_id, type, name, position, is_system) "
                           "VALUES ('acc-5-junk', 'acc-5', 'JUNK', 'Junk', 0, 1)"));

    // History imports: acc-2 paused on its budget (5 MB of 100 used today), acc-4 done,
    // acc-5 failed, acc-6 running (held at 40 %, so it stays running), acc-7 cancelled at a
    // quarter; acc-3 has none yet.
    const qint64 now = server.now().toMSecsSinceEpoch();
    // started_at takes epoch milliseconds here, unlike last_sync_at of the accounts, which takes
    // the text made by instantText.
    db.exec(QStringLiteral(
                "INSERT INTO account_history_imports (account_id, status, started_at, total_count, "
                "used_bytes_today, daily_budget_bytes) VALUES ('acc-2', 'PAUSED_BUDGET', ?, 840, "
                "5242880, 104857600)"),
            {now});
    db.exec(QStringLiteral(
                "INSERT INTO account_history_imports (account_id, status, started_at, total_count) "
                "VALUES ('acc-4', 'DONE', ?, 312)"),
            {now});
    db.exec(QStringLiteral(
                "INSERT INTO account_history_imports (account_id, status, started_at, total_count, "
                "last_error) VALUES ('acc-5', 'FAILED', ?, 0, 'IMAP login refused by the server')"),
            {now});
    // One INSERT with two rows, so the time is bound twice. The held fractions correspond to 800
    // of 2000 messages for acc-6 and 150 of 600 for acc-7.
    db.exec(QStringLiteral(
                "INSERT INTO account_history_imports (account_id, status, started_at, total_count, "
                "held_progress) VALUES ('acc-6', 'RUNNING', ?, 2000, 0.4), "
                "('acc-7', 'CANCELLED', ?, 600, 0.25)"),
            {now, now});

    // Must stay last, as it counts the messages inserted above. COUNT gives 0 for an empty folder,
    // so acc-5-junk gets real zeros. A new demo account has to be added to this list, or its
    // counters are not refreshed.
    db.exec(
        QStringLiteral("UPDATE folders SET "
                       "unread_count = (SELECT COUNT(*) FROM messages WHERE messages.folder_id = folders.id "
                       "AND is_read = 0), "
                       "total_count = (SELECT COUNT(*) FROM messages WHERE messages.folder_id = folders.id) "
                       "WHERE account_id IN ('acc-2', 'acc-3', 'acc-4', 'acc-5', 'acc-6', 'acc-7')"));
}

} // namespace localsuite
