/*
 * Keeps messages, recipients, attachments and locks in SQLite and turns rows into the JSON the
 * mailbox hands out. A message row carries values derived from its parts: preview, recipient
 * summary, size and lower-cased search columns. Code that changes a part must rebuild these, which
 * is why the setters here end by rewriting them. Folder counts are stored too and are recounted
 * after a move, a purge or a delivery. Sending turns the draft row into the sent message, then
 * inserts separate copies for the local accounts it is addressed to.
 */
#include "mailbox_store.h"

#include "account_routes.h"
#include "database.h"
#include "dates.h"
#include "http_error.h"
#include "local_suite_server.h"
#include "mailbox_rules.h"

#include <QJsonDocument>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

#include <stdexcept>

namespace localsuite {

namespace {

// Instants are stored as milliseconds since the epoch. An invalid date becomes a typed null
// variant, which binds as SQL NULL, so "not set" stays distinct from the epoch itself, which is 0.
QVariant msOrNull(const QDateTime &dt)
{
    return dt.isValid() ? QVariant(dt.toMSecsSinceEpoch()) : QVariant(QMetaType::fromType<qlonglong>());
}

// A null QString binds as SQL NULL: NOT NULL text columns get an empty text instead.
QString orEmpty(const QString &text)
{
    return text.isNull() ? QStringLiteral("") : text;
}

// Null and empty text both become SQL NULL, for the nullable columns. Readers rely on this:
// detailJson takes a body_html that is not NULL to mean the message has an HTML body.
QVariant textOrNullVariant(const QString &text)
{
    return text.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(text);
}

// The counterpart of msOrNull: a NULL column becomes JSON null, and a stored number is read as a
// UTC instant.
QJsonValue instantFromMs(const QVariant &v)
{
    if (v.isNull())
        return QJsonValue(QJsonValue::Null);
    return instantText(QDateTime::fromMSecsSinceEpoch(v.toLongLong(), Qt::UTC));
}

// The column holds a JSON array as text; text that does not parse yields an empty array instead of
// an error.
QJsonArray categoriesOf(const QVariant &v)
{
    return QJsonDocument::fromJson(v.toString().toUtf8()).array();
}

QString toLine(const QList<NewRecipient> &recipients)
{
    QStringList names;
    for (const NewRecipient &r : recipients)
        if (r.type.toUpper() == QLatin1String("TO"))
            names.append(r.displayName.isEmpty() ? r.address : r.displayName);
    return names.join(QStringLiteral(", "));
}

// Builds the text behind search_to and search_cc. The stored type is upper-cased for the
// comparison but the argument is not, so callers must pass it in capitals. A line break separates
// recipients, so a word cannot match across the end of one and the start of the next.
QString searchLine(const QList<NewRecipient> &recipients, const QString &type)
{
    QStringList parts;
    for (const NewRecipient &r : recipients)
        if (r.type.toUpper() == type)
            parts.append(r.address + QLatin1Char(' ') + r.displayName);
    return parts.join(QLatin1Char('\n')).toLower();
}

// White space is collapsed before the cut, so line breaks and indentation do not use up the 200
// characters.
QString previewOf(const QString &plain)
{
    return plain.simplified().left(200);
}

// QSqlQuery reports a failed exec through its return value; this turns it into an exception so
// that a failed insert cannot pass unnoticed.
void execPrepared(QSqlQuery &query)
{
    if (!query.exec())
        throw std::runtime_error("localsuite SQL: " + query.lastError().text().toStdString());
}

} // namespace

MailboxStore::MailboxStore(LocalSuiteServer &server) : db_(server.db()), server_(server) {}

// Prepares the statement on first use and hands the same one back afterwards. The SQL is ignored
// once the slot is filled, so a slot must stay paired with one statement text. The slot is set
// after prepare has succeeded; a failure throws and leaves it empty for the next call. Values
// bound earlier remain in the statement, so callers bind the full list before they execute.
QSqlQuery &MailboxStore::prepared(std::shared_ptr<QSqlQuery> &slot, const QString &sql)
{
    if (!slot) {
        auto query = std::make_shared<QSqlQuery>(db_.connection());
        if (!query->prepare(sql))
            throw std::runtime_error("localsuite SQL: " + query->lastError().text().toStdString());
        slot = std::move(query);
    }
    return *slot;
}

void MailboxStore::declareTables(Database &db)
{
    // The search_ columns repeat other data in lower case, made with Qt's toLower. SQLite's own
    // lower() folds ASCII letters only by default, and instr compares case-sensitively, so
    // searching the original columns would miss matches. A table has to exist before the indexes
    // on it are created.
    db.addTable(
        QStringLiteral("messages"),
        QStringLiteral(
            "id TEXT PRIMARY KEY, account_id TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE, "
            "folder_id TEXT NOT NULL, origin_folder_id TEXT, thread_id TEXT NOT NULL, "
            "subject TEXT NOT NULL DEFAULT '', from_address TEXT NOT NULL DEFAULT '', from_name TEXT, "
            "to_summary TEXT, direction TEXT NOT NULL DEFAULT 'INBOUND', body_html TEXT, body_text TEXT, "
            "preview TEXT NOT NULL DEFAULT '', importance TEXT NOT NULL DEFAULT 'NORMAL', "
            "is_read INTEGER NOT NULL DEFAULT 0, is_flagged INTEGER NOT NULL DEFAULT 0, "
            "is_draft INTEGER NOT NULL DEFAULT 0, is_pinned INTEGER NOT NULL DEFAULT 0, "
            "has_attachments INTEGER NOT NULL DEFAULT 0, size_bytes INTEGER NOT NULL DEFAULT 0, "
            "received_at INTEGER NOT NULL, sent_at INTEGER, follow_up_at INTEGER, scheduled_at INTEGER, "
            "snoozed_until INTEGER, categories TEXT NOT NULL DEFAULT '[]', category TEXT, "
            "search_subject TEXT NOT NULL DEFAULT '', search_from TEXT NOT NULL DEFAULT '', "
            "search_to TEXT NOT NULL DEFAULT '', search_cc TEXT NOT NULL DEFAULT '', "
            "search_body TEXT NOT NULL DEFAULT '', search_files TEXT NOT NULL DEFAULT ''"));
    db.exec(QStringLiteral(
        "CREATE INDEX IF NOT EXISTS messages_by_folder ON messages (folder_id, received_at, id)"));
    db.exec(
        QStringLiteral("CREATE INDEX IF NOT EXISTS messages_by_thread ON messages (account_id, thread_id)"));
    // The pinned messages of a folder, without walking the whole folder (a list asks for them
    // beside every first page).
    db.exec(
        QStringLiteral("CREATE INDEX IF NOT EXISTS messages_pinned ON messages (folder_id, received_at, id) "
                       "WHERE is_pinned = 1"));
    db.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS messages_snoozed ON messages (snoozed_until) "
                           "WHERE snoozed_until IS NOT NULL"));
    db.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS messages_scheduled ON messages (scheduled_at) "
                           "WHERE scheduled_at IS NOT NULL"));
    // There is no key column here; position keeps the order in which the recipients were given,
    // and readers sort by it. address_lc is the lower-cased address, written beside the original
    // spelling.
    db.addTable(QStringLiteral("message_recipients"),
                QStringLiteral("message_id TEXT NOT NULL REFERENCES messages(id) ON DELETE CASCADE, "
                               "position INTEGER NOT NULL, type TEXT NOT NULL, address TEXT NOT NULL, "
                               "address_lc TEXT NOT NULL, display_name TEXT, resolved_user_id TEXT, "
                               "delivery_status TEXT, delivery_code TEXT, next_attempt_at INTEGER, "
                               "attempts_remaining INTEGER"));
    db.exec(QStringLiteral(
        "CREATE INDEX IF NOT EXISTS message_recipients_by_message ON message_recipients (message_id)"));
    db.addTable(
        QStringLiteral("message_attachments"),
        QStringLiteral(
            "id TEXT PRIMARY KEY, message_id TEXT NOT NULL REFERENCES messages(id) ON DELETE CASCADE, "
            "filename TEXT NOT NULL, content_type TEXT NOT NULL, size_bytes INTEGER NOT NULL, "
            "bytes BLOB"));
    db.exec(QStringLiteral(
        "CREATE INDEX IF NOT EXISTS message_attachments_by_message ON message_attachments (message_id)"));
    // Neither this table nor message_locks refers to messages with a foreign key, so deleting a
    // message does not clear their rows by itself. purge removes them explicitly.
    db.addTable(QStringLiteral("message_send_keys"),
                QStringLiteral(
                    "account_id TEXT NOT NULL, idempotency_key TEXT NOT NULL, message_id TEXT NOT NULL, "
                    "PRIMARY KEY (account_id, idempotency_key)"));
    db.addTable(QStringLiteral("message_locks"), QStringLiteral("message_id TEXT PRIMARY KEY"));
    MailboxRules::declareTable(db);
}

