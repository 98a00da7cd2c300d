#include "core/widgets/held_write_failures.h"

#include "core/error/app_error.h"
#include "core/error/app_error_text.h"
#include "core/widgets/dialog_page.h"
#include "core/widgets/notice_host.h"
#include "kit/dialogs/app_dialog_route.h"
#include "kit/server_writes.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QTimer>

#include <memory>

namespace HeldWriteFailures {

namespace {

int linesSaid = 0;

// The host that shows over the dialog: the one its page has (the settings keep theirs), else the
// window's, brought above the dialog's barrier, where it can be read (it stands at the window's
// foot, clear of a centred dialog's buttons).
NoticeHost *hostOver(kit::AppDialogRoute *route, QWidget *window)
{
    if (route && route->page())
        if (auto *own = route->page()->findChild<NoticeHost *>())
            return own;
    NoticeHost *host = NoticeHost::ofWindow(window);
    if (host && route)
        host->raise();
    return host;
}

// Whether the page already shows the cause (an editor's own error line).
bool shownOnPage(const QWidget *page, const QString &cause)
{
    if (!page || cause.isEmpty())
        return false;
    for (const QLabel *label : page->findChildren<QLabel *>())
        if (label->isVisible() && label->text().contains(cause))
            return true;
    return false;
}

void say(QObject *holder, QWidget *window, std::exception_ptr error)
{
    const QPointer<kit::AppDialogRoute> route(qobject_cast<kit::AppDialogRoute *>(holder));
    const QPointer<QWidget> where(window);
    const AppError failure = AppError::from(error);
    // The writer hears of the failure right after this; what it says meanwhile counts.
    auto said = std::make_shared<bool>(false);
    QList<QMetaObject::Connection> heard;
    const auto listen = [&heard, said](NoticeHost *host) {
        if (host)
            heard << QObject::connect(host, &NoticeHost::noticeTaken, host, [said] { *said = true; });
    };
    if (route && route->page())
        if (auto *own = route->page()->findChild<NoticeHost *>())
            listen(own);
    if (where) {
        NoticeHost *windowHost = NoticeHost::ofWindow(where);
        listen(windowHost);
        // Said by the writer on the window's notices while the dialog stands: brought above the
        // dialog's barrier, so it can be read.
        if (windowHost && route)
            heard << QObject::connect(windowHost, &NoticeHost::noticeShown, windowHost, [windowHost, route] {
                if (route && !route->isClosing())
                    windowHost->raise();
            });
    }
    const int linesBefore = linesSaid;
    QTimer::singleShot(0, qApp, [route, where, failure, said, heard, linesBefore] {
        for (const QMetaObject::Connection &c : heard)
            QObject::disconnect(c);
        const bool standing = route && !route->isClosing() && route->page();
        const QString cause = appErrorText(failure, viewTexts(standing ? route->page() : where.data()));
        if (*said || linesSaid != linesBefore || (standing && shownOnPage(route->page(), cause)))
            return;
        NoticeHost *host = where ? hostOver(standing ? route.data() : nullptr, where) : nullptr;
        if (!host)
            return;
        Notice notice;
        notice.text = cause;
        notice.key = QStringLiteral("heldWriteFailure");
        host->showNotice(std::move(notice));
    });
}

} // namespace

void install()
{
    static const bool installed = [] {
        kit::ServerWrites::setFailureSink(&say);
        return true;
    }();
    Q_UNUSED(installed);
}

void sayWhereSeen(QWidget *context, const QString &text)
{
    if (!context)
        return;
    kit::AppDialogRoute *route = kit::AppDialogRoute::of(context);
    NoticeHost *host = hostOver(route && !route->isClosing() ? route : nullptr, context->window());
    if (!host)
        return;
    Notice notice;
    notice.text = text;
    host->showNotice(std::move(notice));
}

int errorLinesSaid()
{
    return linesSaid;
}

void countErrorLineSaid()
{
    ++linesSaid;
}

} // namespace HeldWriteFailures
