// The one gateway to the server for everything about messages. Stateless: each call is one
// request whose "data" is read into the message models; failures reach the caller as thrown.
#pragma once

#include "features/messages/data/message_list_query.h"
#include "features/messages/data/outgoing_message.h"
#include "features/messages/domain/attachment_meta.h"
#include "features/messages/domain/mark_read_result.h"
#include "features/messages/domain/message_detail.h"
#include "features/messages/domain/message_page.h"
#include "features/messages/domain/message_summary.h"
#include "features/messages/domain/recipient_suggestion.h"

#include <QByteArray>
#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class MailApiClient;

class MessageRepository {
public:
    explicit MessageRepository(std::shared_ptr<MailApiClient> api);
    virtual ~MessageRepository() = default;

    // Listings.
    QCoro::Task<MessagePage> listFolderMessages(QString accountId, QString folderId, int size,
                                                MessageListQuery query = {});
    QCoro::Task<QList<MessageSummary>> listPinned(QString accountId, QString folderId);
    QCoro::Task<QList<MessageSummary>> listOutbox(QString accountId);
    QCoro::Task<QList<MessageSummary>> listSnoozed(QString accountId);
    QCoro::Task<QList<MessageSummary>> listTrash(QString accountId);
    QCoro::Task<QList<MessageSummary>> listThreadMessages(QString accountId, QString threadId);
    QCoro::Task<MessageDetail> getMessage(QString accountId, QString messageId);

    // Flags, moves and deletion. Bulk calls answer the ids the server really changed.
    QCoro::Task<MessageDetail> updateFlags(QString accountId, QString messageId,
                                           std::optional<bool> read = std::nullopt,
                                           std::optional<bool> flagged = std::nullopt);
    QCoro::Task<QSet<QString>> bulkUpdateFlags(QString accountId, QStringList messageIds,
                                               std::optional<bool> read = std::nullopt,
                                               std::optional<bool> flagged = std::nullopt);
    QCoro::Task<MessageDetail> move(QString accountId, QString messageId, QString folderId);
    QCoro::Task<QSet<QString>> bulkMove(QString accountId, QStringList messageIds, QString folderId);
    QCoro::Task<> trash(QString accountId, QString messageId);
    QCoro::Task<QSet<QString>> bulkTrash(QString accountId, QStringList messageIds);
    QCoro::Task<> purge(QString accountId, QString messageId);
    QCoro::Task<MessageDetail> restore(QString accountId, QString messageId);
    QCoro::Task<> emptyTrash(QString accountId);

    // Snooze, pin, categories, follow-up.
    QCoro::Task<MessageDetail> snooze(QString accountId, QString messageId, QDateTime snoozedUntil);
    QCoro::Task<MessageDetail> clearSnooze(QString accountId, QString messageId);
    QCoro::Task<MessageDetail> pin(QString accountId, QString messageId);
    QCoro::Task<MessageDetail> unpin(QString accountId, QString messageId);
    QCoro::Task<MessageDetail> setCategories(QString accountId, QString messageId,
                                             QList<kit::OutsideText> categories);
    QCoro::Task<MessageDetail> setFollowUp(QString accountId, QString messageId, QDateTime followUpAt);
    QCoro::Task<MessageDetail> clearFollowUp(QString accountId, QString messageId);
    QCoro::Task<MarkReadResult> markFolderRead(QString accountId, QString folderId);

    // Sending and drafts. A repeated idempotency key makes the server answer the message it
    // already created.
    QCoro::Task<MessageDetail> send(QString accountId, OutgoingMessage message,
                                    std::optional<QString> idempotencyKey = std::nullopt);
    // The draft's importance is never sent on creation.
    QCoro::Task<MessageDetail> createDraft(QString accountId, OutgoingMessage draft);
    QCoro::Task<MessageDetail> updateDraft(QString accountId, QString draftId, OutgoingMessage draft);
    QCoro::Task<MessageDetail> sendDraft(QString accountId, QString draftId);
    QCoro::Task<MessageDetail> scheduleSend(QString accountId, QString messageId, QDateTime scheduledAt);
    QCoro::Task<> cancelScheduledSend(QString accountId, QString messageId);

    // Attachments and sources. Downloads write the answer's bytes to `filePath`.
    QCoro::Task<AttachmentMeta> uploadAttachment(QString accountId, QString messageId, QByteArray bytes,
                                                 QString fileName);
    // The same upload read from a local file as it is sent.
    QCoro::Task<AttachmentMeta> uploadAttachmentFile(QString accountId, QString messageId, QString localPath,
                                                     QString fileName);
    QCoro::Task<QList<AttachmentMeta>> listAttachments(QString accountId, QString messageId);
    QCoro::Task<> deleteAttachment(QString accountId, QString messageId, QString attachmentId);
    QCoro::Task<> downloadAttachment(QString accountId, QString messageId, QString attachmentId,
                                     QString filePath);
    QCoro::Task<QString> fetchSource(QString accountId, QString messageId);
    QCoro::Task<> downloadSource(QString accountId, QString messageId, QString filePath);

    // Search and recipients.
    QCoro::Task<QList<MessageSummary>> search(QString accountId, QString query,
                                              std::optional<QString> folderId = std::nullopt, int size = 50,
                                              int offset = 0);
    // A blank query answers an empty list without asking the server.
    QCoro::Task<QList<RecipientSuggestion>> suggestRecipients(QString accountId, QString query);
    QCoro::Task<QList<RecipientSuggestion>> frequentCorrespondents(QString accountId);

private:
    std::shared_ptr<MailApiClient> api_;
};