// Gives a message bound for the inbox the DIRECT category unless it already has one. The folder
// decides, not the direction field. The test for an empty folder id matters when an account has no
// inbox: without it, two empty ids would compare equal. Call it before insert, which stores the
// category as it finds it.
void MailboxStore::classifyInbound(NewMessage &m)
{
    if (m.category.isEmpty() && !m.folderId.isEmpty()
        && m.folderId == folderOf(m.accountId, QStringLiteral("INBOX")))
        m.category = QStringLiteral("DIRECT");
}

// Stores a message with its recipients and attachments and returns its id, minted when none was
// given. The message is taken by value because missing fields are filled in on the way. Folder
// counts are not touched, so the caller follows up with refreshCounts, as deliver does. It opens
// no transaction itself, although it runs several statements.
QString MailboxStore::insert(NewMessage m)
{
    if (m.id.isEmpty())
        m.id = server_.mintId(QStringLiteral("m"));
    // A message without a thread starts its own: id "m7" gives thread "t-m7".
    if (m.threadId.isEmpty())
        m.threadId = QStringLiteral("t-") + m.id;
    if (!m.receivedAt.isValid())
        m.receivedAt = server_.now();
    if (m.direction
        == QLatin1String("INBOUND")) // mail that reached the server never carries live remote images
        m.bodyHtml = blockRemoteImages(m.bodyHtml);

    const QString plain = plainText(m.bodyHtml, m.bodyText);
    // Sizes are in UTF-8 bytes, not characters. Subject "Hi", text "Hello" and an attachment of 10
    // bytes give 2 + 5 + 10 = 17. refreshAttachments computes the same sum in SQL, so the two must
    // change together.
    qint64 size = m.subject.toUtf8().size() + m.bodyHtml.toUtf8().size() + m.bodyText.toUtf8().size();
    QStringList files;
    for (const NewAttachment &a : m.attachments) {
        // A negative sizeBytes means that no size was stated, and the length of the content is
        // used; zero is a stated size.
        size += a.sizeBytes >= 0 ? a.sizeBytes : a.bytes.size();
        files.append(a.filename.toLower());
    }

    // origin_folder_id is missing from the column list, so a new row starts with NULL there;
    // moveTo fills it when the message goes to the trash.
    QSqlQuery &query = prepared(
        insertMessage_,
        QStringLiteral(
            "INSERT INTO messages (id, account_id, folder_id, thread_id, subject, from_address, from_name, "
            "to_summary, direction, body_html, body_text, preview, importance, is_read, is_flagged, "
            "is_draft, "
            "is_pinned, has_attachments, size_bytes, received_at, sent_at, follow_up_at, scheduled_at, "
            "snoozed_until, categories, category, search_subject, search_from, search_to, search_cc, "
            "search_body, search_files) VALUES "
            "(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"));
    // Values are bound by position, so this list must follow the column list above exactly. A new
    // column needs a name, a placeholder and a value, each at the same place in its list.
    const QVariantList binds{m.id,
                             m.accountId,
                             m.folderId,
                             m.threadId,
                             orEmpty(m.subject),
                             orEmpty(m.fromAddress),
                             textOrNullVariant(m.fromName),
                             textOrNullVariant(toLine(m.recipients)),
                             m.direction,
                             textOrNullVariant(m.bodyHtml),
                             textOrNullVariant(m.bodyText),
                             orEmpty(previewOf(plain)),
                             orEmpty(m.importance),
                             m.isRead ? 1 : 0,
                             m.isFlagged ? 1 : 0,
                             m.isDraft ? 1 : 0,
                             m.isPinned ? 1 : 0,
                             m.attachments.isEmpty() ? 0 : 1,
                             size,
                             m.receivedAt.toMSecsSinceEpoch(),
                             msOrNull(m.sentAt),
                             msOrNull(m.followUpAt),
                             msOrNull(m.scheduledAt),
                             msOrNull(m.snoozedUntil),
                             QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(m.categories))
                                                   .toJson(QJsonDocument::Compact)),
                             textOrNullVariant(m.category),
                             orEmpty(m.subject.toLower()),
                             orEmpty((m.fromAddress + QLatin1Char(' ') + m.fromName).toLower()),
                             orEmpty(searchLine(m.recipients, QStringLiteral("TO"))),
                             orEmpty(searchLine(m.recipients, QStringLiteral("CC"))),
                             orEmpty(plain.toLower()),
                             orEmpty(files.join(QLatin1Char('\n')))};
    for (int i = 0; i < binds.size(); ++i)
        query.bindValue(i, binds.at(i));
    execPrepared(query);

    int position = 0;
    QSqlQuery &recipient = prepared(
        insertRecipient_,
        QStringLiteral(
            "INSERT INTO message_recipients (message_id, position, type, address, address_lc, display_name, "
            "resolved_user_id, delivery_status, delivery_code, next_attempt_at, attempts_remaining) "
            "VALUES (?,?,?,?,?,?,?,?,?,?,?)"));
    for (const NewRecipient &r : m.recipients) {
        // Positions count from 0 in list order. An absent attemptsRemaining is stored as NULL,
        // which keeps it apart from 0, meaning that no attempts are left.
        const QVariantList rb{m.id,
                              position++,
                              r.type,
                              orEmpty(r.address),
                              orEmpty(r.address.toLower()),
                              textOrNullVariant(r.displayName),
                              textOrNullVariant(r.resolvedUserId),
                              textOrNullVariant(r.deliveryStatus),
                              textOrNullVariant(r.deliveryCode),
                              msOrNull(r.nextAttemptAt),
                              r.attemptsRemaining ? QVariant(*r.attemptsRemaining)
                                                  : QVariant(QMetaType::fromType<int>())};
        for (int i = 0; i < rb.size(); ++i)
            recipient.bindValue(i, rb.at(i));
        execPrepared(recipient);
    }
    int n = 0;
    for (const NewAttachment &a : m.attachments) {
        QSqlQuery &attachment = prepared(
            insertAttachment_,
            QStringLiteral(
                "INSERT INTO message_attachments (id, message_id, filename, content_type, size_bytes, bytes) "
                "VALUES (?, ?, ?, ?, ?, ?)"));
        // Attachment ids derive from the message id and a count from 1, so the second file of "m7"
        // is "m7-a2". The stored size follows the same rule as the total above, so the rows add up
        // to what the message counted.
        const QVariantList ab{QStringLiteral("%1-a%2").arg(m.id).arg(++n),
                              m.id,
                              a.filename,
                              a.contentType,
                              a.sizeBytes >= 0 ? a.sizeBytes : qint64(a.bytes.size()),
                              a.bytes};
        for (int i = 0; i < ab.size(); ++i)
            attachment.bindValue(i, ab.at(i));
        execPrepared(attachment);
    }
    return m.id;
}

