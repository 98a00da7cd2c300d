// The one rule for handing something to the desktop (a link to the browser, a suite app, a
// "mailto:", a file to its default program): when no application takes it, or the launch
// fails, the person is told in a notice, never left with a press that did nothing.
#pragma once

#include "kit/launcher/launcher.h"

#include <QCoroTask>
#include <QString>
#include <QUrl>

#include <memory>

class QWidget;

class DesktopHandOff {
public:
    // Awaits `launch` (true when an application took it). When it answers false or fails, the
    // notices of `context`'s window (taken before the wait) show `failure`, or the catalogue's
    // handoffOpenFailed when it is empty. Completes with whether it opened.
    static QCoro::Task<bool> run(QWidget *context, QCoro::Task<bool> launch, QString failure = {});

    // The same, for a press that waits for nothing.
    static void start(QWidget *context, QCoro::Task<bool> launch, QString failure = {});

    // `url` through the process launcher, under the same rule.
    static QCoro::Task<bool> openUrl(QWidget *context, QUrl url,
                                     kit::LaunchMode mode = kit::LaunchMode::externalApplication,
                                     QString failure = {});
    // `url` through `launcher` (a screen's own), under the same rule.
    static QCoro::Task<bool> openUrl(QWidget *context, std::shared_ptr<kit::Launcher> launcher, QUrl url,
                                     kit::LaunchMode mode, QString failure = {});

    // Whether `launch` opened: a launch that fails counts as one nothing took. For a hand-off
    // whose caller says the outcome in words of its own (a status line both ways).
    static QCoro::Task<bool> attempt(QCoro::Task<bool> launch);
};
