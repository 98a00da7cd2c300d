// The local suite server on a thread of its own, answering the benchmarked paths with bodies
// written beforehand (the floor is then the round trip and the parse alone), and the demo
// user's bearer token for the client under test.
#pragma once

#include "bench_answers.h"
#include "bench_measure.h"

#include "core/api/mail_api_client.h"
#include "kit/http/http_client.h"
#include "localsuite/auth_service.h"
#include "localsuite/local_suite_server.h"
#include "localsuite/server_thread.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

#include <memory>
#include <utility>

namespace bench {

struct AnsweringServer {
    localsuite::ServerThread<localsuite::LocalSuiteServer> thread;
    QString token;
    QUrl origin;

    // Starts the server with a GET answer per (path, body); false when it cannot listen.
    bool start(const QList<std::pair<QString, QByteArray>> &answers)
    {
        bool listening = false;
        thread.run([&] {
            auto &server = thread.server;
            server = std::make_unique<localsuite::LocalSuiteServer>();
            listening = server->start();
            if (!listening)
                return;
            for (const auto &[path, body] : answers) {
                server->addFault(answering(path, body));
            }
            const QString userId = server->db()
                                       .scalar(QStringLiteral("SELECT id FROM users WHERE email = ?"),
                                               {QStringLiteral("demo@example.test")})
                                       .toString();
            token = server->auth().issueAccessToken(userId);
            origin = server->origin();
        });
        return listening;
    }

    // The program's API client, signed in as the demo user.
    std::shared_ptr<MailApiClient> apiClient() const
    {
        auto http = std::make_shared<kit::HttpClient>(origin);
        http->setHeader(QStringLiteral("Authorization"), QStringLiteral("Bearer ") + token);
        return std::make_shared<MailApiClient>(http);
    }
};

} // namespace bench
