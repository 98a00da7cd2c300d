// The drive app of the compose window: recent files, or the folders of the first drive
// walked through a breadcrumb, both filtered by one search; a file with a link is picked.
#pragma once

#include "features/apps/presentation/file_link.h"
#include "features/files/domain/drive_models.h"

#include <QAbstractListModel>
#include <QCoroTask>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class FilesRepository;
class QLabel;
class QLineEdit;
class QListView;
class QStackedLayout;
class QTabBar;

class FilesInsertModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { KeyRole = Qt::UserRole + 1 };
    using QAbstractListModel::QAbstractListModel;
    void setItems(QList<DriveItem> items);
    const QList<DriveItem> &items() const { return items_; }
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    QList<DriveItem> items_;
};

class FilesInsertExtension : public QWidget {
    Q_OBJECT
public:
    struct Crumb {
        QString driveId;
        QString folderId;
        QString name; // as shown
    };

    FilesInsertExtension(std::shared_ptr<FilesRepository> repository, std::function<void(FileLink)> onPick,
                         QWidget *parent = nullptr);
    ~FilesInsertExtension() override;

    QTabBar *tabs() const { return tabs_; }
    QListView *list() const { return list_; }
    const QList<Crumb> &breadcrumb() const { return crumbs_; }
    // Where an item's row is in the list's viewport (empty when not listed).
    QRect itemRect(const QString &id) const;
    // "dd/MM/yyyy" in local time.
    static QString dateText(const QDateTime &date);

private:
    struct Listing {
        bool done = false;
        std::optional<QList<DriveItem>> items;
        QString error;
    };

    void showTab(int index);
    void openRoot();
    void enter(const DriveItem &folder);
    void goUp();
    void follow(std::shared_ptr<Listing> listing, QCoro::Task<QList<DriveItem>> request);
    void refresh();
    void activate(const QModelIndex &index);

    std::shared_ptr<FilesRepository> repository_;
    std::function<void(FileLink)> onPick_;
    std::shared_ptr<Listing> recents_;
    std::shared_ptr<Listing> folder_;
    QList<Crumb> crumbs_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

    QLineEdit *search_ = nullptr;
    QTabBar *tabs_ = nullptr;
    QWidget *up_ = nullptr;
    QStackedLayout *stack_ = nullptr;
    QWidget *progress_ = nullptr;
    QLabel *message_ = nullptr;
    QListView *list_ = nullptr;
    FilesInsertModel *model_ = nullptr;
};
