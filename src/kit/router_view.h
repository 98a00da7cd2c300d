// Shows the router's current page: every page of the stack lives in this stacked widget
// and the top one is the visible one.
#pragma once

#include <QPointer>
#include <QStackedWidget>

namespace kit {

class Router;

class RouterView : public QStackedWidget {
    Q_OBJECT
public:
    explicit RouterView(Router *router, QWidget *parent = nullptr);

    Router *router() const;
    // The router whose view shows `widget` (a page or anything inside one), or null.
    static Router *of(const QWidget *widget);

private:
    void showPage(QWidget *page);

    QPointer<Router> router_;
};

} // namespace kit
