/*
 * Builds a quick step from the server's JSON, with its actions in the order received.
 */
#include "features/messages/domain/quick_step.h"

#include "kit/json/json_reader.h"

#include <QJsonArray>

QuickStep QuickStep::fromJson(const QJsonObject &json)
{
    const JsonReader r(json, "QuickStep");
    QuickStep step;
    step.id = r.text(QStringLiteral("id"));
    step.name = r.text(QStringLiteral("name"));
    r.requireNumberIfPresent(QStringLiteral("position"));
    for (const QJsonValue &v : r.array(QStringLiteral("actions"))) {
        // An entry that is not an object is skipped, and the other actions are kept.
        if (v.isObject())
            step.actions.append(QuickStepAction::fromJson(v.toObject()));
    }
    return step;
}
