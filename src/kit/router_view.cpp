#include "kit/router_view.h"

#include "kit/router.h"

namespace kit {

RouterView::RouterView(Router *router, QWidget *parent) : QStackedWidget(parent), router_(router)
{
    connect(router, &Router::currentPageChanged, this, &RouterView::showPage);
    if (QWidget *page = router->currentPage())
        showPage(page);
}

Router *RouterView::router() const
{
    return router_.data();
}

Router *RouterView::of(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget())
        if (const auto *view = qobject_cast<const RouterView *>(w))
            return view->router();
    return nullptr;
}

void RouterView::showPage(QWidget *page)
{
    if (!page)
        return;
    if (indexOf(page) < 0)
        addWidget(page);
    setCurrentWidget(page);
}

} // namespace kit
