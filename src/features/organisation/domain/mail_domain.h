// One mail domain the user claimed, as the server lists it.
#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

struct MailDomain {
    QString id;
    QString domain;
    QString status; // PENDING until the server has verified it, then VERIFIED
    std::optional<QDateTime> createdAt;

    // Throws JsonTypeError without a text id or domain.
    static MailDomain fromJson(const QJsonObject &json);
};
