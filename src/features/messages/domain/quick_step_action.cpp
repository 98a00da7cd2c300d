/*
 * Reads one quick step action from JSON and writes it back.
 */
#include "features/messages/domain/quick_step_action.h"

#include "kit/json/json_reader.h"

QuickStepAction QuickStepAction::fromJson(const QJsonObject &json)
{
    const JsonReader r(json, "QuickStepAction");
    QuickStepAction a;
    a.type = r.text(QStringLiteral("type"));
    a.value = r.optionalText(QStringLiteral("value"));
    return a;
}

kit::OrderedJson QuickStepAction::toJson() const
{
    kit::OrderedJson o = kit::OrderedJson::object();
    o.insert(QStringLiteral("type"), type);
    // An empty value is dropped like an unset one, so an action holding "" does not come back from
    // its JSON unchanged.
    if (value && !value->isEmpty())
        o.insert(QStringLiteral("value"), *value);
    return o;
}
