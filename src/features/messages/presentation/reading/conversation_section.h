// The other messages of the open message's conversation, folded under one line, with the
// clean-up that trashes the whole conversation but its drafts.
#pragma once

#include <QCoroTask>
#include <QWidget>

#include <functional>

class QFrame;
class QPushButton;
class RowListView;
class ThreadCubit;

class ConversationSection : public QWidget {
    Q_OBJECT
public:
    // The section only listens to `thread`; it shows nothing unless the thread is loaded with
    // more than one message.
    ConversationSection(ThreadCubit *thread, QString messageId, QString folderToken,
                        QWidget *parent = nullptr);

    std::function<void(const QString &location)> navigate;
    // Asks to confirm the clean-up; replaced by tests.
    std::function<QCoro::Task<bool>(QWidget *context, int count)> confirmCleanUp;

    bool isExpanded() const { return expanded_; }
    void setExpanded(bool expanded);
    QCoro::Task<> cleanUp();

private:
    void update();
    void rebuildRows();
    void open(const QString &rowKey);

    ThreadCubit *thread_;
    QString messageId_;
    QString folderToken_;
    bool expanded_ = false;
    QFrame *card_;
    QPushButton *header_;
    QWidget *rows_;
    RowListView *list_;
    QPushButton *clean_;
};

// The confirmation dialog of the clean-up: true when the user confirmed.
QCoro::Task<bool> confirmConversationCleanUp(QWidget *context, int count);
