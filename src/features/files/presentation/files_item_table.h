// The files module's tables of drive items: a fixed heading row, then rows whose first
// column shows the item's icon, name and path; proportional columns (the first twice as wide
// as each other one). Optionally a last column of "Restaurer" buttons, painted by the
// delegate. With `fill` the rows scroll under the heading; without it the table takes its
// natural height.
#pragma once

#include "features/files/domain/drive_models.h"

#include <QAbstractTableModel>
#include <QStyledItemDelegate>
#include <QTableView>

struct FilesTableRow {
    DriveItem item;
    QStringList cells; // the columns after the name
};

class FilesTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Role {
        ItemRole = Qt::UserRole + 1, // the row's DriveItem
        KeyRole,                     // the restore button's key on the restore column
    };

    FilesTableModel(QStringList headings, bool restoreColumn, QObject *parent = nullptr);

    void setRows(QList<FilesTableRow> rows);
    const QList<FilesTableRow> &rows() const { return rows_; }
    // The row's name and path as shown: cleaned and capped once as the rows come, so that a
    // huge one costs no more per paint than a long one. The rows keep them as they came.
    const QString &shownName(int row) const { return shown_.at(row).name; }
    const QString &shownPath(int row) const { return shown_.at(row).path; }
    bool hasRestoreColumn() const { return restoreColumn_; }
    int restoreColumn() const { return restoreColumn_ ? int(headings_.size()) - 1 : -1; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QStringList headings_;
    bool restoreColumn_;
    QList<FilesTableRow> rows_;
    struct Shown {
        QString name;
        QString path;
    };
    QList<Shown> shown_;
};

class FilesTableDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    static constexpr int kPadding = 12;
    static QString restoreText() { return QStringLiteral("Restaurer"); }
    // The painted button inside its cell.
    static QRect restoreButtonRect(const QRect &cell, const QFont &font);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

class FilesTable : public QTableView {
    Q_OBJECT
public:
    FilesTable(FilesTableModel *model, bool fill, QWidget *parent = nullptr);

    FilesTableModel *tableModel() const { return model_; }
    static int rowHeight();
    // Where the restore button of the item is, in viewport coordinates (empty when absent).
    QRect restoreRect(const QString &itemId) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void restoreRequested(const QString &itemId);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void spreadColumns();
    void fitHeight();
    void pressRestore(const QModelIndex &index, const QPoint &at, bool byKey);

    FilesTableModel *model_;
    bool fill_;
    QPoint pressedAt_;
};
