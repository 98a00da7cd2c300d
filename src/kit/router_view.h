// Shows the router's current page: every page of the stack lives in this stacked widget
// and the top one is the visible one.
#pragma once

#include <QStackedWidget>

namespace kit {

class Router;

class RouterView : public QStackedWidget {
    Q_OBJECT
public:
    explicit RouterView(Router *router, QWidget *parent = nullptr);

private:
    void showPage(QWidget *page);
};

} // namespace kit
