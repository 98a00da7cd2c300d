#include "features/account/data/account_repository.h"

#include "core/api/mail_api_client.h"
#include "kit/ordered_json.h"

#include <QJsonArray>
#include <QJsonObject>

#include <cmath>

namespace {

// The server's settings values in their text form: true -> "true", 5 -> "5", null -> "null".
QString textForm(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::String: return value.toString();
    case QJsonValue::Bool: return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double: {
        const double d = value.toDouble();
        if (std::floor(d) == d && std::abs(d) < 9007199254740992.0)
            return QString::number(qint64(d));
        return QString::number(d, 'g', QLocale::FloatingPointShortest);
    }
    case QJsonValue::Null: return QStringLiteral("null");
    default: return QString::fromUtf8(kit::OrderedJson::fromQJson(value).toJson());
    }
}

AccountRepository::SettingsMap settingsOf(const QJsonObject &data)
{
    AccountRepository::SettingsMap map;
    for (auto it = data.begin(); it != data.end(); ++it)
        map.append({it.key(), textForm(it.value())});
    return map;
}

} // namespace

AccountRepository::AccountRepository(std::shared_ptr<MailApiClient> api) : api_(std::move(api)) {}

QCoro::Task<QList<MailAccount>> AccountRepository::loadAccounts()
{
    if (!inFlightAccounts_.isValid() || inFlightAccounts_.isFinished())
        inFlightAccounts_ = kit::SharedTask<QList<MailAccount>>::start([this] { return fetchAccounts(); });
    auto shared = inFlightAccounts_;
    co_return co_await shared.get();
}

QCoro::Task<QList<MailAccount>> AccountRepository::fetchAccounts()
{
    auto api = api_;
    const QJsonObject body = co_await api->getJson(QStringLiteral("/api/v1/accounts"));
    QList<MailAccount> accounts;
    for (const QJsonValue &element : dataList(body)) {
        if (!element.isObject())
            throw std::runtime_error("account list element is not an object");
        accounts.append(MailAccount::fromJson(element.toObject()));
    }
    co_return accounts;
}

QCoro::Task<AccountRepository::SettingsMap> AccountRepository::loadUserSettings()
{
    if (!inFlightSettings_.isValid() || inFlightSettings_.isFinished())
        inFlightSettings_ = kit::SharedTask<SettingsMap>::start([this] { return fetchUserSettings(); });
    auto shared = inFlightSettings_;
    co_return co_await shared.get();
}

QCoro::Task<AccountRepository::SettingsMap> AccountRepository::fetchUserSettings()
{
    auto api = api_;
    const QJsonObject body = co_await api->getJson(QStringLiteral("/api/v1/settings"));
    co_return settingsOf(dataMapOrEmpty(body));
}

QCoro::Task<AccountRepository::SettingsMap> AccountRepository::updateUserSettings(SettingsMap settings)
{
    kit::OrderedJson map = kit::OrderedJson::object();
    for (const auto &entry : settings)
        map.insert(entry.first, entry.second);
    kit::OrderedJson request = kit::OrderedJson::object();
    request.insert(QStringLiteral("settings"), std::move(map));
    auto api = api_;
    const QJsonObject body = co_await api->putJson(QStringLiteral("/api/v1/settings"), std::move(request));
    co_return settingsOf(dataMapOrEmpty(body));
}
