// Delivers a notice even when the view that started an action is gone by the time the
// action ends (a settings section, a dialog): it captures two hosts up front, the nearest
// one and the window's, and shows the notice on the first still in place.
#pragma once

#include "core/widgets/notice.h"

#include <QPointer>

class NoticeHost;
class QWidget;

class SnackBarSink {
public:
    // Captures the hosts as they are at this moment.
    static SnackBarSink of(QWidget *context);

    SnackBarSink(NoticeHost *nearest, NoticeHost *root);

    // On the nearest host while it exists, else on the window's, else nowhere.
    void show(const Notice &notice) const;
    void show(const QString &text) const;

private:
    QPointer<NoticeHost> nearest_;
    QPointer<NoticeHost> root_;
};
