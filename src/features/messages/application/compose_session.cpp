/*
 * Links one compose tab to its listeners: setHooks stores the window's commands and announces the
 * change, until markClosed empties the hooks, refuses new ones and disconnects the notifiers for
 * good.
 */
#include "features/messages/application/compose_session.h"

ComposeSession::ComposeSession(int id, QString accountId, std::shared_ptr<MessageRepository> repository,
                               std::shared_ptr<MailRefreshBus> refreshBus,
                               std::optional<ComposePrefill> prefill, std::optional<QString> draftId)
    : id_(id), accountId_(std::move(accountId)), repository_(std::move(repository)),
      refreshBus_(std::move(refreshBus)), prefill_(std::move(prefill)), draftId_(std::move(draftId))
{}

QString ComposeSession::panelKey() const
{
    return QStringLiteral("composePanel_%1").arg(id_);
}

void ComposeSession::setHooks(ComposeSessionHooks hooks)
{
    // Hooks arriving after the close are dropped, so a closed session can't hold callbacks into a
    // window again.
    if (closed_)
        return;
    hooks_ = std::move(hooks);
    hooksChanged_.notifyListeners();
}

void ComposeSession::markClosed()
{
    // Emptied directly, without notifying hooksChanged_.
    hooks_ = {};
    closed_ = true;
    // The notifiers stay valid for whoever still holds the session; they just go silent.
    for (QObject *notifier :
         std::initializer_list<QObject *>{&subject_, &editor_, &ccBccVisible_, &hooksChanged_})
        QObject::disconnect(notifier, nullptr, nullptr, nullptr);
}
