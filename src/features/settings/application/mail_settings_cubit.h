// The mail settings of the settings dialog.
#pragma once

#include "kit/cubit.h"

#include <memory>
#include <variant>

class AccountRepository;

struct MailSettingsLoading {
    bool operator==(const MailSettingsLoading &) const = default;
};

using MailSettingsState = std::variant<MailSettingsLoading>;

class MailSettingsCubit : public kit::Cubit<MailSettingsState> {
public:
    explicit MailSettingsCubit(std::shared_ptr<AccountRepository> accountRepository)
        : kit::Cubit<MailSettingsState>(MailSettingsLoading{}),
          accountRepository_(std::move(accountRepository))
    {}

private:
    std::shared_ptr<AccountRepository> accountRepository_;
};
