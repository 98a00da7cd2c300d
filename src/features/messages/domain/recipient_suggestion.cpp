/*
 * Reads a suggested recipient and picks the text to show for it.
 */
#include "features/messages/domain/recipient_suggestion.h"

#include "kit/json/json_reader.h"

RecipientSuggestion RecipientSuggestion::fromJson(const QJsonObject &json)
{
    const JsonReader r(json, "RecipientSuggestion");
    return RecipientSuggestion{kit::OutsideText(r.requiredText(QStringLiteral("address"))),
                               kit::outsideText(r.optionalText(QStringLiteral("displayName")))};
}

kit::OutsideText RecipientSuggestion::label() const
{
    // A name made only of blanks would leave the label looking empty, so the address takes its
    // place.
    if (displayName && !displayName->isBlank())
        return *displayName;
    return address;
}
