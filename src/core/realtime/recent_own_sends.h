// What this client has just sent, so that the server's announcement of that very message
// (mail to one's own address, or to another of one's accounts) reloads the lists without
// telling the user about mail they wrote themselves. A send is recorded before it goes out:
// the server's event may arrive before the answer to the send.
#pragma once

#include "core/realtime/mail_realtime_event.h"
#include "kit/clock.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class RecentOwnSends {
public:
    // Long enough for the server's copy to arrive, short enough that a later message with the
    // same subject from the same address is announced again.
    static constexpr std::chrono::seconds window{120};
    // The address of one of the user's accounts, when known.
    using AddressOf = std::function<std::optional<QString>(const QString &accountId)>;

    explicit RecentOwnSends(std::shared_ptr<kit::Clock> clock = {});

    // A message about to leave from the account with `subject` (empty when it has none).
    void record(const QString &accountId, const QString &subject);
    // True for a deposit whose subject is that of a message sent within the window and whose
    // sender is the address of the account that sent it.
    bool matches(const MailRealtimeEvent &event, const AddressOf &addressOf) const;

private:
    struct Sent {
        QString accountId;
        QString subject;
        QDateTime at;
    };
    void forgetOld() const;

    std::shared_ptr<kit::Clock> clock_;
    mutable QList<Sent> sent_;
};
