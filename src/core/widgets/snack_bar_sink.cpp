/*
 * Looks up both hosts while `context` is still at hand and keeps them in guarded pointers, so a
 * host deleted before show() reads as null and the next one, or none, takes the notice.
 */
#include "core/widgets/snack_bar_sink.h"

#include "core/widgets/notice_host.h"

SnackBarSink SnackBarSink::of(QWidget *context)
{
    NoticeHost *root = NoticeHost::ofWindow(context);
    NoticeHost *nearest = NoticeHost::nearest(context);
    return SnackBarSink(nearest ? nearest : root, root);
}

SnackBarSink::SnackBarSink(NoticeHost *nearest, NoticeHost *root) : nearest_(nearest), root_(root) {}

void SnackBarSink::show(const Notice &notice) const
{
    if (nearest_)
        nearest_->showNotice(notice);
    else if (root_)
        root_->showNotice(notice);
}

void SnackBarSink::show(const QString &text) const
{
    Notice notice;
    notice.text = text;
    show(notice);
}
