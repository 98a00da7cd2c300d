// The registry is filled in one fixed order, with the right kind for each entry.
#include "app/di/configure_dependencies.h"
#include "support/test_group.h"

#include "auth_session/app_token_client.h"
#include "core/api/client_identity.h"
#include "core/api/mail_api_client.h"
#include "core/auth/auth_events.h"
#include "core/auth/refresh_coordinator.h"
#include "core/auth/secure_token_storage.h"
#include "core/auth/workspace_change_guard.h"
#include "core/desktop/app_update/update_checker.h"
#include "core/realtime/mail_realtime_service.h"
#include "core/realtime/mail_refresh_bus.h"
#include "core/realtime/recent_own_sends.h"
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
#include "kit/http/http_client.h"
#include "kit/service_registry.h"

#include <QtTest>

#include <typeindex>

using Kind = kit::ServiceRegistry::Kind;

// Both test slots read the one process-wide registry that initTestCase fills through the real
// configureDependencies(). orderAndKinds looks only at the list of registrations, while lookups
// resolves entries and so builds real services, which then live in that shared registry.
class ConfigureDependenciesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs once, ahead of the test slots. The three steps depend on their order: paths first, then
    // an empty registry, then the registrations.
    void initTestCase()
    {
        // From here on QStandardPaths gives out test locations. Set any later, a service that asks
        // for a writable path during the set-up could get the real user's folders.
        QStandardPaths::setTestModeEnabled(true);
        // The registry outlives this class, so an entry left by earlier code in the same process
        // would shift the positions that orderAndKinds compares.
        kit::ServiceRegistry::instance().reset();
        // configureDependencies() is a coroutine; waitFor runs the event loop until it ends.
        // Without the wait the test slots could read a half-filled registry.
        QCoro::waitFor(configureDependencies());
    }
    void cleanupTestCase() { kit::ServiceRegistry::instance().reset(); }

    // Compares the registrations with a hand-written table, position by position. Adding, removing
    // or moving a registration means changing the table at the same place.
    void orderAndKinds()
    {
        // A type alone does not identify an entry: kit::HttpClient is registered twice, once under
        // the name "authClient" and once without that name. The name is therefore part of each
        // row.
        struct Expected {
            // type_index wraps the result of typeid so that it can be stored in a vector and
            // compared; type_info itself cannot be copied.
            std::type_index type;
            const char *name;
            Kind kind;
        };
        const Kind S = Kind::Singleton, L = Kind::LazySingleton, F = Kind::Factory;
        // The rows are in registration order. The "authClient" row is fourth, ahead of
        // RefreshCoordinator, and the other HttpClient follows it in sixth place.
        // UserSettingsCubit is the one cubit listed as a lazy singleton; the others are factories.
        const std::vector<Expected> expected{
            {typeid(ClientIdentity), "", S},
            {typeid(SecureTokenStorage), "", L},
            {typeid(AuthEvents), "", L},
            {typeid(kit::HttpClient), "authClient", L},
            {typeid(RefreshCoordinator), "", L},
            {typeid(kit::HttpClient), "", L},
            {typeid(MailApiClient), "", L},
            {typeid(UpdateChecker), "", S},
            {typeid(SessionRepository), "", L},
            {typeid(AccountRepository), "", L},
            {typeid(TalkShareRepository), "", L},
            {typeid(MessageRepository), "", L},
            {typeid(MailTemplateRepository), "", L},
            {typeid(QuickStepRepository), "", L},
            {typeid(LocalDatabase), "", L},
            {typeid(MailCacheStore), "", L},
            {typeid(MailOutboxStore), "", L},
            {typeid(MailDesiredStateStore), "", L},
            {typeid(WorkspaceChangeGuard), "", L},
            {typeid(MailRefreshBus), "", L},
            {typeid(MailOutboxService), "", L},
            {typeid(MailDesiredStateService), "", L},
            {typeid(OnboardingGate), "", L},
            {typeid(MailRealtimeService), "", L},
            {typeid(RecentOwnSends), "", L},
            {typeid(ComposeSessionController), "", L},
            {typeid(AccountSelectionStore), "", L},
            {typeid(AccountDisconnectService), "", L},
            {typeid(FolderListCubit), "", F},
            {typeid(MailSettingsCubit), "", F},
            {typeid(ContactsCubit), "", F},
            {typeid(OrgExplorerCubit), "", F},
            {typeid(FilesRepository), "", L},
            {typeid(FilesCubit), "", F},
            {typeid(RulesCubit), "", F},
            {typeid(MailDomainRepository), "", L},
            {typeid(UserSettingsCubit), "", L},
            {typeid(CalendarRepository), "", L},
            {typeid(CalendarCubit), "", F},
        };
        const auto &actual = kit::ServiceRegistry::instance().registrations();
        // Has to come before the loop. A failed QCOMPARE leaves the slot, so a list that is too
        // short is never indexed past its end.
        QCOMPARE(actual.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i) {
            // Messages count rows from one: a wrong type at index 3 is reported as "entry 4", the
            // "authClient" row.
            QVERIFY2(actual[i].type == expected[i].type, qPrintable(QStringLiteral("entry %1").arg(i + 1)));
            QCOMPARE(actual[i].name, QString::fromLatin1(expected[i].name));
            QVERIFY2(actual[i].kind == expected[i].kind,
                     qPrintable(QStringLiteral("kind of entry %1").arg(i + 1)));
        }
    }

    // Compares the returned pointers by identity, not the content of the objects. It relies on
    // initTestCase having registered what these services need.
    void lookups()
    {
        // Factories make a new holder each time, lazy singletons one for the process.
        QVERIFY(kit::di<RulesCubit>() != kit::di<RulesCubit>());
        QCOMPARE(kit::di<AccountRepository>(), kit::di<AccountRepository>());
        // The name is part of the lookup key: asking for the type without it must not return the
        // client registered as "authClient".
        QVERIFY(kit::di<kit::HttpClient>() != kit::di<kit::HttpClient>(QStringLiteral("authClient")));
        // The calendar talks through a client of its own.
        QVERIFY(kit::di<CalendarRepository>()->api() != kit::di<MailApiClient>());
        // The expected platform is fixed text, with no branch for the system the test runs on.
        QCOMPARE(kit::di<ClientIdentity>()->platform(), QStringLiteral("windows"));
    }
};

RZ_TEST_CLASS(ConfigureDependenciesTest)
#include "configure_dependencies_test.moc"
