/*
 * Carries out the server actions of one compose window as coroutines. A send is validated, held
 * back by an undo timer, then dispatched through the server draft if there is one, else directly,
 * with the outbox as fallback for the direct route. Draft creations and updates pass one at a time
 * through a shared gate, which a dispatch also waits for, so draftId_ is settled before it is
 * read. Four flags, sendArmed_, sending_, scheduling_ and finished_, decide which calls are
 * refused or give way. The cubit may be destroyed during a request, so code resuming after one
 * checks a QPointer before touching members.
 */
#include "features/messages/application/compose_cubit.h"

#include "core/error/app_error.h"
#include "core/realtime/mail_refresh_bus.h"
#include "core/realtime/recent_own_sends.h"
#include "core/storage/outbox_message.h"
#include "features/messages/application/mail_outbox_service.h"
#include "features/messages/data/message_repository.h"
#include "features/messages/domain/compose_addresses.h"
#include "kit/change_notifier.h"
#include "kit/injected_clock.h"
#include "kit/next_notification.h"

#include <QCoroSignal>
#include <QHash>
#include <QLoggingCategory>
#include <QRandomGenerator>
#include <QTimer>

namespace {
Q_LOGGING_CATEGORY(lcCompose, "RezadAzedCompose")

const QString kNormal = QStringLiteral("NORMAL");

// A subject of blanks only counts as no subject: "  Hi " gives "Hi", "   " gives nullopt.
std::optional<QString> subjectOf(const ComposeFields &f)
{
    const QString subject = f.subject.trimmed();
    return subject.isEmpty() ? std::nullopt : std::optional(subject);
}

// NORMAL is left out of the message instead of being sent as a value; other importances pass
// through unchanged.
std::optional<QString> importanceOf(const ComposeFields &f)
{
    return f.importance == kNormal ? std::nullopt : std::optional(f.importance);
}

// `to` comes in already parsed, so a send uses the very list it validated, while cc and bcc are
// parsed here. Draft writes pass false for `withImportance`, so a draft carries no importance.
OutgoingMessage outgoingOf(const ComposeFields &f, QStringList to, bool withImportance)
{
    OutgoingMessage m;
    m.to = std::move(to);
    m.cc = ComposeAddresses::parse(f.cc);
    m.bcc = ComposeAddresses::parse(f.bcc);
    m.subject = subjectOf(f);
    m.bodyHtml = f.bodyHtml;
    m.bodyText = f.bodyText;
    if (withImportance)
        m.importance = importanceOf(f);
    return m;
}

OutboxMessage outboxEntryOf(const QString &accountId, const QString &key, const OutgoingMessage &m,
                            const QDateTime &now)
{
    OutboxMessage entry;
    // The entry id derives from the key, e.g. key "compose-5-a" gives "outbox-compose-5-a", so one
    // send attempt maps to one entry id.
    entry.id = QStringLiteral("outbox-") + key;
    entry.accountId = accountId;
    // The same key the direct attempt used: after a timeout the server may already have taken the
    // message, and the shared key marks both requests as one send.
    entry.idempotencyKey = key;
    entry.to = m.to;
    entry.cc = m.cc;
    entry.bcc = m.bcc;
    entry.subject = m.subject;
    entry.bodyHtml = m.bodyHtml;
    entry.bodyText = m.bodyText;
    entry.importance = m.importance;
    entry.createdAt = now.toUTC();
    entry.status = OutboxMessage::statusPending;
    return entry;
}

// Work nobody waits for; its failure is only logged.
QCoro::Task<> runDetached(QCoro::Task<> task)
{
    try {
        // The task is a by-value parameter, so this coroutine's frame keeps it until it ends,
        // although callers drop the task they get back.
        co_await std::move(task);
    } catch (...) {
        qCDebug(lcCompose) << "Travail de redaction en arriere-plan en echec :"
                           << AppError::fromCurrent().logSummary();
    }
}

// Takes its arguments by value because it runs detached and may outlast the cubit that started it.
QCoro::Task<> trashQuietly(std::shared_ptr<MessageRepository> repository, QString accountId, QString draftId)
{
    try {
        co_await repository->trash(accountId, draftId);
    } catch (...) {
        qCDebug(lcCompose) << "Ancien brouillon non mis a la corbeille :"
                           << AppError::fromCurrent().logSummary();
    }
}

} // namespace

