/*
 * Drives the steps of adding an account through immutable states: email, configure, then either
 * done (password) or consent and done (OAuth). Each asynchronous method marks the state busy,
 * works on copies of what it needs, and touches the cubit again only after checking that it still
 * exists. Exceptions become user text inside the handlers, and clean-up runs after them. The
 * consent step ends in one of two ways: a realtime event for the account, or a folder sync asked
 * for by verifyConsent().
 */
#include "features/account/application/add_account_cubit.h"

#include "core/realtime/mail_realtime_service.h"
#include "features/account/data/account_repository.h"
#include "kit/http/local_http_url.h"
#include "kit/launcher/launcher.h"
#include "kit/ordered_json.h"

#include <QLoggingCategory>
#include <QPointer>

namespace {

Q_LOGGING_CATEGORY(lcAddAccount, "AddAccountCubit")

const QString kCodeNoSubmission = QStringLiteral("ACCOUNT_NO_SUBMISSION_SERVER");
const QString kCodeMissingCredentials = QStringLiteral("ACCOUNT_MISSING_CREDENTIALS");
const QString kCodeProviderUnavailable = QStringLiteral("OAUTH_PROVIDER_UNAVAILABLE");
const QString kCodeDomainNotVerified = QStringLiteral("DOMAIN_NOT_VERIFIED");

// Gives nothing for an absent or unknown code, so each caller picks its own fallback: messageFor()
// goes by the error's kind, verifyConsent() says the consent is pending.
std::optional<QString> codeText(const AppError &error)
{
    if (!error.code())
        return std::nullopt;
    const QString &code = *error.code();
    if (code == kCodeNoSubmission)
        return QStringLiteral(
            "Ce compte n'a pas de serveur d'envoi configuré. Renseignez-le dans ses paramètres, "
            "puis réessayez.");
    if (code == kCodeMissingCredentials)
        return QStringLiteral(
            "Aucun identifiant d'envoi pour ce compte. Déposez son mot de passe avant d'envoyer.");
    if (code == kCodeProviderUnavailable)
        return QStringLiteral("La connexion par ce fournisseur n'est pas disponible sur ce serveur : aucune "
                              "application n'y est déclarée.");
    if (code == kCodeDomainNotVerified)
        return QStringLiteral(
            "Ce domaine n'est pas encore vérifié. Terminez la preuve DNS avant de l'utiliser.");
    return std::nullopt;
}

// Called from catch handlers only, since it reads the exception being handled.
QString currentMessage()
{
    return AddAccountCubit::messageFor(AppError::fromCurrent());
}

// The platform launcher in external mode, behind the browser rule.
QCoro::Task<bool> launchExternal(std::shared_ptr<kit::Launcher> launcher, QUrl url)
{
    // A url turned down here gives the same false as a launcher that could not open it, so callers
    // show one message for both.
    if (!AddAccountCubit::mayOpenInBrowser(url))
        co_return false;
    co_return co_await launcher->openUrl(url, kit::LaunchMode::externalApplication);
}

// Deleting the half-created account is best effort: the user already has an error to read.
QCoro::Task<> safeDelete(std::shared_ptr<AccountRepository> repository, QString accountId)
{
    // Swallows every exception, so callers can go on to emit their own error afterwards.
    try {
        co_await repository->deleteAccount(accountId);
    } catch (...) {
        qCInfo(lcAddAccount).noquote()
            << "Compte ajoute a moitie non supprime :" << AppError::fromCurrent().logSummary();
    }
}

// Leaves out the settings that discovery did not find instead of writing nulls: a provider with
// just an IMAP host and port gives an object of two keys.
kit::OrderedJson oauthConfig(const DiscoveredProvider &p)
{
    kit::OrderedJson config = kit::OrderedJson::object();
    if (p.imapHost)
        config.insert(QStringLiteral("imapHost"), *p.imapHost);
    if (p.imapPort)
        config.insert(QStringLiteral("imapPort"), *p.imapPort);
    if (p.socketType)
        config.insert(QStringLiteral("socketType"), *p.socketType);
    if (p.smtpHost)
        config.insert(QStringLiteral("smtpHost"), *p.smtpHost);
    if (p.smtpPort)
        config.insert(QStringLiteral("smtpPort"), *p.smtpPort);
    return config;
}

} // namespace

