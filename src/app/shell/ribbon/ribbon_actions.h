// What the ribbon's message commands do, on the context captured when their button was
// refreshed: the target pattern (bulk on a selection, else the open message and closing the
// reading pane once it succeeded), blocking and ignoring, read state, flags, pins, quick
// steps. The window's pieces (navigation, dialogs, notices) come in as hooks so a test can
// stand in for them.
#pragma once

#include "app/shell/ribbon/ribbon_context.h"
#include "features/messages/application/message_list_cubit.h"
#include "features/messages/domain/quick_step.h"

#include <QCoroTask>
#include <QDateTime>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class AccountRepository;
class MessageRepository;
class QWidget;

namespace ribbon {

struct RibbonHooks {
    // Replaces the router's location.
    std::function<void(const QString &location)> navigate = {};
    // The router's current location ("" when unknown).
    std::function<QString()> location = {};
    // Opens the settings dialog, at the given sub-entry when one is named.
    std::function<void(std::optional<QString> subEntry)> openSettings = {};
    // Shows or hides the folder pane.
    std::function<void()> toggleSidebar = {};
    // A blank compose surface for the account; absent while the program has none.
    std::function<void(QString accountId)> openCompose = {};
    // A confirmation: answers true when the user confirms.
    std::function<QCoro::Task<bool>(QString title, QString body, QString confirmLabel)> confirm = {};
    // An information dialog with one close button.
    std::function<void(QString title, QString body)> inform = {};
    // A notice; `replace` hides the one on screen first.
    std::function<void(QString text, bool replace)> notify = {};
    // Asks until when to snooze: nothing when dismissed or abandoned.
    std::function<QCoro::Task<std::optional<QDateTime>>()> pickSnooze = {};
    // Edits a message's categories, kept on screen until `save` stores them: the new list
    // (possibly empty), nothing when cancelled.
    using CategoriesStore
        = std::function<QCoro::Task<std::optional<AppError>>(QList<kit::OutsideText> categories)>;
    std::function<QCoro::Task<std::optional<QList<kit::OutsideText>>>(QList<kit::OutsideText> current,
                                                                      CategoriesStore save)>
        editCategories = {};
};

// What a running command needs after it first waits: it outlives the RibbonActions that
// started it, and says whether the ribbon is still there to be acted on.
struct RibbonShared {
    QPointer<QWidget> view;
    RibbonHooks hooks;
    std::shared_ptr<MessageRepository> messages;
    std::shared_ptr<AccountRepository> accounts;
    QPointer<MessageListCubit> holder;
    // Cleared when the RibbonActions goes, even while its view is still being torn down.
    bool owned = true;

    bool alive() const { return owned && !view.isNull(); }
    void announce(const QString &text, bool replace = true) const;
    void closeReading() const;
};

// The commands run as detached coroutines that can outlive this object (sign-out, session
// expiry or a module switch while Ignore works through a long conversation). Everything a
// command touches after its first suspension lives in a shared state that each command holds
// for itself, and it checks that state after every await, never a member of this object.
class RibbonActions {
public:
    RibbonActions(QWidget *view, RibbonHooks hooks, std::shared_ptr<MessageRepository> messages,
                  std::shared_ptr<AccountRepository> accounts);
    ~RibbonActions();
    RibbonActions(const RibbonActions &) = delete;
    RibbonActions &operator=(const RibbonActions &) = delete;

    void setListHolder(MessageListCubit *holder) { shared_->holder = holder; }
    MessageListCubit *listHolder() const { return shared_->holder; }
    const RibbonHooks &hooks() const { return shared_->hooks; }

    enum class TargetOperation { trash, move };
    // The target pattern: bulk on a selection (the reading pane stays), else the single form
    // on the first target, closing the reading pane only when it succeeded.
    QCoro::Task<> actOnTarget(RibbonContext context, TargetOperation operation,
                              std::optional<QString> folderId = std::nullopt);
    QCoro::Task<> remove(RibbonContext context);
    QCoro::Task<> archive(RibbonContext context);
    QCoro::Task<> reportJunk(RibbonContext context);
    QCoro::Task<> moveTo(RibbonContext context, QString folderId);
    QCoro::Task<> block(RibbonContext context);
    QCoro::Task<> ignore(RibbonContext context);
    QCoro::Task<> markAllRead(RibbonContext context);
    QCoro::Task<> toggleRead(RibbonContext context);
    QCoro::Task<> flag(RibbonContext context);
    QCoro::Task<> togglePin(RibbonContext context);
    // Bulk on a selection; else the target's first message, closing the reading pane once it
    // is snoozed.
    QCoro::Task<> snooze(RibbonContext context);
    QCoro::Task<> categorize(RibbonContext context);
    QCoro::Task<> chat(RibbonContext context);
    QCoro::Task<> shareToChat(RibbonContext context);
    void meeting();
    void rules();
    void retention();

    // Quick steps: "read-archive", "read-trash", or "qs:" followed by a step's id. Every
    // action runs on one message at a time, all of a message's actions before the next.
    QCoro::Task<> runQuickStep(RibbonContext context, QString value, QList<QuickStep> steps);

    // Goes back from "/mail/<folder>/<id>" to "/mail/<folder>".
    void closeReading() { shared_->closeReading(); }
    // The rule that sends the sender's mail to the junk folder, in the server's key order.
    static QByteArray blockRuleJson(const kit::OutsideText &senderAddress, const QString &junkFolderId);

private:
    std::shared_ptr<RibbonShared> shared_;
};

} // namespace ribbon