// Draft writes (saves, the creation before a first attachment) run one at a time, and a
// dispatch waits for them: two creations in a row would leave an orphan draft, and a send
// racing a creation would leave one too.
struct ComposeCubit::DraftWrites : kit::ChangeNotifier {
    int running = 0;

    // Counts one write for as long as the handle lives; the count may outlive the holder.
    static std::shared_ptr<void> hold(const std::shared_ptr<DraftWrites> &gate)
    {
        ++gate->running;
        // A shared_ptr runs its deleter even for a null pointer, so dropping the last copy of the
        // handle ends the write on every way out of the coroutine, exceptions included. Waiters
        // are told only when the count reaches zero.
        return std::shared_ptr<void>(nullptr, [gate](void *) {
            if (--gate->running == 0)
                gate->notifyListeners();
        });
    }
};

ComposeCubit::ComposeCubit(std::shared_ptr<MessageRepository> repository, QString accountId,
                           std::optional<QString> draftId, std::shared_ptr<MailOutboxService> outbox,
                           std::shared_ptr<MailRefreshBus> refreshBus, std::chrono::milliseconds undoDelay,
                           std::shared_ptr<kit::Clock> clock, QObject *parent)
    : kit::Cubit<ComposeState>(ComposeIdle{}, parent), repository_(std::move(repository)),
      outbox_(std::move(outbox)), accountId_(std::move(accountId)), refreshBus_(std::move(refreshBus)),
      undoDelay_(undoDelay), clock_(kit::injectedOrCurrent(clock)), draftId_(std::move(draftId)),
      draftWrites_(std::make_shared<DraftWrites>())
{}

ComposeCubit::~ComposeCubit()
{
    cancelUndoTimer();
    // Wakes the coroutines waiting for draft writes, so they see the holder is gone.
    draftWrites_->notifyListeners();
}

bool ComposeCubit::isUndoRunning() const
{
    // False as soon as the timer has fired, although the send stays armed while the message is
    // being dispatched.
    return undoTimer_ && undoTimer_->isActive();
}

void ComposeCubit::emitFixed(ComposeState state)
{
    emitIfChanged(std::move(state));
}

void ComposeCubit::send(ComposeFields fields)
{
    if (sendArmed_ || scheduling_ || finished_)
        return;
    // A send needs an address in To; Cc or Bcc alone is not enough here, unlike in scheduleSend.
    const QStringList to = ComposeAddresses::parse(fields.to);
    if (to.isEmpty()) {
        emitFixed(ComposeFailure{noRecipientText});
        return;
    }
    for (const QStringList &list :
         {to, ComposeAddresses::parse(fields.cc), ComposeAddresses::parse(fields.bcc)}) {
        // Stops at the first invalid address, in the order To, Cc, Bcc, and names it in the
        // failure. Nothing is armed yet, so the user can correct it and send again.
        for (const QString &address : list) {
            if (!ComposeAddresses::isValidEmail(address)) {
                emitState(ComposeFailure{invalidAddressPrefix + address});
                return;
            }
        }
    }
    cancelUndoTimer();
    // Made once per accepted send, before the undo window, so the direct request and a later
    // outbox entry share it. Sending again after a failure gets a new key.
    const QString key = newIdempotencyKey();
    sendArmed_ = true;
    emitFixed(ComposePendingSend{});
    auto *timer = new QTimer(this);
    timer->setSingleShot(true);
    // The fields are captured as they were when send was called; edits made during the undo window
    // do not reach the message.
    connect(timer, &QTimer::timeout, this, [this, timer, fields = std::move(fields), to, key] {
        // Deleted later, not at once, because the timer is still emitting its own timeout signal
        // here.
        timer->deleteLater();
        undoTimer_.clear();
        runDetached(dispatch(fields, to, key));
    });
    undoTimer_ = timer;
    timer->start(clock_->scaled(undoDelay_));
}

