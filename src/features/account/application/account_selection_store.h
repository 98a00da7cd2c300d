// The account the user chose, kept in memory for the run.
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
