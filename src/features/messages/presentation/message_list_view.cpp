#include "features/messages/presentation/message_list_view.h"

#include <QVBoxLayout>

MessageListView::MessageListView(QString folderToken, std::optional<QString> openMessageId, QWidget *parent)
    : QWidget(parent), folderToken_(std::move(folderToken)), openMessageId_(std::move(openMessageId))
{
    setObjectName(QStringLiteral("messageListView"));
    setFocusPolicy(Qt::StrongFocus);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
}