void ComposeCubit::undoSend()
{
    // Once the timer has fired the message is on its way and can't be called back, so a late undo
    // changes nothing.
    if (!isUndoRunning())
        return;
    cancelUndoTimer();
    sendArmed_ = false;
    emitFixed(ComposeIdle{});
}

// Only drops the timer. sendArmed_ is left as it is, so a caller that wants to allow new sends
// must clear it, as undoSend does.
void ComposeCubit::cancelUndoTimer()
{
    if (undoTimer_) {
        undoTimer_->stop();
        undoTimer_->deleteLater();
        undoTimer_.clear();
    }
}

QCoro::Task<bool> ComposeCubit::waitForDraftWrites()
{
    QPointer<ComposeCubit> self(this);
    // An own reference to the gate keeps the notifier alive if the cubit goes away during the
    // wait.
    const auto gate = draftWrites_;
    // The count is tested again after each wake-up, because another waiter may have been resumed
    // first and started its own write.
    while (self && gate->running > 0)
        co_await kit::nextNotification(gate.get());
    co_return bool(self);
}

QCoro::Task<> ComposeCubit::dispatch(ComposeFields fields, QStringList to, QString key)
{
    QPointer<ComposeCubit> self(this);
    // Set before the wait: a save queued behind the running write sees it on waking and gives way,
    // so it can't change the draft under the send.
    sending_ = true;
    emitFixed(ComposeSending{});
    if (!co_await waitForDraftWrites())
        co_return;
    const auto repository = repository_;
    const auto outbox = outbox_;
    const auto bus = refreshBus_;
    // The cubit may be gone once the answer comes (its window closed): the queueing after a
    // network failure still reads the time.
    const auto clock = clock_;
    const QString account = accountId_;
    // Read only after the wait, since a creation that was still running sets draftId_ when it
    // ends. Read earlier, it could be empty and the new draft would stay behind as an orphan.
    const std::optional<QString> draftId = draftId_;
    const OutgoingMessage message = outgoingOf(fields, to, true);
    if (ownSends_)
        ownSends_->record(account, message.subject.value_or(QString()));

    std::optional<AppError> failure;
    try {
        if (draftId) {
            // A saved draft becomes the message itself, so no copy of it stays in Drafts.
            co_await repository->updateDraft(account, *draftId, message);
            co_await repository->sendDraft(account, *draftId);
        } else {
            co_await repository->send(account, message, key);
        }
    } catch (...) {
        failure = AppError::fromCurrent();
    }

    if (!failure) {
        // Told before the check on the cubit, so listeners hear of the sent message even when the
        // compose window has closed.
        if (bus)
            bus->notifyListeners();
        if (!self)
            co_return;
        // sendArmed_ stays true as well, so a second send is refused after success.
        finished_ = true;
        sending_ = false;
        emitState(ComposeSent{});
        co_return;
    }

    const bool unreachable = failure->kind() == AppErrorKind::network
                             || failure->kind() == AppErrorKind::timeout;
    // Only a direct send is queued. An outbox entry has no field filled with a draft id, so
    // queueing a draft's content would send it as a separate message and leave the draft behind;
    // that case ends as an ordinary failure.
    if (unreachable && !draftId && outbox) {
        bool queued = true;
        try {
            // The user already let this message go: it is queued even when the window
            // closed meanwhile.
            co_await outbox->enqueue(outboxEntryOf(account, key, message, clock->now()));
        } catch (...) {
            qCWarning(lcCompose) << "Message non mis en file d envoi :"
                                 << AppError::fromCurrent().logSummary();
            queued = false;
        }
        if (!self)
            co_return;
        sending_ = false;
        if (queued) {
            finished_ = true;
            emitFixed(ComposeQueuedOffline{});
        } else {
            // Disarmed so the user can try again; after successful queueing the send stays armed
            // and finished.
            sendArmed_ = false;
            emitFixed(ComposeFailure{enqueueFailedText});
        }
        co_return;
    }
    if (!self)
        co_return;
    sending_ = false;
    sendArmed_ = false;
    emitState(ComposeFailure{messageFor(*failure)});
}

