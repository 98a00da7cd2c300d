/*
 * Lays pages over a window and takes them away by one route: however a page is left, it ends in
 * exit(), which acts once. Leaving by hand or before a sign-out goes by holdsTypedText() and asks
 * only when text would be lost; closeAll() skips the question. The asking is a coroutine and the
 * page can be deleted while it waits, so those awaiting mayLeave() hold the page in a QPointer and
 * test it afterwards.
 */
#include "core/widgets/window_page.h"

#include "core/widgets/dialog_page.h"
#include "kit/dialogs/show_app_dialog.h"
#include "kit/start_detached.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLoggingCategory>
#include <QPointer>
#include <QPushButton>

#include <algorithm>

namespace {

Q_LOGGING_CATEGORY(lcWindowPage, "RezadAzedWindowPage")

// The window's pages, the top one first (raising a page moves it to the end of its siblings).
QList<QPointer<WindowPage>> pagesOf(const QWidget *window)
{
    QList<QPointer<WindowPage>> pages;
    if (!window)
        return pages;
    // Only direct children of the top-level window count, so a page given an inner widget as its
    // parent is not found.
    for (WindowPage *page : window->window()->findChildren<WindowPage *>(Qt::FindDirectChildrenOnly))
        pages << page;
    std::reverse(pages.begin(), pages.end());
    return pages;
}

} // namespace

WindowPage::WindowPage(QWidget *window) : QWidget(window) {}

void WindowPage::cover(WindowPage *page)
{
    QWidget *window = page->parentWidget();
    page->setGeometry(window->rect());
    // Lets the page see the window's resizes; without it the page would keep the size set above.
    window->installEventFilter(page);
    page->show();
    page->raise();
    page->setFocus();
}

void WindowPage::closeAll(const QWidget *window)
{
    for (const QPointer<WindowPage> &page : pagesOf(window))
        page->exit();
}

QCoro::Task<bool> WindowPage::leaveAllBeforeSignOut(QWidget *window)
{
    const QList<QPointer<WindowPage>> pages = pagesOf(window);
    for (const QPointer<WindowPage> &page : pages) {
        // An exited page stays a child of the window until its deferred deletion, so left_ tells
        // it apart.
        if (!page || page->left_)
            continue;
        const bool mayGo = co_await page->mayLeave(true);
        if (!page)
            continue;
        // Pages above the kept one have gone already and do not come back.
        if (!mayGo)
            co_return false;
        page->exit();
    }
    co_return true;
}

QCoro::Task<bool> WindowPage::mayLeave(bool signingOut)
{
    if (!holdsTypedText())
        co_return true;
    raise();
    const AppL10n t = viewTexts(this);
    kit::AppDialogBuilder buildDialog = [t, signingOut](kit::AppDialogRoute &route) {
        QWidget *w = appDialogPage(QStringLiteral("leavePageDialog"), 400);
        w->layout()->addWidget(appDialogTitle(t.pageLeaveTitle(), w));
        auto *body = new QLabel(signingOut ? t.pageLeaveBody() : t.pageLeaveQuitBody(), w);
        body->setTextFormat(Qt::PlainText);
        body->setWordWrap(true);
        w->layout()->addWidget(body);
        QHBoxLayout *row = appDialogActions(w);
        auto *cancel = appDialogButton(t.actionCancel(), QStringLiteral("text"), w,
                                       QStringLiteral("leavePageCancelButton"));
        auto *discard = appDialogButton(signingOut ? t.pageLeaveDiscard() : t.pageLeaveQuitDiscard(),
                                        QStringLiteral("filled"), w,
                                        QStringLiteral("leavePageDiscardButton"));
        row->addWidget(cancel);
        row->addWidget(discard);
        QObject::connect(cancel, &QPushButton::clicked, &route, [&route] { route.close(false); });
        QObject::connect(discard, &QPushButton::clicked, &route, [&route] { route.close(true); });
        return w;
    };
    // Nothing of the page is touched once the question is answered: the session may have ended
    // meanwhile and taken the page with it.
    const QVariant answer = co_await kit::showAppDialog(this, std::move(buildDialog));
    // An answer without a value counts as keeping the page.
    co_return answer.isValid() && answer.toBool();
}

bool WindowPage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

void WindowPage::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        leave();
        // Returning without the base call keeps Escape from passing on to the parent widget.
        return;
    }
    QWidget::keyPressEvent(event);
}

void WindowPage::leave()
{
    // asking_ keeps a second Escape from opening another question over the first.
    if (left_ || asking_)
        return;
    if (!holdsTypedText()) {
        exit();
        return;
    }
    kit::startDetached(leaveWhenAllowed(), lcWindowPage());
}

QCoro::Task<> WindowPage::leaveWhenAllowed()
{
    const QPointer<WindowPage> self(this);
    asking_ = true;
    const bool mayGo = co_await mayLeave(false);
    if (!self)
        co_return;
    // Cleared on a refusal too, or leave() would do nothing from then on.
    asking_ = false;
    if (mayGo)
        exit();
}

void WindowPage::exit()
{
    // Sets the flag and reads its old value in one step, so a call made from a `closed` handler
    // returns here and the signal goes out once.
    if (std::exchange(left_, true))
        return;
    hide();
    Q_EMIT closed();
    // Deferred, because exit() can run inside the page's own key handler.
    deleteLater();
}