// Recounts from the messages table instead of adding or subtracting, so running it twice does no
// harm. An empty list means every folder of the account. A list holding nothing but empty ids
// updates nothing, which lets callers pass a folder id that may be missing. Repeated ids are
// counted once: {a, a, ""} runs one update, for a.
void MailboxStore::refreshCounts(const QString &accountId, const QStringList &folderIds)
{
    static const QString counts = QStringLiteral(
        "UPDATE folders SET "
        "unread_count = (SELECT COUNT(*) FROM messages WHERE messages.folder_id = folders.id AND is_read = "
        "0), "
        "total_count = (SELECT COUNT(*) FROM messages WHERE messages.folder_id = folders.id) ");
    if (folderIds.isEmpty()) {
        db_.exec(counts + QStringLiteral("WHERE account_id = ?"), {accountId});
        return;
    }
    for (const QString &folderId : QSet<QString>(folderIds.begin(), folderIds.end()))
        if (!folderId.isEmpty())
            db_.exec(counts + QStringLiteral("WHERE id = ? AND account_id = ?"), {folderId, accountId});
}

// Loads the full row, or fails with "not found". A message of another account gets the same answer
// as one that does not exist, so the reply does not reveal that the id is in use.
QVariantMap MailboxStore::requireMessage(const QString &accountId, const QString &messageId)
{
    const auto row = db_.one(QStringLiteral("SELECT * FROM messages WHERE id = ? AND account_id = ?"),
                             {messageId, accountId});
    if (!row)
        throw HttpError::notFound(QStringLiteral("No such message"));
    return *row;
}

bool MailboxStore::isLocked(const QString &messageId)
{
    return db_.scalar(QStringLiteral("SELECT 1 FROM message_locks WHERE message_id = ?"), {messageId})
        .isValid();
}