AddAccountState AddAccountState::copyWith(const Changes &c) const
{
    // An unset change means "keep", so `added` and `consentUrl` cannot be emptied this way;
    // dropping them takes a state built anew, as in emitFresh() and reset().
    AddAccountState next = *this;
    if (c.step)
        next.step = *c.step;
    if (c.busy)
        next.busy = *c.busy;
    if (c.added)
        next.added = c.added;
    if (c.consentUrl)
        next.consentUrl = c.consentUrl;
    // clearError wins over an error given in the same change.
    next.error = c.clearError ? std::nullopt : c.error;
    if (c.clearTest)
        next.testResult.reset();
    else if (c.testResult)
        next.testResult = c.testResult;
    return next;
}

AddAccountCubit::AddAccountCubit(std::shared_ptr<AccountRepository> repository, MailRealtimeService *events,
                                 std::shared_ptr<kit::Launcher> launcher)
    : kit::Cubit<AddAccountState>(AddAccountState{}), repository_(std::move(repository)),
      launcher_(launcher ? std::move(launcher) : kit::Launcher::current())
{
    // `this` as the context object makes Qt drop the connection when the cubit is destroyed;
    // close() drops it earlier.
    if (events)
        subscription_ = QObject::connect(events, &MailRealtimeService::events, this,
                                         [this](const MailRealtimeEvent &e) { onRealtimeEvent(e); });
}

AddAccountCubit::~AddAccountCubit() = default;

void AddAccountCubit::close()
{
    // Disconnects before closing, so that no realtime event can emit on a closed cubit.
    QObject::disconnect(subscription_);
    kit::Cubit<AddAccountState>::close();
}

bool AddAccountCubit::mayOpenInBrowser(const QUrl &url)
{
    return kit::isHttpsOrLocalHttp(url);
}

QString AddAccountCubit::messageFor(const AppError &error)
{
    // The server's code says more than the error's kind, so it is tried first.
    if (const auto text = codeText(error))
        return *text;
    switch (error.kind()) {
    case AppErrorKind::network:
        return QStringLiteral("Serveur injoignable. Verifiez votre connexion.");
    case AppErrorKind::timeout:
        return QStringLiteral("Le serveur met trop de temps a repondre.");
    case AppErrorKind::unauthorized:
        return QStringLiteral("Session expiree. Reconnectez-vous.");
    case AppErrorKind::conflict:
        return QStringLiteral("Cette adresse est deja connectee.");
    default:
        return QStringLiteral("Verifiez les informations saisies, puis reessayez.");
    }
}

void AddAccountCubit::emitFresh(AddAccountStep step, std::optional<MailAccount> added,
                                std::optional<ConnectionTest> testResult)
{
    // `added` comes by value because onRealtimeEvent() passes state().added, which belongs to the
    // state replaced here. An earlier consentUrl and error are dropped.
    AddAccountState next;
    next.step = step;
    next.provider = state().provider;
    next.added = std::move(added);
    next.testResult = std::move(testResult);
    emitState(std::move(next));
}

QCoro::Task<> AddAccountCubit::discover(QString address)
{
    const QString trimmed = address.trimmed();
    if (trimmed.isEmpty()) {
        // A blank address is answered at once, with no request and no busy state.
        emitChanges({.error = kEmptyAddress});
        co_return;
    }
    emitChanges({.busy = true, .clearError = true});
    // The cubit may be destroyed while a request runs; `self` then turns null. The repository is
    // copied too, so the request does not depend on the cubit's member.
    QPointer<AddAccountCubit> self(this);
    auto repository = repository_;
    std::optional<DiscoveredProvider> found;
    QString failure;
    try {
        found = DiscoveredProvider::fromJson(co_await repository->discoverProvider(trimmed));
    } catch (...) {
        failure = currentMessage();
    }
    if (!self)
        co_return;
    if (!found) {
        emitChanges({.busy = false, .error = failure});
        co_return;
    }
    // Starts from an empty state so that nothing of an earlier attempt (error, test result,
    // account) stays; busy falls back to false.
    AddAccountState next;
    next.step = AddAccountStep::configure;
    next.provider = std::move(found);
    emitState(std::move(next));
}

