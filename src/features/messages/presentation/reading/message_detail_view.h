// An opened message: top bar (close, previous, next, text size), subject, then a scrolling
// column with the header, the strips, the conversation and the body, and a bottom bar.
#pragma once

#include "features/messages/application/read_message_state.h"
#include "features/messages/presentation/reading/reading_format.h"
#include "features/messages/presentation/reading/reading_shortcuts.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class AttachmentsStrip;
class FolderListCubit;
class HeaderMeta;
class MessageBodyView;
class MessageRepository;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class ReadingActions;
class ReadMessageCubit;
class ThreadCubit;

struct MessageDetailInputs {
    QString accountId;
    std::shared_ptr<MessageRepository> repository;
    QString folderId;
    QString folderToken; // "INBOX" when the route has none
    std::optional<kit::OutsideText> ownAddress;
    SiblingIds siblings;
    QPointer<ReadMessageCubit> cubit;  // the actions go through it; none: no action works
    QPointer<FolderListCubit> folders; // archive, junk and move targets
};

class MessageDetailView : public QWidget {
    Q_OBJECT
public:
    MessageDetailView(const ReadMessageLoaded &state, MessageDetailInputs inputs, QWidget *parent = nullptr);

    std::function<void(const QString &location)> navigate;

    const QString &messageId() const { return message_.id; }
    // A new state of the same message: the header, strips and enabled state follow; the body
    // and the conversation keep their own state.
    void update(const ReadMessageLoaded &state);
    void setSiblings(const SiblingIds &siblings);
    MessageBodyView *body() const { return body_; }
    ReadingActions *actions() const { return actions_; }
    AttachmentsStrip *attachmentsStrip() const { return attachments_; }
    // The user's keyboard scheme ("outlook" without settings).
    QString keyboardScheme() const;
    // A key chord (with Control, Alt or Meta) pressed elsewhere in the mail window, such as in
    // the list that opened this message: runs the action it is bound to here, if any. Plain
    // keys are never taken.
    bool answerChord(int key, Qt::KeyboardModifiers modifiers);

Q_SIGNALS:
    void replyRequested();
    void forwardRequested();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QWidget *buildTopBar();
    QWidget *buildBottomBar();
    // The header's lines and actions, and the strips under it too unless `strips` is false;
    // `fresh` builds the lines again even when they would show the same values.
    void rebuildHeader(bool strips = true, bool fresh = false);
    void rebuildHeaderOnceMenusClose(bool strips);
    void go(const std::optional<QString> &messageId);
    void setDisabledActions(bool disabled);
    void showAttachments(const QList<AttachmentMeta> &attachments);
    QList<ReadingKeyBinding> keyBindings() const;
    void runKey(int action);
    // The user's text size, on the body and on the conversation above it.
    void applyTextScale(double factor);
    // Shows the reading scroll bar before the body's first layout, for a body sure to need it.
    void reserveScrollBar();

    MessageDetail message_;
    bool offline_ = false;
    bool disabled_ = false;
    MessageDetailInputs inputs_;
    QString density_;
    QPushButton *previous_ = nullptr;
    QPushButton *next_ = nullptr;
    QLabel *subject_ = nullptr;
    QScrollArea *scroll_ = nullptr;
    QWidget *headerHost_ = nullptr;
    QVBoxLayout *headerLayout_ = nullptr;
    HeaderMeta *header_ = nullptr;
    bool headerExpanded_ = false;
    bool headerRebuildPending_ = false;
    bool headerStripsPending_ = false;
    ReadingActions *actions_ = nullptr;
    QVBoxLayout *attachmentsLayout_ = nullptr;
    AttachmentsStrip *attachments_ = nullptr;
    QList<AttachmentMeta> shownAttachments_;
    ThreadCubit *thread_ = nullptr;
    QWidget *conversation_ = nullptr;
    MessageBodyView *body_ = nullptr;
    double textScale_ = 1.0;
    QWidget *bottomBar_ = nullptr;
};
