// A small dialog listing tips about the application, each with an optional button that takes
// the user to the feature. The caller builds the list; the dialog knows nothing of its content.
#pragma once

#include <QCoroTask>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

struct Tip {
    QString icon; // a name of the application's icon font
    QString title;
    QString body;
    std::optional<QString> actionLabel; // "Try" when absent
    std::function<void()> action;       // no button without one
};

// Completes when the dialog has closed. A tip's action runs after the dialog closed, so what
// it opens comes up over the window, not over the tips.
QCoro::Task<> showTipsDialog(QWidget *context, QList<Tip> tips);