// Reaches the same state as a successful discover(), without a request.
void AddAccountCubit::useProvider(const DiscoveredProvider &provider)
{
    AddAccountState next;
    next.step = AddAccountStep::configure;
    next.provider = provider;
    emitState(std::move(next));
}

QCoro::Task<> AddAccountCubit::connectOAuth()
{
    if (!state().provider)
        co_return;
    // A copy, because the state can be replaced while the requests below are awaited.
    const DiscoveredProvider provider = *state().provider;
    emitChanges({.busy = true, .clearError = true});
    QPointer<AddAccountCubit> self(this);
    auto repository = repository_;
    auto launcher = launcher_;
    std::optional<MailAccount> account;
    std::optional<QUrl> url;
    bool opened = false;
    QString failure;
    try {
        // The account has to exist first: startOAuth() needs its id. `opened` turns true only when
        // creation, start and launch have all gone through, so it alone tells success from failure
        // below.
        account = co_await repository->connectAccount(provider.accountType, QStringLiteral("OAUTH2"),
                                                      provider.emailAddress, oauthConfig(provider),
                                                      provider.transportType);
        url = co_await repository->startOAuth(account->id);
        opened = co_await launchExternal(launcher, *url);
        if (!opened)
            failure = kBrowserRefused;
    } catch (...) {
        failure = currentMessage();
    }
    if (!opened) {
        // Co-awaiting is not allowed in a handler, so the clean-up runs here.
        if (account)
            co_await safeDelete(repository, account->id);
        if (self)
            emitChanges({.busy = false, .error = failure});
        co_return;
    }
    if (self)
        emitChanges({.step = AddAccountStep::consent,
                     .busy = false,
                     .added = account,
                     .consentUrl = url,
                     .clearError = true});
}

QCoro::Task<> AddAccountCubit::connectImap(QString host, QString password, int port, QString protocol,
                                           QString socketType, QString username, Smtp smtp)
{
    if (!state().provider)
        co_return;
    const DiscoveredProvider provider = *state().provider;
    emitChanges({.busy = true, .clearError = true, .clearTest = true});
    // "pop3" gives POP3; "imap", an empty string or any other value gives IMAP.
    const QString type = protocol.toUpper() == QLatin1String("POP3") ? QStringLiteral("POP3")
                                                                     : QStringLiteral("IMAP");
    const bool pop = type == QLatin1String("POP3");
    kit::OrderedJson config = kit::OrderedJson::object();
    // The protocol picks the names of the host and port keys; the other keys are the same for
    // both.
    config.insert(pop ? QStringLiteral("pop3Host") : QStringLiteral("imapHost"), host);
    config.insert(pop ? QStringLiteral("pop3Port") : QStringLiteral("imapPort"), port);
    config.insert(QStringLiteral("socketType"), socketType);
    config.insert(QStringLiteral("username"), username);
    // A value given by the user wins over the discovered one, and the key is left out when there
    // is neither. With no port typed and 587 discovered, 587 is sent.
    if (const auto smtpHost = smtp.host ? smtp.host : provider.smtpHost)
        config.insert(QStringLiteral("smtpHost"), *smtpHost);
    if (const auto smtpPort = smtp.port ? smtp.port : provider.smtpPort)
        config.insert(QStringLiteral("smtpPort"), *smtpPort);
    if (smtp.username && !smtp.username->isEmpty())
        config.insert(QStringLiteral("smtpUsername"), *smtp.username);

    QPointer<AddAccountCubit> self(this);
    auto repository = repository_;
    std::optional<MailAccount> account;
    std::optional<ConnectionTest> test;
    QString failure;
    try {
        account = co_await repository->connectAccount(type, QStringLiteral("PASSWORD"), provider.emailAddress,
                                                      std::move(config), type);
        // Credentials are stored before the test, because testConnection() is given nothing but
        // the account's id.
        co_await repository->storeImapCredentials(account->id, password, username, smtp.password);
        test = ConnectionTest::fromJson(co_await repository->testConnection(account->id));
    } catch (...) {
        failure = currentMessage();
    }
    // A test that ran but was refused (ok false) is a failure too and goes on to the deletion
    // below.
    if (test && test->ok) {
        if (self)
            emitFresh(AddAccountStep::done, account, test);
        co_return;
    }
    // Reached after a refused test or an exception. If storing the credentials threw, the account
    // already exists and is deleted here.
    if (account)
        co_await safeDelete(repository, account->id);
    if (!self)
        co_return;
    // A refused test shows its own message and stays in the state; without a test, the text comes
    // from the exception.
    if (test)
        emitChanges({.busy = false, .error = test->message, .testResult = test});
    else
        emitChanges({.busy = false, .error = failure});
}

