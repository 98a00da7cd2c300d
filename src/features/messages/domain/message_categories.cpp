/*
 * Converts category lists between plain strings and outside text, one item at a time, so order,
 * duplicates and empty entries survive both ways.
 */
#include "features/messages/domain/message_categories.h"

QList<kit::OutsideText> categoriesOf(const QStringList &raw)
{
    QList<kit::OutsideText> out;
    out.reserve(raw.size());
    for (const QString &category : raw)
        out.append(kit::OutsideText(category));
    return out;
}

QStringList categoriesForWire(const QList<kit::OutsideText> &categories)
{
    QStringList out;
    out.reserve(categories.size());
    for (const kit::OutsideText &category : categories)
        out.append(category.rawForWire());
    return out;
}

// Joins the raw texts and marks the result again: "A" and "B" give "A, B".
kit::OutsideText categoriesInOneText(const QList<kit::OutsideText> &categories)
{
    return kit::OutsideText(categoriesForWire(categories).join(QStringLiteral(", ")));
}
