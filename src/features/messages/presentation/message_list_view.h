// The list column of one folder. It shows the rows of the MessageListCubit provided above
// it; the rows, their delegate and the OUTBOX section are built with the message list.
#pragma once

#include <QWidget>

#include <optional>

class MessageListView : public QWidget {
    Q_OBJECT
public:
    MessageListView(QString folderToken, std::optional<QString> openMessageId, QWidget *parent = nullptr);

    const QString &folderToken() const { return folderToken_; }
    const std::optional<QString> &openMessageId() const { return openMessageId_; }

private:
    QString folderToken_;
    std::optional<QString> openMessageId_;
};
