// Prepares the one top-level window hidden, then reveals it exactly once: at the first
// frame of the root view or after a 5 s fallback, whichever comes first.
#pragma once

#include <QPointer>
#include <QWidget>

#include <QCoroTask>

#include <functional>

class DesktopWindowController {
public:
    explicit DesktopWindowController(QWidget *window);

    QWidget *window() const { return window_; }

    // Frameless, titled "RezadAzed", centred, at least 720 x 520, out of any
    // full-screen/maximised/minimised state; stays hidden. Never fails.
    QCoro::Task<> initialize();
    // Calls reveal() after 5 s (scaled by the process clock).
    void scheduleFallbackReveal();
    // Shows and focuses the window once per process; later calls do nothing.
    void reveal();
    // Calls reveal() once the root view's first frame is ready.
    void revealAfterFirstFrame();

    bool revealed() const { return revealed_; }
    int showCount() const { return showCount_; }

    // Tests replace what "show and focus" does.
    void setShowHook(std::function<void(QWidget *)> hook) { showHook_ = std::move(hook); }

private:
    QPointer<QWidget> window_;
    bool revealed_ = false;
    int showCount_ = 0;
    std::function<void(QWidget *)> showHook_;
};
