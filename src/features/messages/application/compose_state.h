// What a compose window shows of its message's server side.
#pragma once

#include <QDateTime>
#include <QString>

#include <variant>

// Editing: the first state, and the one after an undo.
struct ComposeIdle {
    bool operator==(const ComposeIdle &) const = default;
};
// A send was accepted; the undo window runs.
struct ComposePendingSend {
    bool operator==(const ComposePendingSend &) const = default;
};
struct ComposeSending {
    bool operator==(const ComposeSending &) const = default;
};
struct ComposeSent {
    bool operator==(const ComposeSent &) const = default;
};
// The service could not be reached; the message waits in the local outbox.
struct ComposeQueuedOffline {
    bool operator==(const ComposeQueuedOffline &) const = default;
};
struct ComposeFailure {
    QString message; // shown in the window as it is
    bool operator==(const ComposeFailure &) const = default;
};
struct ComposeDraftSaved {
    bool autoSave = false;
    bool operator==(const ComposeDraftSaved &) const = default;
};
struct ComposeScheduled {
    QDateTime at; // local time
    bool operator==(const ComposeScheduled &) const = default;
};

using ComposeState = std::variant<ComposeIdle, ComposePendingSend, ComposeSending, ComposeSent,
                                  ComposeQueuedOffline, ComposeFailure, ComposeDraftSaved, ComposeScheduled>;
