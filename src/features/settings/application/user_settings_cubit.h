// Holds the user's server-side preferences for the whole process; the only way to change one.
#pragma once

#include "features/settings/application/user_settings.h"
#include "kit/cubit.h"

#include <QCoroTask>

#include <memory>

class AccountRepository;

class UserSettingsCubit : public kit::Cubit<UserSettings> {
public:
    explicit UserSettingsCubit(std::shared_ptr<AccountRepository> repository);

    // Reads the server's map; a failure keeps the current snapshot.
    QCoro::Task<> load();
    // Shows the new value at once, then stores it; the answer to the newest change replaces
    // the snapshot, an older one arriving late is dropped (it would bring back a value the
    // user already changed again).
    QCoro::Task<> setValue(QString key, QString value);

private:
    std::shared_ptr<AccountRepository> repository_;
    quint64 lastPut_ = 0;
};
