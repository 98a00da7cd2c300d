// The mailbox's data: messages with their recipients and attachments, kept in the server's
// SQLite store, and the message JSON the client reads. Folder counts are recomputed here
// after every change. Stateless: build one around the server whenever needed.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <memory>
#include <optional>

class QSqlQuery;

namespace localsuite {

class Database;
class LocalSuiteServer;

struct NewRecipient {
    QString type = QStringLiteral("TO");
    QString address{};
    QString displayName{};
    QString resolvedUserId{};
    QString deliveryStatus{};
    QString deliveryCode{};
    QDateTime nextAttemptAt{};
    std::optional<int> attemptsRemaining{};
};

struct NewAttachment {
    QString filename{};
    QString contentType{};
    QByteArray bytes{};
    qint64 sizeBytes = -1; // -1: the size of bytes (the generator declares sizes without bytes)
};

struct NewMessage {
    QString id{}; // empty: a fresh "m-<n>"
    QString accountId{};
    QString folderId{};
    QString threadId{}; // empty: a thread of its own
    QString subject{};
    QString fromAddress{};
    QString fromName{};
    QString direction = QStringLiteral("INBOUND");
    QString bodyHtml{}; // empty: none
    QString bodyText{}; // empty: none
    QString importance = QStringLiteral("NORMAL");
    bool isRead = false;
    bool isFlagged = false;
    bool isDraft = false;
    bool isPinned = false;
    QDateTime receivedAt{};
    QDateTime sentAt{};
    QDateTime followUpAt{};
    QDateTime scheduledAt{};
    QDateTime snoozedUntil{};
    QStringList categories{};
    QString category{};
    QList<NewRecipient> recipients{};
    QList<NewAttachment> attachments{};
};

class MailboxStore {
public:
    explicit MailboxStore(LocalSuiteServer &server);

    // Declares the tables (once, when the module registers).
    static void declareTables(Database &db);

    // Inserts the message, its recipients and attachments; returns its id. Counts are not
    // refreshed: call refreshCounts() once after a batch.
    QString insert(NewMessage message);
    // Inbound mail that lands in an inbox without a category is classified DIRECT, as a real
    // service classifies what it receives: the focused inbox lists DIRECT and OTHER only.
    void classifyInbound(NewMessage &message);
    // Recomputes unread and total counts of the given folders (all of the account's when empty).
    void refreshCounts(const QString &accountId, const QStringList &folderIds = {});

    // The message row of the account, or 404.
    QVariantMap requireMessage(const QString &accountId, const QString &messageId);
    // 409 message_locked when a test locked it.
    void requireUnlocked(const QString &messageId);
    bool isLocked(const QString &messageId);
    void lock(const QStringList &messageIds);
    void unlock(const QStringList &messageIds); // all when empty

    // Summaries of message rows of one account (thread sizes read in one query).
    QJsonArray summariesJson(const QList<QVariantMap> &rows, const QString &accountId);
    QJsonObject detailJson(const QString &messageId);
    QJsonObject attachmentJson(const QVariantMap &row);

    // Moves into a folder; into the trash it remembers where the message came from, out of
    // it the origin is forgotten. Counts of both folders are refreshed.
    void moveTo(const QVariantMap &row, const QString &folderId);
    // To the trash (a message already there stays). An account without a trash gets one:
    // a delete never destroys a message the user could still want back.
    void trash(const QVariantMap &row);
    QString requireTrashFolder(const QString &accountId);
    void purge(const QVariantMap &row);
    // Back to the origin folder, or to the inbox when it is gone.
    void restore(const QVariantMap &row);

    // Replaces the stored recipients, the TO line and the search columns.
    void setRecipients(const QString &messageId, const QList<NewRecipient> &recipients);
    // Re-derives body-dependent columns (body type, preview, search text, size).
    void updateBody(const QString &messageId, const QString &subject, const QString &bodyHtml,
                    const QString &bodyText);
    // Recomputes has_attachments, the file-name search column and the size.
    void refreshAttachments(const QString &messageId);

    // Sends a stored message: to SENT as an outbound message with delivery states, and a
    // copy into the inbox of every account of this server it is addressed to.
    void deliver(const QString &accountId, const QString &messageId);

    // Snoozed messages whose time passed come back; scheduled drafts whose time came go out.
    void runDueWork();

    QString trashFolderId(const QString &accountId);
    QString folderOf(const QString &accountId, const QString &type);

    // The text body, or the tag-stripped HTML one: what is searched and previewed.
    static QString plainText(const QString &bodyHtml, const QString &bodyText);
    // Remote images in mail HTML are neutralised: an http(s) <img src=...> loses its src.
    static QString blockRemoteImages(const QString &html);

private:
    static QJsonObject commonJson(const QVariantMap &row);
    QJsonObject summaryJson(const QVariantMap &row, qint64 threadCount);
    QSqlQuery &prepared(std::shared_ptr<QSqlQuery> &slot, const QString &sql);

    Database &db_;
    LocalSuiteServer &server_;
    // Prepared once per store: the generator inserts many rows through one store.
    std::shared_ptr<QSqlQuery> insertMessage_;
    std::shared_ptr<QSqlQuery> insertRecipient_;
    std::shared_ptr<QSqlQuery> insertAttachment_;
};

} // namespace localsuite
