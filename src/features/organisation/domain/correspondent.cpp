#include "features/organisation/domain/correspondent.h"

#include <QHash>

Correspondent Correspondent::parse(const QString &raw)
{
    const QString text = raw.trimmed();
    const qsizetype open = text.lastIndexOf(QLatin1Char('<'));
    const qsizetype close = text.lastIndexOf(QLatin1Char('>'));
    if (open < 0 || close < open)
        return Correspondent{text.toLower(), std::nullopt};
    Correspondent c;
    c.address = text.mid(open + 1, close - open - 1).trimmed().toLower();
    QString name = text.left(open).trimmed();
    if (name.size() > 1 && name.startsWith(QLatin1Char('"')) && name.endsWith(QLatin1Char('"')))
        name = name.mid(1, name.size() - 2).trimmed();
    if (!name.isEmpty() && name.toLower() != c.address)
        c.displayName = name;
    return c;
}

QString Correspondent::label() const
{
    if (displayName && !displayName->trimmed().isEmpty())
        return *displayName;
    return address;
}

QList<Correspondent> dedupeCorrespondents(const QList<RecipientSuggestion> &suggestions)
{
    QList<Correspondent> out;
    QHash<QString, qsizetype> at;
    for (const RecipientSuggestion &s : suggestions) {
        Correspondent parsed = Correspondent::parse(s.address);
        if (s.displayName && !s.displayName->trimmed().isEmpty())
            parsed.displayName = s.displayName->trimmed();
        if (parsed.address.isEmpty())
            continue;
        const auto found = at.constFind(parsed.address);
        if (found == at.constEnd()) {
            at.insert(parsed.address, out.size());
            out.append(parsed);
        } else if (!out[*found].displayName && parsed.displayName) {
            out[*found].displayName = parsed.displayName;
        }
    }
    return out;
}