// The moves, purge and delivery in this class do not look at locks themselves. A caller that has
// to respect a lock must call this before it changes the message.
void MailboxStore::requireUnlocked(const QString &messageId)
{
    if (isLocked(messageId))
        throw HttpError::conflict(QStringLiteral("message_locked"), QStringLiteral("The message is locked"));
}

void MailboxStore::lock(const QStringList &messageIds)
{
    // Locking twice is harmless, since the second insert is ignored. The id is not checked against
    // messages, so a lock may exist for an id that has no message.
    for (const QString &id : messageIds)
        db_.exec(QStringLiteral("INSERT OR IGNORE INTO message_locks (message_id) VALUES (?)"), {id});
}

// An empty list releases every lock, unlike lock, where an empty list does nothing. Ids that are
// not locked are passed over silently.
void MailboxStore::unlock(const QStringList &messageIds)
{
    if (messageIds.isEmpty())
        db_.exec(QStringLiteral("DELETE FROM message_locks"));
    for (const QString &id : messageIds)
        db_.exec(QStringLiteral("DELETE FROM message_locks WHERE message_id = ?"), {id});
}

QString MailboxStore::folderOf(const QString &accountId, const QString &type)
{
    return systemFolderId(db_, accountId, type);
}

// Can be empty when the account has no trash folder. Code about to put something there uses
// requireTrashFolder, which creates it.
QString MailboxStore::trashFolderId(const QString &accountId)
{
    return folderOf(accountId, QStringLiteral("TRASH"));
}

// The members a summary and a detail share (QJsonObject keeps no order of its own).
QJsonObject MailboxStore::commonJson(const QVariantMap &row)
{
    // Expects a full messages row: a column missing from the map would come out as empty text,
    // false, 0 or null without an error. Dates that are not set appear as JSON null, so the
    // members are present either way.
    QJsonObject o;
    o.insert(QStringLiteral("id"), row.value(QStringLiteral("id")).toString());
    o.insert(QStringLiteral("accountId"), row.value(QStringLiteral("account_id")).toString());
    o.insert(QStringLiteral("folderId"), row.value(QStringLiteral("folder_id")).toString());
    o.insert(QStringLiteral("threadId"), row.value(QStringLiteral("thread_id")).toString());
    o.insert(QStringLiteral("subject"), row.value(QStringLiteral("subject")).toString());
    o.insert(QStringLiteral("fromAddress"), row.value(QStringLiteral("from_address")).toString());
    o.insert(QStringLiteral("fromName"), textOrNull(row.value(QStringLiteral("from_name"))));
    o.insert(QStringLiteral("importance"), row.value(QStringLiteral("importance")).toString());
    o.insert(QStringLiteral("isRead"), row.value(QStringLiteral("is_read")).toBool());
    o.insert(QStringLiteral("isFlagged"), row.value(QStringLiteral("is_flagged")).toBool());
    o.insert(QStringLiteral("isDraft"), row.value(QStringLiteral("is_draft")).toBool());
    o.insert(QStringLiteral("sizeBytes"), row.value(QStringLiteral("size_bytes")).toLongLong());
    o.insert(QStringLiteral("receivedAt"), instantFromMs(row.value(QStringLiteral("received_at"))));
    o.insert(QStringLiteral("sentAt"), instantFromMs(row.value(QStringLiteral("sent_at"))));
    o.insert(QStringLiteral("followUpAt"), instantFromMs(row.value(QStringLiteral("follow_up_at"))));
    o.insert(QStringLiteral("scheduledAt"), instantFromMs(row.value(QStringLiteral("scheduled_at"))));
    o.insert(QStringLiteral("snoozedUntil"), instantFromMs(row.value(QStringLiteral("snoozed_until"))));
    o.insert(QStringLiteral("categories"), categoriesOf(row.value(QStringLiteral("categories"))));
    return o;
}

// The thread count is passed in because it is not a column; summariesJson gathers it for a whole
// list at once.
QJsonObject MailboxStore::summaryJson(const QVariantMap &row, qint64 threadCount)
{
    QJsonObject o = commonJson(row);
    o.insert(QStringLiteral("toSummary"), textOrNull(row.value(QStringLiteral("to_summary"))));
    o.insert(QStringLiteral("preview"), row.value(QStringLiteral("preview")).toString());
    o.insert(QStringLiteral("hasAttachments"), row.value(QStringLiteral("has_attachments")).toBool());
    o.insert(QStringLiteral("isPinned"), row.value(QStringLiteral("is_pinned")).toBool());
    o.insert(QStringLiteral("category"), textOrNull(row.value(QStringLiteral("category"))));
    o.insert(QStringLiteral("threadMessageCount"), threadCount);
    return o;
}

QJsonArray MailboxStore::summariesJson(const QList<QVariantMap> &rows, const QString &accountId)
{
    // Thread sizes (outside the trash) of every row, in one query.
    QHash<QString, qint64> threadCounts;
    QStringList threads;
    for (const QVariantMap &row : rows)
        threads.append(row.value(QStringLiteral("thread_id")).toString());
    // Messages of one thread share a count, so repeated ids would only add placeholders to the
    // query.
    threads.removeDuplicates();
    if (!threads.isEmpty()) {
        // The binds follow the placeholders: account, trash folder, then the thread ids. Three
        // threads give the marks "?,?,?", the last comma being chopped off. An empty thread list
        // is excluded beforehand, since there would be nothing to ask for.
        QVariantList binds{accountId, trashFolderId(accountId)};
        for (const QString &t : std::as_const(threads))
            binds.append(t);
        const QString marks = QStringLiteral("?,").repeated(threads.size()).chopped(1);
        const auto counts = db_.all(QStringLiteral(
                                        "SELECT thread_id, COUNT(*) AS n FROM messages WHERE account_id = ? "
                                        "AND folder_id != ? AND thread_id IN (%1) GROUP BY thread_id")
                                        .arg(marks),
                                    binds);
        for (const QVariantMap &c : counts)
            threadCounts.insert(c.value(QStringLiteral("thread_id")).toString(),
                                c.value(QStringLiteral("n")).toLongLong());
    }
    QJsonArray list;
    // The rows keep the order they came in. A thread missing from the result, as when its messages
    // are all in the trash, gets 0 from the hash's default value.
    for (const QVariantMap &row : rows)
        list.append(summaryJson(row, threadCounts.value(row.value(QStringLiteral("thread_id")).toString())));
    return list;
}

