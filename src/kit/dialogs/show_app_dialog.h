// The one way the program opens a modal dialog: an in-window overlay (never a nested event
// loop), awaited for the value it is closed with.
//
//   QVariant picked = co_await kit::showAppDialog(this, [](kit::AppDialogRoute &route) {
//       auto *page = new MyDialogPage;
//       QObject::connect(page, &MyDialogPage::chosen, &route, [&route](QString v) { route.close(v); });
//       return page;
//   });
//   if (!picked.isValid()) ... // dismissed (barrier click or Escape)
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
// The same, as a modal sheet sliding up from the bottom of `context`'s window.
QCoro::Task<QVariant> showBottomSheet(QWidget *context, AppDialogBuilder builder);

} // namespace kit
