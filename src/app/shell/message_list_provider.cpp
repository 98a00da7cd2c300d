#include "app/shell/message_list_provider.h"

#include "features/messages/application/message_list_cubit.h"
#include "kit/start_detached.h"

#include <QLoggingCategory>

namespace {

Q_LOGGING_CATEGORY(lcProvider, "MessageListProvider")

} // namespace

MessageListProvider::MessageListProvider(QWidget *host, Dependencies dependencies)
    : QObject(host), host_(host), deps_(std::move(dependencies))
{}

MessageListProvider::~MessageListProvider()
{
    dispose();
}

QString MessageListProvider::keyOf(const QString &folderToken, const QString &folderId)
{
    return folderToken + QLatin1Char(':') + folderId;
}

void MessageListProvider::update(const QString &folderToken, const std::optional<ResolvedFolder> &folder)
{
    if (!folder) {
        if (current_) {
            dispose();
            Q_EMIT currentChanged(nullptr);
        }
        return;
    }
    const QString key = keyOf(folderToken, folder->folderId);
    // Folder ids are only unique within one account: another account replaces the holder
    // even when its folder id happens to match.
    if (current_ && key == key_ && folder->accountId == accountId_)
        return;
    dispose();
    key_ = key;
    accountId_ = folder->accountId;
    current_ = create(folderToken, *folder);
    Q_EMIT currentChanged(current_);
    kit::startDetached(current_->load(), lcProvider());
}

MessageListCubit *MessageListProvider::create(const QString &folderToken, const ResolvedFolder &folder)
{
    const QString upper = folderToken.toUpper();
    MessageListOptions options;
    options.cacheStore = deps_.cacheStore;
    options.desiredStates = deps_.desiredStates;
    options.refreshBus = deps_.refreshBus;
    if (upper == QLatin1String("INBOX") && deps_.focusedInbox && deps_.focusedInbox())
        options.initialCategory = MailListFilter::direct;
    const QString folderId = folder.folderId;
    auto adjust = deps_.adjustUnread;
    options.onUnreadDelta = [adjust, folderId](int delta) {
        if (adjust)
            adjust(folderId, delta);
    };
    options.isOutbox = upper == QLatin1String("OUTBOX");
    options.isSnoozed = upper == QLatin1String("SNOOZED");
    options.isTrash = upper == QLatin1String("TRASH");
    return new MessageListCubit(deps_.repository, folder.accountId, folder.folderId, std::move(options),
                                host_);
}

void MessageListProvider::dispose()
{
    key_.clear();
    accountId_.clear();
    if (!current_)
        return;
    MessageListCubit *old = current_;
    current_ = nullptr;
    // Out of the host at once so that views looking up the holder find only the new one;
    // deleted later because the views built for it may still hold it until they go.
    old->setParent(nullptr);
    old->close();
    old->deleteLater();
}

QCoro::Task<MessageMove> MessageListProvider::moveOne(QString messageId, QString targetFolderId)
{
    QPointer<MessageListCubit> cubit = current_;
    if (!cubit)
        co_return MessageMove{};
    co_return co_await cubit->moveOneChange(std::move(messageId), std::move(targetFolderId));
}
