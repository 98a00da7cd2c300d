// The local suite server started in-process for one test: 127.0.0.1, an ephemeral port,
// test controls on, a private in-memory database filled with the demo seed.
#pragma once

#include "localsuite/local_suite_server.h"

#include <QUrl>

#include <memory>

class LocalSuiteFixture {
public:
    explicit LocalSuiteFixture(localsuite::Options options = {});
    ~LocalSuiteFixture();

    QUrl origin() const; // http://127.0.0.1:<port>
    localsuite::LocalSuiteServer &server();

    QList<localsuite::LoggedRequest> requests() const;
    void clearRequests();
    // Returns the rule's id.
    int addFault(const localsuite::FaultRule &rule);
    // Faults, log, switches and data back to the seed.
    void reset();
    // Stops listening: later requests fail to connect.
    void stop();

    // A valid access JWT of a seeded user.
    QString accessTokenFor(const QString &email = QStringLiteral("demo@example.test"));

private:
    std::unique_ptr<localsuite::LocalSuiteServer> server_;
};
