// An opened message: top bar (close, previous, next, text size), subject, then a scrolling
// column with the header, the strips, the conversation and the body, and a bottom bar.
#pragma once

#include "features/messages/application/read_message_state.h"
#include "features/messages/presentation/reading/reading_format.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class MessageBodyView;
class MessageRepository;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class ThreadCubit;

struct MessageDetailInputs {
    QString accountId;
    std::shared_ptr<MessageRepository> repository;
    QString folderId;
    QString folderToken; // "INBOX" when the route has none
    std::optional<QString> ownAddress;
    SiblingIds siblings;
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

Q_SIGNALS:
    void replyRequested();
    void forwardRequested();

private:
    QWidget *buildTopBar();
    QWidget *buildBottomBar();
    void rebuildHeader();
    void go(const std::optional<QString> &messageId);
    void setDisabledActions(bool disabled);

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
    ThreadCubit *thread_ = nullptr;
    MessageBodyView *body_ = nullptr;
    QWidget *bottomBar_ = nullptr;
};
