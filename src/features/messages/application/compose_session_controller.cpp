/*
 * Keeps the open compose sessions and the id of the shown one, and notifies listeners after
 * changing either. Other methods reach a session by id through session(), and active() looks it up
 * afresh instead of holding a second pointer. Ids come from a rising counter, so the id of a
 * closed session matches no later one.
 */
#include "features/messages/application/compose_session_controller.h"

std::shared_ptr<ComposeSession> ComposeSessionController::open(QString accountId,
                                                               std::optional<QString> draftId,
                                                               std::optional<ComposePrefill> prefill,
                                                               std::shared_ptr<MailRefreshBus> refreshBus,
                                                               std::shared_ptr<MessageRepository> repository)
{
    if (draftId) {
        for (const auto &s : sessions_) {
            if (s->draftId() == draftId) {
                activeId_ = s->id();
                notifyListeners();
                return s;
            }
        }
    }
    auto session = std::make_shared<ComposeSession>(nextId_++, std::move(accountId), std::move(repository),
                                                    std::move(refreshBus), std::move(prefill),
                                                    std::move(draftId));
    sessions_.append(session);
    activeId_ = session->id();
    notifyListeners();
    return session;
}

std::shared_ptr<ComposeSession> ComposeSessionController::session(int id) const
{
    for (const auto &s : sessions_) {
        if (s->id() == id)
            return s;
    }
    return nullptr;
}

std::shared_ptr<ComposeSession> ComposeSessionController::active() const
{
    // Ids start at 0, so the optional itself tells whether a tab is shown; testing the number
    // would lose the first tab.
    return activeId_ ? session(*activeId_) : nullptr;
}

void ComposeSessionController::toggle(int id)
{
    // With nothing shown, activeId_ is empty and equals no id, so the given tab is activated.
    if (activeId_ == id)
        minimize();
    else
        activate(id);
}

void ComposeSessionController::activate(int id)
{
    if (!session(id))
        return;
    activeId_ = id;
    notifyListeners();
}

void ComposeSessionController::minimize()
{
    activeId_.reset();
    notifyListeners();
}

void ComposeSessionController::close(int id)
{
    // This copy keeps the session alive once it has left the list, so markClosed() still has an
    // object to work on.
    const auto closing = session(id);
    if (!closing)
        return;
    sessions_.removeOne(closing);
    closing->markClosed();
    if (activeId_ == id)
        activeId_.reset();
    notifyListeners();
}
