// An event pushed by the server on the user's mail queue.
#pragma once

#include <QJsonObject>
#include <QMetaType>
#include <QString>

#include <optional>

struct MailRealtimeEvent {
    QString eventType;
    QJsonObject payload; // the frame's body, as received

    std::optional<QString> accountId() const { return text(QStringLiteral("accountId")); }
    std::optional<QString> fromAddress() const { return text(QStringLiteral("fromAddress")); }
    std::optional<QString> subject() const { return text(QStringLiteral("subject")); }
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
