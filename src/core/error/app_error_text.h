// An error said in the user's language: the catalogue's text for the common kinds (network,
// time-out, expired session, server fault), the fixed text of core/error's table otherwise.
#pragma once

#include "core/error/app_error.h"
#include "l10n/app_l10n.h"

QString appErrorText(const AppError &error, const AppL10n &texts);

// A failure said where the person waits for the answer: `failed`, the sentence saying what did
// not happen, followed by the cause in appErrorText's words.
QString appFailureText(const QString &failed, const AppError &error, const AppL10n &texts);
