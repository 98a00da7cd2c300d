// The open compose tabs, oldest first, and the one shown (none while every tab is
// minimised). The shell rebuilds its tab bar and panels whenever it notifies.
#pragma once

#include "features/messages/application/compose_session.h"
#include "kit/change_notifier.h"

#include <QList>

#include <functional>
#include <memory>
#include <optional>

class ComposeSessionController : public kit::ChangeNotifier {
    Q_OBJECT
public:
    ComposeSessionController() = default;

    // A reopened draft that already has a tab gets that tab back (the new arguments are then
    // ignored); anything else opens a new tab. The session returned is the one shown.
    std::shared_ptr<ComposeSession> open(QString accountId, std::optional<QString> draftId,
                                         std::optional<ComposePrefill> prefill,
                                         std::shared_ptr<MailRefreshBus> refreshBus,
                                         std::shared_ptr<MessageRepository> repository);

    QList<std::shared_ptr<ComposeSession>> sessions() const { return sessions_; }
    bool hasSessions() const { return !sessions_.isEmpty(); }
    std::shared_ptr<ComposeSession> active() const;
    std::shared_ptr<ComposeSession> session(int id) const;

    // Minimises the shown tab, or shows the given one.
    void toggle(int id);
    // Unknown ids do nothing.
    void activate(int id);
    // Shows the mail view again; every tab keeps its content.
    void minimize();
    // Handed to each compose panel as its minimise action.
    std::function<void()> minimizeAction()
    {
        return [this] { minimize(); };
    }
    // Ends the session: its notifiers go silent and its hooks empty. Unknown ids do nothing.
    void close(int id);

private:
    QList<std::shared_ptr<ComposeSession>> sessions_;
    std::optional<int> activeId_;
    int nextId_ = 0;
};
