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

QString senderLabel(const MessageSummary &m)
{
    if (m.fromName && !m.fromName->isEmpty())
        return *m.fromName;
    return m.fromAddress;
}

} // namespace

RibbonActions::RibbonActions(QWidget *view, RibbonHooks hooks, std::shared_ptr<MessageRepository> messages,
                             std::shared_ptr<AccountRepository> accounts)
    : view_(view), hooks_(std::move(hooks)), messages_(std::move(messages)), accounts_(std::move(accounts))
{}

void RibbonActions::announce(const QString &text, bool replace)
{
    if (hooks_.notify)
        hooks_.notify(text, replace);
}

void RibbonActions::closeReading()
{
    if (!hooks_.location || !hooks_.navigate)
        return;
    const QString path = QUrl(hooks_.location()).path(QUrl::FullyEncoded);
    const QStringList segments = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (segments.size() > 2 && segments.first() == QLatin1String("mail"))
        hooks_.navigate(QStringLiteral("/mail/") + segments.at(1));
}

QCoro::Task<> RibbonActions::actOnTarget(RibbonContext context, TargetOperation operation,
                                         std::optional<QString> folderId)
{
    QPointer<MessageListCubit> holder = holder_.data();
    if (!holder || context.target.isEmpty())
        co_return;
    if (operation == TargetOperation::move && !folderId)
        co_return;
    const AppL10n texts = textsFor(view_);
    if (context.selectionActive()) {
        const int changed = operation == TargetOperation::trash ? co_await holder->bulkTrash()
                                                                : co_await holder->bulkMove(*folderId);
        if (changed == 0 && alive())
            announce(texts.messageListBulkNoneSingle());
        co_return;
    }
    const QString id = context.target.first();
    const bool done = operation == TargetOperation::trash ? co_await holder->trashOne(id)
                                                          : co_await holder->moveOne(id, *folderId);
    if (!alive())
        co_return;
    // The reading pane closes only once the message really left; otherwise it stays with a word.
    if (done)
        closeReading();
    else
        announce(texts.messageListBulkNoneSingle());
}

QCoro::Task<> RibbonActions::remove(RibbonContext context)
{
    co_await actOnTarget(std::move(context), TargetOperation::trash);
}

QCoro::Task<> RibbonActions::archive(RibbonContext context)
{
    const std::optional<QString> folder = context.archiveFolderId;
    if (folder)
        co_await actOnTarget(std::move(context), TargetOperation::move, folder);
}

QCoro::Task<> RibbonActions::reportJunk(RibbonContext context)
{
    const std::optional<QString> folder = context.junkFolderId;
    if (folder)
        co_await actOnTarget(std::move(context), TargetOperation::move, folder);
}

QCoro::Task<> RibbonActions::moveTo(RibbonContext context, QString folderId)
{
    if (holder_)
        co_await actOnTarget(std::move(context), TargetOperation::move, folderId);
}

QByteArray RibbonActions::blockRuleJson(const QString &senderAddress, const QString &junkFolderId)
{
    return blockSenderRule(senderAddress, junkFolderId).toJson();
}

QCoro::Task<> RibbonActions::block(RibbonContext context)
{
    if (!context.single || !context.junkFolderId || !accounts_ || !hooks_.confirm)
        co_return;
    const MessageSummary message = *context.single;
    const QString junk = *context.junkFolderId;
    const AppL10n texts = textsFor(view_);
    const bool confirmed = co_await hooks_.confirm(texts.ribbonBlockTitle(message.fromAddress),
                                                   texts.ribbonBlockBody(), texts.ribbonBlock());
    if (!confirmed || !alive())
        co_return;
    QPointer<MessageListCubit> holder = holder_.data();
    if (!holder)
        co_return;
    const QString accountId = holder->accountId();
    const kit::OrderedJson rule = blockSenderRule(message.fromAddress, junk);
    bool ruleMade = false;
    try {
        co_await accounts_->createRule(accountId, rule);
        ruleMade = true;
    } catch (...) {
        ruleMade = false;
    }
    if (!ruleMade) {
        // A refused rule leaves the message where it is.
        if (alive())
            announce(texts.ribbonBlockRuleFailed());
        co_return;
    }
    if (!holder)
        co_return;
    co_await holder->moveOne(message.id, junk);
    if (!alive())
        co_return;
    closeReading();
    announce(texts.ribbonBlocked());
}

