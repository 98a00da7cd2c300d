// The action controls of an opened message (icon buttons, the more-actions, snooze and move
// menus) and the handlers behind them, which the bottom bar and the keyboard call too. Every
// change goes through the message's holder; the pane reports removals and navigates.
#pragma once

#include "features/account/domain/folder.h"
#include "features/messages/domain/compose_prefill.h"
#include "features/messages/domain/message_detail.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class FolderListCubit;
class MessageRepository;
class QToolButton;
class QWidget;
class ReadMessageCubit;
struct ThemeRoles;

struct ReadingActionInputs {
    QString accountId;
    std::shared_ptr<MessageRepository> repository;
    QString folderId;
    QString folderToken; // as routed; "INBOX" when the route has none
    std::optional<kit::OutsideText> ownAddress;
    QPointer<ReadMessageCubit> cubit;
    QPointer<FolderListCubit> folders;
    std::function<void(const QString &location)> navigate;
};

// Which controls a message gets, and in which order.
enum class ReadingControl {
    editDraft,
    sendDraft,
    trash,
    restore,
    purge,
    reply,
    replyAll,
    forward,
    flag,
    more,
    snooze,
    archive,
    move,
};
QList<ReadingControl> readingControls(const MessageDetail &message, const QString &folderToken,
                                      bool archiveAllowed);

class ReadingActions : public QObject {
    Q_OBJECT
public:
    // `host` is the view the dialogs and notices belong to.
    ReadingActions(QWidget *host, ReadingActionInputs inputs);

    void setMessage(const MessageDetail &message) { message_ = message; }
    void setDisabled(bool disabled);
    bool isDisabled() const { return disabled_; }

    std::optional<Folder> archiveFolder() const;
    std::optional<Folder> junkFolder() const; // SPAM, else JUNK
    bool archiveAllowed() const;
    bool junkAllowed() const;
    bool senderActionsAllowed() const;
    // The folders the message can move to: the account's, without the one it is shown from.
    QList<Folder> moveChoices() const;

    // The header's controls for the current message, parented to `parent`.
    QList<QWidget *> buildControls(QWidget *parent);

    void reply();
    void replyAll();
    void forward();
    void editDraft();
    void sendDraft();
    void toggleFlag();
    void trash();
    void restore();
    void purge();
    void archive();
    void junk();
    void moveTo(const QString &folderId);
    void snooze(const QString &choice); // "later", "tomorrow", "weekend", "nextweek", "custom"
    void editFollowUp();
    void editCategories();
    void markRead();
    void markUnread();
    void addSenderToContacts();
    void searchFromSender();
    void copySenderAddress();
    void createRuleFromSender();
    void viewSource();

private:
    void compose(ComposePrefill prefill, std::optional<QString> draftId = std::nullopt);
    void notify(const QString &text);
    void go(const QString &location);
    QString folderRoute() const;
    // `ink` picks the icon's colour from the theme in force (the button's text colour when empty).
    QToolButton *iconButton(QWidget *parent, const QString &key, const QString &glyph, const QString &tip,
                            std::function<QColor(const QWidget *, const ThemeRoles &)> ink = {});
    QToolButton *moreMenu(QWidget *parent);
    QToolButton *snoozeMenu(QWidget *parent);
    QToolButton *moveMenu(QWidget *parent);
    void refreshMoveButton();

    QPointer<QWidget> host_;
    ReadingActionInputs inputs_;
    MessageDetail message_;
    bool disabled_ = false;
    QList<QPointer<QWidget>> controls_;
    QPointer<QToolButton> moveButton_;
};
