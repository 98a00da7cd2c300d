/*
 * Loads the default account's signature and automatic reply into one state, and saves either of
 * them through the account repository. load() goes from loading to loaded or error. Both saves
 * start from idleLoaded(), which refuses them unless a loaded state is current and idle, and mark
 * that state as saving before they await. The cubit may be destroyed during an await, so a
 * QPointer is checked before it is touched again. A failed save goes through failSave(), which
 * keeps the loaded values and adds the error.
 */
#include "features/settings/application/mail_settings_cubit.h"

#include "core/error/app_error.h"
#include "features/account/data/account_repository.h"

#include <QPointer>
#include <algorithm>

namespace {

const QString kNoAccount = QStringLiteral("Aucun compte mail sur ce workspace.");
const QString kMessageRequired = QStringLiteral("Le message de réponse automatique est obligatoire.");
const QString kEndAfterStart = QStringLiteral("La date de fin doit être postérieure à la date de début.");
const QString kReplyOn = QStringLiteral("Réponse automatique activée.");
const QString kReplyOff = QStringLiteral("Réponse automatique désactivée.");
const QString kSignatureSaved = QStringLiteral("Signature enregistree.");
const QString kSignatureCleared = QStringLiteral("Signature effacee.");

// Null while the state is loading or failed. The pointer leads into the state passed in, so it
// must not be kept past the next change of state.
const MailSettingsLoaded *loadedOf(const MailSettingsState &state)
{
    return std::get_if<MailSettingsLoaded>(&state);
}

} // namespace

MailSettingsCubit::MailSettingsCubit(std::shared_ptr<AccountRepository> accountRepository)
    : kit::Cubit<MailSettingsState>(MailSettingsLoading{}), accountRepository_(std::move(accountRepository))
{}

std::optional<QString> MailSettingsCubit::validateAutoReply(const AutoReplySettings &settings)
{
    // The message is required only for an enabled reply: switching the reply off works with a
    // blank one.
    if (settings.enabled && (!settings.message || settings.message->isBlank()))
        return kMessageRequired;
    // Checked for a disabled reply too. Equal dates are refused, and a missing start or end leaves
    // the period open on that side.
    if (settings.start && settings.end && !(*settings.end > *settings.start))
        return kEndAfterStart;
    return std::nullopt;
}

std::optional<MailSettingsLoaded> MailSettingsCubit::idleLoaded() const
{
    const MailSettingsLoaded *loaded = loadedOf(state());
    if (!loaded || loaded->saving)
        return std::nullopt;
    // A copy, so that the saves can still read the account id after an await, when state() may
    // hold something else.
    return *loaded;
}

void MailSettingsCubit::failSave(std::exception_ptr failure)
{
    // If a load replaced the loaded state meanwhile, the failure is dropped. The reply revision
    // stays the same here, so a panel keeps what the user typed.
    if (const MailSettingsLoaded *loaded = loadedOf(state()))
        emitState(loaded->copyWith({.saving = false, .error = mailErrorMessage(AppError::from(failure))}));
}

QCoro::Task<> MailSettingsCubit::load()
{
    QPointer<MailSettingsCubit> self(this);
    auto repository = accountRepository_;
    // The loading state carries no revision, so the highest one is noted before it is replaced.
    // After a first load (1) and two saved replies (3), the next load hands out 4 instead of 2.
    if (const auto *before = std::get_if<MailSettingsLoaded>(&state()))
        loadedRevisions_ = std::max(loadedRevisions_, before->autoReplyRevision);
    emitState(MailSettingsLoading{});
    try {
        const QList<MailAccount> accounts = co_await repository->loadAccounts();
        if (!self)
            co_return;
        if (accounts.isEmpty()) {
            emitState(MailSettingsError{kNoAccount});
            co_return;
        }
        // The first account serves when none is marked as default; the first marked one wins when
        // several are.
        MailAccount account = accounts.constFirst();
        for (const MailAccount &a : accounts)
            if (a.isDefault) {
                account = a;
                break;
            }
        // Both requests start before either is awaited.
        auto signatureTask = repository->loadSignature(account.id);
        auto autoReplyTask = repository->loadAutoReply(account.id);
        // Each await has its own try, so a failed signature does not keep the reply from being
        // awaited. When both fail, the signature's failure is the one reported.
        std::exception_ptr failure;
        std::optional<QString> signature;
        AutoReplySettings autoReply;
        try {
            signature = co_await std::move(signatureTask);
        } catch (...) {
            failure = std::current_exception();
        }
        try {
            autoReply = co_await std::move(autoReplyTask);
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
        if (failure)
            std::rethrow_exception(failure);
        if (!self)
            co_return;
        emitState(MailSettingsLoaded{account.id, account.emailAddress, signature, autoReply, false,
                                     std::nullopt, std::nullopt, ++loadedRevisions_});
    } catch (...) {
        if (self)
            emitState(MailSettingsError{mailErrorMessage(AppError::fromCurrent())});
    }
}

QCoro::Task<> MailSettingsCubit::saveAutoReply(AutoReplySettings settings)
{
    const std::optional<MailSettingsLoaded> loaded = idleLoaded();
    if (!loaded)
        co_return;
    if (const std::optional<QString> problem = validateAutoReply(settings)) {
        emitState(loaded->copyWith({.error = problem, .clearNotice = true}));
        co_return;
    }
    // Emitted before the first suspension, so a second save started meanwhile finds saving set and
    // returns.
    emitState(loaded->copyWith({.saving = true, .clearNotice = true, .clearError = true}));
    QPointer<MailSettingsCubit> self(this);
    auto repository = accountRepository_;
    try {
        const AutoReplySettings stored = co_await repository->updateAutoReply(loaded->accountId, settings);
        if (!self)
            co_return;
        // The state is read again because a load may have run during the await; building on the
        // copy taken before would bring its old values back.
        if (const MailSettingsLoaded *now = loadedOf(state()))
            emitState(now->copyWith(
                {.autoReply = stored, .saving = false, .savedNotice = stored.enabled ? kReplyOn : kReplyOff}));
    } catch (...) {
        if (self)
            failSave(std::current_exception());
    }
}

QCoro::Task<> MailSettingsCubit::saveSignature(std::optional<QString> html)
{
    const std::optional<MailSettingsLoaded> loaded = idleLoaded();
    if (!loaded)
        co_return;
    emitState(loaded->copyWith({.saving = true, .clearNotice = true, .clearError = true}));
    QPointer<MailSettingsCubit> self(this);
    auto repository = accountRepository_;
    try {
        const std::optional<QString> stored = co_await repository->updateSignature(loaded->accountId, html);
        if (!self)
            co_return;
        if (const MailSettingsLoaded *now = loadedOf(state())) {
            // copyWith() reads an empty signature as "keep the current one", so a cleared
            // signature needs the clearSignature flag.
            if (stored)
                emitState(now->copyWith(
                    {.signatureHtml = stored, .saving = false, .savedNotice = kSignatureSaved}));
            else
                emitState(now->copyWith(
                    {.saving = false, .savedNotice = kSignatureCleared, .clearSignature = true}));
        }
    } catch (...) {
        if (self)
            failSave(std::current_exception());
    }
}
