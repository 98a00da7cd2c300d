#include "kit/safe_html/untrusted_text_filter.h"

#include "kit/safe_html/untrusted_text.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QStyledItemDelegate>
#include <QToolTip>

#include <algorithm>
#include <typeinfo>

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

// A field keeps the user's place (the cursor, whether it was edited) while the controls go.
void dropBidiControls(QLineEdit *field)
{
    // A password or a hidden field shows no characters, and what it holds is not ours to change.
    if (field->echoMode() != QLineEdit::Normal || !hasBidiControl(field->text()))
        return;
    const QString text = field->text();
    const int cursor = field->cursorPosition();
    const int before = int(std::count_if(text.cbegin(), text.cbegin() + cursor, isBidiControl));
    const bool modified = field->isModified();
    field->setText(withoutBidiControls(text));
    field->setCursorPosition(cursor - before);
    field->setModified(modified);
}

// A combo box draws its current entry itself and lists the others in a popup with a private
// delegate: both read the entries' texts.
void dropBidiControls(QComboBox *box)
{
    for (int i = 0; i < box->count(); ++i) {
        const QString text = box->itemText(i);
        if (hasBidiControl(text))
            box->setItemText(i, withoutBidiControls(text));
    }
}

void dropBidiControls(QMenu *menu)
{
    for (QAction *action : menu->actions())
        if (hasBidiControl(action->text()))
            action->setText(withoutBidiControls(action->text()));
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
    } else if (auto *field = qobject_cast<QLineEdit *>(watched)) {
        dropBidiControls(field);
    } else if (auto *box = qobject_cast<QComboBox *>(watched)) {
        dropBidiControls(box);
    } else if (auto *menu = qobject_cast<QMenu *>(watched)) {
        dropBidiControls(menu);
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
        else if (auto *view = qobject_cast<QAbstractItemView *>(watched))
            useRowFilter(view);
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
