/*
 * Maps offline change kinds to their stored text and back, and to a name for logs. Parsing goes
 * through desiredKindWire(), so the stored spellings exist in one place.
 */
#include "core/storage/desired_kind.h"

QString desiredKindWire(DesiredKind kind)
{
    switch (kind) {
    case DesiredKind::read:
        return QStringLiteral("READ");
    case DesiredKind::flagged:
        return QStringLiteral("FLAGGED");
    case DesiredKind::folder:
        return QStringLiteral("FOLDER");
    case DesiredKind::trash:
        return QStringLiteral("TRASH");
    }
    // Reached only by a value outside the four members, for example from a cast; the result is a
    // null text.
    return {};
}

std::optional<DesiredKind> parseDesiredKind(const QString &wire)
{
    // A new member must be added to this list too, or its own stored text would not parse.
    for (DesiredKind kind :
         {DesiredKind::read, DesiredKind::flagged, DesiredKind::folder, DesiredKind::trash}) {
        if (desiredKindWire(kind) == wire)
            return kind;
    }
    return std::nullopt;
}

QString desiredKindName(DesiredKind kind)
{
    switch (kind) {
    case DesiredKind::read:
        return QStringLiteral("DesiredKind.read");
    case DesiredKind::flagged:
        return QStringLiteral("DesiredKind.flagged");
    case DesiredKind::folder:
        return QStringLiteral("DesiredKind.folder");
    case DesiredKind::trash:
        return QStringLiteral("DesiredKind.trash");
    }
    return {};
}
