#include "features/settings/application/user_settings_cubit.h"

#include "features/account/data/account_repository.h"

#include <QPointer>

UserSettingsCubit::UserSettingsCubit(std::shared_ptr<AccountRepository> repository)
    : kit::Cubit<UserSettings>(UserSettings()), repository_(std::move(repository))
{}

void UserSettingsCubit::assumeUntilKnown(UserSettings::Values values)
{
    assumed_ = UserSettings(std::move(values));
    if (!storedKnown_)
        emitState(withPending(assumed_));
}

QCoro::Task<> UserSettingsCubit::load()
{
    QPointer<UserSettingsCubit> self(this);
    auto repository = repository_;
    try {
        auto values = co_await repository->loadUserSettings();
        if (self) {
            self->stored_ = UserSettings(std::move(values));
            self->storedKnown_ = true;
            self->emitState(self->withPending(self->stored_));
        }
    } catch (...) {
        // The assumed values (else the defaults) stay until a read or a change succeeds.
    }
}

UserSettings UserSettingsCubit::withPending(const UserSettings &base) const
{
    UserSettings out = base;
    for (const Pending &change : pending_)
        out = out.withOverride(change.key, change.value);
    return out;
}

bool UserSettingsCubit::dropPending(quint64 tag)
{
    return pending_.removeIf([tag](const Pending &change) { return change.tag == tag; }) > 0;
}

QCoro::Task<> UserSettingsCubit::setValue(QString key, QString value)
{
    if (isClosed())
        co_return;
    const quint64 tag = ++lastPut_;
    // An earlier change of the same key still on its way is overtaken by this one.
    pending_.removeIf([&key](const Pending &change) { return change.key == key; });
    pending_.append({tag, key, value});
    emitState(state().withOverride(key, value));
    QPointer<UserSettingsCubit> self(this);
    auto repository = repository_;
    std::optional<UserSettings::Values> stored;
    try {
        UserSettings::Values pair{{key, value}};
        stored = co_await repository->updateUserSettings(pair);
    } catch (...) {
        // Said below, once the holder is known to be still there.
    }
    if (!self)
        co_return;
    const bool current = self->dropPending(tag);
    // An answer older than one already taken is dropped: it would bring back a value the user
    // already changed again.
    if (stored && tag > self->answeredTag_) {
        self->stored_ = UserSettings(std::move(*stored));
        self->storedKnown_ = true;
        self->answeredTag_ = tag;
    }
    // The changes still on their way stay on screen over what the server holds (or, while
    // that is unknown, over what was assumed of it).
    self->emitState(self->withPending(self->base()));
    // An overtaken change that fails is not said: the newer one decides what shows.
    if (!stored && current && !self->isClosed())
        Q_EMIT self->saveFailed(key);
}
