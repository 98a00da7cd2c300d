#include "kit/safe_html/untrusted_text_filter.h"

#include "kit/safe_html/untrusted_text.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QToolTip>

#include <algorithm>

namespace kit {

namespace {

bool hasBidiControl(const QString &text)
{
    return std::any_of(text.cbegin(), text.cend(), isBidiControl);
}

QAbstractItemView *viewOfViewport(QWidget *widget)
{
    auto *view = qobject_cast<QAbstractItemView *>(widget->parentWidget());
    return view && view->viewport() == widget ? view : nullptr;
}

// The row's own tooltip under the pointer; a view without one decides for itself (a delegate
// may name the hover button under the pointer).
bool showItemToolTip(QAbstractItemView *view, const QHelpEvent *help)
{
    const QModelIndex index = view->indexAt(help->pos());
    const QVariant tip = index.data(Qt::ToolTipRole);
    if (tip.typeId() != QMetaType::QString || tip.toString().isEmpty())
        return false;
    QToolTip::showText(help->globalPos(), withoutBidiControls(tip.toString()), view->viewport(),
                       view->visualRect(index));
    return true;
}

bool showWidgetToolTip(QWidget *widget, const QHelpEvent *help)
{
    if (widget->toolTip().isEmpty())
        return false;
    QToolTip::showText(help->globalPos(), withoutBidiControls(widget->toolTip()), widget, QRect(),
                       widget->toolTipDuration());
    return true;
}

// Text is checked as it is about to be drawn: whichever code set it, and however often.
void dropBidiControls(QObject *watched)
{
    if (auto *label = qobject_cast<QLabel *>(watched)) {
        if (hasBidiControl(label->text()))
            label->setText(withoutBidiControls(label->text()));
    } else if (auto *button = qobject_cast<QAbstractButton *>(watched)) {
        if (hasBidiControl(button->text()))
            button->setText(withoutBidiControls(button->text()));
    }
}

} // namespace

void UntrustedTextFilter::install()
{
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    if (!app || app->findChild<UntrustedTextFilter *>(QString(), Qt::FindDirectChildrenOnly))
        return;
    app->installEventFilter(new UntrustedTextFilter(app));
}

bool UntrustedTextFilter::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Polish:
        // Every tooltip, whoever shows it (a widget's own text, a row's, or a view that calls
        // QToolTip itself), is drawn by Qt's one tip label: made plain as it is built, before
        // any text reaches it.
        if (watched->inherits("QTipLabel"))
            static_cast<QLabel *>(watched)->setTextFormat(Qt::PlainText);
        return false;
    case QEvent::Paint:
        dropBidiControls(watched);
        return false;
    case QEvent::ToolTip: {
        if (!watched->isWidgetType())
            return false;
        auto *widget = static_cast<QWidget *>(watched);
        const auto *help = static_cast<QHelpEvent *>(event);
        if (QAbstractItemView *view = viewOfViewport(widget))
            return showItemToolTip(view, help);
        return showWidgetToolTip(widget, help);
    }
    default:
        return false;
    }
}

} // namespace kit
