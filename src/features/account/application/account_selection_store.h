// The account the user last chose in the sidebar, kept in memory for the life of the process.
#pragma once

#include <QString>

#include <optional>

class AccountSelectionStore {
public:
    std::optional<QString> selectedAccountId() const { return selected_; }
    void select(const QString &accountId) { selected_ = accountId; }
    void clear() { selected_.reset(); }

private:
    std::optional<QString> selected_;
};
