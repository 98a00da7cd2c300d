/*
 * Reads and writes chat channels through the shared API client. listChannels() fetches one page,
 * filters and converts its entries and sorts them; shareInChannel() posts to one channel id.
 * Errors are not caught here, so they reach the awaiting caller.
 */
#include "features/apps/data/talk_share_repository.h"

#include "core/api/api_path.h"
#include "core/api/mail_api_client.h"

#include <QJsonArray>

#include <algorithm>

QCoro::Task<QList<TalkChannel>> TalkShareRepository::listChannels()
{
    // This copy keeps the client alive during the wait, even if the repository is destroyed
    // meanwhile.
    auto api = api_;
    const QJsonObject page = co_await api->getJson(QStringLiteral("/api/v1/channels"),
                                                   {{QStringLiteral("limit"), QStringLiteral("100")},
                                                    {QStringLiteral("page"), QStringLiteral("0")}});
    QList<TalkChannel> channels;
    const QJsonValue content = page.value(QStringLiteral("content"));
    // A missing or differently typed "content" counts as no channels, not as an error.
    if (!content.isArray())
        co_return channels;
    for (const QJsonValue &element : content.toArray()) {
        if (!element.isObject())
            continue;
        const QJsonObject object = element.toObject();
        // Without an id there is nowhere to post: such an entry would send to ".../null/...".
        if (!TalkChannel::hasId(object))
            continue;
        // A wrongly typed field throws here and ends the whole listing, unlike the entries skipped
        // above.
        channels.append(TalkChannel::fromJson(object));
    }
    sortChannels(channels);
    co_return channels;
}

void TalkShareRepository::sortChannels(QList<TalkChannel> &channels)
{
    // A favourite "Zoo" comes before an ordinary "abc". "Ops" and "ops" compare equal, and the
    // stable sort keeps them in the server's order.
    std::stable_sort(channels.begin(), channels.end(), [](const TalkChannel &a, const TalkChannel &b) {
        if (a.favorite != b.favorite)
            return a.favorite;
        return a.name.rawForWire().toLower() < b.name.rawForWire().toLower();
    });
}

QCoro::Task<> TalkShareRepository::shareInChannel(QString body, QString channelId)
{
    auto api = api_;
    kit::OrderedJson payload = kit::OrderedJson::object();
    payload.insert(QStringLiteral("body"), body);
    co_await api->postJson(apiPath(QStringLiteral("/api/v1/channels/%1/messages"), {channelId}), payload);
}
