/*
 * Makes one request for the quick steps and turns each entry of the answer's list into a
 * QuickStep, in the order received; a single entry that is not an object fails the whole call.
 */
#include "features/messages/data/quick_step_repository.h"

#include "core/api/mail_api_client.h"
#include "kit/json/json_type_error.h"

QuickStepRepository::QuickStepRepository(std::shared_ptr<MailApiClient> api) : api_(std::move(api)) {}

QCoro::Task<QList<QuickStep>> QuickStepRepository::list()
{
    const QJsonObject body = co_await api_->getJson(QStringLiteral("/api/v1/quick-steps"));
    QList<QuickStep> steps;
    for (const QJsonValue &entry : dataList(body, AbsentList::empty)) {
        if (!entry.isObject())
            throw JsonTypeError("QuickStep list: entries must be objects");
        steps.append(QuickStep::fromJson(entry.toObject()));
    }
    co_return steps;
}
