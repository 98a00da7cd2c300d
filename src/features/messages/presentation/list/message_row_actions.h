// What a message row lets the user do beyond opening and selecting it: the actions each row
// is given (by the folder, the account's archive and junk folders and the message's own
// state), the hover buttons among them, the entries of the row's context menu, and the rule
// that blocks a sender reported for phishing.
#pragma once

#include "features/messages/domain/message_sender.h"
#include "features/messages/domain/message_summary.h"
#include "l10n/app_l10n.h"

#include <QList>
#include <QString>

#include <optional>

// In the order of the context menu.
enum class MessageRowAction {
    open,
    reply,
    replyAll,
    forward,
    toggleRead,
    toggleFlag,
    togglePin,
    cancelSchedule,
    snooze,
    wakeUp,
    categorize,
    archive,
    junk,
    reportPhishing,
    trash,
};

// Worked out once per build of the list.
struct MessageRowAllowance {
    bool actionsAllowed = false; // not the trash
    // Set only where moving there is offered (not inside that folder itself).
    std::optional<QString> archiveFolderId = std::nullopt;
    std::optional<QString> junkFolderId = std::nullopt;
    bool operator==(const MessageRowAllowance &) const = default;
};

// The actions a row is given, in menu order; `open` is never among them (every row opens).
QList<MessageRowAction> messageRowActions(const MessageRowAllowance &allowance, const MessageSummary &message);
// The hover buttons among `given`: read, flag, pin, archive, trash.
QList<MessageRowAction> hoverStripActions(const QList<MessageRowAction> &given);

struct MessageMenuEntry {
    bool divider = false;
    MessageRowAction action = MessageRowAction::open;
    QString id = {};   // the action's name: "open", "reply", "cancelSchedule"...
    QString key = {};  // the entry's object name
    QString text = {}; // plain text
};

// The action that `key` runs on a row by the user's keyboard scheme, among the actions the row
// was given; none when the key is bound to nothing the row may do.
std::optional<MessageRowAction> rowShortcutAction(const QString &keyboardScheme,
                                                  const QList<MessageRowAction> &given, int key);

// The context menu of a row with the actions it was given.
QList<MessageMenuEntry> messageRowMenu(const QList<MessageRowAction> &given, const MessageSummary &message,
                                       const AppL10n &l10n);
