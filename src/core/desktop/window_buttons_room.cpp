/*
 * Keeps the right margin of a page's row wide enough that its content does not run under window
 * buttons lying over the page. Moves, resizes, shows and hides of the page or the buttons lead to
 * update(), which measures the overlap again and adds it to the base margin.
 */
#include "core/desktop/window_buttons_room.h"

#include "core/desktop/window_buttons.h"

#include <QBoxLayout>
#include <QEvent>
#include <QWidget>

#include <algorithm>

WindowButtonsRoom::WindowButtonsRoom(QWidget *page, QBoxLayout *row, int margin)
    : QObject(page), page_(page), row_(row), margin_(margin)
{
    page_->installEventFilter(this);
    update();
}

int WindowButtonsRoom::reserved() const
{
    QWidget *window = page_->parentWidget();
    int reserved = 0;
    if (!window)
        return 0;
    for (WindowButtons *buttons : window->findChildren<WindowButtons *>()) {
        if (!buttons->isVisible() || buttons->window() != window->window())
            continue;
        // Brings the buttons into the page's coordinates. With a page 1000 wide and buttons
        // starting at x = 856, 1000 - 856 = 144 pixels are reserved.
        const QRect r(buttons->mapTo(window, QPoint(0, 0)) - page_->pos(), buttons->size());
        // Buttons wholly below the page or to its left take no room.
        if (r.top() < page_->height() && r.right() >= 0)
            reserved = qMax(reserved, page_->width() - r.left());
    }
    return reserved;
}

void WindowButtonsRoom::update()
{
    // The buttons are placed after the window's own resize has reached the page: they are
    // watched too (again each time, as the window may make new ones).
    if (QWidget *window = page_->parentWidget())
        for (WindowButtons *buttons : window->findChildren<WindowButtons *>()) {
            // Keeps each set of buttons in the list once, however often update() runs.
            if (std::any_of(watched_.cbegin(), watched_.cend(),
                            [buttons](const QPointer<QObject> &w) { return w.data() == buttons; }))
                continue;
            watched_ << buttons;
            buttons->installEventFilter(this);
        }
    if (!row_)
        return;
    QMargins margins = row_->contentsMargins();
    margins.setRight(margin_ + reserved());
    // Setting margins triggers a new layout, so unchanged values are not written again.
    if (margins != row_->contentsMargins())
        row_->setContentsMargins(margins);
}

bool WindowButtonsRoom::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
        if (watched == page_ || qobject_cast<WindowButtons *>(watched))
            update();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
