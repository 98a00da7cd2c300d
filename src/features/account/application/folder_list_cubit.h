// The folder list of the current mail window.
#pragma once

#include "kit/cubit.h"

#include <memory>
#include <variant>

class AccountRepository;
class AccountSelectionStore;
class AccountDisconnectService;

struct FolderListLoading {
    bool operator==(const FolderListLoading &) const = default;
};

using FolderListState = std::variant<FolderListLoading>;

class FolderListCubit : public kit::Cubit<FolderListState> {
public:
    FolderListCubit(std::shared_ptr<AccountRepository> accountRepository, std::shared_ptr<AccountSelectionStore> accountSelectionStore, std::shared_ptr<AccountDisconnectService> accountDisconnectService)
        : kit::Cubit<FolderListState>(FolderListLoading{}), accountRepository_(std::move(accountRepository)), accountSelectionStore_(std::move(accountSelectionStore)), accountDisconnectService_(std::move(accountDisconnectService))
    {
    }

private:
    std::shared_ptr<AccountRepository> accountRepository_;
    std::shared_ptr<AccountSelectionStore> accountSelectionStore_;
    std::shared_ptr<AccountDisconnectService> accountDisconnectService_;
};
