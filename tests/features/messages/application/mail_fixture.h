// The pieces the mail state holders and replay services run on: the local suite server,
// a REST client signed in to it, the message repository, and the local database with its
// stores in a temporary folder.
#pragma once

#include "support/hang_guard.h"
#include "support/local_suite_fixture.h"
#include "support/task_outcome.h"

#include "core/api/mail_api_client.h"
#include "core/error/app_error.h"
#include "core/realtime/mail_refresh_bus.h"
#include "core/storage/local_database.h"
#include "core/storage/mail_cache_store.h"
#include "core/storage/mail_desired_state_store.h"
#include "core/storage/mail_outbox_store.h"
#include "features/messages/data/message_repository.h"
#include "kit/http/http_client.h"
#include "kit/http/static_header_interceptor.h"

#include <QCoroTask>
#include <QTemporaryDir>
#include <QtTest>

#include <exception>
#include <memory>
#include <type_traits>

// Older names of the shared helpers (support/task_outcome.h) that these tests use.
template<typename T>
QCoro::Task<TaskOutcome<T>> captureOutcome(QCoro::Task<T> task)
{
    return task_outcome_detail::capture(std::move(task));
}

template<typename T>
T await(QCoro::Task<T> task)
{
    return awaitResult(std::move(task));
}

// Runs the event loop until `done` holds or `timeoutMs` passed; returns `done()`.
template<typename Pred>
bool spinUntil(Pred done, int timeoutMs = hang_guard::kLimitMs)
{
    return QTest::qWaitFor(done, timeoutMs);
}

class MailFixture {
public:
    static inline const QString account = QStringLiteral("acc-1");
    static inline const QString inbox = QStringLiteral("acc-1-inbox");
    static inline const QString archive = QStringLiteral("acc-1-archive");
    static inline const QString trash = QStringLiteral("acc-1-trash");

    // The "minimal" seed: the demo user's accounts and folders, no messages.
    explicit MailFixture(std::shared_ptr<kit::Clock> clock = {}) : suite(minimalSeed())
    {
        http = std::make_shared<kit::HttpClient>(suite.origin());
        http->addInterceptor(kit::StaticHeaderInterceptor::bearer(suite.accessTokenFor()));
        repository = std::make_shared<MessageRepository>(std::make_shared<MailApiClient>(http));
        const QString folder = dir.path();
        db = LocalDatabase::open([folder] { return folder; });
        cache = std::make_shared<MailCacheStore>(db, clock);
        outbox = std::make_shared<MailOutboxStore>(db);
        desired = std::make_shared<MailDesiredStateStore>(db, clock);
        bus = std::make_shared<MailRefreshBus>();
    }

    static localsuite::Options minimalSeed()
    {
        localsuite::Options options;
        options.seed = QStringLiteral("minimal");
        return options;
    }

    localsuite::LocalSuiteServer &server() { return suite.server(); }
    localsuite::Database &serverDb() { return suite.server().db(); }

    // Requests the client made to paths matching the pattern (a regular expression).
    int requestCount(const QString &method, const QString &pathPattern)
    {
        const QRegularExpression re(QStringLiteral("^") + pathPattern + QStringLiteral("$"));
        int n = 0;
        for (const auto &r : suite.requests())
            n += (r.method == method && re.match(r.path).hasMatch()) ? 1 : 0;
        return n;
    }

    LocalSuiteFixture suite;
    QTemporaryDir dir;
    std::shared_ptr<kit::HttpClient> http;
    std::shared_ptr<MessageRepository> repository;
    std::shared_ptr<LocalDatabase> db;
    std::shared_ptr<MailCacheStore> cache;
    std::shared_ptr<MailOutboxStore> outbox;
    std::shared_ptr<MailDesiredStateStore> desired;
    std::shared_ptr<MailRefreshBus> bus;
};
