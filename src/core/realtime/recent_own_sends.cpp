/*
 * Keeps recent sends in a list that record() extends and matches() searches, both dropping expired
 * entries through forgetOld(). A match does not consume its entry, so one send can answer for
 * several deposits.
 */
#include "core/realtime/recent_own_sends.h"

RecentOwnSends::RecentOwnSends(std::shared_ptr<kit::Clock> clock)
    : clock_(clock ? std::move(clock) : kit::Clock::current())
{}

void RecentOwnSends::record(const QString &accountId, const QString &subject)
{
    if (accountId.isEmpty())
        return;
    forgetOld();
    sent_.append(Sent{accountId, subject, clock_->now()});
}

bool RecentOwnSends::matches(const MailRealtimeEvent &event, const AddressOf &addressOf) const
{
    if (!event.isDeposited() || !addressOf)
        return false;
    // Matched as written, never shown.
    const QString from = kit::rawForWire(event.fromAddress()).value_or(QString()).trimmed();
    if (from.isEmpty())
        return false;
    const QString subject = kit::rawForWire(event.subject()).value_or(QString());
    forgetOld();
    for (const Sent &s : std::as_const(sent_)) {
        if (s.subject != subject)
            continue;
        // Looked up at match time, not when recording; an account whose address is unknown is
        // passed over and the search goes on.
        const std::optional<QString> address = addressOf(s.accountId);
        if (address && address->trimmed().compare(from, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

void RecentOwnSends::forgetOld() const
{
    // A send exactly 120 seconds old still counts; only older ones go.
    const QDateTime oldest = clock_->now().addSecs(-qint64(window.count()));
    sent_.removeIf([&oldest](const Sent &s) { return s.at < oldest; });
}
