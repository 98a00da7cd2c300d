// The reading column of one message: creates its holder, shows loading, error, removal and
// the loaded message, keeps the list and the folder counters in step, and after a removal
// shows the notice (with undo where there is one) and opens the message the user's setting
// asks for.
#pragma once

#include "features/messages/application/read_message_cubit.h"
#include "kit/safe_html/outside_text.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class FolderListCubit;
class MessageDetailView;
class MessageListCubit;
class MessageRepository;
class ReadMessageCubit;
class QStackedLayout;

class ReadingPane : public QWidget {
    Q_OBJECT
public:
    ReadingPane(QString accountId, QString messageId, std::shared_ptr<MessageRepository> repository,
                QString folderId, QString folderToken, QWidget *parent = nullptr);

    const QString &messageId() const { return messageId_; }
    ReadMessageCubit *cubit() const { return cubit_; }
    MessageDetailView *detailView() const { return detail_; }

    // Goes to a location of the router ("/mail/INBOX/42"); the shell sets it. Without it the
    // pane asks through navigationRequested only.
    std::function<void(const QString &location)> navigate;

    // The message to open after `removedId` leaves the list, by the user's setting.
    std::optional<QString> resolveNextTarget(const QString &removedId) const;

Q_SIGNALS:
    void navigationRequested(const QString &location);

protected:
    void showEvent(QShowEvent *event) override;

private:
    ReadMessageCallbacks callbacks();
    MessageListCubit *listCubit() const;
    // Follows the list's changes for Previous and Next.
    void watchList();
    void followRowCategories();
    FolderListCubit *folderList() const;
    std::optional<kit::OutsideText> ownAddress() const;
    void render();
    void showRemoved(const ReadMessageRemoved &removed);
    void navigateAfterRemoval();
    void go(const QString &location);
    QWidget *buildError(const AppError &error);
    QWidget *buildCentred(const QString &key, const QString &icon, const QString &text);
    void replace(QWidget *view);
    QString folderRoute() const;

    QString accountId_;
    QString messageId_;
    std::shared_ptr<MessageRepository> repository_;
    QString folderId_;
    QString folderToken_;
    ReadMessageCubit *cubit_ = nullptr;
    // The pending navigation target after a removal.
    std::optional<QString> pendingTarget_;
    std::size_t lastStateIndex_ = 0;
    QWidget *current_ = nullptr;
    MessageDetailView *detail_ = nullptr;
    QPointer<MessageListCubit> watchedList_;
    QMetaObject::Connection listConnection_;
    // The open message's categories as its list row last showed them: a change there (a
    // Categorize from the list, the ribbon) is shown on the open message too.
    std::optional<QList<kit::OutsideText>> rowCategories_;
    QStackedLayout *stack_ = nullptr;
    bool loadStarted_ = false;
};
