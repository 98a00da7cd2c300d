/*
 * Reads the answer's three fields through one JsonReader, with the folder id required and the
 * unread count left optional.
 */
#include "features/messages/domain/mark_read_result.h"

#include "kit/json/json_reader.h"

MarkReadResult MarkReadResult::fromJson(const QJsonObject &json)
{
    const JsonReader r(json, "MarkReadResult");
    MarkReadResult result;
    result.folderId = r.requiredText(QStringLiteral("folderId"));
    result.marked = r.smallInteger(QStringLiteral("marked"));
    result.unreadCount = r.optionalSmallInteger(QStringLiteral("unreadCount"));
    return result;
}
