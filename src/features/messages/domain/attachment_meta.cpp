/*
 * Reads an attachment's metadata from JSON, with fallbacks for a missing name and type, and words
 * its size in o, Ko or Mo for display.
 */
#include "features/messages/domain/attachment_meta.h"

#include "kit/json/json_reader.h"

AttachmentMeta AttachmentMeta::fromJson(const QJsonObject &json)
{
    const JsonReader r(json, "AttachmentMeta");
    AttachmentMeta a;
    a.id = r.requiredText(QStringLiteral("id"));
    a.messageId = r.text(QStringLiteral("messageId"));
    a.filename = kit::OutsideText(r.text(QStringLiteral("filename"), QStringLiteral("sans-nom")));
    a.contentType = r.text(QStringLiteral("contentType"), QStringLiteral("application/octet-stream"));
    a.sizeBytes = r.integer(QStringLiteral("sizeBytes"));
    return a;
}

QString AttachmentMeta::humanSize() const
{
    return humanSize(sizeBytes);
}

QString AttachmentMeta::humanSize(qint64 n)
{
    constexpr qint64 kib = 1024;
    constexpr qint64 mib = 1024 * 1024;
    if (n < kib)
        return QString::number(n) + QStringLiteral(" o");
    // Adding half a unit before the integer division rounds to the nearest Ko: 1535 gives 2047 /
    // 1024 = 1, and 1536 gives 2048 / 1024 = 2.
    if (n < mib)
        return QString::number((n + kib / 2) / kib) + QStringLiteral(" Ko");
    return QString::number(double(n) / double(mib), 'f', 1) + QStringLiteral(" Mo");
}
