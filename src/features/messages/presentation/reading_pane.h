// The reading column of one message: loads it and shows it.
#pragma once

#include <QWidget>

#include <memory>

class MessageRepository;

class ReadingPane : public QWidget {
    Q_OBJECT
public:
    ReadingPane(QString accountId, QString messageId, std::shared_ptr<MessageRepository> repository,
                QString folderId, QString folderToken, QWidget *parent = nullptr);

    const QString &messageId() const { return messageId_; }

private:
    QString accountId_;
    QString messageId_;
    std::shared_ptr<MessageRepository> repository_;
    QString folderId_;
    QString folderToken_;
};
