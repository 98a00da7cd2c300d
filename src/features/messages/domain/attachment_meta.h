// Metadata of one attachment of a message (the bytes are downloaded separately).
#pragma once

#include "kit/safe_html/outside_text.h"

#include <QJsonObject>
#include <QString>

struct AttachmentMeta {
    QString id;
    QString messageId;
    kit::OutsideText filename = kit::OutsideText(QStringLiteral("sans-nom"));
    QString contentType = QStringLiteral("application/octet-stream");
    qint64 sizeBytes = 0;

    static AttachmentMeta fromJson(const QJsonObject &json);

    // "512 o", "2 Ko", "1.5 Mo".
    QString humanSize() const;
    static QString humanSize(qint64 sizeBytes);

    bool operator==(const AttachmentMeta &) const = default;
};
