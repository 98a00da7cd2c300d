// One notice (snack bar): a short text, optionally with one action.
#pragma once

#include <QString>

#include <functional>

struct Notice {
    static constexpr int kDefaultDurationMs = 4000;

    QString text;
    QString actionLabel;          // empty: no action
    std::function<void()> action; // run when the action is pressed; the notice then hides
    // How long it shows (on the program's clock); ignored for a persistent notice.
    int durationMs = kDefaultDurationMs;
    bool persistent = false; // stays until its action or its close button (or clear())
    QString key;             // the shown bar's object name while it shows this notice, when given
};