QJsonObject MailboxStore::detailJson(const QString &messageId)
{
    const auto found = db_.one(QStringLiteral("SELECT * FROM messages WHERE id = ?"), {messageId});
    if (!found)
        throw HttpError::notFound(QStringLiteral("No such message"));
    const QVariantMap &row = *found;
    QJsonArray recipients;
    const auto rows = db_.all(QStringLiteral(
                                  "SELECT * FROM message_recipients WHERE message_id = ? ORDER BY position"),
                              {messageId});
    for (const QVariantMap &r : rows) {
        // Checked for NULL before the conversion, as toLongLong would turn "not set" into 0, the
        // same as no attempts left.
        const QVariant attempts = r.value(QStringLiteral("attempts_remaining"));
        recipients.append(QJsonObject{
            {QStringLiteral("type"), r.value(QStringLiteral("type")).toString()},
            {QStringLiteral("address"), r.value(QStringLiteral("address")).toString()},
            {QStringLiteral("displayName"), textOrNull(r.value(QStringLiteral("display_name")))},
            {QStringLiteral("resolvedUserId"), textOrNull(r.value(QStringLiteral("resolved_user_id")))},
            {QStringLiteral("deliveryStatus"), textOrNull(r.value(QStringLiteral("delivery_status")))},
            {QStringLiteral("deliveryCode"), textOrNull(r.value(QStringLiteral("delivery_code")))},
            {QStringLiteral("nextAttemptAt"), instantFromMs(r.value(QStringLiteral("next_attempt_at")))},
            {QStringLiteral("attemptsRemaining"),
             attempts.isNull() ? QJsonValue(QJsonValue::Null) : QJsonValue(attempts.toLongLong())},
        });
    }
    // Empty HTML is stored as NULL, so the presence of a value decides the type. A message with
    // both bodies is reported as HTML and still carries its text.
    const bool html = !row.value(QStringLiteral("body_html")).isNull();
    QJsonObject o = commonJson(row);
    o.insert(QStringLiteral("direction"), row.value(QStringLiteral("direction")).toString());
    o.insert(QStringLiteral("bodyType"), html ? QStringLiteral("HTML") : QStringLiteral("TEXT"));
    o.insert(QStringLiteral("bodyHtml"), textOrNull(row.value(QStringLiteral("body_html"))));
    o.insert(QStringLiteral("bodyText"), textOrNull(row.value(QStringLiteral("body_text"))));
    o.insert(QStringLiteral("recipients"), recipients);
    return o;
}

// Describes the file without its content; the bytes column is deliberately not part of the JSON.
QJsonObject MailboxStore::attachmentJson(const QVariantMap &row)
{
    return QJsonObject{
        {QStringLiteral("id"), row.value(QStringLiteral("id")).toString()},
        {QStringLiteral("messageId"), row.value(QStringLiteral("message_id")).toString()},
        {QStringLiteral("filename"), row.value(QStringLiteral("filename")).toString()},
        {QStringLiteral("contentType"), row.value(QStringLiteral("content_type")).toString()},
        {QStringLiteral("sizeBytes"), row.value(QStringLiteral("size_bytes")).toLongLong()},
    };
}

// Moves a message and recounts both folders. When the target is the trash, the old folder is
// remembered for restore; a move anywhere else clears that memory. Moving to the folder the
// message is already in returns early, which also keeps a second trashing from recording the trash
// as its own origin. The row must be current, because the old folder is read from it and not from
// the database.
void MailboxStore::moveTo(const QVariantMap &row, const QString &folderId)
{
    const QString accountId = row.value(QStringLiteral("account_id")).toString();
    const QString from = row.value(QStringLiteral("folder_id")).toString();
    if (from == folderId)
        return;
    const QString trash = trashFolderId(accountId);
    QVariant origin(QMetaType::fromType<QString>());
    if (folderId == trash)
        origin = from;
    db_.exec(QStringLiteral("UPDATE messages SET folder_id = ?, origin_folder_id = ? WHERE id = ?"),
             {folderId, origin, row.value(QStringLiteral("id"))});
    refreshCounts(accountId, {from, folderId});
}

// Creates the trash folder if the account lacks one, then lets moveTo record where the message
// came from.
void MailboxStore::trash(const QVariantMap &row)
{
    moveTo(row, requireTrashFolder(row.value(QStringLiteral("account_id")).toString()));
}

QString MailboxStore::requireTrashFolder(const QString &accountId)
{
    const QString existing = trashFolderId(accountId);
    if (!existing.isEmpty())
        return existing;
    // The default id is readable, such as "acc1-trash" for account "acc1". It may already belong
    // to some folder that is not this account's trash, in which case a fresh id is minted.
    QString id = accountId + QStringLiteral("-trash");
    if (db_.scalar(QStringLiteral("SELECT 1 FROM folders WHERE id = ?"), {id}).isValid())
        id = server_.mintId(QStringLiteral("f"));
    // Places the folder after the existing ones: with positions 0 to 4 it gets 5. For an account
    // without folders MAX is NULL, which IFNULL turns into -1, so the first position is 0.
    const qint64 position
        = db_.scalar(QStringLiteral("SELECT IFNULL(MAX(position), -1) + 1 FROM folders WHERE account_id = ?"),
                     {accountId})
              .toLongLong();
    db_.exec(QStringLiteral("INSERT INTO folders (id, account_id, type, name, position, is_system) "
                            "VALUES (?, ?, 'TRASH', 'Trash', ?, 1)"),
             {id, accountId, position});
    return id;
}

