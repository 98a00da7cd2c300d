#include "features/settings/application/user_settings_cubit.h"

#include "features/account/data/account_repository.h"

#include <QPointer>

UserSettingsCubit::UserSettingsCubit(std::shared_ptr<AccountRepository> repository)
    : kit::Cubit<UserSettings>(UserSettings()), repository_(std::move(repository))
{}

QCoro::Task<> UserSettingsCubit::load()
{
    QPointer<UserSettingsCubit> self(this);
    auto repository = repository_;
    try {
        auto values = co_await repository->loadUserSettings();
        if (self)
            emitState(UserSettings(std::move(values)));
    } catch (...) {
        // The defaults stay in effect until the next start.
    }
}

QCoro::Task<> UserSettingsCubit::setValue(QString key, QString value)
{
    emitState(state().withOverride(key, value));
    const quint64 tag = ++lastPut_;
    QPointer<UserSettingsCubit> self(this);
    auto repository = repository_;
    try {
        UserSettings::Values pair{{key, value}};
        auto stored = co_await repository->updateUserSettings(pair);
        if (self && tag == self->lastPut_)
            emitState(UserSettings(std::move(stored)));
    } catch (...) {
        // The local value stays in effect; the server keeps its own.
    }
}
