/*
 * Chooses between the translated catalogue and the fixed French texts of mailErrorMessage.
 */
#include "core/error/app_error_text.h"

// A listed code shows itself by changing mailErrorMessage's answer compared with the bare kind. An
// unlisted code changes nothing, so a timeout carrying one still gets the catalogue's text.
QString appErrorText(const AppError &error, const AppL10n &texts)
{
    // A machine code of the server names the cause more exactly than the kind does.
    if (error.code() && mailErrorMessage(error) != mailErrorMessage(AppError(error.kind())))
        return mailErrorMessage(error);
    switch (error.kind()) {
    case AppErrorKind::network:
        return texts.errorNetwork();
    case AppErrorKind::timeout:
        return texts.errorTimeout();
    case AppErrorKind::unauthorized:
        return texts.errorSession();
    case AppErrorKind::server:
        return texts.errorServer();
    default:
        return mailErrorMessage(error);
    }
}

QString appFailureText(const QString &failed, const AppError &error, const AppL10n &texts)
{
    return failed + QLatin1Char(' ') + appErrorText(error, texts);
}
