// One folder's message list as the mail window shows it: the first page with the pinned
// messages, keyset paging, filters and order applied by the server, a silent reload on the
// refresh bus, and the cached first page (with the offline changes laid over it) when the
// service cannot be reached. The trash, the snoozed messages and the server's outbox are
// special lists: one request, no paging, pins, filters nor cache.
#pragma once

#include "core/error/app_error.h"
#include "core/storage/desired_kind.h"
#include "features/messages/application/mail_list_filter.h"
#include "features/messages/application/message_list_state.h"
#include "kit/change_notifier.h"
#include "kit/cubit.h"

#include <QCoroTask>
#include <QDateTime>
#include <QStringList>

#include <functional>
#include <memory>

class MessageRepository;
class MailCacheStore;
class MailDesiredStateService;
class MailRefreshBus;
struct MessageListQuery;

struct MessageListOptions {
    std::shared_ptr<MailCacheStore> cacheStore = nullptr;
    std::shared_ptr<MailDesiredStateService> desiredStates = nullptr;
    std::shared_ptr<MailRefreshBus> refreshBus = nullptr;
    // Only an inbox category is taken: the list opens filtered on it.
    std::optional<MailListFilter> initialCategory = std::nullopt;
    // The change of the folder's unread count caused by an action of this list.
    std::function<void(int)> onUnreadDelta = nullptr;
    bool isTrash = false;
    bool isSnoozed = false;
    bool isOutbox = false;
};

// What moving one message came to: `ok`, or not, with the server's or the network's error when
// one stopped it (none: the message is no longer listed, or the move could not be kept on the
// device).
struct MessageMove {
    bool ok = false;
    std::optional<AppError> error;
};

class MessageListCubit : public kit::Cubit<MessageListState> {
    Q_OBJECT
public:
    static constexpr int pageSize = 50;

    MessageListCubit(std::shared_ptr<MessageRepository> repository, QString accountId, QString folderId,
                     MessageListOptions options = {}, QObject *parent = nullptr);
    ~MessageListCubit() override;

    const QString &accountId() const { return accountId_; }
    const QString &folderId() const { return folderId_; }
    const std::shared_ptr<MessageRepository> &repository() const { return repository_; }
    bool isSpecialList() const { return options_.isTrash || options_.isSnoozed || options_.isOutbox; }
    bool ascending() const { return ascending_; }
    // The active filters in the order they were turned on (`all` is never one of them).
    const QList<MailListFilter> &filters() const { return filters_; }

    // Full reload through the loading state.
    QCoro::Task<> load();
    // Silent reload over a loaded list; through the loading state otherwise.
    QCoro::Task<> refresh();
    QCoro::Task<> loadMore();

    QCoro::Task<> toggleFilter(MailListFilter filter);
    QCoro::Task<> clearFilters();
    bool isFilterActive(MailListFilter filter) const { return filters_.contains(filter); }
    bool hasFilter() const { return !filters_.isEmpty(); }
    // Inbox categories only; the other categories go.
    QCoro::Task<> selectCategory(MailListFilter category);
    QCoro::Task<> toggleSortOrder();

    void close() override;

    // Single actions; each says whether it took effect. On a cached list read, flag, move
    // and trash are recorded as offline changes instead of asking the server.
    QCoro::Task<bool> setRead(QString id, bool read);
    QCoro::Task<bool> setFlagged(QString id, bool flagged);
    QCoro::Task<bool> trashOne(QString id);
    QCoro::Task<bool> moveOne(QString id, QString targetFolderId);
    // The same move, with what stopped it.
    QCoro::Task<MessageMove> moveOneChange(QString id, QString targetFolderId);
    QCoro::Task<bool> snoozeOne(QString id, QDateTime until);
    QCoro::Task<bool> wakeUpOne(QString id);
    QCoro::Task<bool> pinOne(QString id);
    QCoro::Task<bool> unpinOne(QString id);
    QCoro::Task<bool> cancelScheduleOne(QString id);
    // Shown at once; the old categories come back when the server refuses, and the refusal is
    // told, for the dialog they were typed in.
    QCoro::Task<std::optional<AppError>> categorizeOne(QString id, QList<kit::OutsideText> categories);

