// An event pushed by the server on the user's mail queue.
#pragma once

#include "kit/safe_html/outside_text.h"

#include <QJsonObject>
#include <QMetaType>
#include <QString>

#include <optional>

struct MailRealtimeEvent {
    QString eventType;
    QJsonObject payload; // the frame's body, as received

    std::optional<QString> accountId() const { return text(QStringLiteral("accountId")); }
    // The new message's sender and subject, as the server wrote them: outside text.
    std::optional<kit::OutsideText> fromAddress() const
    {
        return kit::outsideText(text(QStringLiteral("fromAddress")));
    }
    std::optional<kit::OutsideText> subject() const
    {
        return kit::outsideText(text(QStringLiteral("subject")));
    }
    // A new message arrived.
    bool isDeposited() const { return eventType == QLatin1String("v1.mail.deposited"); }
    // An account finished connecting.
    bool isAccountConnected() const { return eventType == QLatin1String("v1.mail.account_connected"); }

private:
    std::optional<QString> text(const QString &key) const
    {
        const QJsonValue value = payload.value(key);
        if (!value.isString())
            return std::nullopt;
        return value.toString();
    }
};

Q_DECLARE_METATYPE(MailRealtimeEvent)
