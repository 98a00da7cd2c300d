// Holds the user's server-side preferences for the whole process; the only way to change one.
#pragma once

#include "features/settings/application/user_settings.h"
#include "kit/cubit.h"

#include <QCoroTask>

#include <memory>
#include <optional>

class AccountRepository;

class UserSettingsCubit : public kit::Cubit<UserSettings> {
    Q_OBJECT
public:
    explicit UserSettingsCubit(std::shared_ptr<AccountRepository> repository);

    // Values that stand for the server's until its map is known (a read or an answer to a
    // change that succeeded): what this machine remembers of it, such as the last theme. A
    // change made before then is laid over them, so a failed read at the start does not turn
    // every other setting back to its default at the first change.
    void assumeUntilKnown(UserSettings::Values values);

    // Reads the server's map; a failure keeps the current snapshot.
    QCoro::Task<> load();
    // Shows the new value at once, then stores it. The server's answer replaces the snapshot,
    // with the changes still on their way laid over it; an answer older than one already
    // taken is dropped. When the server does not store the
    // value, the snapshot goes back to what the server holds and saveFailed() says so: a
    // value kept on screen only would look saved and come back otherwise at the next start.
    QCoro::Task<> setValue(QString key, QString value);

    // The last map the server gave (load or an answer to a change); none until it gave one.
    std::optional<UserSettings> stored() const
    {
        return storedKnown_ ? std::optional<UserSettings>(stored_) : std::nullopt;
    }

Q_SIGNALS:
    // A change of `key` was not stored; the snapshot shows the server's value again.
    void saveFailed(const QString &key);

private:
    struct Pending {
        quint64 tag;
        QString key;
        QString value;
    };
    UserSettings withPending(const UserSettings &base) const;
    // Whether the change was still waiting (not overtaken by a newer one of its key).
    bool dropPending(quint64 tag);

    std::shared_ptr<AccountRepository> repository_;
    // What the snapshot rests on: the server's map once known, the assumed values until then.
    const UserSettings &base() const { return storedKnown_ ? stored_ : assumed_; }

    UserSettings stored_;
    UserSettings assumed_;
    bool storedKnown_ = false;
    // Changes sent and not answered yet, oldest first.
    QList<Pending> pending_;
    quint64 lastPut_ = 0;
    quint64 answeredTag_ = 0;
};