// Has three outcomes: true when written, false with `failure` filled on an error, and false with
// `failure` untouched when the write gave way to a send, a change of sender or the end of the
// cubit. `failure` points into the awaiting caller's frame and may be null.
QCoro::Task<bool> ComposeCubit::writeDraft(ComposeFields fields, std::optional<AppError> *failure)
{
    QPointer<ComposeCubit> self(this);
    if (!co_await waitForDraftWrites())
        co_return false;
    // Checked after the wait, because a send may have started or ended while this write stood in
    // line.
    if (sending_ || finished_)
        co_return false;
    // No suspension may come between the end of the wait and this line, or two writes could pass
    // the gate together.
    const auto hold = DraftWrites::hold(draftWrites_);
    const auto repository = repository_;
    const QString account = accountId_;
    const std::optional<QString> draftId = draftId_;
    const OutgoingMessage draft = outgoingOf(fields, ComposeAddresses::parse(fields.to), false);
    try {
        // (g++ 12 mishandles co_await inside a conditional expression.)
        MessageDetail saved;
        if (draftId)
            saved = co_await repository->updateDraft(account, *draftId, draft);
        else
            saved = co_await repository->createDraft(account, draft);
        if (!self)
            co_return false;
        // An existing draft needs no cleanup here, since changeSender has already sent it to the
        // trash; only a draft just created is unknown to it.
        if (accountId_ != account) {
            // The sender changed while the draft was being created: it belongs to no window.
            if (!draftId)
                runDetached(trashQuietly(repository, account, saved.id));
            co_return false;
        }
        // Stored before the hold is released, so the next write in line updates this draft instead
        // of creating a second one.
        draftId_ = saved.id;
        co_return true;
    } catch (...) {
        if (failure)
            *failure = AppError::fromCurrent();
        co_return false;
    }
}

QCoro::Task<> ComposeCubit::saveDraft(ComposeFields fields, bool autoSave)
{
    if (sending_ || finished_)
        co_return;
    QPointer<ComposeCubit> self(this);
    const auto bus = refreshBus_;
    std::optional<AppError> failure;
    const bool written = co_await writeDraft(std::move(fields), &failure);
    if (!self)
        co_return;
    if (written && bus)
        bus->notifyListeners();
    // While a send is armed or running, the window shows that send, not the save.
    if (sendArmed_ || (!written && !failure))
        co_return;
    if (written)
        emitState(ComposeDraftSaved{autoSave});
    else
        emitState(ComposeFailure{messageFor(*failure)});
}

QCoro::Task<> ComposeCubit::scheduleSend(ComposeFields fields, QDateTime at)
{
    if (sendArmed_ || scheduling_ || finished_)
        co_return;
    // One recipient in any of the three fields is enough to schedule.
    if (ComposeAddresses::parse(fields.to).isEmpty() && ComposeAddresses::parse(fields.cc).isEmpty()
        && ComposeAddresses::parse(fields.bcc).isEmpty()) {
        emitFixed(ComposeFailure{scheduleNoRecipientText});
        co_return;
    }
    QPointer<ComposeCubit> self(this);
    scheduling_ = true;
    // The server schedules a stored draft, so the current fields must be saved first. send refuses
    // while scheduling_ is set, so no send can be armed meanwhile and the save's outcome does
    // reach the state.
    co_await saveDraft(std::move(fields), false);
    if (!self)
        co_return;
    // saveDraft returns no result, so its outcome is read from the draft id and the state it
    // emitted.
    if (!draftId_ || std::holds_alternative<ComposeFailure>(state())) {
        scheduling_ = false;
        co_return;
    }
    const auto repository = repository_;
    const auto bus = refreshBus_;
    const QString account = accountId_;
    const QString draftId = *draftId_;
    std::optional<AppError> failure;
    try {
        co_await repository->scheduleSend(account, draftId, at);
    } catch (...) {
        failure = AppError::fromCurrent();
    }
    if (!failure && bus)
        bus->notifyListeners();
    if (!self)
        co_return;
    // Cleared on both outcomes; after a failure the saved draft remains and can be scheduled
    // again.
    scheduling_ = false;
    if (failure) {
        emitState(ComposeFailure{messageFor(*failure)});
        co_return;
    }
    finished_ = true;
    emitState(ComposeScheduled{at});
}

