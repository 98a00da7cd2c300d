/*
 * Carries out the ribbon's commands on messages, from trashing and moving to snoozing, blocking
 * and quick steps. The methods that act on messages pass the captured context and a shared_ptr to
 * the common state to a free coroutine, which works through the list holder, a repository or a
 * link. The state thus outlives the RibbonActions object, whose destructor only clears a flag in
 * it. Texts are fetched before the first await, and what may have gone meanwhile is tested again
 * before it is used.
 */
#include "app/shell/ribbon/ribbon_actions.h"

#include "app/shell/ribbon/ribbon_texts.h"
#include "core/hub/suite_links.h"
#include "features/account/data/account_repository.h"
#include "features/messages/application/message_list_cubit.h"
#include "features/messages/data/message_repository.h"
#include "features/messages/presentation/list/message_row_actions.h"
#include "kit/ordered_json.h"

#include <QLoggingCategory>
#include <QUrl>
#include <QWidget>

Q_LOGGING_CATEGORY(lcRibbon, "MailRibbon")

namespace ribbon {

namespace {

// The settings dialog names its sub-entries by fixed French ids, in every language.
const QString kRulesSubEntry = QStringLiteral("Règles");

// Falls back to the address when the name is absent or empty. The label is used in the
// confirmation text for ignoring a conversation and for the chat link.
QString senderLabel(const MessageSummary &m)
{
    if (m.fromName && !m.fromName->isEmpty())
        return m.fromName->oneLine();
    return m.fromAddress.oneLine();
}

} // namespace

using Shared = std::shared_ptr<RibbonShared>;

// The hook is optional; without it the text is dropped.
void RibbonShared::announce(const QString &text, bool replace) const
{
    if (hooks.notify)
        hooks.notify(text, replace);
}

// Leaves an open message by going to its folder: /mail/inbox/42 has three segments and leads to
// /mail/inbox, while /mail/inbox has two and stays put. Calling it with no message open therefore
// does nothing.
void RibbonShared::closeReading() const
{
    if (!hooks.location || !hooks.navigate)
        return;
    // The path stays percent-encoded so that a slash inside a folder id, written %2F, does not
    // split the id in two, and the segment can go back into a route unchanged.
    const QString path = QUrl(hooks.location()).path(QUrl::FullyEncoded);
    const QStringList segments = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (segments.size() > 2 && segments.first() == QLatin1String("mail"))
        hooks.navigate(QStringLiteral("/mail/") + segments.at(1));
}

namespace {

// A task without work, for the methods that must return one when the folder they need is missing.
QCoro::Task<> nothing()
{
    co_return;
}

// Every command below is a free coroutine over the shared state: none of them reads the
// RibbonActions that started it, which may be gone by the time an await returns.

QCoro::Task<> actOn(Shared s, RibbonContext context, RibbonActions::TargetOperation operation,
                    std::optional<QString> folderId)
{
    // A copy, so the action stays on the list it started with even if the shared holder is changed
    // during an await.
    QPointer<MessageListCubit> holder = s->holder;
    if (!holder || context.target.isEmpty())
        co_return;
    const bool trash = operation == RibbonActions::TargetOperation::trash;
    // Trashing ignores the folder, but a move dereferences it below.
    if (!trash && !folderId)
        co_return;
    const AppL10n texts = textsFor(s->view);
    // The bulk calls receive no ids: they rely on the holder's own selection, not on
    // context.target. Only a result of 0 is announced, and the reading pane is left as it is.
    if (context.selectionActive()) {
        const int changed = trash ? co_await holder->bulkTrash() : co_await holder->bulkMove(*folderId);
        if (changed == 0 && s->alive())
            s->announce(texts.messageListBulkNoneSingle());
        co_return;
    }
    const QString id = context.target.first();
    const bool done = trash ? co_await holder->trashOne(id) : co_await holder->moveOne(id, *folderId);
    if (!s->alive())
        co_return;
    // The reading pane closes only once the message really left; otherwise it stays with a word.
    if (done)
        s->closeReading();
    else
        s->announce(texts.messageListBulkNoneSingle());
}

// The order is fixed: confirm, create the rule, then move the message. Nothing changes on the
// server before the user agrees.
QCoro::Task<> blockSender(Shared s, RibbonContext context)
{
    if (!context.single || !context.junkFolderId || !s->accounts || !s->hooks.confirm)
        co_return;
    const MessageSummary message = *context.single;
    const QString junk = *context.junkFolderId;
    const AppL10n texts = textsFor(s->view);
    const bool confirmed = co_await s->hooks.confirm(texts.ribbonBlockTitle(message.fromAddress.oneLine()),
                                                     texts.ribbonBlockBody(), texts.ribbonBlock());
    // Read after the dialog, because the list may have been replaced while it was open. The
    // account id and the move below both come from the list present when the user answered.
    QPointer<MessageListCubit> holder = s->holder;
    if (!confirmed || !s->alive() || !holder)
        co_return;
    const QString accountId = holder->accountId();
    const kit::OrderedJson rule = blockSenderRule(message.fromAddress, junk);
    const std::shared_ptr<AccountRepository> accounts = s->accounts;
    bool ruleMade = false;
    try {
        co_await accounts->createRule(accountId, rule);
        ruleMade = true;
    } catch (...) {
        ruleMade = false;
    }
    if (!ruleMade) {
        // A refused rule leaves the message where it is.
        if (s->alive())
            s->announce(texts.ribbonBlockRuleFailed());
        co_return;
    }
    if (!holder)
        co_return;
    co_await holder->moveOne(message.id, junk);
    if (!s->alive())
        co_return;
    s->closeReading();
    s->announce(texts.ribbonBlocked());
}

QCoro::Task<> ignoreConversation(Shared s, RibbonContext context)
{
    if (!context.single || !s->hooks.confirm)
        co_return;
    const MessageSummary message = *context.single;
    const AppL10n texts = textsFor(s->view);
    const bool confirmed = co_await s->hooks.confirm(texts.ribbonIgnoreTitle(),
                                                     texts.ribbonIgnoreBody(senderLabel(message)),
                                                     texts.ribbonIgnore());
    QPointer<MessageListCubit> holder = s->holder;
    if (!confirmed || !s->alive() || !holder)
        co_return;
    // Taken now because the holder may be gone later, while the direct server calls in the loop
    // still need the account.
    const QString accountId = holder->accountId();
    const std::shared_ptr<MessageRepository> messages = s->messages;
    // The open message is the fallback: it stands alone when there is no thread id, when the
    // thread comes back empty or when the lookup throws.
    QStringList ids{message.id};
    if (message.threadId && messages) {
        try {
            const QList<MessageSummary> thread = co_await messages->listThreadMessages(accountId,
                                                                                       *message.threadId);
            if (!thread.isEmpty()) {
                ids.clear();
                for (const MessageSummary &m : thread)
                    ids << m.id;
            }
        } catch (...) {
            // The open message alone, then.
        }
    }
    // Counts the messages that could be trashed neither way. In a thread of 5 where 2 fail both
    // ways, the partial notice is given 2; with no failure, the other notice is given 5.
    int failures = 0;
    for (const QString &id : ids) {
        // The list may go (sign-out, another folder) while the conversation is worked through;
        // the messages it no longer holds still go through the server.
        const bool done = holder ? co_await holder->trashOne(id) : false;
        if (done)
            continue;
        // The second way, taken when the holder is gone or its trashOne() reported failure.
        // Exceptions are caught per message so that one refusal does not end the loop.
        bool trashed = false;
        try {
            if (messages) {
                co_await messages->trash(accountId, id);
                trashed = true;
            }
        } catch (...) {
            trashed = false;
        }
        if (!trashed)
            ++failures;
    }
    // Only the feedback depends on this test; the loop above runs to its end even if the ribbon
    // goes away meanwhile.
    if (!s->alive())
        co_return;
    s->closeReading();
    s->announce(failures > 0 ? texts.ribbonPartiallyIgnored(failures)
                             : texts.ribbonIgnoredCount(int(ids.size())));
}

QCoro::Task<> markAllAsRead(Shared s)
{
    QPointer<MessageListCubit> holder = s->holder;
    if (!holder)
        co_return;
    const AppL10n texts = textsFor(s->view);
    // The count is announced even when it is 0.
    const int count = co_await holder->markAllRead();
    if (s->alive())
        s->announce(texts.ribbonMarkedReadCount(count));
}

// The read state comes from the captured context, so the command reverses what was true when the
// context was taken, even if the list has changed since.
QCoro::Task<> toggleReadState(Shared s, RibbonContext context)
{
    QPointer<MessageListCubit> holder = s->holder;
    if (!holder)
        co_return;
    // With a selection the button only ever marks read: there is no bulk unread here.
    if (context.selectionActive())
        co_await holder->bulkSetRead(true);
    else if (context.single)
        co_await holder->setRead(context.single->id, !context.single->isRead);
}

QCoro::Task<> flagTarget(Shared s, RibbonContext context)
{
    QPointer<MessageListCubit> holder = s->holder;
    if (!holder || context.target.isEmpty())
        co_return;
    // The button never unflags.
    if (context.selectionActive())
        co_await holder->bulkSetFlagged();
    else
        co_await holder->setFlagged(context.target.first(), true);
}

// Success is silent; only a failure is announced.
QCoro::Task<> togglePinned(Shared s, RibbonContext context)
{
    QPointer<MessageListCubit> holder = s->holder;
    if (!holder || !context.single)
        co_return;
    const AppL10n texts = textsFor(s->view);
    const bool done = context.single->isPinned ? co_await holder->unpinOne(context.single->id)
                                               : co_await holder->pinOne(context.single->id);
    if (!done && s->alive())
        s->announce(texts.ribbonPinFailed());
}

QCoro::Task<> snoozeTarget(Shared s, RibbonContext context)
{
    // An empty target ends here, before the user is asked for a date that would apply to nothing.
    if (!s->hooks.pickSnooze || context.target.isEmpty())
        co_return;
    const std::optional<QDateTime> until = co_await s->hooks.pickSnooze();
    // Read only now, since the list may have changed while the picker was open.
    QPointer<MessageListCubit> holder = s->holder;
    if (!until || !s->alive() || !holder)
        co_return;
    // Snoozing a selection neither closes the reading pane nor announces a result.
    if (context.selectionActive()) {
        co_await holder->bulkSnooze(*until);
        co_return;
    }
    const bool done = holder ? co_await holder->snoozeOne(context.target.first(), *until) : false;
    if (done && s->alive())
        s->closeReading();
}

QCoro::Task<> categorizeSingle(Shared s, RibbonContext context)
{
    if (!s->hooks.editCategories || !context.single)
        co_return;
    const MessageSummary message = *context.single;
    // The dialog stays until the server takes the categories: a refusal is said in it.
    QPointer<MessageListCubit> holder = s->holder;
    // Passed to the dialog, which may call it much later, so it tests the state and the list anew.
    // An empty result means stored; an AppError is the refusal to show. As this is a coroutine
    // lambda, its captures live in the callable and not in the coroutine frame: the callable must
    // be kept until the task it returned has finished.
    RibbonHooks::CategoriesStore save =
        [s, holder, id = message.id](QList<kit::OutsideText> chosen) -> QCoro::Task<std::optional<AppError>> {
        // The list that holds the message is gone: nothing was stored, and the dialog says so.
        if (!s->alive() || !holder)
            co_return AppError(AppErrorKind::notFound);
        co_return co_await holder->categorizeOne(id, chosen);
    };
    co_await s->hooks.editCategories(message.categories, std::move(save));
}

QCoro::Task<> chatWithSender(Shared s, RibbonContext context)
{
    if (!context.single)
        co_return;
    const MessageSummary m = *context.single;
    const QString label = senderLabel(m);
    const QString status = co_await SuiteLinks::conversationAvec(m.fromAddress, label);
    if (s->alive())
        s->announce(status, false);
}

QCoro::Task<> shareMessageToChat(Shared s, RibbonContext context)
{
    if (!context.single)
        co_return;
    // The side app pane comes with the suite apps; until then the message is shared through the chat app's link.
    const MessageSummary m = *context.single;
    const AppL10n texts = textsFor(s->view);
    // A blank subject is replaced by the placeholder text, so the shared link still has a title.
    const QString subject = m.subject.isBlank() ? texts.noSubject() : m.subject.oneLine();
    const QString status = co_await SuiteLinks::partagerDansTalk(texts.ribbonTalkShareBody(
                                                                     m.fromAddress.oneLine()),
                                                                 subject);
    if (s->alive())
        s->announce(status, false);
}

// Runs one action on one message. The parameters are values because they must live in the
// coroutine frame across awaits. An action that lacks what it needs, such as a MOVE without a
// folder or a JUNK without a junk folder, is skipped, and so is an unknown type.
QCoro::Task<> applyQuickStepAction(QPointer<MessageListCubit> holder, QString id, QString type,
                                   std::optional<QString> value, RibbonContext context)
{
    if (!holder)
        co_return;
    if (type == QLatin1String("MARK_READ"))
        co_await holder->setRead(id, true);
    else if (type == QLatin1String("MARK_UNREAD"))
        co_await holder->setRead(id, false);
    else if (type == QLatin1String("FLAG"))
        co_await holder->setFlagged(id, true);
    else if (type == QLatin1String("UNFLAG"))
        co_await holder->setFlagged(id, false);
    else if (type == QLatin1String("MOVE")) {
        if (value && !value->isEmpty())
            co_await holder->moveOne(id, *value);
    } else if (type == QLatin1String("DELETE"))
        co_await holder->trashOne(id);
    else if (type == QLatin1String("ARCHIVE")) {
        if (context.archiveFolderId)
            co_await holder->moveOne(id, *context.archiveFolderId);
    } else if (type == QLatin1String("JUNK")) {
        if (context.junkFolderId)
            co_await holder->moveOne(id, *context.junkFolderId);
    }
}

// The value names a built-in step or, with the prefix qs:, one of the user's own; other values do
// nothing. The steps are a copy, so a reload of the user's list during the run does not disturb
// it.
QCoro::Task<> runSteps(Shared s, RibbonContext context, QString value, QList<QuickStep> steps)
{
    QPointer<MessageListCubit> holder = s->holder;
    if (!holder)
        co_return;
    QList<QuickStepAction> actions;
    if (value == QLatin1String("read-archive")) {
        // Checked before the first action: otherwise the messages would be marked read but not
        // archived, and the reading pane would close all the same.
        if (!context.archiveFolderId)
            co_return;
        actions = {{QStringLiteral("MARK_READ"), std::nullopt}, {QStringLiteral("ARCHIVE"), std::nullopt}};
    } else if (value == QLatin1String("read-trash")) {
        actions = {{QStringLiteral("MARK_READ"), std::nullopt}, {QStringLiteral("DELETE"), std::nullopt}};
    } else if (value.startsWith(QLatin1String("qs:"))) {
        // Drops the three characters of the prefix: qs:42 looks for the step whose id is 42.
        const QString id = value.mid(3);
        const auto step = std::find_if(steps.cbegin(), steps.cend(),
                                       [&](const QuickStep &q) { return q.id == id; });
        if (step == steps.cend())
            co_return;
        actions = step->actions;
    } else {
        co_return;
    }
    // One call at a time, message by message; a failed action does not stop the next one.
    for (const QString &id : context.target) {
        // All actions run on one message before the next message begins: 3 messages and 2 actions
        // make up to 6 calls in sequence.
        for (const QuickStepAction &action : actions) {
            // Tested before each action because both can change during the previous await. The run
            // then stops between two actions, and what was already done stays done.
            if (!holder || !s->owned)
                co_return;
            co_await applyQuickStepAction(holder, id, action.type, action.value, context);
        }
    }
    if (s->alive())
        s->closeReading();
}

} // namespace

// The list holder is not set here; it has to be placed in the shared state separately, and
// commands that need it return early while it is null.
RibbonActions::RibbonActions(QWidget *view, RibbonHooks hooks, std::shared_ptr<MessageRepository> messages,
                             std::shared_ptr<AccountRepository> accounts)
    : shared_(std::make_shared<RibbonShared>())
{
    shared_->view = view;
    shared_->hooks = std::move(hooks);
    shared_->messages = std::move(messages);
    shared_->accounts = std::move(accounts);
}

// Coroutines still running hold their own reference to the state, so it may live on after this.
// The flag tells them that the object that started them is gone; runSteps() stops on it.
RibbonActions::~RibbonActions()
{
    shared_->owned = false;
}

QCoro::Task<> RibbonActions::actOnTarget(RibbonContext context, TargetOperation operation,
                                         std::optional<QString> folderId)
{
    return actOn(shared_, std::move(context), operation, std::move(folderId));
}

QCoro::Task<> RibbonActions::remove(RibbonContext context)
{
    return actOn(shared_, std::move(context), TargetOperation::trash, std::nullopt);
}

QCoro::Task<> RibbonActions::archive(RibbonContext context)
{
    // Copied out before the call: the order in which a call's arguments are evaluated is not
    // fixed, so the id could otherwise be read from a context already moved from.
    const std::optional<QString> folder = context.archiveFolderId;
    if (!folder)
        return nothing();
    return actOn(shared_, std::move(context), TargetOperation::move, folder);
}

QCoro::Task<> RibbonActions::reportJunk(RibbonContext context)
{
    // The folder is copied first for the same reason as in archive(). Without a junk folder
    // nothing happens.
    const std::optional<QString> folder = context.junkFolderId;
    if (!folder)
        return nothing();
    return actOn(shared_, std::move(context), TargetOperation::move, folder);
}

QCoro::Task<> RibbonActions::moveTo(RibbonContext context, QString folderId)
{
    return actOn(shared_, std::move(context), TargetOperation::move, std::move(folderId));
}

QCoro::Task<> RibbonActions::block(RibbonContext context)
{
    return blockSender(shared_, std::move(context));
}

QCoro::Task<> RibbonActions::ignore(RibbonContext context)
{
    return ignoreConversation(shared_, std::move(context));
}

// The context is dropped: neither the selection nor the target reaches the coroutine, which works
// on the list as a whole.
QCoro::Task<> RibbonActions::markAllRead(RibbonContext)
{
    return markAllAsRead(shared_);
}

QCoro::Task<> RibbonActions::toggleRead(RibbonContext context)
{
    return toggleReadState(shared_, std::move(context));
}

QCoro::Task<> RibbonActions::flag(RibbonContext context)
{
    return flagTarget(shared_, std::move(context));
}

QCoro::Task<> RibbonActions::togglePin(RibbonContext context)
{
    return togglePinned(shared_, std::move(context));
}

QCoro::Task<> RibbonActions::snooze(RibbonContext context)
{
    return snoozeTarget(shared_, std::move(context));
}

QCoro::Task<> RibbonActions::categorize(RibbonContext context)
{
    return categorizeSingle(shared_, std::move(context));
}

QCoro::Task<> RibbonActions::chat(RibbonContext context)
{
    return chatWithSender(shared_, std::move(context));
}

QCoro::Task<> RibbonActions::shareToChat(RibbonContext context)
{
    return shareMessageToChat(shared_, std::move(context));
}

// The caller supplies the user's steps with each run; no list of them is kept here that would have
// to be updated.
QCoro::Task<> RibbonActions::runQuickStep(RibbonContext context, QString value, QList<QuickStep> steps)
{
    return runSteps(shared_, std::move(context), std::move(value), std::move(steps));
}

// Uses the same builder as blockSender(), so for the same address and folder it gives the JSON of
// the rule that command creates.
QByteArray RibbonActions::blockRuleJson(const kit::OutsideText &senderAddress, const QString &junkFolderId)
{
    return blockSenderRule(senderAddress, junkFolderId).toJson();
}

// Like rules() and retention() below, this starts no coroutine and depends on one hook; if the
// hook is not set, the command does nothing.
void RibbonActions::meeting()
{
    if (shared_->hooks.navigate)
        shared_->hooks.navigate(QStringLiteral("/calendar"));
}

void RibbonActions::rules()
{
    if (shared_->hooks.openSettings)
        shared_->hooks.openSettings(kRulesSubEntry);
}

// Only shows an explanatory text; no setting is changed here.
void RibbonActions::retention()
{
    const AppL10n texts = textsFor(shared_->view);
    if (shared_->hooks.inform)
        shared_->hooks.inform(texts.ribbonRetentionTitle(), texts.ribbonRetentionBody());
}

} // namespace ribbon
