/*
 * Shows the calendar rows at their full height, without scroll bars, and turns keys into tick
 * requests. The height is the delegate's row height times the model's row count, set again when
 * rows come or go or the font changes. Clicks and Space reach the delegate, Return and Enter are
 * handled here, and both end in the model's setData().
 */
#include "features/calendar/presentation/calendar_list_view.h"

#include "features/calendar/presentation/calendar_list_model.h"
#include "features/calendar/presentation/calendar_row_delegate.h"

#include <QKeyEvent>

CalendarListView::CalendarListView(CalendarListModel *model, QWidget *parent)
    : QListView(parent), model_(model)
{
    setObjectName(QStringLiteral("calendarList"));
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::NoSelection);
    // No editor opens, yet the view still offers mouse and key events to the delegate's
    // editorEvent().
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    setCursor(Qt::PointingHandCursor);
    setItemDelegate(new CalendarRowDelegate(this));
    setModel(model);
    connect(model, &QAbstractItemModel::modelReset, this, &CalendarListView::fitHeight);
    connect(model, &QAbstractItemModel::rowsInserted, this, &CalendarListView::fitHeight);
    connect(model, &QAbstractItemModel::rowsRemoved, this, &CalendarListView::fitHeight);
    // setModel() creates the selection model, so this connection has to come after it. Moves made
    // without the focus are not announced, and the rectangle is shifted from viewport to widget
    // coordinates.
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex &current) {
        if (current.isValid() && hasFocus())
            Q_EMIT currentRowMoved(visualRect(current).translated(viewport()->pos()));
    });
    fitHeight();
}

QRect CalendarListView::rowRect(const QString &key) const
{
    const QModelIndex index = model_->indexOfKey(key);
    return index.isValid() ? visualRect(index).translated(viewport()->pos()) : QRect();
}

QSize CalendarListView::sizeHint() const
{
    return {QListView::sizeHint().width(), CalendarRowDelegate::rowHeight(font()) * model_->rowCount()};
}

QSize CalendarListView::minimumSizeHint() const
{
    // A minimum width of 0 lets the pane be narrower than the names, which are then elided.
    return {0, sizeHint().height()};
}

void CalendarListView::keyPressEvent(QKeyEvent *event)
{
    // Return and Enter tick the row as Space does; items views would only report them.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && currentIndex().isValid()) {
        model_->setData(currentIndex(), Qt::Checked, Qt::CheckStateRole);
        event->accept();
        return;
    }
    QListView::keyPressEvent(event);
}

void CalendarListView::changeEvent(QEvent *event)
{
    QListView::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        fitHeight();
}

void CalendarListView::fitHeight()
{
    // Three rows of 24 px fix the height at 72; no calendars give 0.
    setFixedHeight(CalendarRowDelegate::rowHeight(font()) * model_->rowCount());
    updateGeometry();
}
