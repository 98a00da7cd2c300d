// The scrolling list of message rows: one QListView over the list model, the rows painted by
// the delegate. It turns pointer input into row intents (open, select, fold, hover button,
// drag) and asks for the next page when the end of the list comes near or the rows do not
// fill the pane.
#pragma once

#include "features/messages/presentation/list/message_list_model.h"

#include <QElapsedTimer>
#include <QListView>
#include <QPointer>

class MessageRowDelegate;
class QTimer;

class MessageRowsView : public QListView {
    Q_OBJECT
public:
    // The distance from the end at which the next page is asked for.
    static constexpr int kPagingDistance = 240;
    static constexpr int kLongPressMs = 500;

    MessageRowsView(MessageListModel *model, MessageRowDelegate *delegate, QWidget *parent = nullptr);

    MessageListModel *listModel() const { return model_; }
    MessageRowDelegate *rowDelegate() const { return delegate_; }
    // The rows' heights may have changed (display settings, marks): lay them out again.
    void relayout();
    // After a new state: whether the next page is wanted, once the layout has settled.
    void schedulePagingCheck();
    // The rectangle of a row in viewport coordinates.
    QRect rowRect(int row) const { return visualRect(model_->index(row)); }

Q_SIGNALS:
    void tileClicked(int row, Qt::KeyboardModifiers modifiers);
    void tileLongPressed(int row);
    void hoverCheckboxClicked(int row);
    void actionClicked(int row, MessageRowAction action);
    void groupToggled(const QString &label);
    void nearEnd();
    void keyOnRow(int row, int key);
    // A secondary click on a message row, at `globalPos`.
    void contextMenuRequested(int row, const QPoint &globalPos);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void updateGeometries() override;

private:
    void trackHover(const QPoint &pos);
    // The first message row from `row` on in the direction of `step` (+1 or -1), or -1.
    int tileFrom(int row, int step) const;
    // Where the keys act: the current row, else the open message's row, else -1.
    int keyboardRow() const;
    // Makes `row` the current row in sight and, with `open`, opens it as a click does.
    void moveToRow(int row, bool open);
    void checkPaging();
    void startRowDrag(int row, const QPoint &pos);
    void tickSpinner();
    QPixmap dragLabel(const MessageSummary &message) const;

    MessageListModel *model_;
    MessageRowDelegate *delegate_;
    QTimer *longPress_;
    QTimer *spinner_;
    int pressRow_ = -1;
    QPoint pressPos_;
    bool pressConsumed_ = false;
    bool pagingCheckPending_ = false;
    int spinnerPhase_ = 0;
};
