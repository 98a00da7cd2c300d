/*
 * Keeps the session status and moves it according to what the session repository answers. Its
 * coroutines hold a copy of the repository pointer and watch themselves through a QPointer, since
 * the cubit may be destroyed while they wait. A policy refusal is remembered beside the status: it
 * decides whether the next check renews or restores, and a completed check, sign-in or sign-out
 * clears it.
 */
#include "features/auth/application/session_cubit.h"

#include "core/error/app_error.h"
#include "features/auth/data/session_repository.h"
#include "kit/exception_text.h"

#include <QPointer>

SessionCubit::SessionCubit(std::shared_ptr<SessionRepository> repository, Hook stopRealtime, Hook purgeLocal,
                           QObject *parent)
    : kit::Cubit<SessionStatus>(SessionStatus::unknown, parent), repository_(std::move(repository)),
      stopRealtime_(std::move(stopRealtime)), purgeLocal_(std::move(purgeLocal))
{}

QCoro::Task<> SessionCubit::checkSession()
{
    QPointer<SessionCubit> self(this);
    auto repository = repository_;
    std::optional<AppTokenPolicyDeniedException> denial;
    const bool retrying = lastPolicyDenial_.has_value();
    bool restored = false;
    try {
        restored = retrying ? co_await repository->renewSession() : co_await repository->restoreSession();
    } catch (const AppTokenPolicyDeniedException &e) {
        // Copied out so that it can be handled after the check that the cubit still exists.
        denial = e;
    }
    if (!self)
        co_return;
    if (denial) {
        enterPolicyDenied(std::move(*denial));
        co_return;
    }
    lastPolicyDenial_.reset();
    emitIfChanged(restored ? SessionStatus::authenticated : SessionStatus::unauthenticated);
    // Sent after the status change, so listeners already read authenticated.
    if (restored)
        Q_EMIT sessionBegan();
}

void SessionCubit::renewalPolicyDenied(const QString &error)
{
    enterPolicyDenied(AppTokenPolicyDeniedException(error));
}

void SessionCubit::enterPolicyDenied(AppTokenPolicyDeniedException denial)
{
    qCWarning(lcSession).noquote()
        << QStringLiteral("Session refusee par la politique d acces (%1) : jetons conserves, motif affiche a "
                          "l utilisateur.")
               .arg(denial.error());
    // Stored before the status is emitted, so whoever reacts to policyDenied can read the reason.
    lastPolicyDenial_ = std::move(denial);
    emitIfChanged(SessionStatus::policyDenied);
}

QCoro::Task<> SessionCubit::login(QString email, QString password, std::optional<QString> mfaCode)
{
    QPointer<SessionCubit> self(this);
    auto repository = repository_;
    std::optional<AppError> failure;
    try {
        co_await repository->login(email, password, mfaCode);
    } catch (...) {
        failure = AppError::fromCurrent();
    }
    if (failure) {
        qCWarning(lcSession).noquote() << QStringLiteral("Echec login : ") + failure->logSummary();
        // The status falls back to unauthenticated, but a remembered policy refusal stays. The
        // error is thrown to the caller even if the cubit is gone.
        if (self)
            emitIfChanged(SessionStatus::unauthenticated);
        throw *failure;
    }
    if (!self)
        co_return;
    lastPolicyDenial_.reset();
    emitIfChanged(SessionStatus::authenticated);
    Q_EMIT sessionBegan();
}

// Stops realtime, ends the session, then purges local data. A failing hook is logged and skipped
// over; a failure of the repository leaves at once, before the purge and with the status
// unchanged.
QCoro::Task<> SessionCubit::logout()
{
    QPointer<SessionCubit> self(this);
    auto repository = repository_;
    // Local copies keep the hooks alive while they run, even if the cubit is destroyed.
    const Hook stop = stopRealtime_;
    const Hook purge = purgeLocal_;

    try {
        if (stop)
            co_await stop();
    } catch (...) {
        qCWarning(lcSession).noquote()
            << QStringLiteral("Fermeture du temps reel a la deconnexion echouee : ")
                   + kit::currentExceptionText();
    }
    co_await repository->logout();
    try {
        if (purge)
            co_await purge();
    } catch (...) {
        qCWarning(lcSession).noquote() << QStringLiteral("Purge du cache local a la deconnexion echouee : ")
                                              + kit::currentExceptionText();
    }
    if (!self)
        co_return;
    lastPolicyDenial_.reset();
    emitIfChanged(SessionStatus::unauthenticated);
}
