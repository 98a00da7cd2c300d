// The queue of offline changes: one row per message and kind, so a later change of a kind
// replaces the earlier one. Only `record` lets its failure reach the caller.
#pragma once

#include "core/storage/desired_state.h"
#include "core/storage/local_database.h"
#include "kit/clock.h"

#include <QCoroTask>

#include <memory>

// A change as it stands in the queue: its recording time and row tell a later recording of
// the same message and kind apart from it.
struct RecordedDesiredState {
    DesiredState state;
    qint64 updatedAtMs = 0;
    qint64 rowId = 0;
};

class MailDesiredStateStore {
public:
    explicit MailDesiredStateStore(std::shared_ptr<LocalDatabase> db, std::shared_ptr<kit::Clock> clock = {});

    // Replaces any change of the same message and kind: new value, attempts back to 0,
    // last in replay order. Fails (LocalDatabaseError) when it cannot be written.
    QCoro::Task<> record(QString accountId, QString messageId, DesiredKind kind, QString value);
    // Every change, oldest recorded first.
    QCoro::Task<QList<DesiredState>> pending();
    QCoro::Task<QList<DesiredState>> forAccount(QString accountId);
    QCoro::Task<> remove(QString messageId, DesiredKind kind);
    // `pending` with the recording of each change.
    QCoro::Task<QList<RecordedDesiredState>> pendingRecorded();
    // Removes the change only while it is still that recording (not replaced meanwhile).
    QCoro::Task<> removeIfUnchanged(RecordedDesiredState recorded);
    QCoro::Task<> incrementAttempts(QString messageId, DesiredKind kind);
    QCoro::Task<> clearAccount(QString accountId);
    QCoro::Task<> clearAll();

private:
    QCoro::Task<QList<DesiredState>> read(SqlQuery query);

    std::shared_ptr<LocalDatabase> db_;
    std::shared_ptr<kit::Clock> clock_;
};
