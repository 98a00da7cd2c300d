// Keeps a widget's texts in the display language: `apply` runs now with the catalogue the
// widget reads, and again with the new one after each change of language, whether the view is
// shown or kept. A view that sets a text from the catalogue outside a rebuild sets it here.
//
//   followLanguage(button, [button](const AppL10n &t) { button->setText(t.actionReply()); });
#pragma once

#include "l10n/app_l10n.h"

#include <functional>

class QWidget;

void followLanguage(QWidget *widget, std::function<void(const AppL10n &)> apply);
