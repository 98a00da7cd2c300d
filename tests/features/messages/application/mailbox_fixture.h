// The in-process local suite server with a signed-in message repository, for the tests of
// the mail state holders, and a few ways to put messages in its mailbox.
#pragma once

#include "support/api_client_for.h"
#include "support/local_suite_fixture.h"

#include "features/messages/data/message_repository.h"
#include "localsuite/fault_rule.h"
#include "localsuite/mailbox_store.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <atomic>
#include <memory>

inline const QString kAccount = QStringLiteral("acc-1");
inline const QString kInbox = QStringLiteral("acc-1-inbox");
inline const QString kArchive = QStringLiteral("acc-1-archive");
inline const QString kTrash = QStringLiteral("acc-1-trash");
inline const QString kDrafts = QStringLiteral("acc-1-drafts");

class MailboxFixture {
public:
    MailboxFixture()
        : suite(std::make_unique<LocalSuiteFixture>()),
          repository(std::make_shared<MessageRepository>(apiClientFor(*suite)))
    {}

    std::unique_ptr<LocalSuiteFixture> suite;
    std::shared_ptr<MessageRepository> repository;

    // Inserts the message (received `minutesAgo` before the server's now unless set) and
    // refreshes the counts; returns its id.
    QString insert(localsuite::NewMessage m, int minutesAgo = 60)
    {
        if (m.accountId.isEmpty())
            m.accountId = kAccount;
        if (m.folderId.isEmpty())
            m.folderId = kInbox;
        if (m.fromAddress.isEmpty())
            m.fromAddress = QStringLiteral("alice@example.test");
        if (!m.receivedAt.isValid())
            m.receivedAt = QDateTime::currentDateTimeUtc().addSecs(-60 * minutesAgo);
        localsuite::MailboxStore store(suite->server());
        const QString id = store.insert(m);
        store.refreshCounts(m.accountId);
        return id;
    }

    // A fault on the requests of `method` whose path starts with the account's `suffix`; while
    // `held` is set, its answer is kept back.
    int fault(const QString &method, const QString &suffix, int status, int delayMs = 0, int count = 1,
              const QByteArray &body = {}, std::shared_ptr<std::atomic<bool>> held = {})
    {
        localsuite::FaultRule rule;
        if (held)
            rule.holdWhile = [held] { return held->load(); };
        rule.method = method;
        rule.path = QStringLiteral("/api/v1/accounts/") + kAccount + suffix;
        rule.status = status;
        rule.delayMs = delayMs;
        rule.count = count;
        rule.body = body.isEmpty() && status >= 400
                        ? QByteArrayLiteral(R"({"code":"BOOM","error":"injected"})")
                        : body;
        return suite->addFault(rule);
    }

    // The mailbox API requests seen since the last clear, as "METHOD path?query".
    QStringList apiRequests() const
    {
        QStringList out;
        for (const auto &r : suite->requests()) {
            if (!r.path.startsWith(QLatin1String("/api/v1/accounts/")))
                continue;
            out.append(r.method + QLatin1Char(' ')
                       + r.path.mid(QStringLiteral("/api/v1/accounts/acc-1").size())
                       + (r.query.isEmpty() ? QString() : QLatin1Char('?') + r.query));
        }
        return out;
    }

    QList<localsuite::LoggedRequest> requestsOf(const QString &method) const
    {
        QList<localsuite::LoggedRequest> out;
        for (const auto &r : suite->requests()) {
            if (r.method == method && r.path.startsWith(QLatin1String("/api/")))
                out.append(r);
        }
        return out;
    }
};
