#include "kit/router_view.h"

#include "kit/router.h"

namespace kit {

RouterView::RouterView(Router *router, QWidget *parent) : QStackedWidget(parent)
{
    connect(router, &Router::currentPageChanged, this, &RouterView::showPage);
    if (QWidget *page = router->currentPage())
        showPage(page);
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
