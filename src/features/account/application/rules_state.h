// The rules holder's states: loading, the loaded rules with the account's folders (and the
// busy flag of a running change), or the load's failure.
#pragma once

#include "core/error/app_error.h"
#include "features/account/domain/folder.h"
#include "features/account/domain/mail_rule.h"

#include <QList>

#include <variant>

struct RulesLoading {
    bool operator==(const RulesLoading &) const = default;
};

struct RulesLoaded {
    QList<MailRule> rules;
    QList<Folder> folders;
    bool busy = false;

    RulesLoaded copyWith(bool busyValue) const { return RulesLoaded{rules, folders, busyValue}; }
};

struct RulesError {
    AppError error;
};

using RulesState = std::variant<RulesLoading, RulesLoaded, RulesError>;