// Deletes the message for good. Its recipients and attachments go through ON DELETE CASCADE, which
// SQLite applies while foreign keys are enabled on the connection. Send keys and locks have no
// such link and are removed by hand. The recount comes last, and takes the account and folder from
// the row passed in, as the stored one is gone by then.
void MailboxStore::purge(const QVariantMap &row)
{
    const QString id = row.value(QStringLiteral("id")).toString();
    db_.exec(QStringLiteral("DELETE FROM messages WHERE id = ?"), {id});
    db_.exec(QStringLiteral("DELETE FROM message_send_keys WHERE message_id = ?"), {id});
    db_.exec(QStringLiteral("DELETE FROM message_locks WHERE message_id = ?"), {id});
    refreshCounts(row.value(QStringLiteral("account_id")).toString(),
                  {row.value(QStringLiteral("folder_id")).toString()});
}

// Does nothing for a message outside the trash. The message returns to the folder it was trashed
// from; if none was recorded, or that folder has since been deleted or belongs to another account,
// it goes to the inbox.
void MailboxStore::restore(const QVariantMap &row)
{
    const QString accountId = row.value(QStringLiteral("account_id")).toString();
    if (row.value(QStringLiteral("folder_id")).toString() != trashFolderId(accountId))
        return;
    QString target = row.value(QStringLiteral("origin_folder_id")).toString();
    if (target.isEmpty()
        || !db_.scalar(QStringLiteral("SELECT 1 FROM folders WHERE id = ? AND account_id = ?"),
                       {target, accountId})
                .isValid())
        target = folderOf(accountId, QStringLiteral("INBOX"));
    // The target is not the trash, so moveTo also clears the remembered origin.
    moveTo(row, target);
}

// Replaces the whole list: old rows are deleted and new ones numbered from 0. Delivery details not
// present in the given list are therefore lost. The summary and the search columns on the message
// are rebuilt from the same list, since leaving them out would let searches find people who were
// removed.
void MailboxStore::setRecipients(const QString &messageId, const QList<NewRecipient> &recipients)
{
    db_.exec(QStringLiteral("DELETE FROM message_recipients WHERE message_id = ?"), {messageId});
    int position = 0;
    for (const NewRecipient &r : recipients) {
        db_.exec(QStringLiteral(
                     "INSERT INTO message_recipients (message_id, position, type, address, address_lc, "
                     "display_name, resolved_user_id, delivery_status, delivery_code, next_attempt_at, "
                     "attempts_remaining) VALUES (?,?,?,?,?,?,?,?,?,?,?)"),
                 {messageId, position++, r.type, orEmpty(r.address), orEmpty(r.address.toLower()),
                  textOrNullVariant(r.displayName), textOrNullVariant(r.resolvedUserId),
                  textOrNullVariant(r.deliveryStatus), textOrNullVariant(r.deliveryCode),
                  msOrNull(r.nextAttemptAt),
                  r.attemptsRemaining ? QVariant(*r.attemptsRemaining)
                                      : QVariant(QMetaType::fromType<int>())});
    }
    db_.exec(QStringLiteral("UPDATE messages SET to_summary = ?, search_to = ?, search_cc = ? WHERE id = ?"),
             {textOrNullVariant(toLine(recipients)), orEmpty(searchLine(recipients, QStringLiteral("TO"))),
              orEmpty(searchLine(recipients, QStringLiteral("CC"))), messageId});
}

// Rewrites subject and body together with the preview and search text derived from them. The HTML
// is stored as given: remote images are not blocked here, so a caller that wants that, such as
// deliver, passes HTML already treated.
void MailboxStore::updateBody(const QString &messageId, const QString &subject, const QString &bodyHtml,
                              const QString &bodyText)
{
    const QString plain = plainText(bodyHtml, bodyText);
    db_.exec(QStringLiteral("UPDATE messages SET subject = ?, body_html = ?, body_text = ?, preview = ?, "
                            "search_subject = ?, search_body = ? WHERE id = ?"),
             {orEmpty(subject), textOrNullVariant(bodyHtml), textOrNullVariant(bodyText),
              orEmpty(previewOf(plain)), orEmpty(subject.toLower()), orEmpty(plain.toLower()), messageId});
    // Must follow the update, because it works out the message size from the subject and bodies
    // now stored in the row.
    refreshAttachments(messageId);
}

// Brings the message's attachment flag, file name search text and size in line with its attachment
// rows. It has to run after attachments are added or removed, and after a change of subject or
// body, since the size covers those too.
void MailboxStore::refreshAttachments(const QString &messageId)
{
    // rowid gives the order of insertion. Sorting by id would place "m7-a10" before "m7-a2".
    const auto rows = db_.all(QStringLiteral(
                                  "SELECT filename, size_bytes FROM message_attachments WHERE message_id = ? "
                                  "ORDER BY rowid"),
                              {messageId});
    QStringList files;
    qint64 size = 0;
    for (const QVariantMap &r : rows) {
        files.append(r.value(QStringLiteral("filename")).toString().toLower());
        size += r.value(QStringLiteral("size_bytes")).toLongLong();
    }
    // The cast makes length count bytes instead of characters, so an "é" counts as 2, as it does
    // in insert. A missing body is NULL, and without IFNULL the whole sum would become NULL, which
    // the size_bytes column refuses.
    db_.exec(
        QStringLiteral(
            "UPDATE messages SET has_attachments = ?, search_files = ?, "
            "size_bytes = ? + length(CAST(subject AS BLOB)) + IFNULL(length(CAST(body_html AS BLOB)), 0) "
            "+ IFNULL(length(CAST(body_text AS BLOB)), 0) WHERE id = ?"),
        {rows.isEmpty() ? 0 : 1, orEmpty(files.join(QLatin1Char('\n'))), size, messageId});
}

