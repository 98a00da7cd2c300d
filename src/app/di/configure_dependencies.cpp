/*
 * Wires the application's services together by registering builders that fetch their own
 * dependencies through di() when they run. Most registrations are lazy, so a builder may name a
 * type that is registered further down, as long as nobody asks for it before
 * configureDependencies() has finished. Requests to the mail service go through clients that share
 * one token storage, one set of auth events and one refresh coordinator. Repositories sit on those
 * clients, local stores sit on one database, and the services and view holders combine the two.
 */
#include "app/di/configure_dependencies.h"

#include "auth_session/app_token_client.h"
#include "core/api/build_settings.h"
#include "core/api/client_identity.h"
#include "core/api/http_client_builders.h"
#include "core/api/mail_api_client.h"
#include "core/auth/auth_events.h"
#include "core/auth/auth_interceptor.h"
#include "core/auth/auth_refresh_interceptor.h"
#include "core/auth/refresh_coordinator.h"
#include "core/auth/secure_token_storage.h"
#include "core/auth/session_renewal.h"
#include "core/auth/workspace_change_guard.h"
#include "core/desktop/app_update/update_checker.h"
#include "core/realtime/mail_realtime_service.h"
#include "core/realtime/mail_refresh_bus.h"
#include "core/realtime/mail_stomp_client.h"
#include "core/realtime/realtime_token_source.h"
#include "core/realtime/recent_own_sends.h"
#include "core/realtime/ws_url_from_http_base.h"
#include "core/storage/local_database.h"
#include "core/storage/mail_cache_store.h"
#include "core/storage/mail_desired_state_store.h"
#include "core/storage/mail_outbox_store.h"
#include "features/account/application/account_disconnect_service.h"
#include "features/account/application/account_selection_store.h"
#include "features/account/application/contacts_cubit.h"
#include "features/account/application/folder_list_cubit.h"
#include "features/account/application/onboarding_gate.h"
#include "features/account/application/rules_cubit.h"
#include "features/account/data/account_repository.h"
#include "features/apps/data/talk_share_repository.h"
#include "features/auth/data/session_repository.h"
#include "features/calendar/application/calendar_cubit.h"
#include "features/calendar/data/calendar_repository.h"
#include "features/files/application/files_cubit.h"
#include "features/files/data/files_repository.h"
#include "features/messages/application/compose_session_controller.h"
#include "features/messages/application/mail_desired_state_service.h"
#include "features/messages/application/mail_outbox_service.h"
#include "features/messages/data/mail_template_repository.h"
#include "features/messages/data/message_repository.h"
#include "features/messages/data/quick_step_repository.h"
#include "features/organisation/application/org_explorer_cubit.h"
#include "features/organisation/data/mail_domain_repository.h"
#include "features/settings/application/mail_settings_cubit.h"
#include "features/settings/application/user_settings_cubit.h"
#include "kit/preferences/settings_preferences.h"
#include "kit/service_registry.h"
#include "platform_adapter/device_credential_store.h"
#include "platform_adapter/platform_secure_store.h"

