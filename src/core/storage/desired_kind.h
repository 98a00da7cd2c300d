// The kind of an offline change, with its wire text (the `kind` column).
#pragma once

#include <QString>

#include <optional>

enum class DesiredKind { read, flagged, folder, trash };

// "READ", "FLAGGED", "FOLDER" or "TRASH".
QString desiredKindWire(DesiredKind kind);
// The member of an exact wire text (upper case, untrimmed); any other text gives nothing.
std::optional<DesiredKind> parseDesiredKind(const QString &wire);
// "DesiredKind." + the member name, as log lines write a kind.
QString desiredKindName(DesiredKind kind);