// Sends a stored message: settles the outcome per recipient, turns the row itself into the sent
// message, then deposits copies in local inboxes. The values in row are a snapshot from before
// these updates, which is why it can still supply the old folder for the recount. One clock
// reading serves the sent message and the copies. It opens no transaction itself; runDueWork wraps
// the call in one.
void MailboxStore::deliver(const QString &accountId, const QString &messageId)
{
    const QVariantMap row = requireMessage(accountId, messageId);
    const QVariantMap account = *db_.one(QStringLiteral("SELECT * FROM accounts WHERE id = ?"), {accountId});
    const QDateTime now = server_.now();
    const QString sent = folderOf(accountId, QStringLiteral("SENT"));
    const QString from = row.value(QStringLiteral("folder_id")).toString();
    const QString html = row.value(QStringLiteral("body_html")).toString();

    // Delivery outcome per recipient, by domain: a bounce, a slow server, or delivered.
    QList<NewRecipient> recipients;
    const auto stored
        = db_.all(QStringLiteral("SELECT * FROM message_recipients WHERE message_id = ? ORDER BY position"),
                  {messageId});
    for (const QVariantMap &r : stored) {
        // Type, address and name are carried over and the rest is worked out afresh, so the
        // outcome of an earlier attempt does not survive.
        NewRecipient n;
        n.type = r.value(QStringLiteral("type")).toString();
        n.address = r.value(QStringLiteral("address")).toString();
        n.displayName = r.value(QStringLiteral("display_name")).toString();
        const QString lc = n.address.toLower();
        // One user is recorded even if several accounts share the address. The copies below do not
        // depend on this choice and go to each of those accounts.
        n.resolvedUserId
            = db_.scalar(QStringLiteral(
                             "SELECT user_id FROM accounts WHERE lower(email_address) = ? LIMIT 1"),
                         {lc})
                  .toString();
        if (lc.endsWith(QLatin1String("@bounce.test"))) {
            n.deliveryStatus = QStringLiteral("FAILED");
            n.deliveryCode = QStringLiteral("5.1.1");
        } else if (lc.endsWith(QLatin1String("@slow.test"))) {
            n.deliveryStatus = QStringLiteral("PENDING");
            n.deliveryCode = QStringLiteral("4.4.1");
            // The next attempt is due 15 * 60 = 900 seconds, a quarter of an hour, after the
            // sending time.
            n.nextAttemptAt = now.addSecs(15 * 60);
            n.attemptsRemaining = 3;
        }
        recipients.append(n);
    }
    setRecipients(messageId, recipients);
    // Clearing is_draft and scheduled_at takes the message out of runDueWork's selection, so it is
    // not sent a second time. It is marked read because it is the sender's own, and received_at
    // moves to the sending time, which replaces the date the draft had.
    db_.exec(QStringLiteral(
                 "UPDATE messages SET folder_id = ?, origin_folder_id = NULL, is_draft = 0, is_read = 1, "
                 "direction = 'OUTBOUND', scheduled_at = NULL, sent_at = ?, received_at = ? WHERE id = ?"),
             {sent, now.toMSecsSinceEpoch(), now.toMSecsSinceEpoch(), messageId});
    // Remote images are blocked in the sender's message too. A message without HTML has nothing to
    // rewrite, so its preview, search text and size stay valid as stored.
    if (!html.isEmpty())
        updateBody(messageId, row.value(QStringLiteral("subject")).toString(), blockRemoteImages(html),
                   row.value(QStringLiteral("body_text")).toString());
    refreshCounts(accountId, {from, sent});

    // A copy for every account of this server the message is addressed to.
    QSet<QString> reached;
    for (const NewRecipient &r : std::as_const(recipients)) {
        const auto targets = db_.all(QStringLiteral(
                                         "SELECT id, user_id FROM accounts WHERE lower(email_address) = ?"),
                                     {r.address.toLower()});
        for (const QVariantMap &target : targets) {
            const QString targetId = target.value(QStringLiteral("id")).toString();
            // An account gets one copy however often it is addressed, for example in both TO and
            // CC. A sender who writes to their own address gets an inbox copy beside the sent
            // message.
            if (reached.contains(targetId))
                continue;
            reached.insert(targetId);
            const QString inbox = folderOf(targetId, QStringLiteral("INBOX"));
            if (inbox.isEmpty())
                continue;
            // The copy is a message of its own: id and thread are not taken from the original, so
            // insert mints the id and starts a new thread in the recipient's account.
            NewMessage copy;
            copy.accountId = targetId;
            copy.folderId = inbox;
            copy.subject = row.value(QStringLiteral("subject")).toString();
            copy.fromAddress = account.value(QStringLiteral("email_address")).toString();
            copy.fromName = account.value(QStringLiteral("display_name")).toString();
            copy.bodyHtml = blockRemoteImages(html);
            copy.bodyText = row.value(QStringLiteral("body_text")).toString();
            copy.importance = row.value(QStringLiteral("importance")).toString();
            copy.receivedAt = now;
            copy.sentAt = now;
            // BCC recipients receive their copy but are not listed in anyone's, their own
            // included. Delivery outcomes are cleared as well, since they concern the sender and
            // stay on the sent message.
            for (const NewRecipient &visible : std::as_const(recipients))
                if (visible.type.toUpper() != QLatin1String("BCC")) {
                    NewRecipient plain = visible;
                    plain.deliveryStatus.clear();
                    plain.deliveryCode.clear();
                    plain.nextAttemptAt = {};
                    plain.attemptsRemaining.reset();
                    copy.recipients.append(plain);
                }
            // Needs the account and folder set above, and must come before insert to have an
            // effect.
            classifyInbound(copy);
            const auto files
                = db_.all(QStringLiteral(
                              "SELECT * FROM message_attachments WHERE message_id = ? ORDER BY rowid"),
                          {messageId});
            // The content is duplicated, so deleting the sent message does not take files away
            // from the recipients. The recorded size goes along, as it may differ from the length
            // of the stored bytes.
            for (const QVariantMap &f : files)
                copy.attachments.append(NewAttachment{f.value(QStringLiteral("filename")).toString(),
                                                      f.value(QStringLiteral("content_type")).toString(),
                                                      f.value(QStringLiteral("bytes")).toByteArray(),
                                                      f.value(QStringLiteral("size_bytes")).toLongLong()});
            insert(copy);
            // The message and the counts are written before the event is published, so that
            // whoever reacts to it finds both in place.
            refreshCounts(targetId, {inbox});
            server_.publishUserEvent(target.value(QStringLiteral("user_id")).toString(),
                                     QJsonObject{{QStringLiteral("eventType"),
                                                  QStringLiteral("v1.mail.deposited")},
                                                 {QStringLiteral("accountId"), targetId},
                                                 {QStringLiteral("fromAddress"), copy.fromAddress},
                                                 {QStringLiteral("subject"), copy.subject}});
        }
    }
}