QCoro::Task<> RibbonActions::ignore(RibbonContext context)
{
    if (!context.single || !hooks_.confirm)
        co_return;
    const MessageSummary message = *context.single;
    const AppL10n texts = textsFor(view_);
    const bool confirmed = co_await hooks_.confirm(texts.ribbonIgnoreTitle(),
                                                   texts.ribbonIgnoreBody(senderLabel(message)),
                                                   texts.ribbonIgnore());
    QPointer<MessageListCubit> holder = holder_.data();
    if (!confirmed || !alive() || !holder)
        co_return;
    const QString accountId = holder->accountId();
    QStringList ids{message.id};
    if (message.threadId && messages_) {
        try {
            const QList<MessageSummary> thread = co_await messages_->listThreadMessages(accountId,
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
    int failures = 0;
    for (const QString &id : ids) {
        const bool done = holder ? co_await holder->trashOne(id) : false;
        if (done)
            continue;
        // Messages of the conversation that the list has not loaded go through the server directly.
        bool trashed = false;
        try {
            if (messages_) {
                co_await messages_->trash(accountId, id);
                trashed = true;
            }
        } catch (...) {
            trashed = false;
        }
        if (!trashed)
            ++failures;
    }
    if (!alive())
        co_return;
    closeReading();
    announce(failures > 0 ? texts.ribbonPartiallyIgnored(failures)
                          : texts.ribbonIgnoredCount(int(ids.size())));
}

QCoro::Task<> RibbonActions::markAllRead(RibbonContext)
{
    QPointer<MessageListCubit> holder = holder_.data();
    if (!holder)
        co_return;
    const int count = co_await holder->markAllRead();
    if (alive())
        announce(textsFor(view_).ribbonMarkedReadCount(count));
}

QCoro::Task<> RibbonActions::toggleRead(RibbonContext context)
{
    QPointer<MessageListCubit> holder = holder_.data();
    if (!holder)
        co_return;
    // With a selection the button only ever marks read: there is no bulk unread here.
    if (context.selectionActive())
        co_await holder->bulkSetRead(true);
    else if (context.single)
        co_await holder->setRead(context.single->id, !context.single->isRead);
}

QCoro::Task<> RibbonActions::flag(RibbonContext context)
{
    QPointer<MessageListCubit> holder = holder_.data();
    if (!holder || context.target.isEmpty())
        co_return;
    // The button never unflags.
    if (context.selectionActive())
        co_await holder->bulkSetFlagged();
    else
        co_await holder->setFlagged(context.target.first(), true);
}

QCoro::Task<> RibbonActions::togglePin(RibbonContext context)
{
    QPointer<MessageListCubit> holder = holder_.data();
    if (!holder || !context.single)
        co_return;
    const bool done = context.single->isPinned ? co_await holder->unpinOne(context.single->id)
                                               : co_await holder->pinOne(context.single->id);
    if (!done && alive())
        announce(textsFor(view_).ribbonPinFailed());
}

QCoro::Task<> RibbonActions::snooze(RibbonContext context)
{
    if (!hooks_.pickSnooze || context.target.isEmpty())
        co_return;
    const std::optional<QDateTime> until = co_await hooks_.pickSnooze();
    QPointer<MessageListCubit> holder = holder_.data();
    if (!until || !alive() || !holder)
        co_return;
    if (context.selectionActive()) {
        co_await holder->bulkSnooze(*until);
        co_return;
    }
    const bool done = co_await holder->snoozeOne(context.target.first(), *until);
    if (done && alive())
        closeReading();
}

QCoro::Task<> RibbonActions::categorize(RibbonContext context)
{
    if (!hooks_.editCategories || !context.single)
        co_return;
    const MessageSummary message = *context.single;
    const std::optional<QStringList> chosen = co_await hooks_.editCategories(message.categories);
    QPointer<MessageListCubit> holder = holder_.data();
    if (!chosen || !alive() || !holder)
        co_return;
    co_await holder->categorizeOne(message.id, *chosen);
}

QCoro::Task<> RibbonActions::chat(RibbonContext context)
{
    if (!context.single)
        co_return;
    const MessageSummary m = *context.single;
    const QString label = m.fromName && !m.fromName->isEmpty() ? *m.fromName : m.fromAddress;
    const QString status = co_await SuiteLinks::conversationAvec(m.fromAddress, label);
    if (alive())
        announce(status, false);
}

QCoro::Task<> RibbonActions::shareToChat(RibbonContext context)
{
    if (!context.single)
        co_return;
    // The side app pane comes with the suite apps; until then the message is shared through the chat app's link.
    const MessageSummary m = *context.single;
    const AppL10n texts = textsFor(view_);
    const QString subject = m.subject.trimmed().isEmpty() ? texts.noSubject() : m.subject;
    const QString status = co_await SuiteLinks::partagerDansTalk(texts.ribbonTalkShareBody(m.fromAddress),
                                                                 subject);
    if (alive())
        announce(status, false);
}

void RibbonActions::meeting()
{
    if (hooks_.navigate)
        hooks_.navigate(QStringLiteral("/calendar"));
}

void RibbonActions::rules()
{
    if (hooks_.openSettings)
        hooks_.openSettings(kRulesSubEntry);
}

void RibbonActions::retention()
{
    const AppL10n texts = textsFor(view_);
    if (hooks_.inform)
        hooks_.inform(texts.ribbonRetentionTitle(), texts.ribbonRetentionBody());
}

QCoro::Task<> RibbonActions::applyQuickStepAction(MessageListCubit *holder, const QString &id, QString type,
                                                  std::optional<QString> value, const RibbonContext &context)
{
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

QCoro::Task<> RibbonActions::runQuickStep(RibbonContext context, QString value, QList<QuickStep> steps)
{
    QPointer<MessageListCubit> holder = holder_.data();
    if (!holder)
        co_return;
    QList<QuickStepAction> actions;
    if (value == QLatin1String("read-archive")) {
        if (!context.archiveFolderId)
            co_return;
        actions = {{QStringLiteral("MARK_READ"), std::nullopt}, {QStringLiteral("ARCHIVE"), std::nullopt}};
    } else if (value == QLatin1String("read-trash")) {
        actions = {{QStringLiteral("MARK_READ"), std::nullopt}, {QStringLiteral("DELETE"), std::nullopt}};
    } else if (value.startsWith(QLatin1String("qs:"))) {
        const QString id = value.mid(3);
        const auto step = std::find_if(steps.cbegin(), steps.cend(),
                                       [&](const QuickStep &s) { return s.id == id; });
        if (step == steps.cend())
            co_return;
        actions = step->actions;
    } else {
        co_return;
    }
    // One call at a time, message by message; a failed action does not stop the next one.
    for (const QString &id : context.target) {
        for (const QuickStepAction &action : actions) {
            if (!holder)
                co_return;
            co_await applyQuickStepAction(holder, id, action.type, action.value, context);
        }
    }
    if (alive())
        closeReading();
}

} // namespace ribbon
