#include "kit/safe_html/untrusted_text_filter.h"

#include "kit/safe_html/untrusted_text.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QStyledItemDelegate>
#include <QToolTip>

#include <algorithm>
#include <typeinfo>

namespace kit {

namespace {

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

// The rows of a view left to Qt's own delegate (a list of names set as display texts, a file
// dialog's list) are drawn without the controls.
class PlainRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QString displayText(const QVariant &value, const QLocale &locale) const override
    {
        return withoutBidiControls(QStyledItemDelegate::displayText(value, locale));
    }
};

void useRowFilter(QAbstractItemView *view)
{
    QAbstractItemDelegate *current = view->itemDelegate();
    // Only Qt's default delegate: a delegate of our own, or one of Qt's private ones (a combo
    // box's entries, a calendar's days), draws its own way and takes its text through
    // elidedRowText or the model. The dynamic type decides: a subclass without Q_OBJECT has
    // its base's meta-object.
    if (!current || typeid(*current) != typeid(QStyledItemDelegate))
        return;
    view->setItemDelegate(new PlainRowDelegate(view));
    if (current->parent() == view)
        current->deleteLater();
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
        else if (auto *view = qobject_cast<QAbstractItemView *>(watched))
            useRowFilter(view);
        return false;
    case QEvent::Show:
    case QEvent::Resize:
    case QEvent::Move:
        // A view that calls QToolTip itself hands it outside text as it is: the tip drops the
        // controls as it is shown, grown or moved for its new text (Qt sets the text, then sizes
        // and places the tip). The tip is never anything the person types.
        if (watched->inherits("QTipLabel")) {
            auto *tip = static_cast<QLabel *>(watched);
            if (std::any_of(tip->text().cbegin(), tip->text().cend(), isBidiControl))
                tip->setText(withoutBidiControls(tip->text()));
        }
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