QCoro::Task<AttachmentMeta> ComposeCubit::attach(ComposeFields fields, QByteArray bytes, QString filename)
{
    QPointer<ComposeCubit> self(this);
    // Throws if the cubit went away during the creation, so the members read next still exist.
    const QString draftId = co_await ensureDraft(std::move(fields));
    const auto repository = repository_;
    const QString account = accountId_;
    try {
        AttachmentMeta meta = co_await repository->uploadAttachment(account, draftId, std::move(bytes),
                                                                    filename);
        // The upload may end after the window closed; the caller still gets the result, but there
        // is no list left to update.
        if (self)
            attachments_.append(meta);
        co_return meta;
    } catch (...) {
        throw AppError::fromCurrent();
    }
}

QCoro::Task<QString> ComposeCubit::ensureDraft(ComposeFields fields)
{
    QPointer<ComposeCubit> self(this);
    if (!draftId_) {
        std::optional<AppError> failure;
        // Two attachments added at once don't create two drafts: the second call waits at the
        // gate, finds draftId_ set and updates that draft.
        co_await writeDraft(std::move(fields), &failure);
        if (failure)
            throw *failure;
        // The write may have given way without an error, which leaves no draft to upload to; the
        // caller then gets an unknown error.
        if (!self || !draftId_)
            throw AppError(AppErrorKind::unknown);
    }
    // A copy: the task's promise moves out of any non-const lvalue given to co_return, which
    // would leave the draft id empty for every later upload and save.
    co_return QString(*draftId_);
}

QCoro::Task<AttachmentMeta> ComposeCubit::attachFile(ComposeFields fields, QString localPath, QString filename)
{
    QPointer<ComposeCubit> self(this);
    // Same sequence as attach: an existing draft is used as it stands, without saving the fields
    // again.
    const QString draftId = co_await ensureDraft(std::move(fields));
    const auto repository = repository_;
    const QString account = accountId_;
    try {
        AttachmentMeta meta = co_await repository->uploadAttachmentFile(account, draftId,
                                                                        std::move(localPath), filename);
        if (self)
            attachments_.append(meta);
        co_return meta;
    } catch (...) {
        throw AppError::fromCurrent();
    }
}

QCoro::Task<> ComposeCubit::removeAttachment(AttachmentMeta attachment)
{
    QPointer<ComposeCubit> self(this);
    const auto repository = repository_;
    const QString account = accountId_;
    // Falls back to the current draft when the attachment names no message. With neither, only the
    // list entry is removed.
    const QString messageId = !attachment.messageId.isEmpty() ? attachment.messageId
                                                              : draftId_.value_or(QString());
    if (!messageId.isEmpty()) {
        try {
            co_await repository->deleteAttachment(account, messageId, attachment.id);
        } catch (...) {
            // Leaves before the list is touched, so an attachment the server failed to delete
            // stays listed.
            throw AppError::fromCurrent();
        }
    }
    if (!self)
        co_return;
    attachments_.removeIf([&](const AttachmentMeta &a) { return a.id == attachment.id; });
}

QCoro::Task<> ComposeCubit::loadExistingAttachments()
{
    if (!draftId_)
        co_return;
    QPointer<ComposeCubit> self(this);
    const auto repository = repository_;
    try {
        QList<AttachmentMeta> listed = co_await repository->listAttachments(accountId_, *draftId_);
        // Replaces the list instead of adding to it, so this belongs before the first attach.
        if (self)
            attachments_ = std::move(listed);
    } catch (...) {
        qCDebug(lcCompose) << "Pieces jointes du brouillon non listees :"
                           << AppError::fromCurrent().logSummary();
    }
}

QCoro::Task<QList<RecipientSuggestion>> ComposeCubit::suggestRecipients(QString query)
{
    const auto repository = repository_;
    try {
        co_return co_await repository->suggestRecipients(accountId_, std::move(query));
    } catch (...) {
        // A failed lookup looks the same as one without matches, and typing goes on undisturbed.
        co_return QList<RecipientSuggestion>();
    }
}

