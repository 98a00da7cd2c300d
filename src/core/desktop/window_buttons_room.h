// The window's own buttons (minimise, maximise, close) stand above whatever page covers the
// window: the window keeps them on top. A covering page's top row keeps clear of them by
// this: the row's right margin is its own plus the width the buttons take over the page,
// again whenever the page or the buttons move, resize, show or hide.
#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

class QBoxLayout;
class QWidget;

class WindowButtonsRoom : public QObject {
public:
    // Watches `page` (a child of the window) and keeps `row`'s right margin at `margin` plus
    // the buttons' room. The room lives as long as the page.
    WindowButtonsRoom(QWidget *page, QBoxLayout *row, int margin);

    // The width the buttons take over the page's top edge now (0 without any).
    int reserved() const;
    // Measures again (the page was just placed over the window).
    void update();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *page_;
    QPointer<QBoxLayout> row_;
    int margin_;
    QList<QPointer<QObject>> watched_;
};
