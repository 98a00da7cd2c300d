#include "features/messages/domain/recipient_suggestion.h"

#include "kit/json/json_reader.h"

RecipientSuggestion RecipientSuggestion::fromJson(const QJsonObject &json)
{
    const JsonReader r(json, "RecipientSuggestion");
    return RecipientSuggestion{r.requiredText(QStringLiteral("address")),
                               r.optionalText(QStringLiteral("displayName"))};
}

QString RecipientSuggestion::label() const
{
    if (displayName && !displayName->trimmed().isEmpty())
        return *displayName;
    return address;
}