ComposeSenderChange ComposeCubit::changeSender(QString accountId)
{
    // Tested first, so choosing the current account again gives unchanged even while a send is
    // under way.
    if (accountId == accountId_)
        return ComposeSenderChange::unchanged;
    if (sendArmed_ || scheduling_ || finished_)
        return ComposeSenderChange::busy;
    // The files were uploaded to the old account's draft; a new draft would go out without
    // the files the window still lists.
    if (!attachments_.isEmpty())
        return ComposeSenderChange::keptAttachments;
    // Account and draft id are swapped together, with no suspension between, so no write can pair
    // the new account with the old draft. A write already running notices the new account when its
    // answer comes.
    const QString oldAccount = std::exchange(accountId_, std::move(accountId));
    const std::optional<QString> oldDraft = std::exchange(draftId_, std::nullopt);
    if (oldDraft)
        runDetached(trashQuietly(repository_, oldAccount, *oldDraft));
    return ComposeSenderChange::changed;
}

void ComposeCubit::close()
{
    // Closing within the undo window stops the timer, so that message is not dispatched. A
    // dispatch already started goes on.
    cancelUndoTimer();
    kit::Cubit<ComposeState>::close();
}

QString ComposeCubit::messageFor(const AppError &error)
{
    static const QHash<QString, QString> byCode{
        {QStringLiteral("ACCOUNT_NO_SUBMISSION_SERVER"),
         QStringLiteral(
             "Ce compte n'a pas de serveur d'envoi configuré. Renseignez-le dans ses paramètres, puis "
             "réessayez.")},
        {QStringLiteral("ACCOUNT_MISSING_CREDENTIALS"),
         QStringLiteral(
             "Aucun identifiant d'envoi pour ce compte. Déposez son mot de passe avant d'envoyer.")},
        {QStringLiteral("OAUTH_PROVIDER_UNAVAILABLE"),
         QStringLiteral(
             "La connexion par ce fournisseur n'est pas disponible sur ce serveur : aucune application "
             "n'y est déclarée.")},
        {QStringLiteral("DOMAIN_NOT_VERIFIED"),
         QStringLiteral("Ce domaine n'est pas encore vérifié. Terminez la preuve DNS avant de l'utiliser.")},
    };
    // A listed server code wins over the kind: DOMAIN_NOT_VERIFIED gives the domain text whatever
    // the kind is. An unlisted code falls through to the kind's text.
    if (error.code()) {
        const auto it = byCode.constFind(*error.code());
        if (it != byCode.constEnd())
            return *it;
    }
    switch (error.kind()) {
    case AppErrorKind::network:
        return QStringLiteral("Connexion impossible. Verifiez votre reseau.");
    case AppErrorKind::timeout:
        return QStringLiteral("Le serveur met trop de temps a repondre.");
    case AppErrorKind::unauthorized:
        return QStringLiteral("Session expiree. Reconnectez-vous.");
    case AppErrorKind::forbidden:
        return QStringLiteral("Envoi refuse pour ce compte.");
    case AppErrorKind::payloadTooLarge:
        return QStringLiteral("Message trop volumineux.");
    case AppErrorKind::policyBlocked:
        return QStringLiteral("Message bloque par une regle de securite.");
    case AppErrorKind::rateLimited:
        return QStringLiteral("Trop d'envois. Reessayez dans un instant.");
    case AppErrorKind::server:
        return QStringLiteral("Erreur serveur. Reessayez plus tard.");
    default:
        return QStringLiteral("Impossible d'envoyer le message.");
    }
}

QString ComposeCubit::newIdempotencyKey()
{
    const qint64 micros = std::chrono::duration_cast<std::chrono::microseconds>(
                              std::chrono::system_clock::now().time_since_epoch())
                              .count();
    // For example 1700000000000000 microseconds and a random 255 give
    // "compose-1700000000000000-ff". The random part tells apart keys made in the same
    // microsecond.
    return QStringLiteral("compose-%1-%2").arg(micros).arg(QRandomGenerator::global()->generate(), 0, 16);
}
