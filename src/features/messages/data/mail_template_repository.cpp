/*
 * Maps template calls onto one REST path and reads the answers into MailTemplate values. Listing
 * and saving both pass through readTemplate, so an entry whose fields cannot be read raises the
 * same malformed-response error as one that is not an object.
 */
#include "features/messages/data/mail_template_repository.h"

#include "core/api/mail_api_client.h"
#include "core/error/app_error.h"
#include "kit/ordered_json.h"

#include <QJsonArray>
#include <QUrl>

namespace {

const QString kPath = QStringLiteral("/api/v1/mail-templates");

MailTemplate readTemplate(const QJsonObject &json)
{
    try {
        return MailTemplate::fromJson(json);
    } catch (const std::invalid_argument &) {
        // Only std::invalid_argument is translated; other exceptions from the model pass through
        // unchanged.
        throw AppError::malformedResponse();
    }
}

} // namespace

QCoro::Task<QList<MailTemplate>> MailTemplateRepository::list()
{
    const QJsonObject body = co_await api_->getJson(kPath);
    QList<MailTemplate> out;
    for (const QJsonValue &v : dataList(body, AbsentList::empty)) {
        // One bad entry fails the whole list, so a caller gets either every template or an error,
        // not a partial list.
        if (!v.isObject())
            throw AppError::malformedResponse();
        out << readTemplate(v.toObject());
    }
    co_return out;
}

QCoro::Task<MailTemplate> MailTemplateRepository::save(QString name, QString subject, QString body)
{
    kit::OrderedJson json = kit::OrderedJson::object();
    json.insert(QStringLiteral("name"), name);
    json.insert(QStringLiteral("subject"), subject);
    json.insert(QStringLiteral("body"), body);
    const QJsonObject answer = co_await api_->postJson(kPath, std::move(json));
    co_return readTemplate(dataMap(answer));
}

QCoro::Task<> MailTemplateRepository::remove(QString id)
{
    // The id is percent-encoded as one path segment: it can never reach another route.
    co_await api_->deleteRequest(kPath + QLatin1Char('/') + QString::fromUtf8(QUrl::toPercentEncoding(id)));
}
