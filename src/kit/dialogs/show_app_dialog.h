// The one way the program opens a modal dialog: an in-window overlay (never a nested event
// loop), awaited for the value it is closed with.
//
//   kit::AppDialogBuilder buildDialog = [](kit::AppDialogRoute &route) {
//       auto *page = new MyDialogPage;
//       QObject::connect(page, &MyDialogPage::chosen, &route, [&route](QString v) { route.close(v); });
//       return page;
//   };
//   QVariant picked = co_await kit::showAppDialog(this, std::move(buildDialog));
//   if (!picked.isValid()) ... // dismissed (barrier click or Escape)
//
// The builder is a named local, never a lambda written inside the co_await expression: g++ 12
// destroys such a temporary (any aggregate temporary there) twice, freeing what it captured.
#pragma once

#include "kit/dialogs/app_dialog_route.h"

#include <QCoroTask>
#include <QVariant>

#include <functional>

namespace kit {

using AppDialogBuilder = std::function<QWidget *(AppDialogRoute &route)>;

// Opens the dialog over `context`'s window and completes with the value it is closed with;
// an invalid QVariant when it is dismissed or goes away with the window.
QCoro::Task<QVariant> showAppDialog(QWidget *context, AppDialogBuilder builder);
// The same, under the top edge of the window, centred across it (a popover of a command).
QCoro::Task<QVariant> showAppDialogAtTop(QWidget *context, AppDialogBuilder builder);
// The same, as a modal sheet sliding up from the bottom of `context`'s window.
QCoro::Task<QVariant> showBottomSheet(QWidget *context, AppDialogBuilder builder);

} // namespace kit
