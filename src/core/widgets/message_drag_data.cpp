/*
 * Packs a message id into drag data as UTF-8 bytes under a private format and reads it back; a
 * null drag, another format or an empty id gives nothing.
 */
#include "core/widgets/message_drag_data.h"

#include <QMimeData>

const QString MessageDragData::mimeType = QStringLiteral("application/x-rezadazed-message-id");

QMimeData *MessageDragData::toMimeData() const
{
    auto *mime = new QMimeData;
    mime->setData(mimeType, messageId.toUtf8());
    return mime;
}

std::optional<MessageDragData> MessageDragData::fromMimeData(const QMimeData *mime)
{
    if (!mime || !mime->hasFormat(mimeType))
        return std::nullopt;
    const QString id = QString::fromUtf8(mime->data(mimeType));
    if (id.isEmpty())
        return std::nullopt;
    return MessageDragData{id};
}
