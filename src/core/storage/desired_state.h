// An offline change to a message: the end state the user wants, waiting for replay.
// `value` is "true"/"false" for read and flagged, the target folder id for a move, empty
// for a deletion.
#pragma once

#include "core/storage/desired_kind.h"

#include <QString>

struct DesiredState {
    QString messageId;
    QString accountId;
    DesiredKind kind = DesiredKind::read;
    QString value;

    bool operator==(const DesiredState &) const = default;
};
