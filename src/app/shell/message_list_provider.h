// The shown folder's message-list holder, shared by the list, the ribbon and the reading
// pane: one holder per folder key, made a direct child of the host widget so that every view
// below the host finds it with provided<MessageListCubit>(). A new key closes the old holder.
#pragma once

#include "app/shell/mail_body.h"
#include "features/messages/application/message_list_cubit.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class MailCacheStore;
class MailDesiredStateService;
class MailRefreshBus;
class MessageRepository;

class MessageListProvider : public QObject {
    Q_OBJECT
public:
    struct Dependencies {
        std::shared_ptr<MessageRepository> repository = nullptr;
        std::shared_ptr<MailCacheStore> cacheStore = nullptr;
        std::shared_ptr<MailDesiredStateService> desiredStates = nullptr;
        std::shared_ptr<MailRefreshBus> refreshBus = nullptr;
        // The user's focused-inbox preference, read when a holder is made; absent counts as off.
        std::function<bool()> focusedInbox = nullptr;
        // A change of a folder's unread count caused by the list.
        std::function<void(const QString &folderId, int delta)> adjustUnread = nullptr;
    };

    MessageListProvider(QWidget *host, Dependencies dependencies);
    ~MessageListProvider() override;

    // "<token as in the route>:<folder id>".
    static QString keyOf(const QString &folderToken, const QString &folderId);

    // Keeps the holder while the key (and the account) stay; an unresolved folder has none.
    void update(const QString &folderToken, const std::optional<ResolvedFolder> &folder);

    MessageListCubit *current() const { return current_; }
    const QString &key() const { return key_; }

    // Moves one message through the current holder; false without one.
    QCoro::Task<MessageMove> moveOne(QString messageId, QString targetFolderId);

Q_SIGNALS:
    void currentChanged(MessageListCubit *cubit);

private:
    void dispose();
    MessageListCubit *create(const QString &folderToken, const ResolvedFolder &folder);

    QPointer<QWidget> host_;
    Dependencies deps_;
    QPointer<MessageListCubit> current_;
    QString key_;
    QString accountId_;
};
