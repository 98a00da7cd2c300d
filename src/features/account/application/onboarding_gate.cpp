/*
 * Decides whether the welcome screen is due from two server answers, the stored settings first and
 * the account list second, and keeps the result as one shared task for the life of the gate.
 * shouldShow starts that task or joins it, while markSeen swaps it for a finished false before it
 * saves the flag.
 */
#include "features/account/application/onboarding_gate.h"

#include "core/error/app_error.h"
#include "features/account/data/account_repository.h"

#include <QLoggingCategory>

namespace {

Q_LOGGING_CATEGORY(lcOnboarding, "OnboardingGate")

} // namespace

OnboardingGate::OnboardingGate(std::shared_ptr<AccountRepository> repository)
    : repository_(std::move(repository))
{}

QCoro::Task<bool> OnboardingGate::shouldShow()
{
    if (!decision_.isValid())
        decision_ = kit::SharedTask<bool>::start([this] { return decide(); });
    // markSeen may replace decision_ during the wait; the local handle keeps the task this caller
    // joined.
    auto decision = decision_;
    co_return co_await decision.get();
}

QCoro::Task<bool> OnboardingGate::decide()
{
    auto repository = repository_;
    try {
        const auto settings = co_await repository->loadUserSettings();
        for (const auto &entry : settings) {
            if (entry.first == QLatin1String("onboardingSeen") && entry.second == QLatin1String("true"))
                co_return false;
        }
        const auto accounts = co_await repository->loadAccounts();
        for (const auto &account : accounts) {
            // One account of another transport is enough for false; an empty list, or one with
            // just INTERNAL accounts in any case, gives true.
            if (account.transportType.toUpper() != QLatin1String("INTERNAL"))
                co_return false;
        }
        co_return true;
    } catch (...) {
        // An error never shows the welcome screen.
        co_return false;
    }
}

QCoro::Task<> OnboardingGate::markSeen()
{
    decision_ = kit::SharedTask<bool>::ready(false);
    auto repository = repository_;
    try {
        AccountRepository::SettingsMap seen{{QStringLiteral("onboardingSeen"), QStringLiteral("true")}};
        co_await repository->updateUserSettings(seen);
    } catch (...) {
        // The welcome screen is already passed for this run; the next start may show it again.
        qCInfo(lcOnboarding).noquote()
            << "Ecran d accueil non marque comme vu :" << AppError::fromCurrent().logSummary();
    }
}
