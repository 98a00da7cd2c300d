// Reads the user's quick steps, in the server's display order.
#pragma once

#include "features/messages/domain/quick_step.h"

#include <QCoroTask>
#include <QList>

#include <memory>

class MailApiClient;

class QuickStepRepository {
public:
    explicit QuickStepRepository(std::shared_ptr<MailApiClient> api);
    virtual ~QuickStepRepository() = default;

    QCoro::Task<QList<QuickStep>> list();

private:
    std::shared_ptr<MailApiClient> api_;
};
