#include "kit/router_view.h"

#include "kit/router.h"

#include <QApplication>

namespace kit {

RouterView::RouterView(Router *router, QWidget *parent) : QStackedWidget(parent), router_(router)
{
    router->setPageHost(this);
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
    // Left to itself the stack hands the keyboard of a page it hides to the first control of the
    // new page in the focus chain: the title bar's search field, whose suggestions then open over
    // the page. The focus waits on this view instead; the new page takes it as it shows (or it
    // goes back to the control the page last had), else it stays here until Tab moves it.
    QWidget *old = currentWidget();
    QWidget *focus = QApplication::focusWidget();
    const bool focusLeavesOldPage = old && old != page && focus && old->isAncestorOf(focus);
    if (focusLeavesOldPage)
        setFocus(Qt::OtherFocusReason);
    setCurrentWidget(page);
    if (focusLeavesOldPage && hasFocus())
        if (QWidget *last = page->focusWidget())
            last->setFocus(Qt::OtherFocusReason);
}

} // namespace kit