// Handles what has fallen due by the server's clock: snoozed messages wake up and scheduled drafts
// are sent. Repeated calls are harmless, because each step clears the field by which it selects
// its messages. The list of due drafts is read in full before the first is sent, so the updates do
// not disturb the selection.
void MailboxStore::runDueWork()
{
    const qint64 now = server_.now().toMSecsSinceEpoch();
    // No recount is needed: refreshCounts includes snoozed messages, so waking one up changes
    // neither the total nor the unread number.
    db_.exec(QStringLiteral("UPDATE messages SET snoozed_until = NULL WHERE snoozed_until IS NOT NULL AND "
                            "snoozed_until <= ?"),
             {now});
    const auto due = db_.all(QStringLiteral(
                                 "SELECT id, account_id FROM messages WHERE scheduled_at IS NOT NULL "
                                 "AND scheduled_at <= ? AND is_draft = 1"),
                             {now});
    for (const QVariantMap &d : due) {
        const QString id = d.value(QStringLiteral("id")).toString();
        const QString accountId = d.value(QStringLiteral("account_id")).toString();
        // One transaction per message, so the sent message, its recipients and the copies belong
        // together, and drafts already sent do not depend on the next one.
        db_.transaction([&] {
            const bool hasRecipients
                = db_.scalar(QStringLiteral("SELECT 1 FROM message_recipients WHERE message_id = ? LIMIT 1"),
                             {id})
                      .isValid();
            // Without the update in the other branch, a draft with no recipients would be picked
            // up again on each run.
            if (hasRecipients)
                deliver(accountId, id);
            else // nothing to send to: it stays a plain draft
                db_.exec(QStringLiteral("UPDATE messages SET scheduled_at = NULL WHERE id = ?"), {id});
        });
    }
}

// Gives the text used for previews and search. A text body wins and is returned untouched; HTML is
// converted when it is the sole body. "<p>Hi</p><p><b>8h</b>.</p>" first loses its inline tags,
// then the remaining tags become blanks, and simplified leaves "Hi 8h.".
QString MailboxStore::plainText(const QString &bodyHtml, const QString &bodyText)
{
    if (!bodyText.isEmpty() || bodyHtml.isEmpty())
        return bodyText;
    // Removes script and style elements with their content. The back-reference makes the closing
    // tag match the opening one, and the lazy match stops at the first such tag, so text between
    // two style blocks is kept.
    static const QRegularExpression hidden(QStringLiteral("<(script|style)\\b[^>]*>.*?</\\1\\s*>"),
                                           QRegularExpression::CaseInsensitiveOption
                                               | QRegularExpression::DotMatchesEverythingOption);
    // Inline tags join their text ("<b>8h</b>." reads "8h."); any other tag separates words.
    static const QRegularExpression
        inlineTags(QStringLiteral("</?(a|b|i|u|em|strong|span|font|small|big|sub|sup)\\b[^>]*>"),
                   QRegularExpression::CaseInsensitiveOption);
    // Handles what the inline pattern leaves. The word boundary there keeps "<br>" from being
    // taken for "<b>", so a line break ends up here and separates words.
    static const QRegularExpression tags(QStringLiteral("<[^>]*>"));
    QString text = bodyHtml;
    // The order matters. Stripping tags first would leave script and style content behind as text,
    // and replacing tags with blanks before the inline ones are removed would split "8h" from its
    // full stop.
    text.remove(hidden);
    text.remove(inlineTags);
    text.replace(tags, QStringLiteral(" "));
    // Entities are decoded after the tags are gone, so a written "&lt;b&gt;" survives as the text
    // "<b>". The ampersand comes last: "&amp;lt;" then yields "&lt;", as intended by the markup,
    // and is not decoded twice. Other entities stay as they are.
    text.replace(QLatin1String("&nbsp;"), QLatin1String(" "))
        .replace(QLatin1String("&lt;"), QLatin1String("<"))
        .replace(QLatin1String("&gt;"), QLatin1String(">"))
        .replace(QLatin1String("&quot;"), QLatin1String("\""))
        .replace(QLatin1String("&#39;"), QLatin1String("'"))
        .replace(QLatin1String("&amp;"), QLatin1String("&"));
    return text.simplified();
}

// Renames the src attribute of images loaded over http or https to a data attribute, which a
// browser does not load. The address itself is kept in the markup, so the image can be put back
// later. Embedded sources such as cid: or data: do not match and keep working.
QString MailboxStore::blockRemoteImages(const QString &html)
{
    // The pattern wants white space right before src. In a renamed attribute a hyphen stands
    // there, so a second pass leaves it alone; deliver relies on this, as HTML it has already
    // treated may pass through insert.
    static const QRegularExpression remoteSrc(QStringLiteral(
                                                  "(<img\\b[^>]*?\\s)src(\\s*=\\s*[\"']?\\s*https?:)"),
                                              QRegularExpression::CaseInsensitiveOption);
    QString out = html;
    out.replace(remoteSrc, QStringLiteral("\\1data-velbomail-blocked-src\\2"));
    return out;
}

} // namespace localsuite
