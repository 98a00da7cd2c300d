// One mail domain the user claimed, as the server lists it.
#pragma once

#include "kit/safe_html/outside_text.h"
#include <QDateTime>

#include <QJsonObject>
#include <QString>

#include <optional>

struct MailDomain {
    QString id;
    kit::OutsideText domain;
    QString status; // PENDING until the server has verified it, then VERIFIED
    std::optional<QDateTime> createdAt;

    // Throws JsonTypeError without a text id or domain.
    static MailDomain fromJson(const QJsonObject &json);
};
