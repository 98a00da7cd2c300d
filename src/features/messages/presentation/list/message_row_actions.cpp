/*
 * Decides which actions a message row offers and derives the hover buttons, shortcuts and menu
 * from that one list. messageRowActions builds it from the folder's allowance and the message's
 * state; the other functions take it as `given` and pick from it. An action withheld there is
 * therefore withheld everywhere, and the menu's own open entry is the sole addition.
 */
#include "features/messages/presentation/list/message_row_actions.h"

#include "features/messages/domain/tile_shortcuts.h"

QList<MessageRowAction> messageRowActions(const MessageRowAllowance &allowance, const MessageSummary &m)
{
    QList<MessageRowAction> out;
    const bool allowed = allowance.actionsAllowed;
    // Drafts lose the answers and snooze but keep the other actions the folder allows.
    const bool mayAnswer = allowed && !m.isDraft;
    if (mayAnswer)
        out << MessageRowAction::reply << MessageRowAction::replyAll << MessageRowAction::forward;
    if (allowed)
        out << MessageRowAction::toggleRead << MessageRowAction::toggleFlag << MessageRowAction::togglePin;
    // Both stay in the trash: a snoozed or scheduled message can still be woken or held back.
    if (m.scheduledAt)
        out << MessageRowAction::cancelSchedule;
    if (mayAnswer)
        out << MessageRowAction::snooze;
    // Tested apart from snooze: a snoozed message that is no draft gets both snooze and wakeUp
    // outside the trash.
    if (m.snoozedUntil)
        out << MessageRowAction::wakeUp;
    if (allowed)
        out << MessageRowAction::categorize;
    if (allowed && allowance.archiveFolderId)
        out << MessageRowAction::archive;
    if (allowed && allowance.junkFolderId) {
        out << MessageRowAction::junk;
        // Nested in the junk test, so reporting needs a junk folder to move to as well as a sender
        // address.
        if (!m.isDraft && !m.fromAddress.isEmpty())
            out << MessageRowAction::reportPhishing;
    }
    if (allowed)
        out << MessageRowAction::trash;
    // With `actionsAllowed` false, a scheduled message ends up with cancelSchedule alone and a
    // plain one with an empty list.
    return out;
}

QList<MessageRowAction> hoverStripActions(const QList<MessageRowAction> &given)
{
    QList<MessageRowAction> out;
    // Walks a fixed order instead of that of `given`, and absent actions leave no gap: given
    // reply, trash and toggleRead, the result is toggleRead, trash.
    for (MessageRowAction a :
         {MessageRowAction::toggleRead, MessageRowAction::toggleFlag, MessageRowAction::togglePin,
          MessageRowAction::archive, MessageRowAction::trash})
        if (given.contains(a))
            out << a;
    return out;
}

std::optional<MessageRowAction> rowShortcutAction(const QString &keyboardScheme,
                                                  const QList<MessageRowAction> &given, int key)
{
    std::optional<MessageRowAction> chosen;
    // Turns an action into a callback that merely records it in `chosen`; the caller runs it
    // later. An action the row was not given becomes an empty TileAction.
    auto bound = [&](MessageRowAction action) -> TileAction {
        if (!given.contains(action))
            return {};
        return [&chosen, action] { chosen = action; };
    };
    // Three actions are offered to the scheme, so no key can yield any other. The arguments are
    // told apart by position: archive, flag, trash.
    const auto bindings = tileShortcutBindings(keyboardScheme, bound(MessageRowAction::archive),
                                               bound(MessageRowAction::toggleFlag),
                                               bound(MessageRowAction::trash));
    const auto found = bindings.find(Qt::Key(key));
    // A key can be bound to an empty callback when the row lacks the action, so being found is not
    // enough to call it.
    if (found != bindings.end() && found.value())
        found.value()();
    return chosen;
}

QList<MessageMenuEntry> messageRowMenu(const QList<MessageRowAction> &given, const MessageSummary &m,
                                       const AppL10n &l10n)
{
    QList<MessageMenuEntry> out;
    // The object name defaults to the id; a few entries pass a `key` of their own.
    auto add = [&](MessageRowAction action, const QString &id, const QString &text, const QString &key = {}) {
        out.append(MessageMenuEntry{false, action, id, key.isEmpty() ? id : key, text});
    };
    add(MessageRowAction::open, QStringLiteral("open"), l10n.actionOpen());
    // True while the latest entries are answers and the divider after them is still owed.
    bool answers = false;
    for (MessageRowAction action : given) {
        // Two switches per action: this one adds answers and, at the first other action, lays the
        // owed divider; the second then adds that action's entry. Given reply, forward and trash,
        // the menu reads open, reply, forward, divider, trash.
        switch (action) {
        case MessageRowAction::open:
            break;
        case MessageRowAction::reply:
            add(action, QStringLiteral("reply"), l10n.actionReply());
            answers = true;
            break;
        case MessageRowAction::replyAll:
            add(action, QStringLiteral("replyAll"), l10n.actionReplyAll());
            answers = true;
            break;
        case MessageRowAction::forward:
            add(action, QStringLiteral("forward"), l10n.actionForward());
            answers = true;
            break;
        default:
            if (answers) {
                out.append(MessageMenuEntry{true});
                answers = false;
            }
            break;
        }
        switch (action) {
        case MessageRowAction::toggleRead:
            // The text names what the click will do, so a read message offers to be marked unread.
            add(action, QStringLiteral("read"), m.isRead ? l10n.actionMarkUnread() : l10n.actionMarkRead());
            break;
        case MessageRowAction::toggleFlag:
            add(action, QStringLiteral("flag"), m.isFlagged ? l10n.flagClear() : l10n.actionFlag());
            break;
        case MessageRowAction::togglePin:
            add(action, QStringLiteral("pin"), m.isPinned ? l10n.pinRemove() : l10n.actionPin());
            break;
        case MessageRowAction::cancelSchedule:
            add(action, QStringLiteral("cancelSchedule"), l10n.messageTileCancelSchedule(),
                QStringLiteral("cancelScheduleItem"));
            break;
        case MessageRowAction::snooze:
            add(action, QStringLiteral("snooze"), l10n.snooze());
            break;
        case MessageRowAction::wakeUp:
            add(action, QStringLiteral("wakeUp"), l10n.messageTileCancelSnooze(),
                QStringLiteral("wakeUpItem"));
            break;
        case MessageRowAction::categorize:
            add(action, QStringLiteral("categorize"), l10n.categorize());
            break;
        case MessageRowAction::archive:
            add(action, QStringLiteral("archive"), l10n.actionArchive());
            break;
        case MessageRowAction::junk:
            add(action, QStringLiteral("junk"), l10n.actionJunk());
            break;
        case MessageRowAction::reportPhishing:
            add(action, QStringLiteral("reportPhishing"), l10n.reportPhishing(),
                QStringLiteral("reportPhishingItem"));
            break;
        case MessageRowAction::trash:
            add(action, QStringLiteral("trash"), l10n.actionDelete());
            break;
        default:
            break;
        }
    }
    // When no other action follows the answers, the loop never reaches the divider, so it is laid
    // here.
    if (answers)
        out.append(MessageMenuEntry{true});
    return out;
}
