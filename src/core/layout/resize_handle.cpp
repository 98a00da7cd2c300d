/*
 * Turns mouse input on a thin strip into drag and tap callbacks, and draws a line that thickens
 * under the pointer or while the pane is collapsed. A press is undecided until the pointer travels
 * the platform's drag distance; from then on each move reports a step, and the release ends the
 * drag. A release before that counts as a tap. Escape, hiding and loss of window activation share
 * one cancel path, which gives back the keyboard grab.
 */
#include "core/layout/resize_handle.h"
#include "core/layout/layout_motion.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>

ResizeHandle::ResizeHandle(QWidget *parent) : QWidget(parent), lineAnimation_(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("resizeHandle"));
    setCursor(Qt::SplitHCursor);
    setFixedWidth(kWidth);
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover);
    lineAnimation_->setDuration(kLineAnimationMs);
    connect(lineAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        lineWidth_ = value.toDouble();
        update();
    });
}

void ResizeHandle::setCollapsed(bool collapsed)
{
    // The layout calls this at each drag step; without the early return each one would restart the
    // line animation.
    if (collapsed_ == collapsed)
        return;
    collapsed_ = collapsed;
    animateLine();
}

void ResizeHandle::animateLine()
{
    const double target = emphasised() ? 2.0 : 1.0;
    lineAnimation_->stop();
    if (layoutAnimationsOff() || !isVisible()) {
        lineWidth_ = target;
        update();
        return;
    }
    // Starts from the width drawn now, so a pointer that leaves halfway through does not make the
    // line jump.
    lineAnimation_->setStartValue(lineWidth_);
    lineAnimation_->setEndValue(target);
    lineAnimation_->start();
}

void ResizeHandle::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QColor color = emphasised() ? palette().color(QPalette::Highlight) : palette().color(QPalette::Mid);
    const double x = (width() - lineWidth_) / 2.0;
    painter.fillRect(QRectF(x, 0, lineWidth_, height()), color);
}

void ResizeHandle::enterEvent(QEnterEvent *event)
{
    hovered_ = true;
    animateLine();
    QWidget::enterEvent(event);
}

void ResizeHandle::leaveEvent(QEvent *event)
{
    hovered_ = false;
    animateLine();
    QWidget::leaveEvent(event);
}

void ResizeHandle::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    pressed_ = true;
    dragging_ = false;
    // Global coordinates, because the handle itself moves with the pane during the drag and local
    // ones would shift under it.
    pressX_ = lastX_ = event->globalPosition().x();
    event->accept();
}

void ResizeHandle::mouseMoveEvent(QMouseEvent *event)
{
    if (!pressed_)
        return QWidget::mouseMoveEvent(event);
    const double x = event->globalPosition().x();
    if (!dragging_) {
        if (std::abs(x - pressX_) < QApplication::startDragDistance())
            return;
        dragging_ = true;
        // Keys come here while the drag lasts, so that Escape can give it up; the focus stays
        // where the user had it.
        grabKeyboard();
        if (onDragStart)
            onDragStart();
    }
    // lastX_ still holds the press position at the first step, so the distance spent on the
    // threshold is not lost: pressed at 500 and first past the threshold at 512, the step is 12.
    const double dx = x - lastX_;
    lastX_ = x;
    if (dx != 0 && onDragUpdate)
        onDragUpdate(dx);
}

void ResizeHandle::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !pressed_)
        return QWidget::mouseReleaseEvent(event);
    pressed_ = false;
    if (dragging_) {
        dragging_ = false;
        releaseKeyboard();
        if (onDragEnd)
            onDragEnd();
    } else if (collapsed_ && onTap) {
        onTap();
    }
}

// Clearing pressed_ makes the remaining moves and the release of this gesture go unheeded. A press
// that had not become a drag is dropped with no callback, so it does not count as a tap either.
// The flags are reset before the callback, so a nested call returns early.
void ResizeHandle::cancelDrag()
{
    pressed_ = false;
    if (!dragging_)
        return;
    dragging_ = false;
    releaseKeyboard();
    if (onDragCancel)
        onDragCancel();
}

void ResizeHandle::keyPressEvent(QKeyEvent *event)
{
    if (dragging_ && event->key() == Qt::Key_Escape) {
        cancelDrag();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ResizeHandle::hideEvent(QHideEvent *event)
{
    cancelDrag();
    QWidget::hideEvent(event);
}

void ResizeHandle::changeEvent(QEvent *event)
{
    // This event comes on gaining activation as well as on losing it; only the loss cancels.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow())
        cancelDrag();
    QWidget::changeEvent(event);
}
