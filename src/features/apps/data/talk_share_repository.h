// The REST client of the suite's chat conversations: listing them and posting a message.
#pragma once

#include "features/apps/domain/talk_channel.h"

#include <QCoroTask>
#include <QList>

#include <memory>

class MailApiClient;

class TalkShareRepository {
public:
    explicit TalkShareRepository(std::shared_ptr<MailApiClient> api) : api_(std::move(api)) {}
    virtual ~TalkShareRepository() = default;

    const std::shared_ptr<MailApiClient> &api() const { return api_; }

    // The first page of 100, read from its "content" list (no envelope): favourites first,
    // then by lower-cased name. Entries that are not objects, or have no id, are left out.
    QCoro::Task<QList<TalkChannel>> listChannels();
    // Posts {"body": body} to the conversation; the answer is not read.
    QCoro::Task<> shareInChannel(QString body, QString channelId);

    static void sortChannels(QList<TalkChannel> &channels);

private:
    std::shared_ptr<MailApiClient> api_;
};
