/*
 * Turns address texts into correspondents and merges them by address. Each suggestion is parsed
 * first, and the lower-cased address then serves as the key of the merge.
 */
#include "features/organisation/domain/correspondent.h"

#include <QHash>

Correspondent Correspondent::parse(const QString &raw)
{
    const QString text = raw.trimmed();
    const qsizetype open = text.lastIndexOf(QLatin1Char('<'));
    const qsizetype close = text.lastIndexOf(QLatin1Char('>'));
    if (open < 0 || close < open)
        return Correspondent{kit::OutsideText(text.toLower()), std::nullopt};
    Correspondent c;
    const QString address = text.mid(open + 1, close - open - 1).trimmed().toLower();
    c.address = kit::OutsideText(address);
    QString name = text.left(open).trimmed();
    // A lone quote mark both starts and ends the text; the length check leaves it as it is.
    if (name.size() > 1 && name.startsWith(QLatin1Char('"')) && name.endsWith(QLatin1Char('"')))
        name = name.mid(1, name.size() - 2).trimmed();
    if (!name.isEmpty() && name.toLower() != address)
        c.displayName = kit::OutsideText(name);
    return c;
}

kit::OutsideText Correspondent::label() const
{
    if (displayName && !displayName->isBlank())
        return *displayName;
    return address;
}

QList<Correspondent> dedupeCorrespondents(const QList<RecipientSuggestion> &suggestions)
{
    QList<Correspondent> out;
    QHash<QString, qsizetype> at;
    for (const RecipientSuggestion &s : suggestions) {
        Correspondent parsed = Correspondent::parse(s.address.rawForWire());
        // The suggestion's own name outranks one parsed from its address text.
        if (s.displayName && !s.displayName->isBlank())
            parsed.displayName = kit::OutsideText(s.displayName->rawForWire().trimmed());
        const QString &address = parsed.addressToWrite();
        if (address.isEmpty())
            continue;
        const auto found = at.constFind(address);
        if (found == at.constEnd()) {
            // The map holds positions in the list, the first being 0, so a later duplicate can
            // fill in a name there.
            at.insert(address, out.size());
            out.append(parsed);
        } else if (!out[*found].displayName && parsed.displayName) {
            out[*found].displayName = parsed.displayName;
        }
    }
    return out;
}
