/*
 * Reads a listing page, handing each entry to MessageSummary in the order received, then the
 * cursor pair and the flag for further rows.
 */
#include "features/messages/domain/message_page.h"

#include "kit/json/json_reader.h"

#include <QJsonArray>

MessagePage MessagePage::fromJson(const QJsonObject &json)
{
    const JsonReader r(json, "MessagePage");
    MessagePage page;
    for (const QJsonValue &v : r.array(QStringLiteral("items"))) {
        // toObject() would turn a non-object into an empty one, hiding the malformed entry.
        if (!v.isObject())
            r.fail(QStringLiteral("items"), "must hold only objects");
        page.items.append(MessageSummary::fromJson(v.toObject()));
    }
    page.nextCursorTs = r.lenientDate(QStringLiteral("nextCursorTs"));
    page.nextCursorId = r.optionalText(QStringLiteral("nextCursorId"));
    page.hasMore = r.boolean(QStringLiteral("hasMore"));
    return page;
}
