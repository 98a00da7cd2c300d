// Starting a message from any view: a compose tab of the main window when the shell keeps
// compose sessions, else the modal compose dialog over the view.
#pragma once

#include "features/messages/domain/compose_prefill.h"

#include <QCoroTask>
#include <QString>

#include <optional>

class QWidget;
struct ComposeRequest;

enum class ComposeResponse { reply, replyAll, forward };

void launchCompose(QWidget *view, QString accountId, std::optional<ComposePrefill> prefill = std::nullopt,
                   std::optional<QString> draftId = std::nullopt);
// The same for a request the caller fills itself (its own repository, no refresh bus, ...).
void launchCompose(QWidget *view, ComposeRequest request);

// Loads the message and starts the reply, reply to all or forward of it. `ownAddress` (the
// answering mailbox) is left out of a reply to all. A failure to load starts nothing and says so
// in the window's notice area.
QCoro::Task<> launchResponse(QWidget *view, QString accountId, QString messageId, ComposeResponse response,
                             std::optional<kit::OutsideText> ownAddress = std::nullopt);

// Opens the template picker and starts a message from the chosen template.
QCoro::Task<> launchFromTemplate(QWidget *view, QString accountId);
