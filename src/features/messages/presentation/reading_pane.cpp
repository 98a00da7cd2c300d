#include "features/messages/presentation/reading_pane.h"

#include <QVBoxLayout>

ReadingPane::ReadingPane(QString accountId, QString messageId, std::shared_ptr<MessageRepository> repository,
                         QString folderId, QString folderToken, QWidget *parent)
    : QWidget(parent), accountId_(std::move(accountId)), messageId_(std::move(messageId)),
      repository_(std::move(repository)), folderId_(std::move(folderId)), folderToken_(std::move(folderToken))
{
    setObjectName(QStringLiteral("readingPane"));
    setFocusPolicy(Qt::StrongFocus);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
}
