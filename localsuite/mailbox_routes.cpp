/*
 * Answers the HTTP calls on an account's mail: listing, flags, moves, drafts, sending, attachments
 * and search, plus quick steps and test controls. Account calls go through mailRoute, which checks
 * the account, runs due work, then opens a transaction around the handler. Handlers that change a
 * message find its row within the account, check its lock, write, and usually answer with a fresh
 * read. Message state lives in the database, reached by SQL here or through a MailboxStore built
 * per call. registerMailboxRoutes must run first, since it declares the tables, registers the
 * routes and starts the timer for due work.
 */
#include "mailbox_routes.h"

#include "account_routes.h"
#include "dates.h"
#include "http_error.h"
#include "local_suite_server.h"
#include "mailbox_generator.h"
#include "mailbox_mime.h"
#include "mailbox_rules.h"
#include "mailbox_search.h"
#include "mailbox_store.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTimer>

#include <algorithm>
#include <functional>

namespace localsuite {

namespace {

// 26,214,400 bytes, used when the account sets no positive limit of its own. The same limit bounds
// the text of a message sent directly and the size of a single uploaded file.
constexpr qint64 kDefaultSizeLimit = 25LL * 1024 * 1024;

using MailHandler = std::function<Response(Request &, MailboxStore &, const QVariantMap &account)>;

// Every mailbox route: the account must be the caller's; due snoozes and scheduled sends
// are settled first, so answers follow the server clock.
void mailRoute(LocalSuiteServer &server, const QString &method, const QString &pattern, MailHandler handler)
{
    // The route keeps a copy of the handler but only a reference to the server, which must outlive
    // its routes. Due work runs after the account check and before the handler's transaction
    // opens, so what it settles is not part of the handler's own unit of work.
    server.route(method, pattern, [&server, handler](Request &request) {
        const QVariantMap account = requireAccount(server, request,
                                                   request.param(QStringLiteral("accountId")));
        MailboxStore store(server);
        store.runDueWork();
        return server.db().transaction([&] { return handler(request, store, account); });
    });
}

// A null or unreadable column converts to 0 and so falls back to the default, as a negative value
// does.
qint64 sizeLimit(const QVariantMap &account)
{
    const qint64 limit = account.value(QStringLiteral("max_attachment_bytes")).toLongLong();
    return limit > 0 ? limit : kDefaultSizeLimit;
}

// "Name <address>" or a bare address.
NewRecipient recipient(const QString &type, const QString &text)
{
    // The quotes around the name are optional and the name is matched lazily, so "Sales Team" <x>
    // gives the name Sales Team, without quotes, and the address x. Text of another shape is kept
    // whole, trimmed, as the address; its syntax is not checked here.
    static const QRegularExpression named(QStringLiteral("^\\s*\"?([^\"<]*?)\"?\\s*<([^>]+)>\\s*$"));
    NewRecipient r;
    r.type = type;
    const auto m = named.match(text);
    if (m.hasMatch()) {
        r.displayName = m.captured(1).trimmed();
        r.address = m.captured(2).trimmed();
    } else {
        r.address = text.trimmed();
    }
    return r;
}

// Collects the three lists in the order to, cc, bcc and tags the entries TO, CC or BCC. An absent
// list counts as empty and blank entries are dropped, so a result with no entries means nobody was
// named. Repeated addresses are kept.
QList<NewRecipient> recipientsOf(const JsonBody &body)
{
    QList<NewRecipient> out;
    for (const char *type : {"to", "cc", "bcc"}) {
        const QStringList list = body.optStringList(QString::fromLatin1(type)).value_or(QStringList());
        for (const QString &text : list)
            if (!text.trimmed().isEmpty())
                out.append(recipient(QString::fromLatin1(type).toUpper(), text));
    }
    return out;
}

// The cursor is the last row of the page, which the client sends back as cursorTs and cursorId to
// get the next one. Its time is taken from the item's JSON, so it has the same text form as the
// items. This needs items and rows in the same order. An empty page has no last row, hence the
// null cursors.
QJsonObject pageJson(MailboxStore &store, const QList<QVariantMap> &rows, const QString &accountId,
                     bool hasMore)
{
    const QJsonArray items = store.summariesJson(rows, accountId);
    const bool empty = rows.isEmpty();
    return QJsonObject{
        {QStringLiteral("items"), items},
        {QStringLiteral("nextCursorTs"),
         empty ? QJsonValue(QJsonValue::Null) : items.last()[QStringLiteral("receivedAt")]},
        {QStringLiteral("nextCursorId"), empty ? QJsonValue(QJsonValue::Null) : QJsonValue(idOf(rows.last()))},
        {QStringLiteral("hasMore"), hasMore},
    };
}

// Builds one query from optional conditions. SQL text and binds grow side by side: a condition
// with a placeholder must append its value at the same point, and the LIMIT value has to stay
// last, or later values would shift to the wrong placeholders.
Response folderPage(Request &request, MailboxStore &store, const QVariantMap &account,
                    LocalSuiteServer &server)
{
    const QString accountId = idOf(account);
    const QString folderId = idOf(requireFolder(server, accountId, request.param(QStringLiteral("folderId"))));
    const int size = request.querySize(QStringLiteral("size"), 50);
    const bool ascending = request.queryFlag(QStringLiteral("ascending"));

    // Pinned messages are left to listPinned. A snoozed message is hidden while its time lies
    // ahead of the server clock and shows from the exact moment it is reached.
    QString where = QStringLiteral(
        "folder_id = ? AND is_pinned = 0 AND (snoozed_until IS NULL OR snoozed_until <= ?)");
    QVariantList binds{folderId, server.now().toMSecsSinceEpoch()};
    if (request.queryFlag(QStringLiteral("unreadOnly")))
        where += QStringLiteral(" AND is_read = 0");
    if (request.queryFlag(QStringLiteral("flaggedOnly")))
        where += QStringLiteral(" AND is_flagged = 1");
    if (request.queryFlag(QStringLiteral("hasAttachmentOnly")))
        where += QStringLiteral(" AND has_attachments = 1");
    if (request.queryFlag(QStringLiteral("toMeOnly"))) {
        where += QStringLiteral(
            " AND EXISTS (SELECT 1 FROM message_recipients r WHERE r.message_id = messages.id "
            "AND upper(r.type) = 'TO' AND r.address_lc = ?)");
        // address_lc is compared with a lowercased address, so the account's own spelling does not
        // matter.
        binds.append(account.value(QStringLiteral("email_address")).toString().toLower());
    }
    if (const auto category = request.query(QStringLiteral("category")); category && !category->isEmpty()) {
        where += QStringLiteral(" AND upper(category) = ?");
        binds.append(category->toUpper());
    }
    // Continues after the cursor by comparing time and id as a pair. Going down from (1000, "m5"),
    // the next rows are those before 1000 and those at 1000 with an id below "m5", so messages
    // sharing a time are neither repeated nor skipped. With a time alone, the remaining messages
    // of that same time are passed over.
    if (const auto cursorTs = request.query(QStringLiteral("cursorTs")); cursorTs && !cursorTs->isEmpty()) {
        const qint64 ts = requireInstant(*cursorTs).toMSecsSinceEpoch();
        const auto cursorId = request.query(QStringLiteral("cursorId"));
        const QString op = ascending ? QStringLiteral(">") : QStringLiteral("<");
        if (cursorId && !cursorId->isEmpty()) {
            where += QStringLiteral(" AND (received_at, id) %1 (?, ?)").arg(op);
            binds << ts << *cursorId;
        } else {
            where += QStringLiteral(" AND received_at %1 ?").arg(op);
            binds << ts;
        }
    }
    // Must use the same columns and direction as the cursor comparison above, otherwise pages
    // would overlap or leave gaps.
    const QString order = ascending ? QStringLiteral("received_at ASC, id ASC")
                                    : QStringLiteral("received_at DESC, id DESC");
    // Asks for one row more than the page holds. With size 50, a 51st row proves that another page
    // exists, without a separate count.
    binds.append(size + 1);
    QList<QVariantMap> rows = server.db().all(QStringLiteral(
                                                  "SELECT * FROM messages WHERE %1 ORDER BY %2 LIMIT ?")
                                                  .arg(where, order),
                                              binds);
    const bool hasMore = rows.size() > size;
    // The extra row has to go before pageJson runs, or the cursor would point at a message the
    // client has not received and the next page would start after it.
    if (hasMore)
        rows.removeLast();
    return Response::data(pageJson(store, rows, accountId, hasMore));
}

// Reads the message again by id, so the answer shows the values after a change rather than those
// of the row the handler loaded beforehand. Creating calls pass 201.
Response detail(MailboxStore &store, const QString &messageId, int status = 200)
{
    return Response::data(store.detailJson(messageId), status);
}

// The rows of the given ids that exist in the account and are not locked.
QList<QVariantMap> changeableRows(LocalSuiteServer &server, MailboxStore &store, const QString &accountId,
                                  const QStringList &ids)
{
    // Unknown, foreign and locked ids are left out without an error, which lets a bulk call change
    // the rest; the client learns which ones went through from succeeded(). A repeated id is taken
    // once, because a second turn would act on a row read before the first change. The order of
    // the request is kept.
    QList<QVariantMap> rows;
    QSet<QString> seen;
    for (const QString &id : ids) {
        if (seen.contains(id))
            continue;
        seen.insert(id);
        const auto row = server.db().one(QStringLiteral(
                                             "SELECT * FROM messages WHERE id = ? AND account_id = ?"),
                                         {id, accountId});
        if (row && !store.isLocked(id))
            rows.append(*row);
    }
    return rows;
}

// Lists the ids that were changed, so a client finds the skipped ones by comparing with what it
// sent. An empty list is still a normal answer.
Response succeeded(const QList<QVariantMap> &rows)
{
    QJsonArray ids;
    for (const QVariantMap &row : rows)
        ids.append(idOf(row));
    return Response::data(QJsonObject{{QStringLiteral("succeeded"), ids}});
}

// Gives one entry per row, so a folder appears again for each further message in it. The ids come
// from rows read before the change.
QStringList folderIdsOf(const QList<QVariantMap> &rows)
{
    QStringList ids;
    for (const QVariantMap &row : rows)
        ids.append(row.value(QStringLiteral("folder_id")).toString());
    return ids;
}

// The condition is pasted into the statement, so it must be SQL built by the code, with request
// values passed through binds. accountId goes to the JSON step and does not filter anything: the
// condition itself has to keep the rows within the account, by account_id or by a folder already
// checked.
QJsonArray summaries(LocalSuiteServer &server, MailboxStore &store, const QString &accountId,
                     const QString &whereAndOrder, const QVariantList &binds)
{
    const auto rows = server.db().all(QStringLiteral("SELECT * FROM messages WHERE ") + whereAndOrder, binds);
    return store.summariesJson(rows, accountId);
}

// The named handlers of the message routes, each answering one call of one account.
using AccountHandler = Response (*)(LocalSuiteServer &, Request &, MailboxStore &, const QVariantMap &account);

// Adapts a plain function to mailRoute. A function pointer cannot capture the server, so the
// lambda holds it and passes it as the first argument.
void accountRoute(LocalSuiteServer &server, const QString &method, const QString &suffix,
                  AccountHandler handler)
{
    mailRoute(server, method, kAccountPath + suffix,
              [&server, handler](Request &request, MailboxStore &store, const QVariantMap &account) {
                  return handler(server, request, store, account);
              });
}

Response listFolderPage(LocalSuiteServer &server, Request &request, MailboxStore &store,
                        const QVariantMap &account)
{
    return folderPage(request, store, account, server);
}

// Complements folderPage, which excludes pinned messages, and returns them in one unpaged list.
// The snooze test differs: here any stored snooze time keeps a message out, whether or not that
// time has passed.
Response listPinned(LocalSuiteServer &server, Request &request, MailboxStore &store,
                    const QVariantMap &account)
{
    const QString folderId = idOf(
        requireFolder(server, idOf(account), request.param(QStringLiteral("folderId"))));
    return Response::data(
        summaries(server, store, idOf(account),
                  QStringLiteral("folder_id = ? AND is_pinned = 1 AND snoozed_until IS NULL "
                                 "ORDER BY received_at DESC, id DESC"),
                  {folderId}));
}

// Combines two kinds of waiting mail: drafts with a scheduled time, and outbound messages no
// longer drafts that have at least one recipient still pending. A message with one pending
// recipient out of five is listed, and EXISTS keeps it to a single row however many are pending.
Response listOutbox(LocalSuiteServer &server, Request &, MailboxStore &store, const QVariantMap &account)
{
    return Response::data(
        summaries(server, store, idOf(account),
                  QStringLiteral(
                      "account_id = ? AND ((is_draft = 1 AND scheduled_at IS NOT NULL) OR (is_draft = 0 AND "
                      "direction = 'OUTBOUND' AND EXISTS (SELECT 1 FROM message_recipients r WHERE "
                      "r.message_id = messages.id AND upper(r.delivery_status) = 'PENDING'))) "
                      "ORDER BY received_at DESC, id DESC"),
                  {idOf(account)}));
}

// Soonest to return comes first. A message without a snooze has NULL in the column, which fails
// the comparison and needs no test of its own.
Response listSnoozed(LocalSuiteServer &server, Request &, MailboxStore &store, const QVariantMap &account)
{
    return Response::data(summaries(server, store, idOf(account),
                                    QStringLiteral("account_id = ? AND snoozed_until > ? "
                                                   "ORDER BY snoozed_until ASC, id ASC"),
                                    {idOf(account), server.now().toMSecsSinceEpoch()}));
}

Response listTrash(LocalSuiteServer &server, Request &, MailboxStore &store, const QVariantMap &account)
{
    return Response::data(summaries(server, store, idOf(account),
                                    QStringLiteral("folder_id = ? ORDER BY received_at DESC, id DESC"),
                                    {store.trashFolderId(idOf(account))}));
}

Response emptyTrash(LocalSuiteServer &server, Request &, MailboxStore &store, const QVariantMap &account)
{
    const QString trash = store.trashFolderId(idOf(account));
    // The keys go first because they are found through the messages still in the trash. Once those
    // rows were deleted, the subquery would match nothing and the keys would stay behind.
    server.db().exec(QStringLiteral("DELETE FROM message_send_keys WHERE message_id IN "
                                    "(SELECT id FROM messages WHERE folder_id = ?)"),
                     {trash});
    server.db().exec(QStringLiteral("DELETE FROM messages WHERE folder_id = ? AND account_id = ?"),
                     {trash, idOf(account)});
    // Messages leave no other folder here, so the trash is the one folder to recount.
    store.refreshCounts(idOf(account), {trash});
    return Response::noContent();
}

// Gathers a conversation across the account's folders, oldest first, leaving out what is in the
// trash. An unknown thread id gives an empty list, not an error.
Response listThread(LocalSuiteServer &server, Request &request, MailboxStore &store,
                    const QVariantMap &account)
{
    return Response::data(summaries(server, store, idOf(account),
                                    QStringLiteral("account_id = ? AND thread_id = ? AND folder_id != ? "
                                                   "ORDER BY received_at ASC, id ASC"),
                                    {idOf(account), request.param(QStringLiteral("threadId")),
                                     store.trashFolderId(idOf(account))}));
}

// detailJson takes an id without an account, so requireMessage has to tie the message to the
// account first.
Response messageDetail(LocalSuiteServer &, Request &request, MailboxStore &store, const QVariantMap &account)
{
    return detail(store, idOf(store.requireMessage(idOf(account), request.param(QStringLiteral("id")))));
}

// "read" and "flagged" of a flags body; at least one is required.
struct FlagChange {
    // An unset value leaves the column alone, which is different from false, which clears it.
    std::optional<bool> read;
    std::optional<bool> flagged;

