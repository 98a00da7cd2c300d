// An error said in the user's language: the catalogue's text for the common kinds (network,
// time-out, expired session, server fault), the fixed text of core/error's table otherwise.
#pragma once

#include "core/error/app_error.h"
#include "l10n/app_l10n.h"

QString appErrorText(const AppError &error, const AppL10n &texts);
