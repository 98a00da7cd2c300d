// The mail settings the settings dialog edits, for the user's default account: the signature
// and the automatic reply, loaded together and saved one at a time.
#pragma once

#include "features/settings/application/mail_settings_state.h"
#include "kit/cubit.h"

#include <QCoroTask>

#include <memory>

class AccountRepository;

class MailSettingsCubit : public kit::Cubit<MailSettingsState> {
public:
    explicit MailSettingsCubit(std::shared_ptr<AccountRepository> accountRepository);

    // None of these throws: failures become states.
    QCoro::Task<> load();
    QCoro::Task<> saveAutoReply(AutoReplySettings settings);
    // Nothing clears the signature.
    QCoro::Task<> saveSignature(std::optional<QString> html);

    // The reason the reply cannot be saved as it is, or nothing.
    static std::optional<QString> validateAutoReply(const AutoReplySettings &settings);

private:
    // The loaded state while it is the current one and no save runs.
    std::optional<MailSettingsLoaded> idleLoaded() const;
    void failSave(std::exception_ptr failure);

    std::shared_ptr<AccountRepository> accountRepository_;
    // The highest reply revision handed out, so that a new load never repeats one.
    int loadedRevisions_ = 0;
};
