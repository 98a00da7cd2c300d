/*
 * Turns mouse and drag events over the folder list into two signals, partClicked and
 * messageDropped, and picks the tooltips. Positions become rows through indexAt(), and rows become
 * parts through the delegate. The view does not change folders itself; the one thing it writes to
 * the model is the drop target during a drag.
 */
#include "features/account/presentation/folder_sidebar_view.h"

#include "core/widgets/message_drag_data.h"
#include "features/account/presentation/folder_sidebar_model.h"

#include <QDragEnterEvent>
#include <QHelpEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QToolTip>

// The view keeps plain pointers and, as usual in Qt, takes no ownership of model or delegate, so
// both must stay alive while it is in use.
FolderSidebarView::FolderSidebarView(FolderSidebarModel *model, FolderSidebarDelegate *delegate,
                                     QWidget *parent)
    : QListView(parent), model_(model), delegate_(delegate)
{
    setObjectName(QStringLiteral("folderSidebarList"));
    setModel(model);
    setItemDelegate(delegate);
    setFrameShape(QFrame::NoFrame);
    // The selected look comes from the model's SelectedRole, so Qt's own selection is switched
    // off.
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setMouseTracking(true);
    viewport()->setAttribute(Qt::WA_Hover);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDropIndicatorShown(false);
    setSpacing(0);
    setViewportMargins(4, 4, 4, 4);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    setFocusPolicy(Qt::StrongFocus);
}

FolderSidebarDelegate::Part FolderSidebarView::partAt(const QPoint &pos) const
{
    const QModelIndex index = indexAt(pos);
    if (!index.isValid())
        return FolderSidebarDelegate::Part::none;
    // Hover is passed as true because the position asked about is where the pointer is.
    return delegate_->partAt(visualRect(index), index, pos, true);
}

// The base class is not called, which keeps its own press handling out. Any button but the left,
// or a press on empty space, leaves -1 and so cancels the click.
void FolderSidebarView::mousePressEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    pressedRow_ = event->button() == Qt::LeftButton && index.isValid() ? index.row() : -1;
    setFocus(Qt::MouseFocusReason);
    event->accept();
}

// A click needs press and release on the same row: pressing row 3 and releasing on row 4 does
// nothing. The part is taken from the release position alone. pressedRow_ is cleared before the
// signal, so nothing stale is left if a receiver changes the rows.
void FolderSidebarView::mouseReleaseEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    const QModelIndex index = indexAt(pos);
    const int pressed = pressedRow_;
    pressedRow_ = -1;
    event->accept();
    if (event->button() != Qt::LeftButton || !index.isValid() || index.row() != pressed)
        return;
    const FolderSidebarDelegate::Part part = partAt(pos);
    if (part != FolderSidebarDelegate::Part::none)
        Q_EMIT partClicked(index.row(), part, viewport()->mapToGlobal(pos));
}

// Qt sends this in place of the second press. pressedRow_ therefore stays -1 and the second
// release emits nothing, so a double click counts as one click.
void FolderSidebarView::mouseDoubleClickEvent(QMouseEvent *event)
{
    event->accept();
}

void FolderSidebarView::leaveEvent(QEvent *event)
{
    QListView::leaveEvent(event);
    viewport()->update();
}

// Handles tooltips entirely, returning true so that the base class doesn't show its own.
bool FolderSidebarView::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const QModelIndex index = indexAt(help->pos());
        QString tip;
        if (index.isValid()) {
            const AppL10n &texts = model_->texts();
            switch (partAt(help->pos())) {
            case FolderSidebarDelegate::Part::star:
                tip = index.data(FolderSidebarModel::FavoriteRole).toBool() ? texts.folderMenuRemoveFavorite()
                                                                            : texts.folderMenuAddFavorite();
                break;
            case FolderSidebarDelegate::Part::menu:
                tip = texts.folderActions();
                break;
            case FolderSidebarDelegate::Part::add:
                tip = texts.folderNew();
                break;
            default:
                // Outside the buttons the model decides; it has a tip for placeholder rows only,
                // and an empty one hides whatever is showing.
                tip = index.data(Qt::ToolTipRole).toString();
            }
        }
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), tip, viewport(), visualRect(index));
        return true;
    }
    // Buttons and hover fill depend on where the pointer is, so the row just left needs a repaint
    // as well as the one entered.
    if (event->type() == QEvent::HoverMove || event->type() == QEvent::HoverLeave)
        viewport()->update();
    return QListView::viewportEvent(event);
}

// The selected folder refuses drops, both as a favourite and as a tree row.
bool FolderSidebarView::acceptsDropOn(int row) const
{
    return model_->isFolderRow(row) && !model_->isSelected(row);
}

// Gives -1 for foreign data, empty space and refusing rows alike, so callers have a single test to
// make.
int FolderSidebarView::dropRowAt(const QPoint &pos, const QMimeData *mime) const
{
    if (!MessageDragData::fromMimeData(mime))
        return -1;
    const QModelIndex index = indexAt(pos);
    return index.isValid() && acceptsDropOn(index.row()) ? index.row() : -1;
}

void FolderSidebarView::dragEnterEvent(QDragEnterEvent *event)
{
    // Entering is accepted for any message drag so that moves over the pane are followed.
    if (!MessageDragData::fromMimeData(event->mimeData())) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    dragMoveEvent(event);
}

void FolderSidebarView::dragMoveEvent(QDragMoveEvent *event)
{
    const int row = dropRowAt(event->position().toPoint(), event->mimeData());
    // Also called with -1, which takes the mark off the previous row when the pointer moves to a
    // row that refuses.
    model_->setDropTarget(row);
    if (row >= 0)
        event->acceptProposedAction();
    else
        event->ignore();
}

void FolderSidebarView::dragLeaveEvent(QDragLeaveEvent *event)
{
    model_->setDropTarget(-1);
    event->accept();
}

void FolderSidebarView::dropEvent(QDropEvent *event)
{
    const int row = dropRowAt(event->position().toPoint(), event->mimeData());
    // No drag leave event follows a drop, so the mark is cleared here, before either outcome.
    model_->setDropTarget(-1);
    const auto drag = MessageDragData::fromMimeData(event->mimeData());
    if (row < 0 || !drag) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // The row number holds only until the next rebuild; a receiver that reloads the folders has to
    // look up the folder first.
    Q_EMIT messageDropped(row, drag->messageId);
}
