// The scrolling list of the folder pane: hover parts, clicks on rows and their buttons, and
// message rows dragged onto folder rows.
#pragma once

#include "features/account/presentation/folder_sidebar_delegate.h"

#include <QListView>

class FolderSidebarModel;

class FolderSidebarView : public QListView {
    Q_OBJECT
public:
    FolderSidebarView(FolderSidebarModel *model, FolderSidebarDelegate *delegate, QWidget *parent = nullptr);

    FolderSidebarModel *sidebarModel() const { return model_; }
    FolderSidebarDelegate *sidebarDelegate() const { return delegate_; }
    // The part of the row under `pos` (viewport coordinates) as the pointer there would see it.
    FolderSidebarDelegate::Part partAt(const QPoint &pos) const;
    // Whether a message may be dropped on the row: a folder row other than the shown folder.
    bool acceptsDropOn(int row) const;

Q_SIGNALS:
    void partClicked(int row, FolderSidebarDelegate::Part part, const QPoint &globalPos);
    void messageDropped(int row, const QString &messageId);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    int dropRowAt(const QPoint &pos, const QMimeData *mime) const;

    FolderSidebarModel *model_;
    FolderSidebarDelegate *delegate_;
    int pressedRow_ = -1;
};