    // Bulk actions on the selected rows (pinned rows aside); each returns how many changed.
    QCoro::Task<int> bulkSetRead(bool read);
    QCoro::Task<int> bulkSetFlagged();
    QCoro::Task<int> bulkMove(QString targetFolderId);
    QCoro::Task<int> bulkTrash();
    QCoro::Task<int> bulkPurge();
    QCoro::Task<int> bulkRestore();
    QCoro::Task<int> bulkSnooze(QDateTime until);
    // The server's count of messages marked.
    QCoro::Task<int> markAllRead();
    // The number of rows removed.
    QCoro::Task<int> emptyTrash();

    void toggleSelection(const QString &id);
    void toggleSelectionAnchored(const QString &id);
    void selectRangeTo(const QString &id);
    void selectAll();
    void clearSelection();
    const std::optional<QString> &selectionAnchor() const { return anchorId_; }
    // Opening a message makes it the anchor of a later Shift range, selecting nothing.
    void setSelectionAnchor(const QString &id) { anchorId_ = id; }

    // Row updates that only change what is shown (the reading pane keeps the list in step).
    void applyFlags(const QString &id, std::optional<bool> isRead, std::optional<bool> isFlagged);
    void applyCategories(const QString &id, const QList<kit::OutsideText> &categories);
    void applyFollowUp(const QString &id, std::optional<QDateTime> followUpAt);
    void removeLocally(const QString &id);

private:
    using BulkOperation = std::function<QCoro::Task<QSet<QString>>(QStringList ids)>;
    using PerMessage = std::function<QCoro::Task<>(QString id)>;

    std::optional<MessageSummary> findRow(const QString &id) const;
    bool isCachedList() const;
    QCoro::Task<bool> recordDesired(QString id, DesiredKind kind, QString value);
    void notifyUnread(int delta);
    // One row's read or flagged mark (exactly one given), as setRead and setFlagged ask.
    QCoro::Task<bool> flagUpdate(QString id, std::optional<bool> read, std::optional<bool> flagged);
    QCoro::Task<MessageMove> removeOne(QString id, std::optional<QString> targetFolderId);
    // One server call after which the row leaves this list (snooze, wake up).
    QCoro::Task<bool> leaveListAfter(QString id, PerMessage call);
    // Moves the row between the pinned rows and the others, each kept newest first.
    void placePinned(const MessageSummary &row, bool pinned);
    // The ids the operation reports done among those asked; none when it fails.
    static QCoro::Task<QSet<QString>> succeededAmong(QStringList targets, BulkOperation operation);
    QCoro::Task<int> bulkRemove(BulkOperation operation);
    QCoro::Task<int> bulkFlagUpdate(std::optional<bool> read, std::optional<bool> flagged);
    static QCoro::Task<QSet<QString>> eachBestEffort(QStringList ids, PerMessage call);
    void updateRows(const QString &id, const std::function<MessageSummary(const MessageSummary &)> &change);

    // What one load asked for, kept to judge its answer when it comes.
    struct LoadTicket {
        quint64 queryGeneration = 0;
        bool cacheEligible = false;
    };

    QCoro::Task<> loadList(bool silent);
    MessageListQuery query() const;
    bool cacheEligible() const;
    bool superseded(const LoadTicket &ticket) const { return ticket.queryGeneration != queryGeneration_; }
    void queryChanged() { ++queryGeneration_; }
    QCoro::Task<QList<MessageSummary>> pinnedOrEmpty();
    QCoro::Task<QList<MessageSummary>> overlayDesired(QList<MessageSummary> rows);
    const MessageListLoaded *loaded() const { return std::get_if<MessageListLoaded>(&state()); }

    std::shared_ptr<MessageRepository> repository_;
    QString accountId_;
    QString folderId_;
    MessageListOptions options_;
    QList<MailListFilter> filters_;
    QList<MailListFilter> defaultFilters_;
    bool ascending_ = false;
    std::optional<QString> anchorId_;
    quint64 queryGeneration_ = 0;
    kit::Subscription refreshSubscription_;
};
