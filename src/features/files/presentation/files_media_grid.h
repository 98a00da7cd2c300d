// The media section's grid: tiles at most 220 px wide, 16 px apart, 1.1 times as wide as
// high, each an icon (play for videos, image otherwise) above the name. No preview is loaded.
#pragma once

#include "features/files/domain/drive_models.h"

#include <QAbstractListModel>
#include <QListView>

class FilesMediaModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;
    void setItems(QList<DriveItem> items);
    const QList<DriveItem> &items() const { return items_; }
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    QList<DriveItem> items_;
};

class FilesMediaGrid : public QListView {
    Q_OBJECT
public:
    static constexpr int kMaxTileWidth = 220;
    static constexpr int kGap = 16;

    explicit FilesMediaGrid(QWidget *parent = nullptr);
    void setItems(QList<DriveItem> items);
    FilesMediaModel *mediaModel() const { return model_; }
    // The tile size for a width: as many columns as fit tiles of at most 220 px.
    static QSize tileSize(int width);
    // The glyph of a tile: a video's "mimeType" as stored (not lower-cased) decides.
    static QString iconFor(const DriveItem &item);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    FilesMediaModel *model_;
};
