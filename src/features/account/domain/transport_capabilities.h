// What an account's transport can do, as the server reports it.
#pragma once

#include <QJsonObject>

struct TransportCapabilities {
    bool deliversExternally = false;
    qint64 maxAttachmentBytes = 0; // 0: no limit enforced

    static TransportCapabilities fromJson(const QJsonObject &json);

    bool operator==(const TransportCapabilities &) const = default;
};
