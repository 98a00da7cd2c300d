// An editor whose save must not lose what was typed: it stays over the window until the save
// of what it closes with succeeds or the person gives it up (Cancel, Escape, a click beside
// it). A failed save leaves the editor as the person left it, and the failure is said while
// the editor stands (a notice above it, a line in it), so a second Save tries again.
//
//   kit::EditorSave save = [repo](QVariant value) -> QCoro::Task<std::optional<QString>> {
//       try { co_await repo->store(value.value<Thing>()); co_return std::nullopt; }
//       catch (...) { co_return failureText(AppError::fromCurrent()); }
//   };
//   const QVariant saved = co_await kit::showEditorUntilSaved(this, buildEditor, save, sayIt);
//
// The page closes its route with the value to save (route.close(value)) and with nothing to
// give up, as any dialog page does; it may follow AppDialogRoute::submittingChanged to show
// itself busy. This is the one place a dialog's page has its work stored on the server: a page
// never starts a server write of its own (scripts/check-dialog-writes.sh fails on one), since
// nothing would then keep it on screen while the write runs or bring back what was typed when
// the write fails.
#pragma once

#include "kit/dialogs/show_app_dialog.h"

#include <QString>

#include <functional>
#include <optional>

namespace kit {

// Saves the value the editor closed with: nothing when it is stored, else the text that says
// why not (the cause included).
using EditorSave = std::function<QCoro::Task<std::optional<QString>>(QVariant value)>;
// Says a failed save to the person while the editor stays.
using SaveFailureSink = std::function<void(const QString &text)>;

// Completes with the value that was saved, or an invalid QVariant when nothing was: the person
// gave the editor up (or it went away with its window) and no save of it succeeded. An editor
// given up while its save runs completes when that save answers, with the value when it was
// stored after all.
QCoro::Task<QVariant> showEditorUntilSaved(
    QWidget *context, AppDialogBuilder builder, EditorSave save, SaveFailureSink said,
    AppDialogRoute::Placement placement = AppDialogRoute::Placement::centred);

} // namespace kit
