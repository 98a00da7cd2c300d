#include "local_suite_fixture.h"

#include "localsuite/auth_service.h"

LocalSuiteFixture::LocalSuiteFixture(localsuite::Options options)
{
    options.port = 0;
    options.databasePath.clear();
    options.testControls = true;
    server_ = std::make_unique<localsuite::LocalSuiteServer>(std::move(options));
    if (!server_->start())
        qFatal("LocalSuiteFixture: cannot listen on 127.0.0.1");
}

LocalSuiteFixture::~LocalSuiteFixture() = default;

QUrl LocalSuiteFixture::origin() const
{
    return server_->origin();
}

localsuite::LocalSuiteServer &LocalSuiteFixture::server()
{
    return *server_;
}

QList<localsuite::LoggedRequest> LocalSuiteFixture::requests() const
{
    return server_->requests();
}

void LocalSuiteFixture::clearRequests()
{
    server_->clearRequests();
}

int LocalSuiteFixture::addFault(const localsuite::FaultRule &rule)
{
    return server_->addFault(rule);
}

void LocalSuiteFixture::reset()
{
    server_->reset();
}

void LocalSuiteFixture::stop()
{
    server_->stopListening();
}

QString LocalSuiteFixture::accessTokenFor(const QString &email)
{
    const auto user = server_->auth().userByEmail(email);
    if (!user)
        qFatal("LocalSuiteFixture: no seeded user %s", qPrintable(email));
    return server_->auth().issueAccessToken(user->id);
}
