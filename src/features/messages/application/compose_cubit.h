// The state holder of one compose window: the server-side draft and its attachments, and
// every server action of composing (send after an undo window, the outbox when offline,
// drafts, scheduled sends, attachments, suggestions, change of sender). It keeps none of the
// message's text: the window hands its fields over with each call.
#pragma once

#include "features/messages/application/compose_state.h"
#include "features/messages/domain/attachment_meta.h"
#include "features/messages/domain/compose_fields.h"
#include "features/messages/domain/recipient_suggestion.h"
#include "kit/clock.h"
#include "kit/cubit.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

class AppError;
class MailOutboxService;
class MailRefreshBus;
class MessageRepository;
class RecentOwnSends;
class QTimer;

// What became of a change of sender.
enum class ComposeSenderChange {
    unchanged,       // the same account
    changed,         // the next save or send goes to a new draft of the new account
    keptAttachments, // refused: the listed attachments belong to the old account's draft
    busy,            // refused: a send or a schedule is under way
};

class ComposeCubit : public kit::Cubit<ComposeState> {
    Q_OBJECT
public:
    static inline const QString noRecipientText = QStringLiteral("Indiquez au moins un destinataire.");
    static inline const QString scheduleNoRecipientText = QStringLiteral("Ajoutez au moins un destinataire.");
    static inline const QString invalidAddressPrefix = QStringLiteral("Adresse invalide : ");
    static inline const QString enqueueFailedText = QStringLiteral(
        "Hors connexion, et le message n'a pas pu être mis en attente. Réessayez, ou copiez "
        "votre texte avant de fermer.");

    // `draftId` is the draft being reopened; `outbox` and `refreshBus` may be null.
    ComposeCubit(std::shared_ptr<MessageRepository> repository, QString accountId,
                 std::optional<QString> draftId, std::shared_ptr<MailOutboxService> outbox,
                 std::shared_ptr<MailRefreshBus> refreshBus, std::chrono::milliseconds undoDelay,
                 std::shared_ptr<kit::Clock> clock = {}, QObject *parent = nullptr);
    ~ComposeCubit() override;

    const QString &accountId() const { return accountId_; }
    const std::optional<QString> &draftId() const { return draftId_; }
    std::chrono::milliseconds undoDelay() const { return undoDelay_; }
    const QList<AttachmentMeta> &attachments() const { return attachments_; }
    // A send was accepted and has not failed or been undone: further sends are refused.
    bool isSendArmed() const { return sendArmed_; }
    bool isUndoRunning() const;

    // Validates, then arms the undo window; the message leaves when it ends.
    void send(ComposeFields fields);
    void undoSend();
    QCoro::Task<> saveDraft(ComposeFields fields, bool autoSave = false);
    // `at` is not checked here: the window keeps it in the future.
    QCoro::Task<> scheduleSend(ComposeFields fields, QDateTime at);

    // Creates the draft first when there is none. Failures are thrown as AppError.
    QCoro::Task<AttachmentMeta> attach(ComposeFields fields, QByteArray bytes, QString filename);
    // The same with the file's content streamed from disk while it uploads.
    QCoro::Task<AttachmentMeta> attachFile(ComposeFields fields, QString localPath, QString filename);
    QCoro::Task<> removeAttachment(AttachmentMeta attachment);
    // Lists the reopened draft's attachments; failures are ignored.
    QCoro::Task<> loadExistingAttachments();

    // Never fails: an error gives an empty list.
    QCoro::Task<QList<RecipientSuggestion>> suggestRecipients(QString query);

    ComposeSenderChange changeSender(QString accountId);
    // Told of the message just before it leaves, so its own arrival raises no notice.
    void setOwnSends(std::shared_ptr<RecentOwnSends> ownSends) { ownSends_ = std::move(ownSends); }

    void close() override;

    // The user text for a failed send, save or schedule.
    static QString messageFor(const AppError &error);
    // "compose-<microseconds since the epoch>-<random hex>".
    static QString newIdempotencyKey();

private:
    struct DraftWrites;

    QCoro::Task<QString> ensureDraft(ComposeFields fields);
    QCoro::Task<> dispatch(ComposeFields fields, QStringList to, QString key);
    // Creates or updates the draft; true when it was written. Emits nothing.
    QCoro::Task<bool> writeDraft(ComposeFields fields, std::optional<AppError> *failure);
    // Waits until no draft write is under way; false when the holder went away meanwhile.
    QCoro::Task<bool> waitForDraftWrites();
    void cancelUndoTimer();
    void emitFixed(ComposeState state);

    std::shared_ptr<MessageRepository> repository_;
    std::shared_ptr<MailOutboxService> outbox_;
    QString accountId_;
    std::shared_ptr<MailRefreshBus> refreshBus_;
    std::shared_ptr<RecentOwnSends> ownSends_;
    std::chrono::milliseconds undoDelay_;
    std::shared_ptr<kit::Clock> clock_;
    QPointer<QTimer> undoTimer_;
    std::optional<QString> draftId_;
    QList<AttachmentMeta> attachments_;
    // Kept apart from the shown state: a draft saved during the undo window must not make
    // the holder forget that a send is armed.
    bool sendArmed_ = false;
    bool sending_ = false;
    bool scheduling_ = false;
    // Sent or queued: the draft is gone, so later saves would leave an orphan behind.
    bool finished_ = false;
    std::shared_ptr<DraftWrites> draftWrites_;
};
