// A turn of the mouse wheel as a person gives it, for tests with or without the whole window.
#pragma once

#include <QApplication>
#include <QWheelEvent>
#include <QWidget>

namespace wheel_input {

// One notch of the wheel (`delta` of 120 up, -120 down) at the middle of `viewport`.
inline void turn(QWidget *viewport, int delta)
{
    const QPoint at = viewport->rect().center();
    QWheelEvent wheel(QPointF(at), QPointF(viewport->mapToGlobal(at)), QPoint(), QPoint(0, delta),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &wheel);
    QCoreApplication::processEvents();
}

} // namespace wheel_input
