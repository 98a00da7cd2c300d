// The gateway for every account-level call of the REST API.
#pragma once

#include "features/account/domain/mail_account.h"
#include "kit/shared_task.h"

#include <QCoroTask>
#include <QList>
#include <QPair>
#include <QString>

#include <memory>

class MailApiClient;

class AccountRepository {
public:
    using SettingsMap = QList<QPair<QString, QString>>;

    explicit AccountRepository(std::shared_ptr<MailApiClient> api);
    virtual ~AccountRepository() = default;

    // Single-flight: callers that arrive while a request runs share its outcome.
    QCoro::Task<QList<MailAccount>> loadAccounts();

    // Single-flight too: the settings holder and the onboarding gate ask at the same start.
    QCoro::Task<SettingsMap> loadUserSettings();
    QCoro::Task<SettingsMap> updateUserSettings(SettingsMap settings);

private:
    QCoro::Task<QList<MailAccount>> fetchAccounts();
    QCoro::Task<SettingsMap> fetchUserSettings();

    std::shared_ptr<MailApiClient> api_;
    kit::SharedTask<QList<MailAccount>> inFlightAccounts_;
    kit::SharedTask<SettingsMap> inFlightSettings_;
};
