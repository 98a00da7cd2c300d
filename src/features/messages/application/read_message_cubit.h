// The message open in the reading pane: its body and attachments, mark-read-on-open, the
// cached body while offline, and every action offered on it. The outside world learns of
// changes only through the callbacks (the list's rows, the folder counters).
#pragma once

#include "features/messages/application/read_message_state.h"
#include "kit/cubit.h"

#include <QCoroTask>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class MessageCache;
class MessageRepository;

struct ReadMessageCallbacks {
    std::function<void(const QString &id)> onRead;
    std::function<void(const QString &id)> onUnread;
    std::function<void(const QString &id, bool flagged)> onFlagged;
    std::function<void(const QString &id, const QList<kit::OutsideText> &categories)> onCategories;
    std::function<void(const QString &id, const std::optional<QDateTime> &followUpAt)> onFollowUp;
    std::function<void(const QString &id)> onRemoved;
};

class ReadMessageCubit : public kit::Cubit<ReadMessageState> {
    Q_OBJECT
public:
    // Starts in the loading state without a request; `cache` may be null (no offline copy).
    ReadMessageCubit(std::shared_ptr<MessageRepository> repository, QString accountId, QString messageId,
                     std::shared_ptr<MessageCache> cache, bool markReadOnOpen,
                     ReadMessageCallbacks callbacks = {}, QObject *parent = nullptr);

    const QString &messageId() const { return messageId_; }

    // Loads (again) from the server; the answer of an earlier load still under way is dropped.
    QCoro::Task<> load();

    // Each does nothing unless the message is loaded online and no action is running.
    QCoro::Task<> toggleFlag();
    QCoro::Task<> markUnread();
    QCoro::Task<> markReadManually();
    // Tells a refusal, for the dialog the categories were typed in.
    QCoro::Task<std::optional<AppError>> setCategories(QList<kit::OutsideText> categories);
    // The categories given to the message elsewhere (the list, the ribbon, the search): shown
    // at once, nothing asked of the server.
    void showCategories(const QList<kit::OutsideText> &categories);
    QCoro::Task<> setFollowUp(QDateTime date);
    QCoro::Task<> clearFollowUp();
    QCoro::Task<> trash();
    QCoro::Task<> move(QString folderId, std::optional<QString> folderName);
    QCoro::Task<> snooze(QDateTime until);
    QCoro::Task<> purge();
    QCoro::Task<> restore();
    QCoro::Task<> sendDraft();

private:
    using DetailRequest = std::function<QCoro::Task<MessageDetail>(MessageRepository &, QString, QString)>;
    using RemoveRequest = std::function<QCoro::Task<>(MessageRepository &, QString, QString)>;
    using AfterUpdate = std::function<void(const ReadMessageCallbacks &, const MessageDetail &)>;

    // The loaded state when it accepts an action, else null.
    const ReadMessageLoaded *actionable() const;
    bool isCurrent(int generation) const { return generation == generation_; }

    QCoro::Task<> loadAttachments(int generation);
    QCoro::Task<> markRead(int generation);
    QCoro::Task<> showCachedBody(int generation, AppError failure);
    // A request that answers the changed message; failures are silent, unless `failure` is
    // given to hold one.
    QCoro::Task<> updateMessage(DetailRequest request, AfterUpdate after,
                                std::shared_ptr<std::optional<AppError>> failure = nullptr);
    // A request that takes the message out of the pane; a failure becomes the error state.
    QCoro::Task<> removeMessage(RemoveRequest request, ReadMessageRemoved removed);

    std::shared_ptr<MessageRepository> repository_;
    QString accountId_;
    QString messageId_;
    std::shared_ptr<MessageCache> cache_;
    bool markReadOnOpen_;
    ReadMessageCallbacks callbacks_;
    int generation_ = 0;
};