void AddAccountCubit::onRealtimeEvent(const MailRealtimeEvent &event)
{
    // An event counts only while consent is awaited, so one that comes after abortConsent() or
    // reset() changes nothing.
    if (!event.isAccountConnected() || state().step != AddAccountStep::consent || !state().added)
        return;
    const std::optional<QString> accountId = event.accountId();
    // Another account connecting in the meantime must not finish this flow.
    if (!accountId || *accountId != state().added->id)
        return;
    emitFresh(AddAccountStep::done, state().added);
}

QCoro::Task<> AddAccountCubit::verifyConsent()
{
    if (!state().added)
        co_return;
    const MailAccount account = *state().added;
    emitChanges({.busy = true, .clearError = true});
    QPointer<AddAccountCubit> self(this);
    auto repository = repository_;
    std::optional<QString> failure;
    try {
        // The folder sync serves as the probe: if it goes through, the consent is taken as given.
        co_await repository->syncFolders(account.id);
    } catch (...) {
        // Whatever went wrong, the likeliest reason is a consent not given yet.
        failure = codeText(AppError::fromCurrent()).value_or(kConsentPending);
    }
    if (!self)
        co_return;
    if (failure)
        emitChanges({.busy = false, .error = failure});
    else
        emitFresh(AddAccountStep::done, account);
}

// Asks for a new consent url for the account already created. Unlike connectOAuth(), a failure
// here keeps the account and the consent step, so the user can try again.
QCoro::Task<> AddAccountCubit::reopenConsent()
{
    if (!state().added)
        co_return;
    const QString accountId = state().added->id;
    emitChanges({.busy = true, .clearError = true});
    QPointer<AddAccountCubit> self(this);
    auto repository = repository_;
    auto launcher = launcher_;
    std::optional<QUrl> url;
    bool opened = false;
    QString failure;
    try {
        url = co_await repository->startOAuth(accountId);
        opened = co_await launchExternal(launcher, *url);
    } catch (...) {
        failure = currentMessage();
    }
    if (!self)
        co_return;
    // `failure` is filled by an exception only. A browser that did not open leaves it empty and
    // ends in the last branch, which still stores the new url.
    if (!failure.isEmpty())
        emitChanges({.busy = false, .error = failure});
    else if (opened)
        emitChanges({.busy = false, .consentUrl = url, .clearError = true});
    else
        emitChanges({.busy = false, .error = kBrowserRefused, .consentUrl = url});
}

QCoro::Task<> AddAccountCubit::abortConsent()
{
    QPointer<AddAccountCubit> self(this);
    // safeDelete() takes the id by value, so the state may change while it runs.
    if (state().added)
        co_await safeDelete(repository_, state().added->id);
    // The flow starts over whether or not the deletion worked.
    if (self)
        emitState(AddAccountState{});
}

// Clears the local state only; unlike abortConsent(), it leaves the account on the server.
void AddAccountCubit::reset()
{
    emitState(AddAccountState{});
}

QCoro::Task<bool> AddAccountCubit::startHistoryImport()
{
    // The account is copied before the await and nothing is emitted, so neither a closed nor a
    // destroyed cubit matters to the rest.
    const std::optional<MailAccount> account = state().added;
    // An INTERNAL account, in any case of letters, gets no import, and neither does a flow that
    // has not created an account.
    if (!account || account->transportType.toUpper() == QLatin1String("INTERNAL"))
        co_return false;
    auto repository = repository_;
    try {
        co_await repository->startHistoryImport(account->id);
        co_return true;
    } catch (...) {
        co_return false;
    }
}
