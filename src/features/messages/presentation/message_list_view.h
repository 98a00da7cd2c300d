// The list column of one folder: header (or selection bar), inbox pivot, offline banner,
// the local outbox section, then the rows of the MessageListCubit provided above it. The
// view is made before it is parented: it finds its holders once it has a parent.
#pragma once

#include "features/account/application/folder_list_cubit.h"
#include "features/messages/application/message_list_cubit.h"
#include "features/settings/application/user_settings_cubit.h"
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class AppL10n;
class EmptyMessagesView;
class FolderHeader;
class InboxPivot;
class OfflineBanner;
class SelectionBar;
class FilterEmptyMessagesView;
class MessageListErrorView;
class MessageListModel;
class MessageRowDelegate;
class MessageRowsView;
class QStackedWidget;
enum class MessageRowAction;

class MessageListView : public QWidget {
    Q_OBJECT
public:
    MessageListView(QString folderToken, std::optional<QString> openMessageId, QWidget *parent = nullptr);
    ~MessageListView() override;

    const QString &folderToken() const { return folderToken_; }
    const std::optional<QString> &openMessageId() const { return openMessageId_; }
    // The open message changed without the folder changing: the rows follow in place.
    void setOpenMessageId(std::optional<QString> id);

    // Goes to a location of the router ("/mail/<folder>/<message id>"); set by the host.
    std::function<void(const QString &location)> navigate;
    MessageListCubit *cubit() const { return cubit_; }
    MessageListModel *model() const { return model_; }
    MessageRowsView *rows() const { return rows_; }

protected:
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;

private:
    void attach();
    void placeOutboxSection();
    void render();
    void renderList();
    void renderBars();
    AppL10n texts() const;
    QString upperToken() const { return folderToken_.toUpper(); }
    std::optional<QString> archiveFolderId() const;
    std::optional<QString> junkFolderId() const;
    std::optional<QString> currentAccountId() const;
    void composeNew();

    void onTileClicked(int row, Qt::KeyboardModifiers modifiers);
    void onAction(int row, MessageRowAction action);
    void onContextMenu(int row, const QPoint &globalPos);
    void onKey(int row, int key);
    void openMessage(const QString &id);

    QString folderToken_;
    std::optional<QString> openMessageId_;
    QPointer<MessageListCubit> cubit_;
    QPointer<FolderListCubit> folders_;
    QPointer<UserSettingsCubit> settings_;
    QMetaObject::Connection cubitConnection_;
    QMetaObject::Connection foldersConnection_;
    QMetaObject::Connection settingsConnection_;
    bool wasLoaded_ = false;

    QWidget *headerSlot_;
    QWidget *pivotSlot_;
    QWidget *offlineSlot_;
    QWidget *outboxSlot_;
    QWidget *outboxSection_ = nullptr;
    FolderHeader *header_;
    SelectionBar *selectionBar_;
    InboxPivot *pivot_ = nullptr;
    OfflineBanner *offline_;
    QStackedWidget *area_;
    QWidget *loading_;
    MessageListErrorView *error_;
    EmptyMessagesView *empty_;
    FilterEmptyMessagesView *filterEmpty_;
    MessageListModel *model_;
    MessageRowDelegate *delegate_;
    MessageRowsView *rows_;
};