    // Tests for presence, not truth: {"read": false} is a valid request to mark as unread, while
    // {} is refused.
    static FlagChange from(const JsonBody &body)
    {
        FlagChange change{body.optBoolean(QStringLiteral("read")),
                          body.optBoolean(QStringLiteral("flagged"))};
        if (!change.read && !change.flagged)
            throw HttpError::invalidBody(QStringLiteral("Give \"read\" or \"flagged\""));
        return change;
    }

    // Writes the given flags and nothing else. Folder counts are not touched, so the caller
    // refreshes them afterwards, which lets a bulk call do it once.
    void applyTo(Database &db, const QString &messageId) const
    {
        if (read)
            db.exec(QStringLiteral("UPDATE messages SET is_read = ? WHERE id = ?"),
                    {*read ? 1 : 0, messageId});
        if (flagged)
            db.exec(QStringLiteral("UPDATE messages SET is_flagged = ? WHERE id = ?"),
                    {*flagged ? 1 : 0, messageId});
    }
};

// The body is checked before the lock, so a body without flags is reported as such even for a
// locked message. The counts come after the update because they have to reflect the new flags.
Response setFlags(LocalSuiteServer &server, Request &request, MailboxStore &store, const QVariantMap &account)
{
    const QVariantMap row = store.requireMessage(idOf(account), request.param(QStringLiteral("id")));
    const FlagChange change = FlagChange::from(request.json());
    store.requireUnlocked(idOf(row));
    change.applyTo(server.db(), idOf(row));
    store.refreshCounts(idOf(account), {row.value(QStringLiteral("folder_id")).toString()});
    return detail(store, idOf(row));
}

Response setFlagsInBulk(LocalSuiteServer &server, Request &request, MailboxStore &store,
                        const QVariantMap &account)
{
    // The flags are checked before any row is loaded, so a bad body changes nothing. Counts are
    // refreshed once after the loop rather than per message, and skipped when no row qualified.
    const JsonBody body = request.json();
    const QStringList ids = body.stringList(QStringLiteral("messageIds"));
    const FlagChange change = FlagChange::from(body);
    const auto rows = changeableRows(server, store, idOf(account), ids);
    for (const QVariantMap &row : rows)
        change.applyTo(server.db(), idOf(row));
    if (!rows.isEmpty())
        store.refreshCounts(idOf(account), folderIdsOf(rows));
    return succeeded(rows);
}

// The message and the target folder are both looked up under the same account, which keeps a move
// inside it. The row passed to moveTo was read before the move and still holds the folder it
// leaves.
Response moveMessage(LocalSuiteServer &server, Request &request, MailboxStore &store,
                     const QVariantMap &account)
{
    const QVariantMap row = store.requireMessage(idOf(account), request.param(QStringLiteral("id")));
    const QString folderId = idOf(
        requireFolder(server, idOf(account), request.json().string(QStringLiteral("folderId"))));
    store.requireUnlocked(idOf(row));
    store.moveTo(row, folderId);
    return detail(store, idOf(row));
}

Response moveMessages(LocalSuiteServer &server, Request &request, MailboxStore &store,
                      const QVariantMap &account)
{
    const JsonBody body = request.json();
    const QStringList ids = body.stringList(QStringLiteral("messageIds"));
    // The target is checked once before the loop, so an unknown folder is refused with no message
    // moved. Locked or unknown messages, by contrast, are skipped and missing from the answer.
    const QString folderId = idOf(
        requireFolder(server, idOf(account), body.string(QStringLiteral("folderId"))));
    const auto rows = changeableRows(server, store, idOf(account), ids);
    for (const QVariantMap &row : rows)
        store.moveTo(row, folderId);
    return succeeded(rows);
}

// The lock is checked ahead of the choice, so it covers both ways of deleting. The permanent flag
// selects purge; without it the message goes to the trash.
Response deleteMessage(LocalSuiteServer &, Request &request, MailboxStore &store, const QVariantMap &account)
{
    const QVariantMap row = store.requireMessage(idOf(account), request.param(QStringLiteral("id")));
    store.requireUnlocked(idOf(row));
    if (request.queryFlag(QStringLiteral("permanent")))
        store.purge(row);
    else
        store.trash(row);
    return Response::noContent();
}

// The bulk form has no permanent option: it moves messages to the trash and answers which ones
// went.
Response trashMessages(LocalSuiteServer &server, Request &request, MailboxStore &store,
                       const QVariantMap &account)
{
    const auto rows = changeableRows(server, store, idOf(account),
                                     request.json().stringList(QStringLiteral("messageIds")));
    for (const QVariantMap &row : rows)
        store.trash(row);
    return succeeded(rows);
}

Response restoreMessage(LocalSuiteServer &, Request &request, MailboxStore &store, const QVariantMap &account)
{
    const QVariantMap row = store.requireMessage(idOf(account), request.param(QStringLiteral("id")));
    store.requireUnlocked(idOf(row));
    store.restore(row);
    // Read after the restore, so the answer shows the folder the message ended up in.
    return detail(store, idOf(row));
}

// The calls that set one column of a message from the body (or clear it), then answer the detail.
using ColumnValue = QVariant (*)(LocalSuiteServer &, Request &);

// The column name is pasted into the SQL and must be a literal from the registration below, not
// request text. The route also keeps the bare pointer for later calls, which a string literal
// satisfies and a temporary string would not.
void columnRoute(LocalSuiteServer &server, const QString &method, const QString &suffix, ColumnValue value,
                 const char *column)
{
    mailRoute(server, method, kAccountPath + QStringLiteral("/messages/{id}") + suffix,
              [&server, value, column](Request &request, MailboxStore &store, const QVariantMap &account) {
                  const QVariantMap row = store.requireMessage(idOf(account),
                                                               request.param(QStringLiteral("id")));
                  // Computed before the lock check and the write, so a value function that throws
                  // on a bad body or date leaves the row as it was.
                  const QVariant v = value(server, request);
                  store.requireUnlocked(idOf(row));
                  server.db().exec(QStringLiteral("UPDATE messages SET %1 = ? WHERE id = ?")
                                       .arg(QLatin1String(column)),
                                   {v, idOf(row)});
                  return detail(store, idOf(row));
              });
}

// A typed null, bound as SQL NULL. Both DELETE calls that clear a time use it, for the snooze and
// for the follow-up.
QVariant noTime(LocalSuiteServer &, Request &)
{
    return QVariant(QMetaType::fromType<qlonglong>());
}

// The time must be strictly later than the server clock; one equal to now is refused. Milliseconds
// since the epoch are returned because folderPage and listSnoozed compare the column with the
// clock in that unit.
QVariant snoozeUntil(LocalSuiteServer &server, Request &request)
{
    const QDateTime until = requireInstant(request.json().string(QStringLiteral("snoozedUntil")));
    if (until <= server.now())
        throw HttpError::badRequest(QStringLiteral("invalid_date"),
                                    QStringLiteral("The time must be in the future"));
    return QVariant(until.toMSecsSinceEpoch());
}

QVariant pinned(LocalSuiteServer &, Request &)
{
    return QVariant(1);
}

QVariant unpinned(LocalSuiteServer &, Request &)
{
    return QVariant(0);
}

// Replaces the whole set: the list is stored as compact JSON text such as ["a","b"], and an empty
// list as []. This is the categories column, separate from the single category that folderPage
// filters on.
QVariant categoriesText(LocalSuiteServer &, Request &request)
{
    const QStringList categories = request.json().stringList(QStringLiteral("categories"));
    return QVariant(QString::fromUtf8(
        QJsonDocument(QJsonArray::fromStringList(categories)).toJson(QJsonDocument::Compact)));
}

// Unlike a snooze, a follow-up time may lie in the past.
QVariant followUpAt(LocalSuiteServer &, Request &request)
{
    return QVariant(requireInstant(request.json().string(QStringLiteral("followUpAt"))).toMSecsSinceEpoch());
}

Response markFolderRead(LocalSuiteServer &server, Request &request, MailboxStore &store,
                        const QVariantMap &account)
{
    const QString folderId = idOf(
        requireFolder(server, idOf(account), request.param(QStringLiteral("folderId"))));
    // The is_read = 0 test makes the affected rows equal the messages that really changed: with 3
    // unread out of 10 the answer is 3, and a second call gives 0. Pinned and snoozed messages are
    // included, since the folder is the only other condition.
    const QSqlQuery update
        = server.db().exec(QStringLiteral(
                               "UPDATE messages SET is_read = 1 WHERE folder_id = ? AND is_read = 0"),
                           {folderId});
    const int marked = update.numRowsAffected();
    store.refreshCounts(idOf(account), {folderId});
    // The unread count is a constant because the update has just left no unread message in the
    // folder.
    return Response::data(QJsonObject{{QStringLiteral("folderId"), folderId},
                                      {QStringLiteral("marked"), marked},
                                      {QStringLiteral("unreadCount"), 0}});
}

void registerMessageRoutes(LocalSuiteServer &server)
{
    const QString get = QStringLiteral("GET"), post = QStringLiteral("POST"), put = QStringLiteral("PUT"),
                  patch = QStringLiteral("PATCH"), del = QStringLiteral("DELETE");
    accountRoute(server, get, QStringLiteral("/folders/{folderId}/messages"), listFolderPage);
    accountRoute(server, get, QStringLiteral("/folders/{folderId}/pinned"), listPinned);
    accountRoute(server, get, QStringLiteral("/outbox"), listOutbox);
    accountRoute(server, get, QStringLiteral("/snoozed"), listSnoozed);
    accountRoute(server, get, QStringLiteral("/trash"), listTrash);
    accountRoute(server, del, QStringLiteral("/trash"), emptyTrash);
    accountRoute(server, get, QStringLiteral("/threads/{threadId}/messages"), listThread);
    accountRoute(server, get, QStringLiteral("/messages/{id}"), messageDetail);
    accountRoute(server, patch, QStringLiteral("/messages/{id}/flags"), setFlags);
    accountRoute(server, patch, QStringLiteral("/messages/flags"), setFlagsInBulk);
    accountRoute(server, post, QStringLiteral("/messages/{id}/move"), moveMessage);
    accountRoute(server, post, QStringLiteral("/messages/move"), moveMessages);
    accountRoute(server, del, QStringLiteral("/messages/{id}"), deleteMessage);
    accountRoute(server, post, QStringLiteral("/messages/trash"), trashMessages);
    accountRoute(server, post, QStringLiteral("/messages/{id}/restore"), restoreMessage);
    // PUT and DELETE on one path write the same column: PUT stores a time, a text or 1, DELETE
    // stores NULL or 0. A new pair of this kind needs just a value function and two lines here.
    columnRoute(server, put, QStringLiteral("/snooze"), snoozeUntil, "snoozed_until");
    columnRoute(server, del, QStringLiteral("/snooze"), noTime, "snoozed_until");
    columnRoute(server, put, QStringLiteral("/pin"), pinned, "is_pinned");
    columnRoute(server, del, QStringLiteral("/pin"), unpinned, "is_pinned");
    columnRoute(server, put, QStringLiteral("/categories"), categoriesText, "categories");
    columnRoute(server, put, QStringLiteral("/follow-up"), followUpAt, "follow_up_at");
    columnRoute(server, del, QStringLiteral("/follow-up"), noTime, "follow_up_at");
    accountRoute(server, post, QStringLiteral("/folders/{folderId}/mark-read"), markFolderRead);
}

// A draft or an outgoing message from a request body, in the account's name.
NewMessage outgoing(const QVariantMap &account, const JsonBody &body, LocalSuiteServer &server)
{
    // The sender comes from the account and is not read from the body. The message starts out
    // read, since its owner wrote it. Missing texts become empty and a missing importance becomes
    // NORMAL. The folder and the draft flag are left to the caller, which must set them before
    // inserting.
    NewMessage m;
    m.accountId = idOf(account);
    m.fromAddress = account.value(QStringLiteral("email_address")).toString();
    m.fromName = account.value(QStringLiteral("display_name")).toString();
    m.direction = QStringLiteral("OUTBOUND");
    m.isRead = true;
    m.recipients = recipientsOf(body);
    m.subject = body.optString(QStringLiteral("subject")).value_or(QString());
    m.bodyHtml = body.optString(QStringLiteral("bodyHtml")).value_or(QString());
    m.bodyText = body.optString(QStringLiteral("bodyText")).value_or(QString());
    m.importance = body.optString(QStringLiteral("importance")).value_or(QStringLiteral("NORMAL"));
    m.receivedAt = server.now();
    return m;
}

// The order decides which error a client sees: the account's setup is judged before the message,
// so a message without recipients on an account without an outgoing server reports the server.
void requireSendable(const NewMessage &m, const QVariantMap &account)
{
    if (!account.value(QStringLiteral("has_submission_server")).toBool())
        throw HttpError(422, QStringLiteral("ACCOUNT_NO_SUBMISSION_SERVER"),
                        QStringLiteral("The account has no outgoing mail server"));
    if (!account.value(QStringLiteral("has_credentials")).toBool())
        throw HttpError(422, QStringLiteral("ACCOUNT_MISSING_CREDENTIALS"),
                        QStringLiteral("The account has no credentials to send with"));
    if (m.recipients.isEmpty())
        throw HttpError::badRequest(QStringLiteral("no_recipients"),
                                    QStringLiteral("The message has no recipient"));
    // Counts UTF-8 bytes, not characters, so "é" adds 2. Subject and both bodies count; a size
    // equal to the limit still passes.
    const qint64 size = m.subject.toUtf8().size() + m.bodyHtml.toUtf8().size() + m.bodyText.toUtf8().size();
    if (size > sizeLimit(account))
        throw HttpError(413, QStringLiteral("payload_too_large"), QStringLiteral("The message is too large"));
}

// Guards the calls meant for drafts alone: editing, sending, scheduling and unscheduling. An id
// that is not in the account fails in requireMessage, before the draft test.
QVariantMap requireDraft(MailboxStore &store, const QVariantMap &account, const QString &id)
{
    const QVariantMap row = store.requireMessage(idOf(account), id);
    if (!row.value(QStringLiteral("is_draft")).toBool())
        throw HttpError::conflict(QStringLiteral("not_a_draft"),
                                  QStringLiteral("The message is not a draft"));
    return row;
}

void registerSendRoutes(LocalSuiteServer &server)
{
    mailRoute(
        server, QStringLiteral("POST"), kAccountPath + QStringLiteral("/messages"),
        [&server](Request &request, MailboxStore &store, const QVariantMap &account) {
            // A repeated key answers the message it created, whatever the body.
            const QString key = QString::fromUtf8(request.header("idempotency-key")).trimmed();
            if (!key.isEmpty()) {
                // Keys are separate per account. The join ignores a key whose message no longer
                // exists, so such a key sends a new message instead of answering with one that is
                // gone.
                const QVariant known = server.db().scalar(
                    QStringLiteral(
                        "SELECT k.message_id FROM message_send_keys k JOIN messages m ON m.id = k.message_id "
                        "WHERE k.account_id = ? AND k.idempotency_key = ?"),
                    {idOf(account), key});
                // An invalid value means no row was found. The repeated call returns before the
                // body is parsed and answers 200, where the first one answered 201.
                if (known.isValid())
                    return detail(store, known.toString());
            }
            NewMessage m = outgoing(account, request.json(), server);
            requireSendable(m, account);
            // The message is first stored as a draft and then delivered by id, so a direct send
            // takes the same path through deliver() as a draft sent later.
            m.folderId = store.folderOf(idOf(account), QStringLiteral("DRAFTS"));
            m.isDraft = true;
            const QString id = store.insert(m);
            store.deliver(idOf(account), id);
            // The key is recorded after delivery, when the message id exists and nothing has
            // thrown. OR REPLACE keeps a leftover row for the same key, ignored by the join above,
            // from blocking the insert.
            if (!key.isEmpty())
                server.db().exec(QStringLiteral(
                                     "INSERT OR REPLACE INTO message_send_keys (account_id, idempotency_key, "
                                     "message_id) VALUES (?, ?, ?)"),
                                 {idOf(account), key, id});
            return detail(store, id, 201);
        });

    mailRoute(server, QStringLiteral("POST"), kAccountPath + QStringLiteral("/drafts"),
              [&server](Request &request, MailboxStore &store, const QVariantMap &account) {
                  // requireSendable is not called, so a draft may lack recipients and may belong
                  // to an account that cannot send. Its folder is recounted because it gains a
                  // message.
                  NewMessage m = outgoing(account, request.json(), server);
                  m.folderId = store.folderOf(idOf(account), QStringLiteral("DRAFTS"));
                  m.isDraft = true;
                  const QString id = store.insert(m);
                  store.refreshCounts(idOf(account), {m.folderId});
                  return detail(store, id, 201);
              });

    // A missing member clears that field.
    mailRoute(server, QStringLiteral("PUT"), kAccountPath + QStringLiteral("/drafts/{draftId}"),
              [&server](Request &request, MailboxStore &store, const QVariantMap &account) {
                  const QVariantMap row = requireDraft(store, account,
                                                       request.param(QStringLiteral("draftId")));
                  store.requireUnlocked(idOf(row));
                  // outgoing() fills a complete message with defaults, but just the recipients,
                  // subject, bodies, importance and time are written. Folder, attachments and a
                  // scheduled time stay as they are. The new received_at makes the edited draft
                  // sort as the latest in its folder.
                  const NewMessage m = outgoing(account, request.json(), server);
                  store.setRecipients(idOf(row), m.recipients);
                  store.updateBody(idOf(row), m.subject, m.bodyHtml, m.bodyText);
                  server.db().exec(QStringLiteral(
                                       "UPDATE messages SET importance = ?, received_at = ? WHERE id = ?"),
                                   {m.importance, m.receivedAt.toMSecsSinceEpoch(), idOf(row)});
                  return detail(store, idOf(row));
              });

    mailRoute(server, QStringLiteral("POST"), kAccountPath + QStringLiteral("/drafts/{draftId}/send"),
              [&server](Request &request, MailboxStore &store, const QVariantMap &account) {
                  const QVariantMap row = requireDraft(store, account,
                                                       request.param(QStringLiteral("draftId")));
                  store.requireUnlocked(idOf(row));
                  // The recipients are those saved with the draft; the request body is not read.
                  // SELECT 1 merely tests for a row, and an invalid result means there is none.
                  if (!server.db()
                           .scalar(QStringLiteral("SELECT 1 FROM message_recipients WHERE message_id = ?"),
                                   {idOf(row)})
                           .isValid())
                      throw HttpError::badRequest(QStringLiteral("no_recipients"),
                                                  QStringLiteral("The draft has no recipient"));
                  store.deliver(idOf(account), idOf(row));
                  return detail(store, idOf(row));
              });

    mailRoute(server, QStringLiteral("PUT"), kAccountPath + QStringLiteral("/messages/{id}/schedule"),
              [&server](Request &request, MailboxStore &store, const QVariantMap &account) {
                  const QVariantMap row = requireDraft(store, account, request.param(QStringLiteral("id")));
                  const QDateTime at = requireInstant(request.json().string(QStringLiteral("scheduledAt")));
                  // As with a snooze, a time equal to the server clock is refused. The message
                  // remains a draft until it is delivered, and meanwhile listOutbox shows it
                  // because scheduled_at is set.
                  if (at <= server.now())
                      throw HttpError::badRequest(QStringLiteral("invalid_date"),
                                                  QStringLiteral("The time must be in the future"));
                  store.requireUnlocked(idOf(row));
                  server.db().exec(QStringLiteral("UPDATE messages SET scheduled_at = ? WHERE id = ?"),
                                   {at.toMSecsSinceEpoch(), idOf(row)});
                  return detail(store, idOf(row));
              });

    mailRoute(server, QStringLiteral("DELETE"), kAccountPath + QStringLiteral("/messages/{id}/schedule"),
              [&server](Request &request, MailboxStore &store, const QVariantMap &account) {
                  const QVariantMap row = requireDraft(store, account, request.param(QStringLiteral("id")));
                  store.requireUnlocked(idOf(row));
                  // Turns the message back into an ordinary draft, which drops it from the outbox
                  // list. Clearing a draft that had no scheduled time succeeds as well.
                  server.db().exec(QStringLiteral("UPDATE messages SET scheduled_at = NULL WHERE id = ?"),
                                   {idOf(row)});
                  return Response::noContent();
              });
}

void registerAttachmentRoutes(LocalSuiteServer &server)
{
    mailRoute(
        server, QStringLiteral("POST"), kAccountPath + QStringLiteral("/messages/{id}/attachments"),
        [&server](Request &request, MailboxStore &store, const QVariantMap &account) {
            const QVariantMap row = store.requireMessage(idOf(account), request.param(QStringLiteral("id")));
            const auto file = MailboxMime::formFile(request.header("content-type"), request.body);
            if (!file)
                throw HttpError::invalidBody(QStringLiteral("Send the file in a form field named \"file\""));
            // Applies to this one file and is not added up over the message's attachments. A file
            // of exactly the limit is accepted.
            if (file->bytes.size() > sizeLimit(account))
                throw HttpError(413, QStringLiteral("payload_too_large"),
                                QStringLiteral("The file is too large"));
            store.requireUnlocked(idOf(row));
            const QString id = server.mintId(QStringLiteral("att"));
            // A form part may come without a file name, or with one that is empty once its path is
            // cut off; the stored name is then this fixed one. The content type follows from the
            // name chosen here, not from a type sent with the part.
            const QString name = file->fileName.isEmpty() ? QStringLiteral("sans-nom") : file->fileName;
            server.db().exec(QStringLiteral(
                                 "INSERT INTO message_attachments (id, message_id, filename, content_type, "
                                 "size_bytes, bytes) VALUES (?, ?, ?, ?, ?, ?)"),
                             {id, idOf(row), name, MailboxMime::contentTypeFor(name),
                              qint64(file->bytes.size()), file->bytes});
            // Adding and removing an attachment both end with this call after the table has
            // changed; new code that writes these rows needs it too.
            store.refreshAttachments(idOf(row));
            // The row is read without a test because it was inserted just above, in the same
            // transaction.
            return Response::created(store.attachmentJson(
                *server.db().one(QStringLiteral("SELECT * FROM message_attachments WHERE id = ?"), {id})));
        });

    mailRoute(server, QStringLiteral("GET"), kAccountPath + QStringLiteral("/messages/{id}/attachments"),
              [&server](Request &request, MailboxStore &store, const QVariantMap &account) {
                  const QVariantMap row = store.requireMessage(idOf(account),
                                                               request.param(QStringLiteral("id")));
                  QJsonArray list;
                  // Names its columns to leave out the bytes, so listing large files does not load
                  // their content. Ordering by rowid follows the order in which they were added.
                  const auto rows
                      = server.db().all(QStringLiteral(
                                            "SELECT id, message_id, filename, content_type, size_bytes "
                                            "FROM message_attachments WHERE message_id = ? ORDER BY rowid"),
                                        {idOf(row)});
                  for (const QVariantMap &a : rows)
                      list.append(store.attachmentJson(a));
                  return Response::data(list);
              });

    // Shared by the download and delete routes, which copy it because this local is gone once
    // registration returns; the copies hold just the server reference. Both ids must match, so an
    // attachment of another message is reported as not found even if its id exists.
    const auto requireAttachment = [&server](MailboxStore &store, const QVariantMap &account,
                                             Request &request) {
        const QVariantMap row = store.requireMessage(idOf(account), request.param(QStringLiteral("id")));
        const auto attachment
            = server.db().one(QStringLiteral(
                                  "SELECT * FROM message_attachments WHERE id = ? AND message_id = ?"),
                              {request.param(QStringLiteral("attachmentId")), idOf(row)});
        if (!attachment)
            throw HttpError::notFound(QStringLiteral("No such attachment"));
        return *attachment;
    };

    mailRoute(server, QStringLiteral("GET"),
              kAccountPath + QStringLiteral("/messages/{id}/attachments/{attachmentId}"),
              [requireAttachment](Request &request, MailboxStore &store, const QVariantMap &account) {
                  const QVariantMap a = requireAttachment(store, account, request);
                  Response response
                      = Response::raw(a.value(QStringLiteral("bytes")).toByteArray(),
                                      a.value(QStringLiteral("content_type")).toString().toUtf8());
                  response.withHeader("content-disposition",
                                      MailboxMime::dispositionFileName(
                                          a.value(QStringLiteral("filename")).toString()));
                  return response;
              });

    mailRoute(server, QStringLiteral("DELETE"),
              kAccountPath + QStringLiteral("/messages/{id}/attachments/{attachmentId}"),
              [&server, requireAttachment](Request &request, MailboxStore &store, const QVariantMap &account) {
                  const QVariantMap a = requireAttachment(store, account, request);
                  const QString messageId = a.value(QStringLiteral("message_id")).toString();
                  // Removing a file changes the message, so the message's lock applies.
                  // Downloading does not check it.
                  store.requireUnlocked(messageId);
                  server.db().exec(QStringLiteral("DELETE FROM message_attachments WHERE id = ?"), {idOf(a)});
                  store.refreshAttachments(messageId);
                  return Response::noContent();
              });

    mailRoute(server, QStringLiteral("GET"), kAccountPath + QStringLiteral("/messages/{id}/source"),
              [&server](Request &request, MailboxStore &store, const QVariantMap &account) {
                  const QVariantMap row = store.requireMessage(idOf(account),
                                                               request.param(QStringLiteral("id")));
                  QList<NewAttachment> files;
                  // The same rowid order as the attachment listing, so the parts of the source
                  // appear in the order a client sees them listed.
                  const auto rows = server.db().all(
                      QStringLiteral("SELECT * FROM message_attachments WHERE message_id = ? ORDER BY rowid"),
                      {idOf(row)});
                  for (const QVariantMap &a : rows)
                      files.append(NewAttachment{a.value(QStringLiteral("filename")).toString(),
                                                 a.value(QStringLiteral("content_type")).toString(),
                                                 a.value(QStringLiteral("bytes")).toByteArray(), -1});
                  // The source is built on request from the current rows, so an edited draft or an
                  // added file shows up in the next call.
                  const QByteArray source = MailboxMime::source(store.detailJson(idOf(row)), files);
                  // Plain text lets a browser display the source in place. With the download flag
                  // the same bytes are sent as a mail file named after the message id.
                  if (!request.queryFlag(QStringLiteral("download")))
                      return Response::raw(source, "text/plain; charset=utf-8");
                  Response response = Response::raw(source, "message/rfc822");
                  response.withHeader("content-disposition",
                                      MailboxMime::dispositionFileName(idOf(row) + QStringLiteral(".eml")));
                  return response;
              });
}

void registerSearchRoutes(LocalSuiteServer &server)
{
    mailRoute(server, QStringLiteral("GET"), kAccountPath + QStringLiteral("/messages/search"),
              [&server](Request &request, MailboxStore &store, const QVariantMap &account) {
                  const QString q = request.queryOr(QStringLiteral("q"));
                  const int size = request.querySize(QStringLiteral("size"), 50);
                  // A missing or negative offset starts from the first result.
                  const qint64 offset
                      = qMax<qint64>(0, request.queryInteger(QStringLiteral("offset")).value_or(0));
                  std::optional<QString> folderId;
                  if (const auto f = request.query(QStringLiteral("folderId")); f && !f->isEmpty())
                      folderId = idOf(requireFolder(server, idOf(account), *f));
                  const MailboxSearch search = MailboxSearch::parse(q);
                  // A blank query answers an empty list rather than the whole mailbox. The folder
                  // was already checked above, so an unknown folder is refused even when the query
                  // is blank.
                  if (q.trimmed().isEmpty())
                      return Response::data(QJsonArray());
                  // The binds must follow the placeholders: account, folder, the search's own
                  // values, then size and offset. A condition added in between needs its value at
                  // the same position.
                  QString where = QStringLiteral("account_id = ? AND ");
                  QVariantList binds{idOf(account)};
                  if (folderId) {
                      where += QStringLiteral("folder_id = ? AND ");
                      binds.append(*folderId);
                  } else {
                      where += QStringLiteral("folder_id != ? AND ");
                      binds.append(store.trashFolderId(idOf(account)));
                  }
                  where += search.where()
                           + QStringLiteral(" ORDER BY received_at DESC, id DESC LIMIT ? OFFSET ?");
                  binds += search.binds();
                  binds << size << offset;
                  return Response::data(summaries(server, store, idOf(account), where, binds));
              });

    // Correspondents of the account, most frequent first; an empty query gives the most
    // frequent ones. Matching is done here rather than in SQL, whose lower() knows ASCII only.
    mailRoute(server, QStringLiteral("GET"), kAccountPath + QStringLiteral("/recipients/suggest"),
              [&server](Request &request, MailboxStore &, const QVariantMap &account) {
                  const QString q = request.queryOr(QStringLiteral("q")).trimmed();
                  const int limit = request.querySize(QStringLiteral("limit"), 10);
                  const QString own = account.value(QStringLiteral("email_address")).toString().toLower();
                  // Counts senders of inbound mail and recipients of outbound mail together: 3
                  // messages received from an address and 2 sent to it give n = 5. Grouping
                  // ignores ASCII case, and MAX picks one spelling per group. An empty name sorts
                  // lowest, so a name used in any of the messages wins over it. Equal counts are
                  // ordered by address, which keeps the list stable.
                  const auto rows = server.db().all(
                      QStringLiteral("SELECT lower(address) AS key, MAX(address) AS address, MAX(name) AS "
                                     "name, COUNT(*) AS n FROM ("
                                     "SELECT from_address AS address, from_name AS name FROM messages "
                                     "WHERE account_id = ? AND direction = 'INBOUND' AND from_address != '' "
                                     "UNION ALL SELECT r.address, r.display_name FROM message_recipients r "
                                     "JOIN messages m ON m.id = r.message_id WHERE m.account_id = ? AND "
                                     "m.direction = 'OUTBOUND'"
                                     ") GROUP BY lower(address) ORDER BY n DESC, key"),
                      {idOf(account), idOf(account)});
                  QJsonArray list;
                  for (const QVariantMap &row : rows) {
                      // The limit is applied here and not in the SQL because the filters below
                      // come after the query; a LIMIT 10 there could cut off matches ranked lower.
                      if (list.size() >= limit)
                          break;
                      const QString address = row.value(QStringLiteral("address")).toString();
                      const QString name = row.value(QStringLiteral("name")).toString();
                      if (address.toLower() == own)
                          continue;
                      // The text may occur anywhere in the address or in the name, not just at the
                      // start.
                      if (!q.isEmpty() && !address.contains(q, Qt::CaseInsensitive)
                          && !name.contains(q, Qt::CaseInsensitive))
                          continue;
                      list.append(
                          QJsonObject{{QStringLiteral("address"), address},
                                      {QStringLiteral("displayName"),
                                       name.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(name)}});
                  }
                  return Response::data(list);
              });
}

void registerQuickStepRoutes(LocalSuiteServer &server)
{
    server.db().addTable(QStringLiteral("quick_steps"),
                         QStringLiteral("id TEXT PRIMARY KEY, user_id TEXT NOT NULL, name TEXT NOT NULL, "
                                        "position INTEGER NOT NULL, actions TEXT NOT NULL"));
    // Quick steps belong to a user, not an account, so this goes straight to the server without
    // the account check and due work of mailRoute.
    server.route(QStringLiteral("GET"), QStringLiteral("/api/v1/quick-steps"), [&server](Request &request) {
        QJsonArray list;
        const auto rows = server.db()
                              .all(QStringLiteral(
                                       "SELECT * FROM quick_steps WHERE user_id = ? ORDER BY position, id"),
                                   {request.userId});
        for (const QVariantMap &row : rows)
            list.append(QJsonObject{
                {QStringLiteral("id"), idOf(row)},
                {QStringLiteral("name"), row.value(QStringLiteral("name")).toString()},
                {QStringLiteral("position"), row.value(QStringLiteral("position")).toLongLong()},
                {QStringLiteral("actions"),
                 QJsonDocument::fromJson(row.value(QStringLiteral("actions")).toByteArray()).array()},
            });
        return Response::data(list);
    });
}

void seedQuickSteps(Database &db)
{
    // Takes the owner from a fixed account id, so the accounts must be seeded first; without that
    // account nothing is added.
    const QString user = db.scalar(QStringLiteral("SELECT user_id FROM accounts WHERE id = 'acc-1'"))
                             .toString();
    if (user.isEmpty())
        return;
    const char *const steps[][2] = {
        {"Terminé", R"([{"type":"MARK_READ"},{"type":"ARCHIVE"}])"},
        {"À suivre", R"([{"type":"FLAG"},{"type":"MARK_UNREAD"}])"},
        {"Classer", R"([{"type":"MARK_READ"},{"type":"MOVE","value":"acc-1-archive"}])"},
        {"Indésirable", R"([{"type":"JUNK"}])"},
    };
    int position = 0;
    for (const auto &step : steps) {
        // Ids count from 1 and positions from 0, so "qs-1" has position 0. The ids are fixed and
        // this is a plain insert on a primary key, so the rows must not be there already.
        db.exec(QStringLiteral(
                    "INSERT INTO quick_steps (id, user_id, name, position, actions) VALUES (?, ?, ?, ?, ?)"),
                {QStringLiteral("qs-%1").arg(position + 1), user, QString::fromUtf8(step[0]), position,
                 QString::fromUtf8(step[1])});
        ++position;
    }
}

// The attachments a deposit declares: names, types and sizes only (no bytes are kept).
QList<NewAttachment> declaredAttachments(const JsonBody &body)
{
    // An absent list means no attachments, while one entry that is not an object refuses the whole
    // request. A negative or missing size becomes 0. The type is the one declared, with a general
    // default, and is not worked out from the file name as it is for uploads.
    QList<NewAttachment> out;
    for (const QJsonValue &value : body.optArray(QStringLiteral("attachments")).value_or(QJsonArray())) {
        if (!value.isObject())
            throw HttpError::invalidBody(QStringLiteral("\"attachments\" must hold objects"));
        const JsonBody file(value.toObject());
        NewAttachment a;
        a.filename = file.string(QStringLiteral("filename"));
        a.contentType = file.optString(QStringLiteral("contentType"))
                            .value_or(QStringLiteral("application/octet-stream"));
        a.sizeBytes = qMax<qint64>(0, file.optInteger(QStringLiteral("sizeBytes")).value_or(0));
        out.append(a);
    }
    return out;
}

// A new inbound message, as a delivery from outside would bring it: stored in the given
// folder (the inbox by default), run through the account's rules, then announced to its
// owner once stored. Answers the message's summary.
Response deposit(LocalSuiteServer &server, const JsonBody &body)
{
    // The account is looked up by id with no test of who is calling, as this serves a test control
    // and not an account route. The owner's user id is read along with it, for the event sent
    // later.
    const QString accountId = body.string(QStringLiteral("accountId"));
    const auto account = server.db().one(QStringLiteral(
                                             "SELECT id, user_id, email_address FROM accounts WHERE id = ?"),
                                         {accountId});
    if (!account)
        throw HttpError::notFound(QStringLiteral("No such account"));
    MailboxStore store(server);
    NewMessage m;
    m.accountId = accountId;
    // A given folder must belong to the account. Otherwise the inbox is used, and the empty id
    // tested below means that the account has none.
    if (const auto folderId = body.optString(QStringLiteral("folderId")))
        m.folderId = idOf(requireFolder(server, accountId, *folderId));
    else
        m.folderId = store.folderOf(accountId, QStringLiteral("INBOX"));
    if (m.folderId.isEmpty())
        throw HttpError::conflict(QStringLiteral("no_inbox"),
                                  QStringLiteral("The account has no inbox; give \"folderId\""));
    m.fromAddress = body.optString(QStringLiteral("fromAddress")).value_or(QStringLiteral("news@example.org"));
    m.fromName = body.optString(QStringLiteral("fromName")).value_or(QString());
    m.subject = body.optString(QStringLiteral("subject")).value_or(QString());
    m.bodyText = body.optString(QStringLiteral("bodyText")).value_or(QString());
    m.bodyHtml = body.optString(QStringLiteral("bodyHtml")).value_or(QString());
    m.recipients = recipientsOf(body);
    // With nobody named, the account's own address becomes the TO recipient, so the message also
    // passes the toMeOnly filter of the folder list.
    if (m.recipients.isEmpty())
        m.recipients.append(
            recipient(QStringLiteral("TO"), account->value(QStringLiteral("email_address")).toString()));
    if (const auto receivedAt = body.optString(QStringLiteral("receivedAt")))
        m.receivedAt = requireInstant(*receivedAt);
    else
        m.receivedAt = server.now();
    m.sentAt = m.receivedAt;
    // Set before classifyInbound runs, so that step sees a category given by the caller. The
    // attachments are added afterwards and are not part of what it sees.
    if (const auto category = body.optString(QStringLiteral("category")); category && !category->isEmpty())
        m.category = category->toUpper();
    store.classifyInbound(m);
    // This and the two switches below are parsed ahead of the transaction, so a malformed body is
    // refused before anything is stored.
    m.attachments = declaredAttachments(body);
    const bool applyRules = body.optBoolean(QStringLiteral("applyRules")).value_or(true);
    const bool notify = body.optBoolean(QStringLiteral("notify")).value_or(true);

    // The order matters: the rules work on a stored message and need its id, the counts have to
    // include what the rules did, and the event goes out after both.
    const QJsonObject summary = server.db().transaction([&] {
        const QString id = store.insert(m);
        if (applyRules)
            MailboxRules::apply(server.db(), store, accountId, id);
        // No folder is named here, unlike after a flag change, because a rule may have put the
        // message somewhere other than m.folderId.
        store.refreshCounts(accountId);
        if (notify)
            server.publishUserEvent(account->value(QStringLiteral("user_id")).toString(),
                                    QJsonObject{{QStringLiteral("eventType"),
                                                 QStringLiteral("v1.mail.deposited")},
                                                {QStringLiteral("accountId"), accountId},
                                                {QStringLiteral("fromAddress"), m.fromAddress},
                                                {QStringLiteral("subject"), m.subject}});
        // Read back rather than built from m, so the summary shows the message as the rules left
        // it.
        const QVariantMap row = *server.db().one(QStringLiteral("SELECT * FROM messages WHERE id = ?"), {id});
        return store.summariesJson({row}, accountId).at(0).toObject();
    });
    return Response::created(summary);
}

void registerTestControls(LocalSuiteServer &server)
{
    // Without the option these paths are not registered at all. Those below also carry the
    // TestControl access level.
    if (!server.options().testControls)
        return;
    server.route(
        QStringLiteral("POST"), QStringLiteral("/__test/seed/messages"),
        [&server](Request &request) {
            const JsonBody body = request.json();
            MessageGenerationSpec spec;
            spec.accountId = body.string(QStringLiteral("accountId"));
            if (!server.db().one(QStringLiteral("SELECT id FROM accounts WHERE id = ?"), {spec.accountId}))
                throw HttpError::notFound(QStringLiteral("No such account"));
            spec.folderId = body.optString(QStringLiteral("folderId")).value_or(QString());
            // Checked here so that a wrong folder is refused before generation starts; an empty
            // one is passed on and stands for the inbox.
            if (!spec.folderId.isEmpty())
                requireFolder(server, spec.accountId, spec.folderId);
            // Bounded while still 64 bits wide, then narrowed, so a huge number cannot wrap:
            // 5,000,000 becomes 1,000,000 and -3 becomes 0.
            spec.count = int(std::clamp<qint64>(body.integer(QStringLiteral("count")), 0, 1000000));
            spec.randomSeed = quint32(body.optInteger(QStringLiteral("randomSeed")).value_or(1));
            spec.from = body.optString(QStringLiteral("from")).value_or(QString());
            spec.to = body.optString(QStringLiteral("to")).value_or(QString());
            // A missing or null member keeps the fallback, a value that is not a number is
            // refused, and numbers are pulled into range: 1.5 counts as 1 and -0.2 as 0. The calls
            // below pass the spec's own values as fallbacks, so the defaults are defined in one
            // place, the struct.
            const auto ratio = [&body](const char *key, double fallback) {
                const QJsonValue v = body.object().value(QString::fromLatin1(key));
                if (v.isUndefined() || v.isNull())
                    return fallback;
                if (!v.isDouble())
                    throw HttpError::invalidBody(
                        QStringLiteral("\"%1\" must be a number").arg(QLatin1String(key)));
                return qBound(0.0, v.toDouble(), 1.0);
            };
            spec.unreadRatio = ratio("unreadRatio", spec.unreadRatio);
            spec.flaggedRatio = ratio("flaggedRatio", spec.flaggedRatio);
            spec.attachmentRatio = ratio("attachmentRatio", spec.attachmentRatio);
            spec.threadRatio = ratio("threadRatio", spec.threadRatio);
            QElapsedTimer timer;
            timer.start();
            // The timer starts just before this call, so the reported time covers generation and
            // not the reading of the request.
            const int count = MailboxGenerator(server).generate(spec);
            return Response::created(QJsonObject{{QStringLiteral("count"), count},
                                                 {QStringLiteral("elapsedMs"), timer.elapsed()}});
        },
        Access::TestControl);

    server.route(
        QStringLiteral("POST"), QStringLiteral("/__test/deposit"),
        [&server](Request &request) { return deposit(server, request.json()); }, Access::TestControl);

    server.route(
        QStringLiteral("POST"), QStringLiteral("/__test/locks"),
        [&server](Request &request) {
            // The store is a temporary that ends with this line, so the locks have to live outside
            // it for later calls to see them. Once locked, a message is refused by single changes
            // and skipped by bulk ones.
            MailboxStore(server).lock(request.json().stringList(QStringLiteral("messageIds")));
            return Response::noContent();
        },
        Access::TestControl);
    server.route(
        QStringLiteral("DELETE"), QStringLiteral("/__test/locks"),
        [&server](Request &request) {
            // A missing list is accepted here and passed on as an empty one, while locking
            // requires it.
            MailboxStore(server).unlock(
                request.json().optStringList(QStringLiteral("messageIds")).value_or(QStringList()));
            return Response::noContent();
        },
        Access::TestControl);
}

} // namespace

void registerMailboxRoutes(LocalSuiteServer &server)
{
    // Comes first because the seeder, the routes and the timer all work on these tables.
    MailboxStore::declareTables(server.db());
    registerQuickStepRoutes(server);
    // Registered now and run when the server seeds. The quick steps belong to the demo data alone,
    // so other seeds leave that list empty.
    server.addSeeder([&server](const QString &seed) {
        MailboxGenerator(server).seed(seed);
        if (seed == QLatin1String("demo"))
            seedQuickSteps(server.db());
    });

    registerMessageRoutes(server);
    registerSendRoutes(server);
    registerAttachmentRoutes(server);
    registerSearchRoutes(server);
    registerTestControls(server);

    // Snoozes end and scheduled drafts go out on time even when nobody asks.
    auto *timer = new QTimer(&server);
    // Checks once a second, so due work waits about that long at most while the event loop is
    // free. The server is the timer's parent and the connection's context, which ends the callback
    // with the server it refers to.
    timer->setInterval(1000);
    QObject::connect(timer, &QTimer::timeout, &server, [&server] {
        // An exception must not leave a slot and pass through Qt's event loop. It is logged
        // instead, and the timer goes on to try again at the next tick.
        try {
            MailboxStore(server).runDueWork();
        } catch (const std::exception &e) {
            qWarning("localsuite mailbox: %s", e.what());
        }
    });
    timer->start();
}

} // namespace localsuite
