// The one entry point of every screen that starts a message: a compose tab of the main
// window when the session controller is registered, else (or on request) a modal dialog.
#pragma once

#include "features/messages/application/compose_cubit.h"
#include "features/messages/domain/compose_prefill.h"

#include <QCoroTask>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class ComposeSession;
class MailRefreshBus;
class MessageRepository;

struct ComposeRequest {
    QString accountId;
    std::shared_ptr<MessageRepository> repository = nullptr;
    std::optional<QString> draftId = std::nullopt; // a draft being reopened
    bool outsideShell = false;                     // always the modal dialog
    std::optional<ComposePrefill> prefill = std::nullopt;
    std::shared_ptr<MailRefreshBus> refreshBus = nullptr;
};

// What the calling view offers when the message is written in a dialog.
struct ComposeDialogHost {
    // Shows the modal compose window; true when the message was sent.
    std::function<QCoro::Task<bool>(ComposeRequest)> showDialog;
    // The caller's notice area, and the text it shows after a send ("Message sent."), both
    // taken before the dialog opens: the caller may be gone when it closes.
    std::function<void(const QString &)> showNotice;
    QString sentText;
};

// Completes when the tab is opened, or when the dialog has closed and its notice was shown.
QCoro::Task<> openComposeSurface(ComposeRequest request, ComposeDialogHost host);

// The user's undo-send setting in seconds (absent: 5), clamped to 0..30.
std::chrono::milliseconds composeUndoDelay(std::optional<int> undoSendSeconds);

// The state holder of a compose window, with the registered outbox when there is one.
std::unique_ptr<ComposeCubit> makeComposeCubit(const ComposeRequest &request,
                                               std::chrono::milliseconds undoDelay);
std::unique_ptr<ComposeCubit> makeComposeCubit(const ComposeSession &session,
                                               std::chrono::milliseconds undoDelay);
