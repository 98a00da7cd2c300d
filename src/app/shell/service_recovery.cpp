/*
 * Runs a retry loop fed by two sources, the folder list and the open message list. A change in
 * either leads to reconsider, which arms the timer while something is offline and stops it once
 * neither is. The timer calls retry, which reloads one source, and the outcome comes back through
 * the change signals.
 */
#include "app/shell/service_recovery.h"

#include "app/shell/shell_folder_list.h"
#include "core/realtime/mail_refresh_bus.h"
#include "features/account/application/folder_list_cubit.h"
#include "features/messages/application/message_list_cubit.h"
#include "kit/start_detached.h"

#include <QLoggingCategory>
#include <QTimer>

Q_LOGGING_CATEGORY(lcServiceRecovery, "ServiceRecovery")

namespace {

// Other error kinds do not count as offline, so they start no retries.
bool unreachable(const AppError &error)
{
    return error.kind() == AppErrorKind::network || error.kind() == AppErrorKind::timeout;
}

} // namespace

ServiceRecovery::ServiceRecovery(ShellFolderList *folders, std::shared_ptr<MailRefreshBus> refreshBus,
                                 QObject *parent)
    : QObject(parent), folders_(folders), refreshBus_(std::move(refreshBus)), timer_(new QTimer(this))
{
    timer_->setSingleShot(true);
    timer_->setInterval(kFirstRetryMs);
    connect(timer_, &QTimer::timeout, this, &ServiceRecovery::retry);
    if (folders_)
        connect(folders_, &ShellFolderList::changed, this, &ServiceRecovery::reconsider);
    reconsider();
}

void ServiceRecovery::setListHolder(MessageListCubit *holder)
{
    if (holder == holder_.data())
        return;
    // Otherwise changes in the previous list would still lead to reconsider.
    QObject::disconnect(holderConnection_);
    holder_ = holder;
    if (holder)
        holderConnection_ = connect(holder, &kit::CubitBase::changed, this, &ServiceRecovery::reconsider);
    reconsider();
}

bool ServiceRecovery::foldersOffline() const
{
    const FolderListCubit *cubit = folders_ ? folders_->cubit() : nullptr;
    if (!cubit)
        return false;
    // Cached folders count as offline even though there is a list to show.
    if (const FolderListLoaded *loaded = cubit->loaded())
        return loaded->fromCache;
    if (const auto *error = std::get_if<FolderListError>(&cubit->state()))
        return unreachable(error->error);
    return false;
}

bool ServiceRecovery::listOffline() const
{
    if (!holder_)
        return false;
    if (const auto *loaded = std::get_if<MessageListLoaded>(&holder_->state()))
        return loaded->fromCache;
    if (const auto *error = std::get_if<MessageListError>(&holder_->state()))
        return unreachable(error->error);
    return false;
}

bool ServiceRecovery::isRetrying() const
{
    return timer_->isActive();
}

int ServiceRecovery::retryIntervalMs() const
{
    return timer_->interval();
}

void ServiceRecovery::reconsider()
{
    // A load under way says nothing yet; its outcome comes as the next change.
    if (folders_ && folders_->cubit() && std::holds_alternative<FolderListLoading>(folders_->cubit()->state()))
        return;
    const bool folders = foldersOffline();
    const bool offline = folders || listOffline();
    // The exchange stores the new state before anyone is notified, so a nested call sees no second
    // transition; only leaving the offline state gets in here.
    if (std::exchange(foldersWereOffline_, folders) && !folders) {
        // The service answers again: whatever changed meanwhile, every open list reloads.
        if (refreshBus_)
            refreshBus_->notifyListeners();
        Q_EMIT recovered();
    }
    // The next outage starts again from the short wait.
    if (!offline) {
        timer_->stop();
        timer_->setInterval(kFirstRetryMs);
        return;
    }
    if (!timer_->isActive())
        timer_->start();
}

// The wait grows by half each time: 2000, 3000, 4500, then 5000 ms, as 6750 is capped.
void ServiceRecovery::retry()
{
    // Each try waits a little longer, up to a few seconds: a person waiting for the service
    // to come back sees it within that time.
    timer_->setInterval(std::min(kLongestRetryMs, timer_->interval() * 3 / 2));
    if (foldersOffline()) {
        if (folders_)
            folders_->load();
    } else if (listOffline() && holder_) {
        kit::startDetached(holder_->refresh(), lcServiceRecovery());
    }
    // The single-shot timer has to be started again for each try; this covers a reload that has
    // not changed the offline state by now.
    if (foldersOffline() || listOffline())
        timer_->start();
}
