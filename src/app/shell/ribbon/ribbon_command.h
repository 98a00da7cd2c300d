// A ribbon command as data: its key, icon, label and the restrictions under which it applies
// to the current context, so the enabling table of the ribbon reads as a list of commands.
#pragma once

#include "app/shell/ribbon/ribbon_context.h"
#include "l10n/app_l10n.h"

#include <QFlags>
#include <QString>

#include <optional>

namespace ribbon {

enum class Restriction : unsigned {
    None = 0,
    // The enabling rules every message command is built on.
    Target = 1u << 0,      // a target that is not busy, and a list holder
    Single = 1u << 1,      // exactly one loaded message, a list holder, not busy
    NotDraft = 1u << 2,    // the single message (when there is one) is not a draft
    SingleLoose = 1u << 3, // one loaded message and not busy, even without a list holder
    // Further conditions some commands add.
    ArchiveFolder = 1u << 4,     // the account has an archive folder
    JunkFolder = 1u << 5,        // the account has a junk folder
    NotInJunk = 1u << 6,         // the list does not show the junk folder itself
    SenderAddress = 1u << 7,     // the single message has a sender address
    ListIdle = 1u << 8,          // a list holder that is not busy
    SelectionOrSingle = 1u << 9, // a list selection, or a single message
    Account = 1u << 10,          // an account is loaded
    FoldersKnown = 1u << 11,     // the account's folders are known
    // Pieces of the program the command needs.
    Compose = 1u << 16,
    SnoozeDialog = 1u << 17,
    CategoriesDialog = 1u << 18,
    SweepDialog = 1u << 19,
    Printing = 1u << 20,
    RulesService = 1u << 21,
};
Q_DECLARE_FLAGS(Restrictions, Restriction)
Q_DECLARE_OPERATORS_FOR_FLAGS(Restrictions)

// The named rules, each a set of restrictions.
namespace rule {
constexpr Restrictions target = Restriction::Target;
constexpr Restrictions single = Restriction::Single;
constexpr Restrictions reply = Restriction::Single | Restriction::NotDraft;
constexpr Restrictions chat = Restriction::SingleLoose;
constexpr Restrictions snooze = Restriction::Target | Restriction::NotDraft;
} // namespace rule

struct RibbonCommand {
    using Text = QString (*)(const AppL10n &, const RibbonContext &);

    QString key;
    QString icon;
    Text label = nullptr;
    Restrictions restrictions = Restriction::None;
    // The tooltip while disabled for want of the context (the select-a-message text when none).
    Text reason = nullptr;

    bool appliesTo(const RibbonContext &context) const;
    // Why the command is disabled in `context`; nothing when it applies.
    std::optional<QString> disabledReason(const AppL10n &texts, const RibbonContext &context) const;
    QString labelIn(const AppL10n &texts, const RibbonContext &context) const;
};

// A restriction taken alone; exposed so a test can name the one that failed.
bool holds(Restriction restriction, const RibbonContext &context);

// The message commands of the Home tab and the simplified row, by key.
namespace commands {
const RibbonCommand &ignore();
const RibbonCommand &block();
const RibbonCommand &remove();
const RibbonCommand &archive();
const RibbonCommand &junk();
const RibbonCommand &reply();
const RibbonCommand &replyAll();
const RibbonCommand &forward();
const RibbonCommand &meeting();
const RibbonCommand &chat();
const RibbonCommand &shareChat();
const RibbonCommand &moveTo();
const RibbonCommand &rules();
const RibbonCommand &markAllRead();
const RibbonCommand &readToggle();
const RibbonCommand &categorize();
const RibbonCommand &flag();
const RibbonCommand &pin();
const RibbonCommand &snooze();
const RibbonCommand &retention();
const RibbonCommand &print();
const RibbonCommand &sweep();
const RibbonCommand &quickSteps();
const RibbonCommand &newMessage();
// Every command above, for lookups by key.
const QList<const RibbonCommand *> &all();
const RibbonCommand *byKey(const QString &key);
} // namespace commands

} // namespace ribbon