namespace {

template<class T>
using Ptr = std::shared_ptr<T>;
using kit::di;

// A service client: the bearer layer, then the renewal layer with its bare replay client.
Ptr<kit::HttpClient> buildMailClient(const ClientIdentity &identity, Ptr<SecureTokenStorage> storage,
                                     Ptr<AuthEvents> events, Ptr<RefreshCoordinator> coordinator)
{
    // The renewal layer gets a separate client from buildBareClient() for its replays, so a
    // replayed request does not pass through these two layers again. Both layers hold the same
    // storage and coordinator, so they work on the same session.
    std::vector<Ptr<kit::HttpInterceptor>> layers{
        std::make_shared<AuthInterceptor>(storage, coordinator),
        std::make_shared<AuthRefreshInterceptor>(coordinator, storage, events, buildBareClient()),
    };
    return buildServiceClient(identity, std::move(layers));
}

// Each call builds a new client, but the storage, events and coordinator come from the registry
// and are shared, so renewals on different clients meet in one coordinator. Call it only from a
// builder that runs after registration, since all three must be resolvable.
Ptr<kit::HttpClient> newServiceClient(const ClientIdentity &identity)
{
    return buildMailClient(identity, di<SecureTokenStorage>(), di<AuthEvents>(), di<RefreshCoordinator>());
}

using Registry = kit::ServiceRegistry;

// The session: protected token storage, its events, the sign-in client, the renewal
// coordinator and the service client with the bearer and renewal layers.
void registerSession(Registry &r, const ClientIdentity &id, Ptr<SecureTokenStorage> tokenStorage)
{
    // A storage chosen by the caller is used as it is, and then neither the platform store nor the
    // device credential store is created here. The builder keeps its own shared pointer to it.
    r.registerLazySingleton<SecureTokenStorage>([tokenStorage] {
        if (tokenStorage)
            return tokenStorage;
        return std::make_shared<SecureTokenStorage>(std::make_shared<PlatformSecureStore>(),
                                                    createDeviceCredentialStore());
    });
    r.registerLazySingleton<AuthEvents>([] { return std::make_shared<AuthEvents>(); });
    // Registered under a name because the same type is registered again below without one.
    // Dropping the name in a lookup would fetch the service client instead.
    r.registerLazySingleton<kit::HttpClient>([id] { return buildAuthClient(id); },
                                             QStringLiteral("authClient"));
    // Built on buildAuthClient(), not newServiceClient(): the latter asks the registry for this
    // very coordinator, which would make a cycle. WorkspaceChangeGuard is registered later, by
    // registerLocalStores(), so the coordinator must not be resolved before that has run.
    r.registerLazySingleton<RefreshCoordinator>([id] {
        return std::make_shared<RefreshCoordinator>(di<SecureTokenStorage>(), buildAuthClient(id),
                                                    std::make_shared<AppTokenClient>(buildAuthClient(id)),
                                                    di<WorkspaceChangeGuard>());
    });
    // The unnamed client, which the shared MailApiClient below uses for its requests.
    r.registerLazySingleton<kit::HttpClient>([id] { return newServiceClient(id); });
    r.registerLazySingleton<MailApiClient>(
        [] { return std::make_shared<MailApiClient>(di<kit::HttpClient>()); });
}

// Made at once, with the local preferences store.
void registerUpdateChecker(Registry &r, const ClientIdentity &id)
{
    // This preferences object goes to the checker alone and is not put in the registry. Nothing
    // here needs di(), which is why the checker can be built before the other registrations are
    // complete.
    auto preferences = std::make_shared<kit::SettingsPreferences>();
    r.registerSingleton<UpdateChecker>(
        std::make_shared<UpdateChecker>(buildUpdateClient(id), preferences, BuildSettings::manifestUrl()));
}

void registerSessionRepository(Registry &r, const ClientIdentity &id)
{
    // The identity is captured by value, so the builder can run long after configureDependencies()
    // has returned.
    r.registerLazySingleton<SessionRepository>([id] {
        SessionRepository::Dependencies deps;
        deps.authClient = di<kit::HttpClient>(QStringLiteral("authClient"));
        deps.storage = di<SecureTokenStorage>();
        // A service client of its own, with the bearer and renewal layers, whereas the
        // coordinator's AppTokenClient sits on an auth client.
        deps.serviceClient = std::make_shared<AppTokenClient>(newServiceClient(id));
        deps.deviceName = id.deviceName();
        // Looks the events up when the session expires instead of holding them, so the callback
        // needs the registry to be filled still at that moment.
        deps.onSessionExpired = [] { di<AuthEvents>()->sessionExpired(); };
        deps.refreshCoordinator = di<RefreshCoordinator>();
        deps.workspaceGuard = di<WorkspaceChangeGuard>();
        return std::make_shared<SessionRepository>(std::move(deps));
    });
}

void registerMailRepositories(Registry &r)
{
    // The cache is optional here: diOrNull hands over a null pointer where di would be used for
    // something required. MailCacheStore is registered after this function, which works because
    // the builder runs later.
    r.registerLazySingleton<AccountRepository>([] {
        auto repository = std::make_shared<AccountRepository>(di<MailApiClient>());
        // The account list is kept so that a start without the service still shows the folders.
        repository->setOfflineCache(kit::diOrNull<MailCacheStore>());
        return repository;
    });
    // This repository and the three below share the one MailApiClient, and through it one HTTP
    // client.
    r.registerLazySingleton<TalkShareRepository>(
        [] { return std::make_shared<TalkShareRepository>(di<MailApiClient>()); });
    r.registerLazySingleton<MessageRepository>(
        [] { return std::make_shared<MessageRepository>(di<MailApiClient>()); });
    r.registerLazySingleton<MailTemplateRepository>(
        [] { return std::make_shared<MailTemplateRepository>(di<MailApiClient>()); });
    r.registerLazySingleton<QuickStepRepository>(
        [] { return std::make_shared<QuickStepRepository>(di<MailApiClient>()); });
}

// The local database and its stores, then the guard that purges the message cache when the
// workspace changes.
void registerLocalStores(Registry &r)
{
    // One database object serves the three stores below. It is opened when the first of them is
    // built, not during registration.
    r.registerLazySingleton<LocalDatabase>([] { return LocalDatabase::open(); });
    r.registerLazySingleton<MailCacheStore>(
        [] { return std::make_shared<MailCacheStore>(di<LocalDatabase>()); });
    r.registerLazySingleton<MailOutboxStore>(
        [] { return std::make_shared<MailOutboxStore>(di<LocalDatabase>()); });
    r.registerLazySingleton<MailDesiredStateStore>(
        [] { return std::make_shared<MailDesiredStateStore>(di<LocalDatabase>()); });
    // The guard depends on the token storage but not on the coordinator, which itself needs the
    // guard. The purge empties the message cache only; the outbox and desired-state stores are not
    // touched by it.
    r.registerLazySingleton<WorkspaceChangeGuard>([] {
        return std::make_shared<WorkspaceChangeGuard>(di<SecureTokenStorage>(), []() -> QCoro::Task<> {
            // Looked up during the purge, so building the guard does not open the database. With
            // no cache registered there is nothing to do. The local shared pointer keeps the store
            // alive across the co_await. If you add captures to this lambda, remember that they
            // live in the closure and not in the coroutine frame, so the closure would have to
            // outlive the task.
            if (auto cache = kit::diOrNull<MailCacheStore>())
                co_await cache->clearAll();
        });
    });
}

// What replays local changes to the server, and the onboarding gate and realtime channel.
void registerMailServices(Registry &r)
{
    // A single bus, so the outbox and the desired-state service below report to the same
    // listeners.
    r.registerLazySingleton<MailRefreshBus>([] { return std::make_shared<MailRefreshBus>(); });
    r.registerLazySingleton<MailOutboxService>([] {
        auto outbox = std::make_shared<MailOutboxService>(di<MailOutboxStore>(), di<MessageRepository>(),
                                                          di<MailRefreshBus>());
        // RecentOwnSends is registered at the end of this function; being a singleton, it is the
        // same record for whoever else asks for it.
        outbox->setOwnSends(di<RecentOwnSends>());
        return outbox;
    });
    r.registerLazySingleton<MailDesiredStateService>([] {
        return std::make_shared<MailDesiredStateService>(di<MailDesiredStateStore>(), di<MessageRepository>(),
                                                         di<MailRefreshBus>());
    });
    r.registerLazySingleton<OnboardingGate>(
        [] { return std::make_shared<OnboardingGate>(di<AccountRepository>()); });
    r.registerLazySingleton<MailRealtimeService>([] {
        // The realtime channel renews through the same coordinator as REST: one expiry, one renewal.
        auto renewal = std::make_shared<SessionRenewal>(di<RefreshCoordinator>(), di<SecureTokenStorage>(),
                                                        di<AuthEvents>());
        // The events and storage are the shared ones, so this channel follows the same session as
        // the REST clients. The socket address is worked out once, when the service is built.
        return std::make_shared<MailRealtimeService>(
            di<AuthEvents>(), std::make_shared<MailStompClient>(),
            std::make_shared<RealtimeTokenSource>(di<SecureTokenStorage>(), std::move(renewal)),
            wsUrlFromHttpBase());
    });
    r.registerLazySingleton<RecentOwnSends>([] { return std::make_shared<RecentOwnSends>(); });
}

void registerAccountState(Registry &r)
{
    r.registerLazySingleton<ComposeSessionController>(
        [] { return std::make_shared<ComposeSessionController>(); });
    // Must stay a singleton: the disconnect service and each FolderListCubit have to work on the
    // same selection.
    r.registerLazySingleton<AccountSelectionStore>([] { return std::make_shared<AccountSelectionStore>(); });
    // Takes the account repository, the selection and all three local stores, so resolving it also
    // opens the database. FolderListCubit needs it, so the first folder list does so too.
    r.registerLazySingleton<AccountDisconnectService>([] {
        return std::make_shared<AccountDisconnectService>(di<AccountRepository>(),
                                                          di<AccountSelectionStore>(), di<MailCacheStore>(),
                                                          di<MailDesiredStateStore>(), di<MailOutboxStore>());
    });
}

// The state holders of the views; factories make a new one for each view.
void registerViewHolders(Registry &r)
{
    // The cubit is new for each request, but what it is given is shared: two folder lists have
    // separate state over one selection store.
    r.registerFactory<FolderListCubit>([] {
        return std::make_shared<FolderListCubit>(di<AccountRepository>(), di<AccountSelectionStore>(),
                                                 di<AccountDisconnectService>());
    });
    r.registerFactory<MailSettingsCubit>(
        [] { return std::make_shared<MailSettingsCubit>(di<AccountRepository>()); });
    r.registerFactory<ContactsCubit>([] { return std::make_shared<ContactsCubit>(di<AccountRepository>()); });
    r.registerFactory<OrgExplorerCubit>(
        [] { return std::make_shared<OrgExplorerCubit>(di<AccountRepository>(), di<MessageRepository>()); });
    // A singleton among the factories: each FilesCubit is new, yet they all use this repository.
    // MailDomainRepository below is shared likewise.
    r.registerLazySingleton<FilesRepository>(
        [] { return std::make_shared<FilesRepository>(di<MailApiClient>()); });
    r.registerFactory<FilesCubit>([] { return std::make_shared<FilesCubit>(di<FilesRepository>()); });
    r.registerFactory<RulesCubit>([] { return std::make_shared<RulesCubit>(di<AccountRepository>()); });
    r.registerLazySingleton<MailDomainRepository>(
        [] { return std::make_shared<MailDomainRepository>(di<MailApiClient>()); });
    // The exception among the cubits here: one instance for the whole process, so views that ask
    // for it see the same settings state.
    r.registerLazySingleton<UserSettingsCubit>(
        [] { return std::make_shared<UserSettingsCubit>(di<AccountRepository>()); });
}

// The calendar has a REST client of its own on a new service client (same storage, events
// and coordinator).
void registerCalendar(Registry &r, const ClientIdentity &id)
{
    // The inner MailApiClient is not registered, so di<MailApiClient>() still gives the one the
    // mail repositories use.
    r.registerLazySingleton<CalendarRepository>([id] {
        return std::make_shared<CalendarRepository>(std::make_shared<MailApiClient>(newServiceClient(id)));
    });
    r.registerFactory<CalendarCubit>([] { return std::make_shared<CalendarCubit>(di<CalendarRepository>()); });
}

} // namespace

// The choices are taken by value because this is a coroutine: a reference could dangle once the
// body has suspended.
QCoro::Task<> configureDependencies(DependencyChoices choices)
{
    auto &r = Registry::instance();
    // Awaited before the first registration, so until the identity is resolved this function has
    // put nothing in the registry. Callers must await the task before using di().
    auto identity = std::make_shared<ClientIdentity>(co_await ClientIdentity::resolve());
    r.registerSingleton<ClientIdentity>(identity);
    // A plain copy for the builders to capture. It is separate from the registered object, so a
    // later change to that one would not reach them.
    const ClientIdentity id = *identity;

    registerSession(r, id, choices.tokenStorage);
    registerUpdateChecker(r, id);
    registerSessionRepository(r, id);
    registerMailRepositories(r);
    registerLocalStores(r);
    registerMailServices(r);
    registerAccountState(r);
    registerViewHolders(r);
    registerCalendar(r, id);
}

// Leaves the token storage empty, which makes registerSession() build the platform one. The
// choices are passed by value, so the temporary may end as soon as the task is returned.
QCoro::Task<> configureDependencies()
{
    return configureDependencies(DependencyChoices{});
}
